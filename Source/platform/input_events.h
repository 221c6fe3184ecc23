// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one translation of input for every backend. A backend turns its
// native events (SDL's, the page's DOM events, the headless test controls)
// into the neutral events below, in the platform's key codes and SDL's
// numbering of a pad, and hands them to its InputTranslator, which applies
// the window's rules (the focus, the keyboard's repeats, Alt+Enter), keeps
// the pads' state, and hands everything up to the input state the game's
// devices read. It knows no game action. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/input.h"

namespace plat {

struct InputEvent {
    enum class Kind : uint8_t {
        kKey,        // code: a key code of the key table; down, repeat, mods
        kMotion,     // x, y: relative movement
        kButton,     // code: the button's bit (1 left, 2 right); down
        kWheel,      // y: notches, positive away from the user
        kPadAdded,   // pad: an id the backend gives it
        kPadRemoved, // pad
        kPadButton,  // pad; x: the button as SDL numbers it; down
        kPadAxis,    // pad; x: the axis as SDL numbers it; y: its value
        kFocus,      // down: the window has the focus now (true) or not
        kPointer,    // x, y: the frame pixel under the pointer (it may lie outside the frame)
    };
    Kind kind = Kind::kKey;
    bool down = false;
    bool repeat = false;  // a key held down, repeated by the keyboard
    uint8_t code = 0;
    LPARAM mods = 0;  // kModShift | kModCtrl | kModAlt held with a key
    int32_t x = 0;
    int32_t y = 0;
    int pad = 0;

    static InputEvent Key(uint8_t code, bool down, bool repeat = false, LPARAM mods = 0) {
        InputEvent e;
        e.code = code;
        e.down = down;
        e.repeat = repeat;
        e.mods = mods;
        return e;
    }
    static InputEvent Motion(int32_t dx, int32_t dy) { return Of(Kind::kMotion, dx, dy); }
    static InputEvent Button(uint8_t bit, bool down) {
        InputEvent e = Of(Kind::kButton, 0, 0);
        e.code = bit;
        e.down = down;
        return e;
    }
    static InputEvent Wheel(int notches) { return Of(Kind::kWheel, 0, notches); }
    static InputEvent PadAdded(int pad) { return OfPad(Kind::kPadAdded, pad, 0, 0); }
    static InputEvent PadRemoved(int pad) { return OfPad(Kind::kPadRemoved, pad, 0, 0); }
    static InputEvent PadButton(int pad, int button, bool down) {
        InputEvent e = OfPad(Kind::kPadButton, pad, button, 0);
        e.down = down;
        return e;
    }
    static InputEvent PadAxis(int pad, int axis, int32_t value) { return OfPad(Kind::kPadAxis, pad, axis, value); }
    static InputEvent Focus(bool focused) {
        InputEvent e = Of(Kind::kFocus, 0, 0);
        e.down = focused;
        return e;
    }
    static InputEvent Pointer(int32_t x, int32_t y) { return Of(Kind::kPointer, x, y); }

private:
    static InputEvent Of(Kind kind, int32_t x, int32_t y) {
        InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        return e;
    }
    static InputEvent OfPad(Kind kind, int pad, int32_t x, int32_t y) {
        InputEvent e = Of(kind, x, y);
        e.pad = pad;
        return e;
    }
};

// What the window hears of. Every press of a key of the table, not the
// keyboard's repeats, whatever has the focus (its accelerators, Alt+Enter,
// F12, the options menu); every press of a pad's button while the window has
// the focus (the guide button, the menu); and while the pointer is free
// (plat::SetPointerFree) and the window has the focus, the pointer's moves,
// its button presses and the wheel, at the frame pixel under it.
struct WindowKey {
    enum class Kind : uint8_t { kKey, kPadButton, kPointerMove, kPointerButton, kPointerWheel };
    // kKey: the key code; kPadButton: the button; kPointerButton: its bit;
    // kPointerMove: the buttons held (bit 0 left, bit 1 right)
    uint8_t code = 0;
    LPARAM mods = 0;   // kKey: kModShift | kModCtrl | kModAlt
    Kind kind = Kind::kKey;
    int32_t x = 0;  // the pointer's frame pixel (kPointer*)
    int32_t y = 0;
    int32_t notches = 0;  // kPointerWheel: positive away from the user
};

// The message the main window gets for it: WM_KEYDOWN, WM_PADBUTTONDOWN,
// WM_MOUSEMOVE (wParam: the buttons held), WM_LBUTTONDOWN or
// WM_RBUTTONDOWN, WM_MOUSEWHEEL.
Message WindowMessage(HWND hwnd, const WindowKey& key);

class InputTranslator {
public:
    explicit InputTranslator(std::shared_ptr<InputState> state) : state_(std::move(state)) {}

    // Applies one event; a key press for the window comes back.
    std::optional<WindowKey> Handle(const InputEvent& event);

    InputState& State() { return *state_; }
    size_t Pads() const { return pads_.size(); }

private:
    // Hands the state of every pad together to the input state.
    void PublishPads();

    std::shared_ptr<InputState> state_;
    std::map<int, PadReading> pads_;
    int32_t pointerX_ = -1;  // the frame pixel the pointer was seen at last
    int32_t pointerY_ = -1;
};

}  // namespace plat
