// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one key table against SDL's own scancodes and names, the key codes the
// platform produced before the table was shared, the names the resource files
// use, and the key bindings that turn the physical keyboard into the game's
// snapshot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "input/KeyBindings.h"
#include "input/KeyTable.h"
#include "framework/framework.h"

namespace {

// The scancode to key code table the SDL backend had of its own.
const std::pair<SDL_Scancode, uint8_t> kPreviousTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90}, {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_AUDIOPLAY, 0xA2}, {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_SLEEP, 0xDF},
};

// The names the accelerator file could use before the table was shared.
const std::pair<const char*, uint8_t> kPreviousAcceleratorNames[] = {
    {"Escape", 0x01}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06},
    {"6", 0x07}, {"7", 0x08}, {"8", 0x09}, {"9", 0x0A}, {"0", 0x0B}, {"Backspace", 0x0E},
    {"Tab", 0x0F}, {"Q", 0x10}, {"W", 0x11}, {"E", 0x12}, {"R", 0x13}, {"T", 0x14},
    {"Y", 0x15}, {"U", 0x16}, {"I", 0x17}, {"O", 0x18}, {"P", 0x19}, {"Enter", 0x1C},
    {"A", 0x1E}, {"S", 0x1F}, {"D", 0x20}, {"F", 0x21}, {"G", 0x22}, {"H", 0x23},
    {"J", 0x24}, {"K", 0x25}, {"L", 0x26}, {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E},
    {"V", 0x2F}, {"B", 0x30}, {"N", 0x31}, {"M", 0x32}, {"Space", 0x39}, {"F1", 0x3B},
    {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40}, {"F7", 0x41},
    {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"F11", 0x57}, {"F12", 0x58},
    {"Home", 0xC7}, {"Up", 0xC8}, {"PageUp", 0xC9}, {"Left", 0xCB}, {"Right", 0xCD},
    {"End", 0xCF}, {"Down", 0xD0}, {"PageDown", 0xD1}, {"Insert", 0xD2}, {"Delete", 0xD3},
};

// Works on its own copy, so the table's name is left as it was. The cast to uint8_t has to come
// before the call: toupper is defined only for EOF and values an unsigned char can hold, and a
// plain char above 0x7F may be negative.
std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}
// Besides the round trip below, this gives NoNameMeansTwoKeys its map keys, so that "Enter" and
// "ENTER" count as one name there.
std::string LowerCase(std::string s) {
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

// Compares the shared lookup with the old table in both directions: a scancode listed there must
// give its old code, and one that is not listed must give 0, the value for no key. A key added to
// the shared table therefore fails here until it is listed in kPreviousTable too.
TEST(KeyTable, EveryScancodeMapsToTheCodeItHadBefore) {
    std::map<int, uint8_t> previous;
    // Keyed by scancode, because codes repeat: SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH
    // both give 0x2B.
    for (auto [sc, code] : kPreviousTable) previous[sc] = code;
    // Both ends lie one step outside SDL's range, so -1 and SDL_NUM_SCANCODES check that the
    // lookup answers 0 for a bad number instead of reading past a table.
    for (int sc = -1; sc <= SDL_NUM_SCANCODES; ++sc) {
        const auto it = previous.find(sc);
        // The message asks SDL for a name only when the number is in range; the two outer values
        // print a blank.
        EXPECT_EQ(plat::KeyFromUsage(sc), it == previous.end() ? 0 : it->second)
            << sc << " " << (sc >= 0 && sc < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(sc)) : "");
    }
    // The lookups cannot show a row entered twice for one scancode, so the number of rows is
    // compared as well.
    EXPECT_EQ(input::AllKeys().size(), std::size(kPreviousTable));
}

TEST(KeyTable, RowsCarrySdlsScancodeNumbersAndNames) {
    for (const input::KeyInfo& k : input::AllKeys()) {
        // The range checks are ASSERTs because the number is cast to SDL_Scancode below; a row
        // outside the range ends the test before that.
        ASSERT_GE(k.usage, 0);
        ASSERT_LT(k.usage, SDL_NUM_SCANCODES);
        const std::string sdlName = SDL_GetScancodeName(SDL_Scancode(k.usage));
        // SDL answers an empty string for a scancode it has no name for, while the table holds a
        // null pointer there. Null is turned into an empty string so that the two compare equal,
        // and so that no std::string is built from null.
        EXPECT_EQ(k.name ? std::string(k.name) : std::string(), sdlName) << "scancode " << k.usage;
        EXPECT_EQ(plat::KeyFromUsage(k.usage), k.code) << sdlName;
        // A key without an SDL name needs an alias, or no resource file or binding could refer to
        // it. The key with code 0x56 is such a case: KeyName gives null for it, yet
        // "NonUSBackslash" finds it.
        EXPECT_TRUE(k.name || k.alias) << "scancode " << k.usage << " cannot be named";
    }
}

TEST(KeyTable, EveryNameAndAliasRoundTripsInAnyCase) {
    for (const input::KeyInfo& k : input::AllKeys()) {
        for (const char* name : {k.name, k.alias}) {
            // Either of the two may be missing, and Upper and LowerCase must not build a
            // std::string from a null pointer.
            if (!name) continue;
            EXPECT_EQ(input::KeyCodeFromName(name), k.code) << name;
            EXPECT_EQ(input::KeyCodeFromName(Upper(name)), k.code) << name;
            EXPECT_EQ(input::KeyCodeFromName(LowerCase(name)), k.code) << name;
        }
    }
    // Now the other way, from code to name and back. The counter is an int because a uint8_t would
    // wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        const char* name = input::KeyName(uint8_t(code));
        if (!name) continue;
        // The check through SDL below compares key codes, not scancodes, since two scancodes may
        // share a code. A name unknown to SDL yields SDL_SCANCODE_UNKNOWN, which is 0 and maps to
        // code 0, so it fails for any other code.
        EXPECT_EQ(input::KeyCodeFromName(name), code) << name;
        // SDL reads our name back as the same key.
        EXPECT_EQ(plat::KeyFromUsage(SDL_GetScancodeFromName(name)), code) << name;
    }
    EXPECT_STREQ(input::KeyName(0x2B), "\\");  // backslash, not the non-US hash key of the same code
    // Code 0 is the answer for "no key" in both KeyFromUsage and KeyCodeFromName, so it must not
    // have a name.
    EXPECT_EQ(input::KeyName(0), nullptr);
    EXPECT_EQ(input::KeyName(0x56), nullptr);  // SDL has no name for the non-US backslash key
    EXPECT_EQ(input::KeyCodeFromName("NonUSBackslash"), 0x56);
}

// Guards the name lookup against ambiguity: if two keys of different codes shared a name, which
// one a binding got would depend on the order of the rows. Names are compared in lower case
// because the lookup ignores case.
TEST(KeyTable, NoNameMeansTwoKeys) {
    std::map<std::string, uint8_t> owner;
    for (const input::KeyInfo& k : input::AllKeys())
        for (const char* name : {k.name, k.alias}) {
            if (!name) continue;
            // emplace leaves an existing entry alone, so the iterator points at the first owner of
            // the name. A repeat with the same code is allowed. Were "Enter" given to both 0x1C
            // and 0x9C, the second emplace would report fresh as false with 0x1C stored, and the
            // check would fail.
            const auto [it, fresh] = owner.emplace(LowerCase(name), k.code);
            EXPECT_TRUE(fresh || it->second == k.code) << name;
        }
}

TEST(KeyTable, KnowsTheKeysTheGameAndThePlatformUse) {
    // Several names may lead to one code, as "Return" and "Enter" do to 0x1C, or "Keypad 1" and
    // "Numpad 1" to 0x4F. "Keypad Enter" is a key of its own with 0x9C; joining it to Enter is the
    // work of the bindings.
    const std::pair<const char*, uint8_t> keys[] = {
        {"Escape", 0x01}, {"Return", 0x1C}, {"Enter", 0x1C}, {"Up", 0xC8},       {"Down", 0xD0},
        {"Left", 0xCB},   {"Right", 0xCD},  {"Keypad 1", 0x4F}, {"Keypad 2", 0x50}, {"Keypad 3", 0x51},
        {"Keypad 4", 0x4B}, {"Pause", 0xC5}, {"PrintScreen", 0xB7}, {"F12", 0x58}, {"-", 0x0C},
        {"=", 0x0D},      {"Left Shift", 0x2A}, {"Space", 0x39}, {"Keypad Enter", 0x9C}, {"Numpad 1", 0x4F},
    };
    for (auto [name, code] : keys) EXPECT_EQ(input::KeyCodeFromName(name), code) << name;
    // The whole name has to match: a trailing blank, a left-out space and a shortened word each
    // give 0. A list such as "space, q" must therefore be split and trimmed before its names are
    // looked up.
    for (const char* bad : {"", " ", "Up ", "Keypad1", "Q+", "Ctrl", "F25", "Entr"})
        EXPECT_EQ(input::KeyCodeFromName(bad), 0) << '"' << bad << '"';
}

TEST(KeyTable, AcceleratorNamesKeepTheirCodes) {
    for (auto [name, code] : kPreviousAcceleratorNames) EXPECT_EQ(AfxKeyFromName(name), code) << name;
    // An unknown name gives 0 here as well, the same answer as KeyCodeFromName.
    EXPECT_EQ(AfxKeyFromName("Hyper"), 0u);

    CResources res;
    std::string error;
    // Loads the project's real resource folder, so an edit to the accelerator file can fail this
    // test. PEXA_SOURCE_DIR has to be a string literal, as it is joined to the path at compile
    // time.
    ASSERT_TRUE(res.LoadFolder(PEXA_SOURCE_DIR "/resources", &error)) << error;
    const std::vector<ACCEL>* table = res.FindAccelerators(128);
    ASSERT_NE(table, nullptr);
    // Adding or removing an accelerator means changing this count with it.
    EXPECT_EQ(table->size(), 13u);
    for (const ACCEL& a : *table) EXPECT_NE(input::KeyName(uint8_t(a.nKey)), nullptr) << a.nKey;
}

// ---------------------------------------------------------------------------
// Key bindings

class Bindings : public ::testing::Test {
protected:
    // The game's snapshot while the named keys are held.
    std::set<int> Snapshot(const std::vector<std::string>& held) const {
        // Starts with every key up; the loop then sets bit 7 for the held ones.
        uint8_t physical[256] = {};
        for (const std::string& name : held) {
            const uint8_t code = input::KeyCodeFromName(name);
            // A misspelt name gives 0 and would otherwise quietly hold entry 0. This is an EXPECT
            // because gtest's ASSERT macros return without a value and so cannot be used in a
            // function that returns a set.
            EXPECT_NE(code, 0) << name;
            physical[code] = 0x80;
        }
        uint8_t out[256];
        // 0x55 is neither of the two values Apply may write, so an entry it leaves untouched is
        // caught by the check in the loop below.
        std::memset(out, 0x55, sizeof out);
        bindings.Apply(physical, out);
        std::set<int> down;
        for (int i = 0; i < 256; ++i) {
            EXPECT_TRUE(out[i] == 0 || out[i] == 0x80) << i;
            if (out[i]) down.insert(i);
        }
        return down;
    }
    // gtest builds a new fixture for each test, so each starts from the default keys. Snapshot
    // reads this same object, so a rebinding made in a test shows in its later snapshots.
    CKeyBindings bindings;
};

// On the left are physical key names, on the right the codes the game reads. The "1" key has the
// physical code 0x02 but must come out as 0x4F, with 0x02 itself staying up; likewise Keypad Enter
// goes in as 0x9C and comes out as 0x1C.
TEST_F(Bindings, DefaultKeysDriveTheGamesCodes) {
    const struct {
        std::vector<std::string> held;
        std::set<int> down;
    } cases[] = {
        {{}, {}},
        {{"W"}, {0xC8}},
        {{"Up"}, {0xC8}},
        {{"S", "Down"}, {0xD0}},
        {{"A"}, {0xCB}},
        {{"D"}, {0xCD}},
        {{"1"}, {0x4F}},
        {{"Keypad 2"}, {0x50}},
        {{"3"}, {0x51}},
        {{"4", "Keypad 4"}, {0x4B}},
        {{"Return"}, {0x1C}},
        {{"Keypad Enter"}, {0x1C}},
        {{"Escape"}, {0x01}},
        {{"W", "D", "2"}, {0xC8, 0xCD, 0x50}},
        // Keys no action has never reach the game, even those whose codes the game reads.
        {{"Space", "F1", "Keypad 5", "Q"}, {}},
    };
    for (const auto& c : cases) {
        std::string held;
        for (const auto& k : c.held) held += k + " ";
        EXPECT_EQ(Snapshot(c.held), c.down) << held;
    }
}

TEST_F(Bindings, AnActionStaysDownWhileAnyOfItsKeysIs) {
    // The output needs no initial value, since Apply writes all 256 entries, which Snapshot checks
    // with its fill pattern.
    uint8_t physical[256] = {}, out[256];
    physical[DIK_UP] = 0x80;
    physical[DIK_W] = 0xFF;  // any value with bit 7
    bindings.Apply(physical, out);
    // The output is brought to exactly 0x80 even though W was given as 0xFF.
    EXPECT_EQ(out[0xC8], 0x80);
    physical[DIK_W] = 0;
    bindings.Apply(physical, out);
    EXPECT_EQ(out[0xC8], 0x80);
    physical[DIK_UP] = 0x7F;  // bit 7 clear: up
    bindings.Apply(physical, out);
    EXPECT_EQ(out[0xC8], 0);
}

TEST_F(Bindings, RebindingMovesTheActionOffItsOldKeys) {
    std::string error;
    // BindNames replaces the action's list and does not add to it. Keypad 1 stops working for
    // weapon 1 even though its own code, 0x4F, is the one the game reads for that action; only Q
    // produces that code now.
    ASSERT_TRUE(bindings.BindNames(kActionWeapon1, "Q", &error)) << error;
    EXPECT_EQ(Snapshot({"Keypad 1"}), std::set<int>{});
    EXPECT_EQ(Snapshot({"Q"}), std::set<int>{0x4F});
    // One key for two actions drives both.
    ASSERT_TRUE(bindings.BindNames(kActionUp, "space, q", &error)) << error;
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces
    // for the end of a macro argument.
    EXPECT_EQ(Snapshot({"Q"}), (std::set<int>{0xC8, 0x4F}));
    // The names come back in the order they were bound, spelt as in the key table and not as
    // typed.
    EXPECT_EQ(bindings.Names(kActionUp), "Space, Q");
}

TEST_F(Bindings, BadListsAreRefusedAndChangeNothing) {
    const struct {
        const char* list;
        const char* message;
    } cases[] = {
        {"F1", "F1 is kept for help"},
        {"Up, F12", "F12 is kept for screenshots"},
        {"P", "P is kept for pause"},
        {"pause", "Pause is kept for pause"},
        {"-", "- is kept for volume down"},
        {"=", "= is kept for volume up"},
        {"m", "M is kept for mute"},
        {"Up, Foo", "unknown key \"Foo\""},
        {"", "expected key names"},
        {"Up,,W", "expected key names"},
        {"Up,", "expected key names"},
        {"A, B, C, E, F, G, H, I, J", "at most 8 keys"},
    };
    // The copy is what "unchanged" is measured against. A list like "Up, F12" begins with a good
    // key, so the whole list has to be accepted before any of it is stored.
    const CKeyBindings before = bindings;
    for (const auto& c : cases) {
        std::string error;
        // The messages use the table's spelling, so "m" is reported as M. The last list has nine
        // different keys, one over the limit.
        EXPECT_FALSE(bindings.BindNames(kActionUp, c.list, &error)) << c.list;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.list << ": " << error;
        EXPECT_EQ(bindings, before) << c.list;
    }
    const uint8_t reserved = DIK_F1, none = 0;
    // Bind takes codes directly and must refuse by itself what BindNames refuses by name: a
    // reserved key, code 0, and an action number out of range.
    EXPECT_FALSE(bindings.Bind(kActionUp, &reserved, 1));
    EXPECT_FALSE(bindings.Bind(kActionUp, &none, 1));
    EXPECT_FALSE(bindings.Bind(kGameActionCount, &DIK_UP, 1));
    EXPECT_EQ(bindings, before);
}

TEST_F(Bindings, RepeatedKeysCountOnce) {
    std::string error;
    // Ten names, but the first three are one key, 0x1C. With repeats dropped eight are left, which
    // just fits the limit, so repeats must go before the keys are counted.
    ASSERT_TRUE(bindings.BindNames(kActionStart, "Return, enter, RETURN, A, B, C, E, F, G, H", &error)) << error;
    EXPECT_EQ(bindings.m_nKeys[kActionStart], 8);
    EXPECT_EQ(bindings.Names(kActionStart), "Return, A, B, C, E, F, G, H");
}

// Fire, load and the aim directions: no key by default, bindable like the
// others and to nothing again; held, they drive no key code of the game
// (the controls make them the mouse's).
TEST_F(Bindings, TheMousesActionsHaveNoKeysUntilBoundAndNoCodeOfTheGame) {
    // The two arrays run in parallel: names[i] has to be the name of mouse[i].
    const int mouse[] = {kActionFire, kActionLoad, kActionAimUp, kActionAimDown, kActionAimLeft, kActionAimRight};
    const char* names[] = {"fire", "load", "aim_up", "aim_down", "aim_left", "aim_right"};
    // Shared by all six rounds, so each round must let go of the key it pressed.
    uint8_t physical[256] = {};
    for (int i = 0; i < 6; ++i) {
        const int a = mouse[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(GameActionFromName(names[i]), a);
        EXPECT_STREQ(GameActionName(a), names[i]);
        // Code 0 marks an action without a key code of the game. Apply must skip it, otherwise
        // entry 0 would show up in the snapshot below.
        EXPECT_EQ(GameActionCode(a), 0);
        EXPECT_EQ(bindings.m_nKeys[a], 0);
        EXPECT_EQ(bindings.Names(a), "");
        EXPECT_EQ(bindings.Label(a), "");
        std::string error;
        ASSERT_TRUE(bindings.BindNames(a, "Space, Keypad 5", &error)) << error;
        EXPECT_EQ(bindings.Names(a), "Space, Keypad 5");
        EXPECT_EQ(bindings.Label(a), "Space/Keypad 5");
        physical[input::KeyCodeFromName("Keypad 5")] = 0x80;
        // Held looks at the action's own keys in the physical state, so it works without a game
        // code. The second of the two keys is enough.
        EXPECT_TRUE(bindings.Held(a, physical));
        physical[input::KeyCodeFromName("Keypad 5")] = 0;
        EXPECT_FALSE(bindings.Held(a, physical));
        EXPECT_EQ(Snapshot({"Space", "Keypad 5"}), std::set<int>{});
        // A blank list takes the keys away again (which the game's own
        // actions refuse: they always keep one).
        ASSERT_TRUE(bindings.BindNames(a, " ", &error)) << error;
        EXPECT_EQ(bindings.m_nKeys[a], 0);
        // These actions start without keys, so emptying the list must restore the complete default
        // state. It also gives the next round a clean start.
        EXPECT_EQ(bindings, CKeyBindings{});
    }
    std::string error;
    // An action with a game code must keep a key, by either route: an empty list of names, or no
    // codes at all.
    EXPECT_FALSE(bindings.BindNames(kActionQuit, "", &error));
    EXPECT_FALSE(bindings.Bind(kActionStart, nullptr, 0));
    EXPECT_FALSE(bindings.BindNames(kActionFire, "F1", &error));
    EXPECT_NE(error.find("help"), std::string::npos) << error;
}

// On-screen labels: the short names printed on the keys.
TEST_F(Bindings, LabelsUseTheKeysShortNames) {
    // Label and Names differ: Names gives the table's spelling, such as "Return", which can be
    // bound again, while Label gives "Enter" for the screen and joins the keys with slashes, in
    // bound order.
    EXPECT_EQ(bindings.Label(kActionQuit), "Esc");
    EXPECT_EQ(bindings.Label(kActionStart), "Enter/Keypad Enter");
    EXPECT_EQ(bindings.Label(kActionUp), "Up/W");
    std::string error;
    ASSERT_TRUE(bindings.BindNames(kActionQuit, "Backspace, Escape, Left Ctrl", &error)) << error;
    EXPECT_EQ(bindings.Label(kActionQuit), "Backspace/Esc/Left Ctrl");
}

}  // namespace
