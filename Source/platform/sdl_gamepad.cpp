// Game controllers through SDL's controller layer (its built-in mapping
// database, and SDL_GAMECONTROLLERCONFIG for more): every pad's buttons and
// axes, as SDL numbers them, go to the input state; the controls above make
// them the game's.
#include <vector>

#include "platform/sdl_context.h"

namespace plat {

static_assert(kPadButtons == SDL_CONTROLLER_BUTTON_MAX && kPadAxes == SDL_CONTROLLER_AXIS_MAX,
              "the pads' state holds every button and axis SDL knows");

SdlGamepads::~SdlGamepads() {
    // SdlInput declares its controller subsystem before this object, so SDL's controller layer is
    // still up while the pads close.
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

void SdlGamepads::Publish() {
    std::vector<PadReading> readings;
    readings.reserve(pads_.size());
    for (const auto& [id, pad] : pads_) readings.push_back(pad.reading);
    state_->SetPads(std::move(readings));
}

void SdlGamepads::ReleaseAll() {
    for (auto& [id, pad] : pads_) {
        pad.reading = PadReading{};
    }
    Publish();
}

bool SdlGamepads::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr) return true;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (pads_.count(id) != 0) {
            SDL_GameControllerClose(controller);  // already open: drop the second reference
        } else {
            pads_[id].controller = controller;
        }
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        const auto it = pads_.find(event.cdevice.which);
        if (it == pads_.end()) return true;
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
        Publish();  // what it held is let go
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const auto it = pads_.find(event.cbutton.which);
        if (it == pads_.end() || event.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) return true;
        // Pressed for another window: counts only when pressed again here.
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN && state_->focused;
        it->second.reading.buttons[event.cbutton.button] = down;
        Publish();
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const auto it = pads_.find(event.caxis.which);
        if (it == pads_.end() || event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return true;
        it->second.reading.axes[event.caxis.axis] = state_->focused ? event.caxis.value : 0;
        Publish();
        return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
        return true;
    default:
        return false;
    }
}

}  // namespace plat
