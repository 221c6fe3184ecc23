// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's touch controls (web/touch.js) as the keys, buttons and
// movement the keyboard and the mouse give: the stick holds the arrow keys,
// the weapon buttons the keypad's 1 to 4, start Enter, pause and menu the
// program's P and F10, fire and load the mouse's buttons, and a drag on the playfield
// moves the crosshair as the mouse does. The game's keyboard snapshot and
// mouse state are then what they would be from a keyboard and a mouse, and
// a game played by touch replays anywhere. While the pointer is free (the
// options menu) a touch on the playfield points and clicks there instead.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "platform/web/web_context.h"

namespace plat::web {

namespace {

// The page's controls, by the number touch.js gives them.
enum TouchControl : int {
    kWalkUp, kWalkDown, kWalkLeft, kWalkRight,
    kWeapon1, kWeapon2, kWeapon3, kWeapon4,
    kFire, kLoad, kPause, kMenu, kStart,
    kTouchControls
};

// The physical key of each control that is one (KeyboardEvent.code).
const char* const kKeyOf[kTouchControls] = {
    "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
    nullptr,   nullptr,     "KeyP",      "F10",     "Enter",
};

}  // namespace

void WebInput::Touch(int control, bool down) {
    if (control < 0 || control >= kTouchControls) return;
    WebShared& shared = *shared_;
    if (shared.held) {
        // As a click does: the player is back, and nothing else.
        if (down && !shared.hidden) GoOn(true, false);
        if (down) return;
    }
    if (control == kFire || control == kLoad) {
        ToWindow(shared.events.Handle(InputEventFromDomButton(control == kFire ? 0 : 2, down)));
        return;
    }
    ToWindow(shared.events.Handle(InputEventFromDomKey(DomKey{kKeyOf[control], down})));
}

void WebInput::TouchAim(double dx, double dy) {
    if (!shared_->held && !pointerFree_) AddMotion(dx, dy);
}

void WebInput::TouchPoint(double x, double y, int phase) {
    if (!pointerFree_ || shared_->held) return;
    double w = 0;
    double h = 0;
    if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w <= 0 || h <= 0) return;
    WebShared& shared = *shared_;
    ToWindow(shared.events.Handle(InputEvent::Pointer(int32_t(std::floor(x * kScreenWidth / w)),
                                                      int32_t(std::floor(y * kScreenHeight / h)))));
    // 0: the finger went down there, 2: up; 1 only moved.
    if (phase != 1) ToWindow(shared.events.Handle(InputEventFromDomButton(0, phase == 0)));
}

}  // namespace plat::web

// A touch control pressed (down 1) or let go of (0).
extern "C" EMSCRIPTEN_KEEPALIVE void pexa_web_touch(int control, int down) {
    if (plat::web::WebInput* input = plat::web::WebInput::Instance()) input->Touch(control, down != 0);
}

// A finger dragged over the playfield by dx, dy CSS pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void pexa_web_touch_aim(double dx, double dy) {
    if (plat::web::WebInput* input = plat::web::WebInput::Instance()) input->TouchAim(dx, dy);
}

// A finger on the playfield at x, y CSS pixels from the canvas's corner
// (phase 0 down, 1 moved, 2 up): the free pointer's.
extern "C" EMSCRIPTEN_KEEPALIVE int pexa_web_touch_point(double x, double y, int phase) {
    plat::web::WebInput* input = plat::web::WebInput::Instance();
    if (input == nullptr || !input->PointerFree()) return 0;
    input->TouchPoint(x, y, phase);
    return 1;
}
