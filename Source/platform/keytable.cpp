// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keytable.h"

#include <array>
#include <cstddef>

namespace plat {

namespace {

// In code order; the usage numbers are SDL's (SDL_scancode.h).
constexpr KeyInfo kKeys[] = {
    {0x01, 41, "Escape", "Esc"},
    {0x02, 30, "1", nullptr},
    {0x03, 31, "2", nullptr},
    {0x04, 32, "3", nullptr},
    {0x05, 33, "4", nullptr},
    {0x06, 34, "5", nullptr},
    {0x07, 35, "6", nullptr},
    {0x08, 36, "7", nullptr},
    {0x09, 37, "8", nullptr},
    {0x0A, 38, "9", nullptr},
    {0x0B, 39, "0", nullptr},
    {0x0C, 45, "-", "Minus"},
    {0x0D, 46, "=", "Equals"},
    {0x0E, 42, "Backspace", nullptr},
    {0x0F, 43, "Tab", nullptr},
    {0x10, 20, "Q", nullptr},
    {0x11, 26, "W", nullptr},
    {0x12, 8, "E", nullptr},
    {0x13, 21, "R", nullptr},
    {0x14, 23, "T", nullptr},
    {0x15, 28, "Y", nullptr},
    {0x16, 24, "U", nullptr},
    {0x17, 12, "I", nullptr},
    {0x18, 18, "O", nullptr},
    {0x19, 19, "P", nullptr},
    {0x1A, 47, "[", nullptr},
    {0x1B, 48, "]", nullptr},
    {0x1C, 40, "Return", "Enter"},
    {0x1D, 224, "Left Ctrl", "Left Control"},
    {0x1E, 4, "A", nullptr},
    {0x1F, 22, "S", nullptr},
    {0x20, 7, "D", nullptr},
    {0x21, 9, "F", nullptr},
    {0x22, 10, "G", nullptr},
    {0x23, 11, "H", nullptr},
    {0x24, 13, "J", nullptr},
    {0x25, 14, "K", nullptr},
    {0x26, 15, "L", nullptr},
    {0x27, 51, ";", nullptr},
    {0x28, 52, "'", nullptr},
    {0x29, 53, "`", nullptr},
    {0x2A, 225, "Left Shift", nullptr},
    {0x2B, 49, "\\", "Backslash"},
    {0x2B, 50, "#", "Hash"},
    {0x2C, 29, "Z", nullptr},
    {0x2D, 27, "X", nullptr},
    {0x2E, 6, "C", nullptr},
    {0x2F, 25, "V", nullptr},
    {0x30, 5, "B", nullptr},
    {0x31, 17, "N", nullptr},
    {0x32, 16, "M", nullptr},
    {0x33, 54, ",", nullptr},
    {0x34, 55, ".", nullptr},
    {0x35, 56, "/", nullptr},
    {0x36, 229, "Right Shift", nullptr},
    {0x37, 85, "Keypad *", nullptr},
    {0x38, 226, "Left Alt", nullptr},
    {0x39, 44, "Space", "Spacebar"},
    {0x3A, 57, "CapsLock", nullptr},
    {0x3B, 58, "F1", nullptr},
    {0x3C, 59, "F2", nullptr},
    {0x3D, 60, "F3", nullptr},
    {0x3E, 61, "F4", nullptr},
    {0x3F, 62, "F5", nullptr},
    {0x40, 63, "F6", nullptr},
    {0x41, 64, "F7", nullptr},
    {0x42, 65, "F8", nullptr},
    {0x43, 66, "F9", nullptr},
    {0x44, 67, "F10", nullptr},
    {0x45, 83, "Numlock", nullptr},
    {0x46, 71, "ScrollLock", nullptr},
    {0x47, 95, "Keypad 7", "Numpad 7"},
    {0x48, 96, "Keypad 8", "Numpad 8"},
    {0x49, 97, "Keypad 9", "Numpad 9"},
    {0x4A, 86, "Keypad -", nullptr},
    {0x4B, 92, "Keypad 4", "Numpad 4"},
    {0x4C, 93, "Keypad 5", "Numpad 5"},
    {0x4D, 94, "Keypad 6", "Numpad 6"},
    {0x4E, 87, "Keypad +", nullptr},
    {0x4F, 89, "Keypad 1", "Numpad 1"},
    {0x50, 90, "Keypad 2", "Numpad 2"},
    {0x51, 91, "Keypad 3", "Numpad 3"},
    {0x52, 98, "Keypad 0", "Numpad 0"},
    {0x53, 99, "Keypad .", nullptr},
    {0x56, 100, nullptr, "NonUSBackslash"},
    {0x57, 68, "F11", nullptr},
    {0x58, 69, "F12", nullptr},
    {0x64, 104, "F13", nullptr},
    {0x65, 105, "F14", nullptr},
    {0x66, 106, "F15", nullptr},
    {0x70, 136, nullptr, "International2"},
    {0x79, 138, nullptr, "International4"},
    {0x7B, 139, nullptr, "International5"},
    {0x7D, 137, nullptr, "International3"},
    {0x8D, 103, "Keypad =", nullptr},
    {0x90, 259, "AudioPrev", nullptr},
    {0x99, 258, "AudioNext", nullptr},
    {0x9C, 88, "Keypad Enter", "Numpad Enter"},
    {0x9D, 228, "Right Ctrl", "Right Control"},
    {0xA0, 127, "Mute", nullptr},
    {0xA2, 261, "AudioPlay", nullptr},
    {0xA4, 260, "AudioStop", nullptr},
    {0xAE, 129, "VolumeDown", nullptr},
    {0xB0, 128, "VolumeUp", nullptr},
    {0xB3, 133, "Keypad ,", nullptr},
    {0xB5, 84, "Keypad /", nullptr},
    {0xB7, 70, "PrintScreen", "Print"},
    {0xB8, 230, "Right Alt", nullptr},
    {0xC5, 72, "Pause", nullptr},
    {0xC7, 74, "Home", nullptr},
    {0xC8, 82, "Up", nullptr},
    {0xC9, 75, "PageUp", "PgUp"},
    {0xCB, 80, "Left", nullptr},
    {0xCD, 79, "Right", nullptr},
    {0xCF, 77, "End", nullptr},
    {0xD0, 81, "Down", nullptr},
    {0xD1, 78, "PageDown", "PgDn"},
    {0xD2, 73, "Insert", "Ins"},
    {0xD3, 76, "Delete", "Del"},
    {0xDB, 227, "Left GUI", "Left Super"},
    {0xDC, 231, "Right GUI", "Right Super"},
    {0xDD, 101, "Application", nullptr},
    {0xDE, 102, "Power", nullptr},
    {0xDF, 282, "Sleep", nullptr},
};

// SDL has 512 scancodes (SDL_NUM_SCANCODES).
constexpr int kUsageCount = 512;

// Turns kKeys round at compile time, from usage to code: usage 41 gives 0x01. Slots without a row
// stay 0, which can mean "no key" because no row uses code 0. A usage of 512 or more in a row
// would index past the array and stop the build.
constexpr std::array<uint8_t, kUsageCount> BuildCodeOfUsage() {
    std::array<uint8_t, kUsageCount> table{};
    // Usages may share a code (49 and 50 both give 0x2B), but two rows with the same usage would
    // leave only the later one's code.
    for (const KeyInfo& k : kKeys) table[size_t(k.usage)] = k.code;
    return table;
}

// Index + 1 into kKeys of the first row of each code; 0 for none.
constexpr std::array<uint8_t, 256> BuildRowOfCode() {
    std::array<uint8_t, 256> table{};
    // The first row of a code wins, since a filled slot is not written again. Backslash, at index
    // 42, stores 43 for 0x2B, and the "#" row after it changes nothing. The added 1 keeps Escape,
    // at index 0, apart from an empty slot.
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (table[kKeys[i].code] == 0) table[kKeys[i].code] = uint8_t(i + 1);
    return table;
}

constexpr std::array<uint8_t, kUsageCount> kCodeOfUsage = BuildCodeOfUsage();
constexpr std::array<uint8_t, 256> kRowOfCode = BuildRowOfCode();
// Row numbers are stored as index + 1 in a byte, so a table that grew too long would wrap round to
// 0 and its keys would read as missing.
static_assert(std::size(kKeys) < 255);

// Equal neighbours pass, because the two rows of 0x2B stand side by side; only a step down in code
// fails.
constexpr bool InCodeOrder() {
    for (size_t i = 1; i < std::size(kKeys); ++i)
        if (kKeys[i].code < kKeys[i - 1].code) return false;
    return true;
}
// A row added out of place stops the build, which keeps the order AllKeys promises.
static_assert(InCodeOrder());

// Folds ASCII letters only, whatever the locale; other bytes are compared as they are.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A null name or alias matches nothing, and it has to be ruled out before the string_view is
// built, which may not be given null.
bool SameName(std::string_view a, const char* b) {
    if (!b) return false;
    const std::string_view sb(b);
    // Equal lengths keep "F1" from matching "F10" and keep the index below within both strings.
    if (a.size() != sb.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(sb[i])) return false;
    return true;
}

}  // namespace

// The span looks straight into the static table, so it stays valid for the whole run and nothing
// is copied.
std::span<const KeyInfo> AllKeys() { return kKeys; }

uint8_t KeyFromUsage(int usage) {
    // Usages from 0 to 511 may index the table; one in that range without a row still gives 0.
    if (usage < 0 || usage >= kUsageCount) return 0;
    return kCodeOfUsage[size_t(usage)];
}

// Tries each row's name and then its alias, in table order, and the first match wins: "enter"
// fails against "Return" but matches the alias and gives 0x1C. Names do not always survive the way
// back: "Hash" gives 0x2B, whose KeyName is the backslash.
uint8_t KeyCodeFromName(std::string_view name) {
    if (name.empty()) return 0;
    for (const KeyInfo& k : kKeys)
        if (SameName(name, k.name) || SameName(name, k.alias)) return k.code;
    return 0;
}

// A byte cannot index past the 256 entries, so every code may be asked for. Null does not prove
// that a code is unknown: 0x56 has a row with only an alias, so KeyCodeFromName finds it while
// this returns null. The text belongs to the table and must not be freed.
const char* KeyName(uint8_t code) {
    const uint8_t row = kRowOfCode[code];
    return row ? kKeys[row - 1].name : nullptr;
}

}  // namespace plat
