// SDL input: key, mouse, controller and focus events become neutral events,
// which the shared translator hands to the input state that the game's
// keyboard and mouse devices read.
#include <cstdio>

#include "platform/keytable.h"
#include "platform/sdl/sdl_context.h"

namespace plat {

SdlInput::SdlInput(std::shared_ptr<SdlShared> shared)
    : StateInputService(shared->input), shared_(std::move(shared)), translator_(shared_->input) {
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

std::optional<InputEvent> InputEventFromSdl(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const Uint16 mod = event.key.keysym.mod;
        LPARAM mods = 0;
        if (mod & KMOD_SHIFT) mods |= kModShift;
        if (mod & KMOD_CTRL) mods |= kModCtrl;
        if (mod & KMOD_ALT) mods |= kModAlt;
        return InputEvent::Key(KeyFromUsage(event.key.keysym.scancode), event.type == SDL_KEYDOWN,
                               event.key.repeat != 0, mods);
    }
    case SDL_MOUSEMOTION:
        return InputEvent::Motion(event.motion.xrel, event.motion.yrel);
    case SDL_MOUSEWHEEL:
        return InputEvent::Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const uint8_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                            : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                      : 0;
        return InputEvent::Button(bit, event.type == SDL_MOUSEBUTTONDOWN);
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return InputEvent::PadButton(event.cbutton.which, event.cbutton.button,
                                     event.type == SDL_CONTROLLERBUTTONDOWN);
    case SDL_CONTROLLERAXISMOTION:
        return InputEvent::PadAxis(event.caxis.which, event.caxis.axis, event.caxis.value);
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return InputEvent::Focus(false);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return InputEvent::Focus(true);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<WindowKey> SdlInput::HandleEvent(const SDL_Event& event) {
    std::optional<InputEvent> neutral;
    if (!gamepads_.Translate(event, &neutral)) neutral = InputEventFromSdl(event);
    if (!neutral) return std::nullopt;
    const std::optional<WindowKey> press = translator_.Handle(*neutral);
    if (neutral->kind == InputEvent::Kind::kFocus && !neutral->down) GrabMouse(false);
    return press;
}

}  // namespace plat
