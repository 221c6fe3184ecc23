// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser reads keys by KeyboardEvent.code; each must land on the key
// SDL gives the same physical key, so that bindings, demos and traces agree
// between the page and the desktop program. Checked against SDL's own names
// for its scancodes. And the browser's wheel deltas become SDL's notches.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/Controls.h"
#include "input/KeyTable.h"
#include "platform/input.h"
#include "platform/web/dom_codes.h"

namespace {

// The name SDL should give the key a browser calls `code`: the code's own
// word for letters, digits, F-keys and most others, "Keypad ..." for the
// keypad, and SDL's words where the two differ.
std::string SdlNameFor(const std::string& code) {
    static const std::map<std::string, std::string> kDifferent = {
        {"Enter", "Return"}, {"Minus", "-"}, {"Equal", "="}, {"BracketLeft", "["}, {"BracketRight", "]"},
        {"Backslash", "\\"}, {"Semicolon", ";"}, {"Quote", "'"}, {"Backquote", "`"}, {"Comma", ","},
        {"Period", "."}, {"Slash", "/"}, {"NumLock", "Numlock"}, {"ContextMenu", "Application"},
        {"ControlLeft", "Left Ctrl"}, {"ShiftLeft", "Left Shift"}, {"AltLeft", "Left Alt"},
        {"MetaLeft", "Left GUI"}, {"OSLeft", "Left GUI"}, {"ControlRight", "Right Ctrl"},
        {"ShiftRight", "Right Shift"}, {"AltRight", "Right Alt"}, {"MetaRight", "Right GUI"},
        {"OSRight", "Right GUI"}, {"AudioVolumeMute", "Mute"}, {"VolumeMute", "Mute"},
        {"AudioVolumeUp", "VolumeUp"}, {"AudioVolumeDown", "VolumeDown"}, {"MediaTrackNext", "AudioNext"},
        {"MediaTrackPrevious", "AudioPrev"}, {"MediaStop", "AudioStop"}, {"MediaPlayPause", "AudioPlay"},
        {"NumpadDivide", "Keypad /"}, {"NumpadMultiply", "Keypad *"}, {"NumpadSubtract", "Keypad -"},
        {"NumpadAdd", "Keypad +"}, {"NumpadDecimal", "Keypad ."}, {"NumpadEqual", "Keypad ="},
        {"NumpadComma", "Keypad ,"}, {"NumpadEnter", "Keypad Enter"},
        // Keys SDL has no name for.
        {"IntlBackslash", ""}, {"IntlRo", ""}, {"KanaMode", ""}, {"IntlYen", ""}, {"Convert", ""},
        {"NonConvert", ""},
    };
    if (const auto it = kDifferent.find(code); it != kDifferent.end()) return it->second;
    for (const char* prefix : {"Key", "Digit", "Arrow"})
        if (code.rfind(prefix, 0) == 0) return code.substr(std::string(prefix).size());
    if (code.rfind("Numpad", 0) == 0) return "Keypad " + code.substr(6);
    return code;
}

TEST(DomCodes, EachIsTheKeySdlNamesTheSame) {
    for (const plat::DomCode& c : plat::AllDomCodes()) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SDL_GetScancodeName(SDL_Scancode(c.scancode)), SdlNameFor(c.code));
        EXPECT_EQ(plat::ScancodeFromDomCode(c.code), c.scancode);
    }
    EXPECT_EQ(plat::ScancodeFromDomCode("NoSuchKey"), 0);
    EXPECT_EQ(plat::KeyCodeFromDomCode(""), 0);
}

// Every key of the key table can be pressed in the browser (but the non-US
// hash key, which browsers report as Backslash: the same key code).
TEST(DomCodes, EveryKeyOfTheTableIsReachable) {
    std::set<uint8_t> reached;
    for (const plat::DomCode& c : plat::AllDomCodes()) reached.insert(plat::KeyCodeFromDomCode(c.code));
    for (const input::KeyInfo& k : input::AllKeys())
        EXPECT_TRUE(reached.count(k.code)) << "no browser code for scancode " << k.usage;
}

// The keys the game is played with, by the names the page lists.
TEST(DomCodes, TheGamesKeys) {
    struct Case {
        const char* code;
        uint8_t key;
    };
    for (const Case& c : {Case{"ArrowUp", DIK_UP}, Case{"ArrowLeft", DIK_LEFT},
                          Case{"Enter", DIK_RETURN}, Case{"NumpadEnter", DIK_NUMPADENTER},
                          Case{"Escape", DIK_ESCAPE}, Case{"Numpad1", DIK_NUMPAD1},
                          Case{"Digit1", DIK_1}, Case{"KeyW", DIK_W},
                          Case{"Space", DIK_SPACE}, Case{"F12", DIK_F12}}) {
        EXPECT_EQ(plat::KeyCodeFromDomCode(c.code), c.key) << c.code;
    }
}

// The page's keys through the default bindings, as the desktop's are: the
// snapshot has the game's keys (W is Up), never the keys pressed.
TEST(DomCodes, TheDefaultBindingsMakeTheGamesKeys) {
    struct Case {
        const char* code;
        uint8_t key;
    };
    for (const Case& c : {Case{"KeyW", DIK_UP}, Case{"KeyA", DIK_LEFT},
                          Case{"KeyS", DIK_DOWN}, Case{"KeyD", DIK_RIGHT},
                          Case{"Digit1", DIK_NUMPAD1}, Case{"Digit2", DIK_NUMPAD2},
                          Case{"Digit3", DIK_NUMPAD3}, Case{"Digit4", DIK_NUMPAD4},
                          Case{"ArrowUp", DIK_UP}, Case{"Numpad3", DIK_NUMPAD3}}) {
        SCOPED_TRACE(c.code);
        plat::InputState state;
        state.focused = true;
        state.SetControls(std::make_shared<CControls>());
        state.KeyEvent(plat::KeyCodeFromDomCode(c.code), true, false, false);
        uint8_t out[256];
        state.ReadKeyboard(out);
        std::set<int> down;
        for (int k = 0; k < 256; ++k)
            if (out[k] & 0x80) down.insert(k);
        EXPECT_EQ(down, std::set<int>{c.key});
    }
}

TEST(DomWheel, DeltasBecomeNotches) {
    using W = plat::DomWheel;
    struct Case {
        const char* what;
        std::vector<std::pair<double, int>> events;  // deltaY, deltaMode
        std::vector<int> want;
    } cases[] = {
        {"a notch toward the user is -1, away +1", {{100, W::kPixel}, {-100, W::kPixel}}, {-1, 1}},
        {"wheels of 53 and 120 pixels a notch", {{53, W::kPixel}, {120, W::kPixel}, {-53, W::kPixel}}, {-1, -1, 1}},
        {"several notches in one event", {{300, W::kPixel}, {-200, W::kPixel}}, {-3, 2}},
        {"a touchpad's small deltas add up",
         {{10, W::kPixel}, {15, W::kPixel}, {20, W::kPixel}, {10, W::kPixel}, {10, W::kPixel}},
         {0, 0, 0, -1, 0}},
        {"turning back starts again", {{40, W::kPixel}, {-40, W::kPixel}, {-20, W::kPixel}}, {0, 0, 1}},
        {"lines and pages are a notch an event", {{3, W::kLine}, {-1, W::kLine}, {1, W::kPage}}, {-1, 1, -1}},
        {"no movement", {{0, W::kPixel}, {0, W::kLine}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W wheel;
        std::vector<int> got;
        for (const auto& [delta, mode] : c.events) got.push_back(wheel.Notches(delta, mode));
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace
