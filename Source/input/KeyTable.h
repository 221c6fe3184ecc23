// The one key table: every key the game and the platform know, by our key
// code (the PC keyboard's set-1 scan code, extended keys with bit 7 set, the
// index into the 256-byte keyboard snapshot), by the USB HID usage number
// that SDL uses as its scancode, and by name: SDL's own name for the key
// (what SDL_GetScancodeName returns) and an optional alias used by resource
// files and settings ("Enter" for "Return", "PgUp" for "PageUp" ...).
// Codes are physical key positions; the keypad keys keep their own codes
// whatever the Num Lock state. No SDL here: the scancodes are plain numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace input {

namespace key {
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t k1 = 0x02;
constexpr uint8_t k2 = 0x03;
constexpr uint8_t k3 = 0x04;
constexpr uint8_t k4 = 0x05;
constexpr uint8_t kMinus = 0x0C;
constexpr uint8_t kEquals = 0x0D;
constexpr uint8_t kW = 0x11;
constexpr uint8_t kP = 0x19;
constexpr uint8_t kReturn = 0x1C;
constexpr uint8_t kLeftControl = 0x1D;
constexpr uint8_t kA = 0x1E;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kD = 0x20;
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kM = 0x32;
constexpr uint8_t kRightShift = 0x36;
constexpr uint8_t kLeftAlt = 0x38;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kNumpad7 = 0x47;
constexpr uint8_t kNumpad8 = 0x48;
constexpr uint8_t kNumpad9 = 0x49;
constexpr uint8_t kNumpad4 = 0x4B;
constexpr uint8_t kNumpad5 = 0x4C;
constexpr uint8_t kNumpad6 = 0x4D;
constexpr uint8_t kNumpad1 = 0x4F;
constexpr uint8_t kNumpad2 = 0x50;
constexpr uint8_t kNumpad3 = 0x51;
constexpr uint8_t kNumpad0 = 0x52;
constexpr uint8_t kF11 = 0x57;
constexpr uint8_t kF12 = 0x58;
constexpr uint8_t kNumpadEnter = 0x9C;
constexpr uint8_t kRightControl = 0x9D;
constexpr uint8_t kPrintScreen = 0xB7;
constexpr uint8_t kRightAlt = 0xB8;
constexpr uint8_t kPause = 0xC5;
constexpr uint8_t kHome = 0xC7;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kPageUp = 0xC9;
constexpr uint8_t kLeft = 0xCB;
constexpr uint8_t kRight = 0xCD;
constexpr uint8_t kEnd = 0xCF;
constexpr uint8_t kDown = 0xD0;
constexpr uint8_t kPageDown = 0xD1;
constexpr uint8_t kInsert = 0xD2;
constexpr uint8_t kDelete = 0xD3;
}  // namespace key

// One row of the table. Two rows may share a code when two scancodes are the
// same physical key (backslash and the non-US hash key); the first row's
// name is then the code's name.
struct KeyInfo {
    uint8_t code;      // our key code, never 0
    int scancode;      // SDL scancode (USB HID usage id)
    const char* name;  // SDL's name for the key; null where SDL has none
    const char* alias; // another accepted name, or null
};

// Every row, in code order.
std::span<const KeyInfo> AllKeys();

// The key code of an SDL scancode; 0 for scancodes outside the table.
uint8_t KeyCodeFromScancode(int scancode);

// The key code of a name, SDL's or the alias, compared without regard to
// ASCII case ("Return", "enter", "Keypad 1", "left shift"); 0 for no key.
uint8_t KeyCodeFromName(std::string_view name);

// SDL's name of a key code ("Escape", "Keypad 1"); null for codes outside the
// table and for keys SDL has no name for.
const char* KeyName(uint8_t code);

}  // namespace input
