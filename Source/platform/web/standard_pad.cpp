// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/standard_pad.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace plat {

namespace {

// SDL's button for each of the standard mapping's (-1: a trigger, an axis
// in SDL).
constexpr int kSdlButton[kStandardButtons] = {
    0,   // a (bottom)
    1,   // b (right)
    2,   // x (left)
    3,   // y (top)
    9,   // left shoulder
    10,  // right shoulder
    -1,  // left trigger
    -1,  // right trigger
    4,   // back / select
    6,   // start
    7,   // left stick pressed
    8,   // right stick pressed
    11,  // d-pad up
    12,  // d-pad down
    13,  // d-pad left
    14,  // d-pad right
    5,   // guide
};
constexpr int kLeftTrigger = 6;
constexpr int kRightTrigger = 7;
constexpr int kSdlLeftTriggerAxis = 4;
constexpr int kSdlRightTriggerAxis = 5;

int16_t StickValue(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int16_t>(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
}

int16_t TriggerValue(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int16_t>(std::clamp(std::lround(v * 32767.0), 0L, 32767L));
}

}  // namespace

PadReading ReadingFromStandard(const StandardPad& pad) {
    PadReading r;
    for (size_t i = 0; i < kStandardButtons && i < pad.pressed.size(); ++i) {
        if (kSdlButton[i] >= 0) r.buttons[size_t(kSdlButton[i])] = pad.pressed[i];
    }
    // A trigger without a value (a digital one) is full when pressed.
    auto trigger = [&](size_t i) {
        const double value = i < pad.values.size() ? pad.values[i] : 0.0;
        const bool pressed = i < pad.pressed.size() && pad.pressed[i];
        return TriggerValue(pressed && !(value > 0) ? 1.0 : value);
    };
    r.axes[kSdlLeftTriggerAxis] = trigger(kLeftTrigger);
    r.axes[kSdlRightTriggerAxis] = trigger(kRightTrigger);
    for (size_t i = 0; i < kStandardAxes && i < pad.axes.size(); ++i) r.axes[i] = StickValue(pad.axes[i]);
    return r;
}

std::vector<InputEvent> StandardPads::Update(const std::vector<StandardPad>& now) {
    std::vector<InputEvent> events;
    std::set<int> seen;
    for (const StandardPad& pad : now) {
        if (!seen.insert(pad.index).second) continue;
        const PadReading reading = ReadingFromStandard(pad);
        auto it = known_.find(pad.index);
        if (it == known_.end()) {
            events.push_back(InputEvent::PadAdded(pad.index));
            it = known_.emplace(pad.index, PadReading{}).first;
        }
        PadReading& was = it->second;
        for (size_t b = 0; b < kPadButtons; ++b) {
            if (reading.buttons[b] != was.buttons[b])
                events.push_back(InputEvent::PadButton(pad.index, int(b), reading.buttons[b]));
        }
        for (size_t a = 0; a < kPadAxes; ++a) {
            if (reading.axes[a] != was.axes[a]) events.push_back(InputEvent::PadAxis(pad.index, int(a), reading.axes[a]));
        }
        was = reading;
    }
    for (auto it = known_.begin(); it != known_.end();) {
        if (seen.count(it->first) == 0) {
            events.push_back(InputEvent::PadRemoved(it->first));
            it = known_.erase(it);
        } else {
            ++it;
        }
    }
    return events;
}

}  // namespace plat
