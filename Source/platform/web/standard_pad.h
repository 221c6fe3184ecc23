// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's game controllers (the Gamepad API's "standard" mapping) in
// SDL's numbering of a pad, which the shared translator and the controls
// above it take: a pad in the page then has the desktop's bindings and
// defaults. The page reads every pad's buttons and axes now and then; the
// changes since the last reading become the neutral pad events.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "platform/input.h"
#include "platform/input_events.h"

namespace plat {

// The standard mapping's buttons (a = 0 ... guide = 16) and axes (left x, left
// y, right x, right y, each -1..1, down positive as SDL has it).
constexpr size_t kStandardButtons = 17;
constexpr size_t kStandardAxes = 4;

// One pad as the Gamepad API reports it: each button pressed or not and
// its value (0..1; the triggers are analogue), and the axes.
struct StandardPad {
    int index = 0;  // Gamepad.index
    std::vector<bool> pressed;
    std::vector<double> values;
    std::vector<double> axes;
};

// The pad in SDL's numbering: the face buttons, shoulders, back, start,
// guide, stick presses and d-pad as SDL names them, the triggers as axes
// (0..32767), the sticks' -1..1 as -32768..32767.
PadReading ReadingFromStandard(const StandardPad& pad);

// The pads known to the program and the events that bring it to the pads
// read now: a pad not seen before is added, one no longer there removed (the
// translator lets go of what it held), and each button and axis that
// changed is an event, in SDL's numbering.
class StandardPads {
public:
    std::vector<InputEvent> Update(const std::vector<StandardPad>& now);
    size_t Known() const { return known_.size(); }

private:
    std::map<int, PadReading> known_;
};

}  // namespace plat
