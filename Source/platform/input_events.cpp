// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input_events.h"

#include <vector>

namespace plat {

// Feeds each neutral event into the shared InputState and, for those the window should hear of,
// returns a WindowKey that WindowMessage packs into a window message. The translator itself
// remembers the pads, passed up whole after a change, and the last pointer pixel, because button
// and wheel events carry no position. Focus and the free pointer are read from the InputState, so
// a focus event must be handled before the events that depend on it.
Message WindowMessage(HWND hwnd, const WindowKey& key) {
    switch (key.kind) {
    case WindowKey::Kind::kPadButton: return Message{hwnd, WM_PADBUTTONDOWN, key.code, 0};
    case WindowKey::Kind::kPointerMove:
        return Message{hwnd, WM_MOUSEMOVE, key.code, PointerLParam(key.x, key.y)};
    case WindowKey::Kind::kPointerButton:
        return Message{hwnd, key.code == 2 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, key.code, PointerLParam(key.x, key.y)};
    case WindowKey::Kind::kPointerWheel:
        // The notches are widened with their sign, so -1 arrives as a WPARAM that must be read
        // back as signed.
        return Message{hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<intptr_t>(key.notches)),
                       PointerLParam(key.x, key.y)};
    case WindowKey::Kind::kKey: break;
    }
    return Message{hwnd, WM_KEYDOWN, key.code, key.mods};
}

std::optional<WindowKey> InputTranslator::Handle(const InputEvent& e) {
    InputState& input = *state_;
    // The free pointer belongs to the window, not to the game.
    const bool pointer = input.pointerFree && input.focused;
    // Stamps the last known pointer pixel on the key; a pad button gets it too, but WindowMessage
    // leaves it out there.
    auto at = [this](WindowKey::Kind kind, uint8_t code) {
        WindowKey key;
        key.kind = kind;
        key.code = code;
        key.x = pointerX_;
        key.y = pointerY_;
        return key;
    };
    switch (e.kind) {
    case InputEvent::Kind::kKey:
        // Alt+Enter is the window's (full screen), so it cannot also start
        // the game: the input state does not see that press.
        input.KeyEvent(e.code, e.down, e.repeat, (e.mods & kModAlt) != 0);
        // A press is returned even without focus, Alt+Enter included, its mods telling the window
        // which it is. Code 0 means a key outside the table.
        if (e.down && !e.repeat && e.code != 0) return WindowKey{e.code, e.mods};
        return std::nullopt;
    case InputEvent::Kind::kPointer:
        // Kept even while the game has the mouse, so the first click after the pointer is freed
        // already has a position.
        pointerX_ = e.x;
        pointerY_ = e.y;
        if (pointer) return at(WindowKey::Kind::kPointerMove, input.mouseButtons);
        return std::nullopt;
    case InputEvent::Kind::kMotion:
        input.AddMouseMotion(e.x, e.y);
        return std::nullopt;
    case InputEvent::Kind::kButton:
        input.ButtonEvent(e.code, e.down);
        if (pointer && e.down && e.code != 0) return at(WindowKey::Kind::kPointerButton, e.code);
        return std::nullopt;
    case InputEvent::Kind::kWheel:
        if (pointer) {
            // Once the pointer is free, the wheel never reaches the controls, and zero notches
            // make no message.
            if (e.y == 0) return std::nullopt;
            WindowKey key = at(WindowKey::Kind::kPointerWheel, 0);
            key.notches = e.y;
            return key;
        }
        input.Wheel(e.y);
        return std::nullopt;
    case InputEvent::Kind::kPadAdded:
        // A pad id already known keeps its state; a new one starts with everything released.
        pads_.try_emplace(e.pad);
        return std::nullopt;
    case InputEvent::Kind::kPadRemoved:
        // What it held is let go.
        if (pads_.erase(e.pad) != 0) PublishPads();
        return std::nullopt;
    case InputEvent::Kind::kPadButton: {
        const auto it = pads_.find(e.pad);
        // Events for an unknown pad or an index out of range are dropped: button 20 is the last
        // one taken.
        if (it == pads_.end() || e.x < 0 || size_t(e.x) >= kPadButtons) return std::nullopt;
        // Pressed for another window: counts only when pressed again here.
        const bool was = it->second.buttons[size_t(e.x)];
        it->second.buttons[size_t(e.x)] = e.down && input.focused;
        PublishPads();
        if (e.down && input.focused && !was) return at(WindowKey::Kind::kPadButton, uint8_t(e.x));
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
            // The input state loses the focus first, so the cleared pads are published under the
            // unfocused rules.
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

// Readings go up in ascending id order without their ids: pads 3 and 7 become entries 0 and 1, and
// once 3 is removed, pad 7 becomes entry 0.
void InputTranslator::PublishPads() {
    std::vector<PadReading> readings;
    readings.reserve(pads_.size());
    for (const auto& [id, pad] : pads_) readings.push_back(pad);
    state_->SetPads(std::move(readings));
}

}  // namespace plat
