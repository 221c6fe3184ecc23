// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's input: the page's key, mouse, wheel, focus and
// visibility events become neutral events, which the translator every
// backend shares hands to the input state the game's devices read; the same
// controls as the desktop's sit above it. Keys are read by
// their physical position (KeyboardEvent.code) and become the key codes the
// SDL backend gives the same keys. The mouse moves relatively: under pointer
// lock by the browser's movement, else by the pointer's moves over the
// canvas, in canvas pixels either way. The click that captures the pointer
// is not the game's. Losing the focus, hiding the page or losing the pointer
// capture releases every key and button and holds the game until the player
// comes back with a click or a key (which capture the pointer again); Esc
// then quits. Keys pressed before the game first takes the keyboard (at
// once at the title) are kept for it. While an overlay is to be pointed at
// (the options menu), the program frees the pointer: the capture ends
// without a hold, the cursor shows, and its moves, clicks and wheel go to
// the window at the frame pixel under it. The game controllers (web_gamepad.cpp) and the page's touch
// controls (web_touch.cpp) go through the same translator.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <chrono>
#include <cmath>
#include <new>
#include <optional>

#include "platform/keytable.h"
#include "platform/web/dom_codes.h"
#include "platform/web/web_context.h"

// Asks for the pointer; the browser answers with a pointerlockchange or a
// pointerlockerror event (newer browsers also reject the promise, which
// says nothing more). False when the page has no pointer lock.
EM_JS(int, pexa_web_request_pointer, (), {
    const canvas = document.getElementById('canvas');
    if (!canvas || !canvas.requestPointerLock) return 0;
    try {
        const request = canvas.requestPointerLock();
        if (request && request.catch) request.catch(() => {});
    } catch (e) {
        return 0;
    }
    return 1;
});

// The cursor over the canvas while the pointer is free; the page hears of
// it (Module.pexaPointerFree, Module.pexaOnPointerFree).
EM_JS(void, pexa_web_show_pointer_free, (int free), {
    Module.pexaPointerFree = !!free;
    const canvas = document.getElementById('canvas');
    if (canvas) canvas.style.cursor = free ? 'default' : (Module.pexaCursorHidden ? 'none' : 'auto');
    if (Module.pexaOnPointerFree) Module.pexaOnPointerFree(!!free);
});

EM_JS(void, pexa_web_hold, (int held), {
    Module.pexaHeld = !!held;
    const audio = Module.pexaAudio;
    if (audio && Module.pexaGestured) {
        if (held) audio.context.suspend(); else audio.context.resume();
    }
    if (Module.pexaOnHold) Module.pexaOnHold(!!held);
});

namespace plat::web {

namespace {

constexpr const char* kCanvas = "#canvas";
WebInput* g_input = nullptr;  // the one instance, for the page's resume button

bool PointerLocked() {
    EmscriptenPointerlockChangeEvent status{};
    return emscripten_get_pointerlock_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isActive;
}

// Canvas pixels per CSS pixel of the canvas as the page shows it.
double CanvasScale() {
    double w = 0;
    double h = 0;
    if (emscripten_get_element_css_size(kCanvas, &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w <= 0) return 1.0;
    return double(kScreenWidth) / w;
}

// Keys the browser keeps for itself: reload, its own full screen, its tools,
// and anything with Ctrl or Meta (closing the tab, copying ...). The game
// still sees them.
bool BrowserKeeps(const EmscriptenKeyboardEvent& e, uint8_t code) {
    return e.ctrlKey || e.metaKey || code == key::kF5 || code == key::kF11 || code == key::kF12;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    WebShared& shared = self->Shared();
    const uint8_t code = KeyCodeFromDomCode(e->code);
    const bool press = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (shared.held) {
        const bool goesOn = press && !e->repeat && !shared.hidden;
        // Esc quits: the hold ends and the game reads the key as it always
        // does. Any other key brings the player back and does nothing else.
        if (!goesOn || code != key::kEscape) {
            if (goesOn) self->GoOn(false);
            return code != 0 && !BrowserKeeps(*e, code);
        }
        shared.Resume();
    }
    if (code == 0) return EM_FALSE;
    const std::optional<WindowKey> key = shared.events.Handle(
        InputEventFromDomKey(DomKey{e->code, press, e->repeat != 0, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0}));
    if (key) {
        // A key is a gesture the browser may capture the pointer at.
        if (self->GrabWanted() && !self->locked && !self->PointerFree()) self->CapturePointer(false);
        // Every key press also goes to the main window (accelerators,
        // Alt+Enter, F12, the options menu).
        self->ToWindow(key);
    }
    return BrowserKeeps(*e, code) ? EM_FALSE : EM_TRUE;
}

// The pointer's last place over the canvas while not locked (CSS pixels).
struct Pointer {
    bool known = false;
    long x = 0;
    long y = 0;
} g_pointer;

// While the pointer is free, the frame pixel under it (the callbacks are
// the canvas's: targetX and targetY are from its corner, in CSS pixels).
void PointAt(WebInput* self, const EmscriptenMouseEvent& e) {
    double w = 0;
    double h = 0;
    if (emscripten_get_element_css_size(kCanvas, &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w <= 0 || h <= 0) return;
    const auto x = int32_t(std::floor(double(e.targetX) * kScreenWidth / w));
    const auto y = int32_t(std::floor(double(e.targetY) * kScreenHeight / h));
    self->ToWindow(self->Shared().events.Handle(InputEvent::Pointer(x, y)));
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    if (self->PointerFree()) {
        g_pointer.known = false;
        if (!self->Shared().held) PointAt(self, *e);
        return EM_FALSE;
    }
    double dx = 0;
    double dy = 0;
    if (PointerLocked()) {
        dx = double(e->movementX);
        dy = double(e->movementY);
        g_pointer.known = false;
    } else {
        if (g_pointer.known) {
            dx = double(e->clientX - g_pointer.x);
            dy = double(e->clientY - g_pointer.y);
        }
        g_pointer = Pointer{true, e->clientX, e->clientY};
    }
    if (!self->Shared().held) self->AddMotion(dx, dy);
    return EM_FALSE;
}

EM_BOOL OnMouseLeave(int, const EmscriptenMouseEvent*, void*) {
    g_pointer.known = false;
    return EM_FALSE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    WebShared& shared = self->Shared();
    const InputEvent press = InputEventFromDomButton(e->button, true);
    const uint8_t bit = press.code;
    if (shared.held) {
        self->GoOn(true);
        self->capturingButtons |= bit;
        return EM_TRUE;
    }
    // A click is the gesture the browser wants before it captures the
    // pointer; that click only captures it.
    if (self->GrabWanted() && !self->locked && !self->PointerFree() && self->CapturePointer(true) &&
        self->clickRefusals < WebInput::kRefusalsToGiveUp) {
        self->capturingButtons |= bit;
        return EM_TRUE;
    }
    if (self->PointerFree()) PointAt(self, *e);
    self->ToWindow(shared.events.Handle(press));
    return EM_TRUE;
}

EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    const InputEvent release = InputEventFromDomButton(e->button, false);
    if (self->capturingButtons & release.code) {
        self->capturingButtons &= uint8_t(~release.code);
        return EM_FALSE;
    }
    self->Shared().events.Handle(release);
    return EM_FALSE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    const int notches = self->wheel.Notches(e->deltaY, int(e->deltaMode));
    if (!self->Shared().held) {
        if (self->PointerFree()) PointAt(self, e->mouse);
        self->ToWindow(self->Shared().events.Handle(InputEvent::Wheel(notches)));
    }
    // The page does not scroll under the game.
    return EM_TRUE;
}

EM_BOOL OnFocusEvent(int type, const EmscriptenFocusEvent*, void* user) {
    static_cast<WebInput*>(user)->Shared().OnFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<WebInput*>(user)->Shared().OnVisibility(!e->hidden);
    return EM_FALSE;
}

EM_BOOL OnPointerLockChange(int, const EmscriptenPointerlockChangeEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    g_pointer.known = false;
    const bool wasLocked = self->locked;
    self->locked = e->isActive;
    if (e->isActive) {
        self->clickRefusals = 0;
        self->releasing = false;
        // A lock asked for earlier and granted after the game let the mouse
        // go or the pointer was freed.
        if (self->PointerFree()) {
            self->releasing = true;
            emscripten_exit_pointerlock();
        } else if (!self->GrabWanted()) {
            emscripten_exit_pointerlock();
        }
    } else if (self->releasing) {
        // Let go of by the program for an overlay: no loss.
        self->releasing = false;
    } else if (wasLocked && self->GrabWanted() && !self->PointerFree()) {
        // Let go of by the player (Esc) or the browser: the game cannot be
        // aimed without it.
        self->Shared().OnPointerReleased();
    }
    return EM_FALSE;
}

EM_BOOL OnPointerLockError(int, const void*, void* user) {
    auto* self = static_cast<WebInput*>(user);
    if (self->lastRequestByClick && self->clickRefusals < WebInput::kRefusalsToGiveUp) ++self->clickRefusals;
    return EM_FALSE;
}

// The state's keyboard, but its first acquire keeps the presses made before
// it (the state's own drops them: they are not the game's on the desktop,
// where nothing asks for a key before the game reads one). On the page the
// title and its "Click to play" come at the end of the start-up, and a key
// pressed at once reaches the program before the game's first tick takes
// the keyboard. A focus loss in between still lets go of them.
class PageKeyboard final : public InputDevice {
public:
    PageKeyboard(std::unique_ptr<InputDevice> inner, std::shared_ptr<InputState> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}

    HRESULT SetDataFormat() override { return inner_->SetDataFormat(); }
    HRESULT SetCooperativeLevel(HWND hwnd) override { return inner_->SetCooperativeLevel(hwnd); }
    HRESULT Acquire() override {
        if (taken_) return inner_->Acquire();
        const std::array<uint8_t, 256> early = state_->keysPressed;
        const HRESULT hr = inner_->Acquire();
        if (SUCCEEDED(hr)) {
            taken_ = true;
            for (size_t i = 0; i < early.size(); ++i) state_->keysPressed[i] |= early[i];
        }
        return hr;
    }
    HRESULT Unacquire() override { return inner_->Unacquire(); }
    HRESULT GetDeviceState(uint32_t size, void* data) override { return inner_->GetDeviceState(size, data); }

private:
    std::unique_ptr<InputDevice> inner_;
    std::shared_ptr<InputState> state_;
    bool taken_ = false;
};

class PageInputSystem final : public InputSystem {
public:
    PageInputSystem(std::unique_ptr<InputSystem> inner, std::shared_ptr<InputState> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}

    HRESULT CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>* out) override {
        const HRESULT hr = inner_->CreateDevice(kind, out);
        if (FAILED(hr) || kind != DeviceKind::Keyboard || !*out) return hr;
        out->reset(new (std::nothrow) PageKeyboard(std::move(*out), state_));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::unique_ptr<InputSystem> inner_;
    std::shared_ptr<InputState> state_;
};

}  // namespace

HRESULT WebInput::CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) {
    const HRESULT hr = StateInputService::CreateInputSystem(version, out);
    if (FAILED(hr) || !*out) return hr;
    out->reset(new (std::nothrow) PageInputSystem(std::move(*out), state_));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void WebShared::Hold() {
    const bool wasHeld = held;
    if (!wasHeld) recapture = input->mouseAcquired;
    held = true;
    ticks->SetPaused(true, LoopPacing::Clock::now());
    // Keys and buttons released elsewhere would never be seen going up.
    if (input->focused) events.Handle(InputEvent::Focus(false));
    if (!wasHeld) pexa_web_hold(1);
}

void WebShared::Resume() {
    if (!held || hidden) return;
    held = false;
    if (!input->focused) events.Handle(InputEvent::Focus(true));
    ticks->SetPaused(false, LoopPacing::Clock::now());
    pexa_web_hold(0);
    WakeLoop();
}

void WebShared::OnVisibility(bool visible) {
    hidden = !visible;
    if (hidden) Hold();
}

void WebShared::OnFocus(bool focused) {
    if (!focused) {
        Hold();
    } else if (!held && !input->focused) {
        events.Handle(InputEvent::Focus(true));
    }
}

WebInput::WebInput(std::shared_ptr<WebShared> shared)
    : StateInputService(shared->input), shared_(std::move(shared)) {
    // The page has the focus when the program starts (a page opened in the
    // background is hidden, and says so at once).
    shared_->input->focused = true;
    shared_->input->onMouseGrab = [this](bool grab) { Grab(grab); };
    shared_->input->onPointerFree = [this](bool free) { OnPointerFree(free); };
    shared_->pollInput = [this] { PollPads(); };
    g_input = this;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(window, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(window, this, EM_TRUE, OnKey);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouseMove);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, OnMouseLeave);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouseDown);
    emscripten_set_mouseup_callback(document, this, EM_TRUE, OnMouseUp);
    emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, OnWheel);
    // The window's own focus only: listened to in the capture phase, the
    // focus moving between the page's elements would count too.
    emscripten_set_blur_callback(window, this, EM_FALSE, OnFocusEvent);
    emscripten_set_focus_callback(window, this, EM_FALSE, OnFocusEvent);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibilityChange);
    emscripten_set_pointerlockchange_callback(document, this, EM_TRUE, OnPointerLockChange);
    emscripten_set_pointerlockerror_callback(document, this, EM_TRUE, OnPointerLockError);
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden)
        shared_->OnVisibility(false);
}

WebInput::~WebInput() {
    emscripten_html5_remove_all_event_listeners();
    shared_->input->onMouseGrab = nullptr;
    shared_->input->onPointerFree = nullptr;
    shared_->pollInput = nullptr;
    if (g_input == this) g_input = nullptr;
}

WebInput* WebInput::Instance() { return g_input; }

void WebInput::ToWindow(const std::optional<WindowKey>& key) {
    if (key && shared_->mainWindow != nullptr) shared_->queue.Post(WindowMessage(shared_->mainWindow, *key));
}

void WebInput::AddMotion(double dx, double dy) {
    const double scale = CanvasScale();
    const double x = dx * scale + restX_;
    const double y = dy * scale + restY_;
    const double wholeX = std::trunc(x);
    const double wholeY = std::trunc(y);
    restX_ = x - wholeX;
    restY_ = y - wholeY;
    if (wholeX != 0 || wholeY != 0) shared_->events.Handle(InputEvent::Motion(int32_t(wholeX), int32_t(wholeY)));
}

bool WebInput::CapturePointer(bool click) {
    lastRequestByClick = click;
    return pexa_web_request_pointer() != 0;
}

void WebInput::GoOn(bool click, bool capture) {
    WebShared& shared = *shared_;
    shared.Resume();
    if (shared.held || !shared.recapture) return;
    shared.recapture = false;
    // Wanted before the game's mouse is acquired again, so that a capture
    // granted first is kept.
    grabWanted_ = true;
    if (capture && !pointerFree_) CapturePointer(click);
}

void WebInput::OnPointerFree(bool free) {
    if (free == pointerFree_) return;
    pointerFree_ = free;
    restX_ = restY_ = 0;
    if (free && PointerLocked()) {
        releasing = true;
        emscripten_exit_pointerlock();
    }
    pexa_web_show_pointer_free(free ? 1 : 0);
}

void WebInput::Grab(bool grab) {
    grabWanted_ = grab;
    restX_ = restY_ = 0;
    // Asked for at the next click or key (the browser wants a gesture).
    if (!grab && PointerLocked()) emscripten_exit_pointerlock();
}

}  // namespace plat::web

// The page's "go on": a click on its pause notice (capture 1: the pointer
// is captured again if the game had it) or on its Options button (capture
// 0: at the next click into the game).
extern "C" EMSCRIPTEN_KEEPALIVE void pexa_web_resume(int capture) {
    if (plat::web::g_input != nullptr) plat::web::g_input->GoOn(true, capture != 0);
}
