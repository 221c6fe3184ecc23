#include "platform/input_events.h"

#include <vector>

namespace plat {

std::optional<WindowKey> InputTranslator::Handle(const InputEvent& e) {
    InputState& input = *state_;
    switch (e.kind) {
    case InputEvent::Kind::kKey:
        // Alt+Enter is the window's (full screen), so it cannot also start
        // the game: the input state does not see that press.
        input.KeyEvent(e.code, e.down, e.repeat, (e.mods & kModAlt) != 0);
        if (e.down && !e.repeat && e.code != 0) return WindowKey{e.code, e.mods};
        return std::nullopt;
    case InputEvent::Kind::kMotion:
        input.AddMouseMotion(e.x, e.y);
        return std::nullopt;
    case InputEvent::Kind::kButton:
        input.ButtonEvent(e.code, e.down);
        return std::nullopt;
    case InputEvent::Kind::kWheel:
        input.Wheel(e.y);
        return std::nullopt;
    case InputEvent::Kind::kPadAdded:
        pads_.try_emplace(e.pad);
        return std::nullopt;
    case InputEvent::Kind::kPadRemoved:
        // What it held is let go.
        if (pads_.erase(e.pad) != 0) PublishPads();
        return std::nullopt;
    case InputEvent::Kind::kPadButton: {
        const auto it = pads_.find(e.pad);
        if (it == pads_.end() || e.x < 0 || size_t(e.x) >= kPadButtons) return std::nullopt;
        // Pressed for another window: counts only when pressed again here.
        it->second.buttons[size_t(e.x)] = e.down && input.focused;
        PublishPads();
        return std::nullopt;
    }
    case InputEvent::Kind::kPadAxis: {
        const auto it = pads_.find(e.pad);
        if (it == pads_.end() || e.x < 0 || size_t(e.x) >= kPadAxes) return std::nullopt;
        it->second.axes[size_t(e.x)] = input.focused ? int16_t(e.y) : int16_t{0};
        PublishPads();
        return std::nullopt;
    }
    case InputEvent::Kind::kFocus:
        if (e.down) {
            input.FocusGained();
        } else {
            input.FocusLost();
            // What the pads hold now counts again only once pressed (a
            // button) or moved (an axis) again.
            for (auto& [id, pad] : pads_) pad = PadReading{};
            PublishPads();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void InputTranslator::PublishPads() {
    std::vector<PadReading> readings;
    readings.reserve(pads_.size());
    for (const auto& [id, pad] : pads_) readings.push_back(pad);
    state_->SetPads(std::move(readings));
}

}  // namespace plat
