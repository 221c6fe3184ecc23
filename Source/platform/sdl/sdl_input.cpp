// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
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
    if (shared_->options.gamepads) {
        controllers_ = std::make_unique<SdlSubsystem>(SDL_INIT_GAMECONTROLLER);
        if (!controllers_->Ok()) {
            // The keyboard and the mouse still work.
            std::fprintf(stderr, "pexa: no game controllers: %s\n", SDL_GetError());
        }
    }
    shared_->input->clockMs = [] { return static_cast<uint64_t>(SDL_GetTicks64()); };
    shared_->input->onMouseGrab = [this](bool grab) { GrabMouse(grab); };
    shared_->input->onPointerFree = [this](bool free) { ShowPointer(free); };
}

SdlInput::~SdlInput() {
    shared_->input->onMouseGrab = nullptr;
    shared_->input->onPointerFree = nullptr;
}

void SdlInput::OnWindowOpened() {
    shared_->input->focused = (SDL_GetWindowFlags(shared_->screen->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlInput::GrabMouse(bool grab) {
    if (!shared_->screen) return;
    // Fails under the dummy and offscreen drivers; the grab is a comfort.
    SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(shared_->screen->window, grab ? SDL_TRUE : SDL_FALSE);
}

void SdlInput::ShowPointer(bool free) {
    if (!shared_->screen) return;
    // The game hides the cursor for good (HideCursor); a free pointer shows it.
    SDL_ShowCursor(free ? SDL_ENABLE : SDL_DISABLE);
}

std::optional<InputEvent> SdlInput::PointerOf(const SDL_Event& event) const {
    if (!shared_->input->pointerFree || !shared_->screen) return std::nullopt;
    int x = 0;
    int y = 0;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        x = event.motion.x;
        y = event.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        x = event.button.x;
        y = event.button.y;
        break;
    default:
        return std::nullopt;
    }
    int32_t fx = 0;
    int32_t fy = 0;
    shared_->screen->FramePixel(x, y, &fx, &fy);
    return InputEvent::Pointer(fx, fy);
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
    // Where a free pointer is, before what it does there.
    std::optional<WindowKey> moved;
    if (const std::optional<InputEvent> pointer = PointerOf(event)) moved = translator_.Handle(*pointer);
    std::optional<InputEvent> neutral;
    if (!gamepads_.Translate(event, &neutral)) neutral = InputEventFromSdl(event);
    if (!neutral) return std::nullopt;
    const std::optional<WindowKey> press = translator_.Handle(*neutral);
    if (neutral->kind == InputEvent::Kind::kFocus && !neutral->down) GrabMouse(false);
    return press ? press : moved;
}

}  // namespace plat
