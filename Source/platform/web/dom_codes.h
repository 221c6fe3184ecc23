// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's physical key names (KeyboardEvent.code: "KeyA", "Digit1",
// "ArrowUp", "Numpad1" ...) as the scancodes of the key table, so that a key
// in the browser gives the same key code as the same key under SDL; the
// browser's wheel deltas as the notches SDL reports; and the page's key and
// button events as the neutral events every backend hands the translator.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/input_events.h"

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

// A KeyboardEvent (keydown or keyup) as a neutral event.
struct DomKey {
    std::string_view code;  // KeyboardEvent.code
    bool down = true;       // keydown
    bool repeat = false;
    bool shift = false, ctrl = false, alt = false;
};
InputEvent InputEventFromDomKey(const DomKey& key);

// A MouseEvent's button (0 main, 2 secondary) pressed or released.
InputEvent InputEventFromDomButton(int button, bool down);

// WheelEvent.deltaY as wheel notches, positive away from the user as SDL
// counts them (the browser's deltas are positive toward the user). A wheel
// reports about 50 to 120 pixels a notch depending on the browser and the
// system, or lines or pages: an event of lines or pages, or of at least
// kHalfNotchPixels, is one notch (more when one event carries several
// notches' worth of pixels); the small deltas of a touchpad add up to that
// first, and turning the other way starts the count again.
class DomWheel {
public:
    static constexpr double kNotchPixels = 100;
    static constexpr double kHalfNotchPixels = kNotchPixels / 2;
    enum DeltaMode { kPixel = 0, kLine = 1, kPage = 2 };  // WheelEvent.deltaMode

    int Notches(double deltaY, int deltaMode);

private:
    double pixels_ = 0;  // toward the user, not yet a notch
};

}  // namespace plat
