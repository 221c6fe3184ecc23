// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Gamepad API's pads as SDL numbers a controller: pads plugged in and
// out while the page runs, each button and axis once when it changes, the
// triggers as SDL's axes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/web/standard_pad.h"

namespace {

using Kind = plat::InputEvent::Kind;

plat::StandardPad Pad(int index) {
    return plat::StandardPad{index, std::vector<bool>(plat::kStandardButtons),
                             std::vector<double>(plat::kStandardButtons), std::vector<double>(plat::kStandardAxes)};
}

struct Ev {
    Kind kind;
    int pad, x, y;
    bool down;
    bool operator==(const Ev&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Ev& e) {
    return out << int(e.kind) << " pad " << e.pad << " " << e.x << " " << e.y << " " << e.down;
}
std::vector<Ev> Of(const std::vector<plat::InputEvent>& events) {
    std::vector<Ev> out;
    for (const auto& e : events) out.push_back(Ev{e.kind, e.pad, e.x, e.y, e.kind == Kind::kPadButton && e.down});
    return out;
}

TEST(StandardPads, EveryButtonAndAxisLandsOnSdlsNumber) {
    // Standard button i pressed alone: SDL's button, or SDL's trigger axis.
    const int kWant[plat::kStandardButtons] = {
        SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, -1,
        SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_GUIDE};
    for (size_t i = 0; i < plat::kStandardButtons; ++i) {
        SCOPED_TRACE(i);
        plat::StandardPad pad = Pad(0);
        pad.pressed[i] = true;
        pad.values[i] = 1.0;
        const plat::PadReading r = plat::ReadingFromStandard(pad);
        int buttons = 0;
        for (bool b : r.buttons) buttons += b;
        if (kWant[i] >= 0) {
            EXPECT_EQ(buttons, 1);
            EXPECT_TRUE(r.buttons[size_t(kWant[i])]);
        } else {
            EXPECT_EQ(buttons, 0);
            EXPECT_EQ(r.axes[i == 6 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT], 32767);
        }
    }
    plat::StandardPad pad = Pad(0);
    pad.axes = {-1.0, 1.0, 0.5, -2.0};  // beyond the range: clamped
    pad.values[7] = 0.25;
    pad.pressed[6] = true;  // a digital trigger: pressed, no value
    const plat::PadReading r = plat::ReadingFromStandard(pad);
    EXPECT_EQ(r.axes[SDL_CONTROLLER_AXIS_LEFTX], -32767);
    EXPECT_EQ(r.axes[SDL_CONTROLLER_AXIS_LEFTY], 32767);
    EXPECT_EQ(r.axes[SDL_CONTROLLER_AXIS_RIGHTX], 16384);
    EXPECT_EQ(r.axes[SDL_CONTROLLER_AXIS_RIGHTY], -32768);
    EXPECT_EQ(r.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT], 8192);
    EXPECT_EQ(r.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT], 32767);
    // A pad with fewer buttons and axes than the mapping names.
    plat::StandardPad small{3, {true}, {1.0}, {0.5}};
    const plat::PadReading s = plat::ReadingFromStandard(small);
    EXPECT_TRUE(s.buttons[SDL_CONTROLLER_BUTTON_A]);
    EXPECT_EQ(s.axes[SDL_CONTROLLER_AXIS_LEFTX], 16384);
}

TEST(StandardPads, PluggedInAndOutWhileRunning) {
    plat::StandardPads pads;
    EXPECT_TRUE(pads.Update({}).empty());
    plat::StandardPad one = Pad(0);
    // Plugged in at rest: only its arrival.
    EXPECT_EQ(Of(pads.Update({one})), (std::vector<Ev>{{Kind::kPadAdded, 0, 0, 0, false}}));
    // A change is told once.
    one.pressed[0] = true;
    one.axes[0] = 1.0;
    const std::vector<Ev> press = {{Kind::kPadButton, 0, SDL_CONTROLLER_BUTTON_A, 0, true},
                                   {Kind::kPadAxis, 0, SDL_CONTROLLER_AXIS_LEFTX, 32767, false}};
    EXPECT_EQ(Of(pads.Update({one})), press);
    EXPECT_TRUE(pads.Update({one}).empty());
    // A second pad beside it; then the first goes (its held button with it:
    // the translator lets go of what a removed pad held).
    plat::StandardPad two = Pad(2);
    two.pressed[9] = true;
    EXPECT_EQ(Of(pads.Update({one, two})),
              (std::vector<Ev>{{Kind::kPadAdded, 2, 0, 0, false},
                               {Kind::kPadButton, 2, SDL_CONTROLLER_BUTTON_START, 0, true}}));
    EXPECT_EQ(Of(pads.Update({two})), (std::vector<Ev>{{Kind::kPadRemoved, 0, 0, 0, false}}));
    EXPECT_EQ(pads.Known(), 1u);
    // Back again under its index: a new pad, its state told afresh.
    EXPECT_EQ(Of(pads.Update({two, one})), (std::vector<Ev>{{Kind::kPadAdded, 0, 0, 0, false}, press[0], press[1]}));
}

}  // namespace
