// SDL input: key, mouse, controller and focus events feed the input state
// that the game's keyboard and mouse devices read.
#include <cstdio>

#include "platform/keytable.h"
#include "platform/sdl_context.h"

namespace plat {

SdlInput::SdlInput(std::shared_ptr<SdlShared> shared)
    : StateInputService(shared->input), shared_(std::move(shared)), gamepads_(shared_->input) {
    // Controller events come whatever window has the focus; the input state
    // applies the focus rule to them as to the keys (SDL's own rule would
    // drop every press under the offscreen and dummy drivers).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    controllers_ = std::make_unique<SdlSubsystem>(SDL_INIT_GAMECONTROLLER);
    if (!controllers_->Ok()) {
        // The keyboard and the mouse still work.
        std::fprintf(stderr, "pexa: no game controllers: %s\n", SDL_GetError());
    }
    shared_->input->clockMs = [] { return static_cast<uint64_t>(SDL_GetTicks64()); };
    shared_->input->onMouseGrab = [this](bool grab) { GrabMouse(grab); };
}

SdlInput::~SdlInput() { shared_->input->onMouseGrab = nullptr; }

void SdlInput::OnWindowOpened() {
    shared_->input->focused = (SDL_GetWindowFlags(shared_->screen->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlInput::GrabMouse(bool grab) {
    if (!shared_->screen) return;
    // Fails under the dummy and offscreen drivers; the grab is a comfort.
    SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(shared_->screen->window, grab ? SDL_TRUE : SDL_FALSE);
}

bool SdlInput::HandleEvent(const SDL_Event& event) {
    InputState& input = *shared_->input;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        input.KeyEvent(KeyFromUsage(event.key.keysym.scancode), event.type == SDL_KEYDOWN,
                       event.key.repeat != 0, (event.key.keysym.mod & KMOD_ALT) != 0);
        return true;
    case SDL_MOUSEMOTION:
        input.AddMouseMotion(event.motion.xrel, event.motion.yrel);
        return true;
    case SDL_MOUSEWHEEL: {
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        input.Wheel(notches);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const uint8_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                            : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                      : 0;
        input.ButtonEvent(bit, event.type == SDL_MOUSEBUTTONDOWN);
        return true;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            input.FocusLost();
            gamepads_.ReleaseAll();
            GrabMouse(false);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            input.FocusGained();
        }
        return false;  // the window sees its events too
    default:
        return gamepads_.HandleEvent(event);
    }
}

}  // namespace plat
