// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's key codes: physical key positions as the PC keyboard's
// set-1 scan codes (extended keys with bit 7 set), the index into the
// 256-byte keyboard state and the wParam of WM_KEYDOWN. Every backend names
// its keys in these codes through the one table below, by the key's USB HID
// usage (SDL's scancode numbers; the browser's KeyboardEvent.code names map
// to the same usages). The keypad keys keep their own codes whatever the Num
// Lock state. Each row also carries SDL's name for the key (what
// SDL_GetScancodeName returns) and an optional alias used by resource files
// and settings ("Enter" for "Return", "PgUp" for "PageUp" ...).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

// The keys the platform itself names: Alt+Enter, the keys the browser
// keeps, and the keys of the default bindings and of the controller.
namespace key {
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t kReturn = 0x1C;
constexpr uint8_t kW = 0x11;
constexpr uint8_t kA = 0x1E;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kD = 0x20;
constexpr uint8_t k1 = 0x02;
constexpr uint8_t k2 = 0x03;
constexpr uint8_t k3 = 0x04;
constexpr uint8_t k4 = 0x05;
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kNumpad4 = 0x4B;
constexpr uint8_t kNumpad1 = 0x4F;
constexpr uint8_t kNumpad2 = 0x50;
constexpr uint8_t kNumpad3 = 0x51;
constexpr uint8_t kF11 = 0x57;
constexpr uint8_t kF12 = 0x58;
constexpr uint8_t kNumpadEnter = 0x9C;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kLeft = 0xCB;
constexpr uint8_t kRight = 0xCD;
constexpr uint8_t kDown = 0xD0;
}  // namespace key

// One row of the table. Two rows may share a code when two usages are the
// same physical key (backslash and the non-US hash key); the first row's
// name is then the code's name.
struct KeyInfo {
    uint8_t code;      // our key code, never 0
    int usage;         // USB HID usage id (keyboard page), as SDL numbers its scancodes
    const char* name;  // SDL's name for the key; null where SDL has none
    const char* alias; // another accepted name, or null
};

// Every row, in code order.
std::span<const KeyInfo> AllKeys();

// The key code of a USB HID usage (an SDL scancode); 0 for usages outside
// the table.
uint8_t KeyFromUsage(int usage);

// The key code of a name, SDL's or the alias, compared without regard to
// ASCII case ("Return", "enter", "Keypad 1", "left shift"); 0 for no key.
uint8_t KeyCodeFromName(std::string_view name);

// SDL's name of a key code ("Escape", "Keypad 1"); null for codes outside the
// table and for keys SDL has no name for.
const char* KeyName(uint8_t code);

}  // namespace plat
