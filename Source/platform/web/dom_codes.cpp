// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/dom_codes.h"

#include <algorithm>
#include <cmath>

#include "platform/keytable.h"

namespace plat {

namespace {

// The USB HID keyboard usages (and SDL's numbers for the media keys, which
// have none there) of the KeyboardEvent.code names browsers report.
constexpr DomCode kCodes[] = {
    {"KeyA", 4}, {"KeyB", 5}, {"KeyC", 6}, {"KeyD", 7}, {"KeyE", 8}, {"KeyF", 9}, {"KeyG", 10},
    {"KeyH", 11}, {"KeyI", 12}, {"KeyJ", 13}, {"KeyK", 14}, {"KeyL", 15}, {"KeyM", 16}, {"KeyN", 17},
    {"KeyO", 18}, {"KeyP", 19}, {"KeyQ", 20}, {"KeyR", 21}, {"KeyS", 22}, {"KeyT", 23}, {"KeyU", 24},
    {"KeyV", 25}, {"KeyW", 26}, {"KeyX", 27}, {"KeyY", 28}, {"KeyZ", 29},
    {"Digit1", 30}, {"Digit2", 31}, {"Digit3", 32}, {"Digit4", 33}, {"Digit5", 34},
    {"Digit6", 35}, {"Digit7", 36}, {"Digit8", 37}, {"Digit9", 38}, {"Digit0", 39},
    {"Enter", 40}, {"Escape", 41}, {"Backspace", 42}, {"Tab", 43}, {"Space", 44},
    {"Minus", 45}, {"Equal", 46}, {"BracketLeft", 47}, {"BracketRight", 48}, {"Backslash", 49},
    {"Semicolon", 51}, {"Quote", 52}, {"Backquote", 53}, {"Comma", 54}, {"Period", 55},
    {"Slash", 56}, {"CapsLock", 57},
    {"F1", 58}, {"F2", 59}, {"F3", 60}, {"F4", 61}, {"F5", 62}, {"F6", 63}, {"F7", 64},
    {"F8", 65}, {"F9", 66}, {"F10", 67}, {"F11", 68}, {"F12", 69},
    {"PrintScreen", 70}, {"ScrollLock", 71}, {"Pause", 72}, {"Insert", 73}, {"Home", 74},
    {"PageUp", 75}, {"Delete", 76}, {"End", 77}, {"PageDown", 78},
    {"ArrowRight", 79}, {"ArrowLeft", 80}, {"ArrowDown", 81}, {"ArrowUp", 82},
    {"NumLock", 83}, {"NumpadDivide", 84}, {"NumpadMultiply", 85}, {"NumpadSubtract", 86},
    {"NumpadAdd", 87}, {"NumpadEnter", 88},
    {"Numpad1", 89}, {"Numpad2", 90}, {"Numpad3", 91}, {"Numpad4", 92}, {"Numpad5", 93},
    {"Numpad6", 94}, {"Numpad7", 95}, {"Numpad8", 96}, {"Numpad9", 97}, {"Numpad0", 98},
    {"NumpadDecimal", 99}, {"IntlBackslash", 100}, {"ContextMenu", 101}, {"Power", 102},
    {"NumpadEqual", 103}, {"F13", 104}, {"F14", 105}, {"F15", 106},
    {"AudioVolumeMute", 127}, {"AudioVolumeUp", 128}, {"AudioVolumeDown", 129},
    {"NumpadComma", 133}, {"IntlRo", 135}, {"KanaMode", 136}, {"IntlYen", 137},
    {"Convert", 138}, {"NonConvert", 139},
    {"ControlLeft", 224}, {"ShiftLeft", 225}, {"AltLeft", 226}, {"MetaLeft", 227},
    {"ControlRight", 228}, {"ShiftRight", 229}, {"AltRight", 230}, {"MetaRight", 231},
    // Older browsers' names for the same keys.
    {"OSLeft", 227}, {"OSRight", 231}, {"VolumeMute", 127}, {"VolumeUp", 128}, {"VolumeDown", 129},
    {"MediaTrackNext", 258}, {"MediaTrackPrevious", 259}, {"MediaStop", 260}, {"MediaPlayPause", 261},
    {"Sleep", 282},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run. A scancode can appear under
// two names, as 227 does for MetaLeft and OSLeft.
std::span<const DomCode> AllDomCodes() { return kCodes; }

int ScancodeFromDomCode(std::string_view code) {
    // The comparison covers the whole name and is case-sensitive, so "F1" does not match "F10".
    for (const DomCode& c : kCodes)
        if (code == c.code) return c.scancode;
    return 0;
}

uint8_t KeyCodeFromDomCode(std::string_view code) {
    return KeyFromUsage(ScancodeFromDomCode(code));
}

InputEvent InputEventFromDomKey(const DomKey& key) {
    // The modifiers are those the event itself carries, combined as bits; no state is kept between
    // events.
    LPARAM mods = 0;
    if (key.shift) mods |= kModShift;
    if (key.ctrl) mods |= kModCtrl;
    if (key.alt) mods |= kModAlt;
    return InputEvent::Key(KeyCodeFromDomCode(key.code), key.down, key.repeat, mods);
}

InputEvent InputEventFromDomButton(int button, bool down) {
    // Button 0 becomes 1 and button 2 stays 2. Any other, such as the middle button (1), becomes
    // 0.
    return InputEvent::Button(button == 0 ? 1 : button == 2 ? 2 : 0, down);
}

int DomWheel::Notches(double deltaY, int deltaMode) {
    // A NaN or infinite delta would spoil the running sum. A zero one has no direction, and
    // returning here leaves the sum as it was.
    if (!std::isfinite(deltaY) || deltaY == 0) return 0;
    const int away = deltaY < 0 ? 1 : -1;
    if (deltaMode != kPixel) {
        // Line and page deltas give one notch whatever their size. Pixels gathered before are
        // dropped so that they do not count toward a later notch.
        pixels_ = 0;
        return away;
    }
    // After a sum of 30, a delta of -10 starts again from 0 and leaves -10, not 20.
    if ((pixels_ < 0) != (deltaY < 0)) pixels_ = 0;
    pixels_ += deltaY;
    const double size = std::fabs(pixels_);
    // Three deltas of 20 make sums of 20, 40 and 60. The first two return 0 and the third passes
    // the 50 needed, giving -1.
    if (size < kHalfNotchPixels) return 0;
    // The whole sum is used up, not just the notches' worth: after the 60 above nothing carries
    // over.
    pixels_ = 0;
    // A single delta of 250 rounds from 2.5 to 3 and returns -3. The cap of 100 is applied before
    // the conversion to int, which is undefined for a value too large for it.
    return away * int(std::max(1.0, std::min(std::round(size / kNotchPixels), 100.0)));
}

}  // namespace plat
