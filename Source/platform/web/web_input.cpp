// The browser backend's input: the page's key, mouse, focus and visibility
// events feed the input state the game's devices read. Keys are read by
// their physical position (KeyboardEvent.code) and become the key codes the
// SDL backend gives the same keys. The mouse moves relatively: under pointer
// lock by the browser's movement, else by the pointer's moves over the
// canvas, in canvas pixels either way. Losing the focus or hiding the page
// releases every key and button and holds the game until the player comes
// back with a click or a key.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cmath>
#include <new>

#include "input/KeyTable.h"
#include "platform/web/dom_codes.h"
#include "platform/web/web_context.h"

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

LPARAM Modifiers(const EmscriptenKeyboardEvent& e) {
    LPARAM bits = 0;
    if (e.shiftKey) bits |= kModShift;
    if (e.ctrlKey) bits |= kModCtrl;
    if (e.altKey) bits |= kModAlt;
    return bits;
}

// Keys the browser keeps for itself: reload, its own full screen, its tools,
// and anything with Ctrl or Meta (closing the tab, copying ...). The game
// still sees them.
bool BrowserKeeps(const EmscriptenKeyboardEvent& e, uint8_t code) {
    static const uint8_t kF5 = input::KeyCodeFromName("F5");
    return e.ctrlKey || e.metaKey || code == kF5 || code == input::key::kF11 || code == input::key::kF12;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    WebShared& shared = self->Shared();
    const uint8_t code = KeyCodeFromDomCode(e->code);
    if (shared.held) {
        // The key that brings the player back does nothing else.
        if (type == EMSCRIPTEN_EVENT_KEYDOWN && !e->repeat && !shared.hidden) shared.Resume();
        return code != 0 && !BrowserKeeps(*e, code);
    }
    if (code == 0) return EM_FALSE;
    InputState& input = *shared.input;
    if (type == EMSCRIPTEN_EVENT_KEYUP) {
        input.KeyUp(code);
    } else if (!e->repeat) {
        // Alt+Enter belongs to the window (full screen): the game's keyboard
        // does not see that Enter.
        if (!(code == input::key::kReturn && e->altKey)) input.KeyDown(code);
        // Every key press also goes to the main window (accelerators,
        // Alt+Enter, F12).
        if (shared.mainWindow != nullptr)
            shared.queue.Post(Message{shared.mainWindow, WM_KEYDOWN, code, Modifiers(*e)});
    }
    return BrowserKeeps(*e, code) ? EM_FALSE : EM_TRUE;
}

// The pointer's last place over the canvas while not locked (CSS pixels).
struct Pointer {
    bool known = false;
    long x = 0;
    long y = 0;
} g_pointer;

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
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

uint8_t ButtonBit(unsigned short button) { return button == 0 ? 1 : button == 2 ? 2 : 0; }

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    WebShared& shared = self->Shared();
    if (shared.held) {
        shared.Resume();
        return EM_TRUE;
    }
    // A click is the gesture the browser wants before it locks the pointer.
    if (self->GrabWanted() && !PointerLocked()) emscripten_request_pointerlock(kCanvas, EM_FALSE);
    const uint8_t bit = ButtonBit(e->button);
    if (bit != 0 && shared.input->focused) shared.input->ButtonDown(bit);
    return EM_TRUE;
}

EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    const uint8_t bit = ButtonBit(e->button);
    if (bit != 0) self->Shared().input->ButtonUp(bit);
    return EM_FALSE;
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
    // A lock asked for earlier and granted after the game let the mouse go.
    if (e->isActive && !static_cast<WebInput*>(user)->GrabWanted()) emscripten_exit_pointerlock();
    g_pointer.known = false;
    return EM_FALSE;
}

}  // namespace

void WebShared::Hold() {
    const bool wasHeld = held;
    held = true;
    ticks->SetPaused(true, LoopPacing::Clock::now());
    // Keys and buttons released elsewhere would never be seen going up.
    if (input->focused) input->FocusLost();
    if (!wasHeld) pexa_web_hold(1);
}

void WebShared::Resume() {
    if (!held || hidden) return;
    held = false;
    if (!input->focused) input->FocusGained();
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
        input->FocusGained();
    }
}

WebInput::WebInput(std::shared_ptr<WebShared> shared) : shared_(std::move(shared)) {
    // The page has the focus when the program starts (a page opened in the
    // background is hidden, and says so at once).
    shared_->input->focused = true;
    shared_->input->onMouseGrab = [this](bool grab) { Grab(grab); };
    g_input = this;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(window, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(window, this, EM_TRUE, OnKey);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouseMove);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, OnMouseLeave);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouseDown);
    emscripten_set_mouseup_callback(document, this, EM_TRUE, OnMouseUp);
    // The window's own focus only: listened to in the capture phase, the
    // focus moving between the page's elements would count too.
    emscripten_set_blur_callback(window, this, EM_FALSE, OnFocusEvent);
    emscripten_set_focus_callback(window, this, EM_FALSE, OnFocusEvent);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibilityChange);
    emscripten_set_pointerlockchange_callback(document, this, EM_TRUE, OnPointerLockChange);
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden)
        shared_->OnVisibility(false);
}

WebInput::~WebInput() {
    emscripten_html5_remove_all_event_listeners();
    shared_->input->onMouseGrab = nullptr;
    if (g_input == this) g_input = nullptr;
}

HRESULT WebInput::CreateInputSystem(uint32_t, std::unique_ptr<InputSystem>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset(new (std::nothrow) StateInputSystem(shared_->input, nullptr));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void WebInput::AddMotion(double dx, double dy) {
    const double scale = CanvasScale();
    const double x = dx * scale + restX_;
    const double y = dy * scale + restY_;
    const double wholeX = std::trunc(x);
    const double wholeY = std::trunc(y);
    restX_ = x - wholeX;
    restY_ = y - wholeY;
    if (wholeX != 0 || wholeY != 0) shared_->input->AddMouseMotion(int32_t(wholeX), int32_t(wholeY));
}

void WebInput::Grab(bool grab) {
    grabWanted_ = grab;
    restX_ = restY_ = 0;
    if (grab) {
        // Granted at the next click or key (the browser wants a gesture).
        if (!PointerLocked()) emscripten_request_pointerlock(kCanvas, EM_TRUE);
    } else if (PointerLocked()) {
        emscripten_exit_pointerlock();
    }
}

}  // namespace plat::web

// The page's "go on" (a click on its pause notice).
extern "C" EMSCRIPTEN_KEEPALIVE void pexa_web_resume() {
    if (plat::web::g_input != nullptr) plat::web::g_input->Shared().Resume();
}
