// The browser's physical key names (KeyboardEvent.code: "KeyA", "Digit1",
// "ArrowUp", "Numpad1" ...) as the scancodes of the key table, so that a key
// in the browser gives the same key code as the same key under SDL.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

struct DomCode {
    const char* code;  // KeyboardEvent.code
    int scancode;      // USB HID usage (keyboard page), as SDL numbers it
};

// Every code the browser build knows.
std::span<const DomCode> AllDomCodes();

// The scancode of a KeyboardEvent.code; 0 for an unknown code.
int ScancodeFromDomCode(std::string_view code);

// Our key code of a KeyboardEvent.code; 0 for keys outside the key table.
uint8_t KeyCodeFromDomCode(std::string_view code);

}  // namespace plat
