// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Game controllers through SDL's controller layer (its built-in mapping
// database, and SDL_GAMECONTROLLERCONFIG for more): pads are opened as they
// come, and their buttons and axes, as SDL numbers them, go to the shared
// translator; the controls above make them the game's.
#include "platform/sdl/sdl_context.h"

namespace plat {

static_assert(kPadButtons == SDL_CONTROLLER_BUTTON_MAX && kPadAxes == SDL_CONTROLLER_AXIS_MAX,
              "the pads' state holds every button and axis SDL knows");

SdlGamepads::~SdlGamepads() {
    for (auto& [id, controller] : pads_) SDL_GameControllerClose(controller);
}

bool SdlGamepads::Translate(const SDL_Event& event, std::optional<InputEvent>* out) {
    out->reset();
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr) return true;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (pads_.count(id) != 0) {
            SDL_GameControllerClose(controller);  // already open: drop the second reference
        } else {
            pads_[id] = controller;
            *out = InputEvent::PadAdded(id);
        }
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        const auto it = pads_.find(event.cdevice.which);
        if (it == pads_.end()) return true;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        *out = InputEvent::PadRemoved(event.cdevice.which);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
        return true;
    default:
        return false;
    }
}

}  // namespace plat
