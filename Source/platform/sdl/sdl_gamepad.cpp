// Game controllers through SDL's controller layer (its built-in mapping
// database, and SDL_GAMECONTROLLERCONFIG for more): buttons and axes by
// SDL's names become the game's controls.
#include <algorithm>
#include <cstdlib>

#include "platform/sdl/sdl_context.h"

namespace plat {

PadControl PadControlFromName(const std::string& name) {
    PadControl control;
    std::string bare = name;
    if (!bare.empty() && (bare[0] == '+' || bare[0] == '-')) {
        control.sign = bare[0] == '-' ? -1 : 1;
        bare.erase(0, 1);
    }
    if (bare.empty()) return PadControl{};
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(bare.c_str());
    if (axis != SDL_CONTROLLER_AXIS_INVALID) {
        control.kind = PadControl::kAxis;
        control.index = axis;
        return control;
    }
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(bare.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID && name[0] != '+' && name[0] != '-') {
        control.kind = PadControl::kButton;
        control.index = button;
        return control;
    }
    return PadControl{};
}

SdlGamepads::~SdlGamepads() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

void SdlGamepads::Configure(const ControllerConfig& config) {
    const std::pair<PadAction, const std::string*> names[] = {
        {PadAction::Fire, &config.fire},           {PadAction::Load, &config.load},
        {PadAction::WeaponPrev, &config.weapon_prev}, {PadAction::WeaponNext, &config.weapon_next},
        {PadAction::Weapon1, &config.weapon1},     {PadAction::Weapon2, &config.weapon2},
        {PadAction::Weapon3, &config.weapon3},     {PadAction::Weapon4, &config.weapon4},
        {PadAction::Start, &config.start},         {PadAction::Quit, &config.quit},
    };
    actions_.fill(PadControl{});
    for (const auto& [action, name] : names) actions_[static_cast<size_t>(action)] = PadControlFromName(*name);
    // The d-pad always walks.
    actions_[static_cast<size_t>(PadAction::Up)] = PadControl{PadControl::kButton, SDL_CONTROLLER_BUTTON_DPAD_UP, 1};
    actions_[static_cast<size_t>(PadAction::Down)] =
        PadControl{PadControl::kButton, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1};
    actions_[static_cast<size_t>(PadAction::Left)] =
        PadControl{PadControl::kButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1};
    actions_[static_cast<size_t>(PadAction::Right)] =
        PadControl{PadControl::kButton, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1};
    auto axis = [](const std::string& name) {
        const PadControl control = PadControlFromName(name);
        return control.kind == PadControl::kAxis ? control : PadControl{};
    };
    walkX_ = axis(config.walk_x);
    walkY_ = axis(config.walk_y);
    aimX_ = axis(config.aim_x);
    aimY_ = axis(config.aim_y);
    deadZone_ = config.deadZone;
    triggerThreshold_ = config.triggerThreshold;
    Publish();
}

bool SdlGamepads::Down(const Pad& pad, const PadControl& control) const {
    switch (control.kind) {
    case PadControl::kButton:
        return pad.buttons[static_cast<size_t>(control.index)];
    case PadControl::kAxis:
        return control.sign * int32_t{pad.axes[static_cast<size_t>(control.index)]} > triggerThreshold_;
    default:
        return false;
    }
}

int32_t SdlGamepads::Axis(const Pad& pad, const PadControl& control) const {
    if (control.kind != PadControl::kAxis) return 0;
    // -32768 turned round is 32768: within the range the state takes.
    return control.sign * int32_t{pad.axes[static_cast<size_t>(control.index)]};
}

void SdlGamepads::Publish() {
    uint32_t held = 0;
    int32_t aimX = 0;
    int32_t aimY = 0;
    int64_t aimTilt = -1;
    for (const auto& [id, pad] : pads_) {
        for (size_t a = 0; a < actions_.size(); ++a) {
            if (Down(pad, actions_[a])) held |= 1u << a;
        }
        const int32_t walkX = Axis(pad, walkX_);
        const int32_t walkY = Axis(pad, walkY_);
        if (walkX < -deadZone_) held |= PadBit(PadAction::Left);
        if (walkX > deadZone_) held |= PadBit(PadAction::Right);
        if (walkY < -deadZone_) held |= PadBit(PadAction::Up);
        if (walkY > deadZone_) held |= PadBit(PadAction::Down);
        // With two pads, the one tilted further aims.
        const int32_t x = Axis(pad, aimX_);
        const int32_t y = Axis(pad, aimY_);
        const int64_t tilt = int64_t{x} * x + int64_t{y} * y;
        if (tilt > aimTilt) {
            aimTilt = tilt;
            aimX = x;
            aimY = y;
        }
    }
    state_->SetPad(held, aimX, aimY);
}

void SdlGamepads::ReleaseAll() {
    for (auto& [id, pad] : pads_) {
        pad.buttons.fill(false);
        pad.axes.fill(0);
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
        it->second.buttons[event.cbutton.button] = down;
        Publish();
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const auto it = pads_.find(event.caxis.which);
        if (it == pads_.end() || event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return true;
        it->second.axes[event.caxis.axis] = state_->focused ? event.caxis.value : 0;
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
