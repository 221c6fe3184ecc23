// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The free pointer and the withheld input, in the shared translation every
// backend uses: a free pointer's moves, clicks and wheel go to the window
// (at the frame pixel under it) and never to the game, the mouse leaves
// relative mode and comes back to it; a key, mouse button or pad button held
// when a menu over the game closes reaches the game only after it has been
// released, and what was pressed meanwhile is dropped.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "input/Controls.h"
#include "input/KeyTable.h"
#include "input/PadInput.h"
#include "platform/input.h"
#include "platform/input_events.h"
#include "support/InputHelpers.h"

namespace {

using Kind = plat::WindowKey::Kind;

struct Heard {
    Kind kind;
    int code, x, y, notches;
    bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << "kind " << int(h.kind) << " code " << h.code << " at " << h.x << "," << h.y << " notches "
               << h.notches;
}

// The translator over an input state with the default controls, a keyboard
// and a mouse acquired, one pad plugged in.
class FreePointer : public ::testing::Test {
protected:
    void SetUp() override {
        state->focused = true;
        state->SetControls(controls);
        state->onMouseGrab = [this](bool grab) { grabs.push_back(grab); };
        state->onPointerFree = [this](bool free) { frees.push_back(free); };
        plat::StateInputSystem system(state);
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(system, &keyboard, &mouse));
        ASSERT_NO_FATAL_FAILURE(AcquireKeyboardAndMouse(*keyboard, *mouse));
        events.Handle(plat::InputEvent::PadAdded(3));
        grabs.clear();
    }
    void TearDown() override {
        // The devices go first: a mouse let go of tells the grab.
        keyboard.reset();
        mouse.reset();
        state->onMouseGrab = nullptr;
        state->onPointerFree = nullptr;
    }
    std::optional<Heard> Handle(const plat::InputEvent& e) {
        const std::optional<plat::WindowKey> k = events.Handle(e);
        if (!k) return std::nullopt;
        return Heard{k->kind, k->code, k->x, k->y, k->notches};
    }
    std::set<int> Keys() { return ReadKeys(*keyboard); }

    std::shared_ptr<plat::InputState> state = std::make_shared<plat::InputState>();
    std::shared_ptr<CControls> controls = std::make_shared<CControls>();
    plat::InputTranslator events{state};
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
    std::vector<bool> grabs;
    std::vector<bool> frees;
};

TEST_F(FreePointer, AFreePointerIsTheWindowsAndNotTheGames) {
    using plat::InputEvent;
    // The game's: the window hears of no pointer, the wheel chooses a weapon.
    EXPECT_EQ(Handle(InputEvent::Pointer(100, 50)), std::nullopt);
    EXPECT_EQ(Handle(InputEvent::Button(1, true)), std::nullopt);
    EXPECT_EQ(Handle(InputEvent::Button(1, false)), std::nullopt);
    EXPECT_EQ(Handle(InputEvent::Wheel(-1)), std::nullopt);
    EXPECT_EQ(Keys(), (std::set<int>{DIK_NUMPAD2}));

    state->SetPointerFree(true);
    EXPECT_EQ(grabs, (std::vector<bool>{false}));  // out of relative mode
    EXPECT_EQ(frees, (std::vector<bool>{true}));
    const struct {
        InputEvent event;
        std::optional<Heard> heard;
    } steps[] = {
        {InputEvent::Pointer(120, 70), Heard{Kind::kPointerMove, 0, 120, 70, 0}},
        {InputEvent::Pointer(-5, 500), Heard{Kind::kPointerMove, 0, -5, 500, 0}},  // beside the frame
        {InputEvent::Pointer(300, 200), Heard{Kind::kPointerMove, 0, 300, 200, 0}},
        {InputEvent::Button(2, true), Heard{Kind::kPointerButton, 2, 300, 200, 0}},
        {InputEvent::Button(2, false), std::nullopt},
        {InputEvent::Wheel(2), Heard{Kind::kPointerWheel, 0, 300, 200, 2}},
        {InputEvent::Motion(7, 7), std::nullopt},
        {InputEvent::PadButton(3, int(PadInput::kGuide), true), Heard{Kind::kPadButton, int(PadInput::kGuide), 300, 200, 0}},
        {InputEvent::PadButton(3, int(PadInput::kGuide), false), std::nullopt},
    };
    for (const auto& s : steps) EXPECT_EQ(Handle(s.event), s.heard);
    // The wheel turned for the window chose nothing.
    EXPECT_EQ(Keys(), std::set<int>{});

    // What the window gets of them.
    const plat::Message click = plat::WindowMessage(nullptr, plat::WindowKey{0, 0, Kind::kPointerButton, -3, 479, 0});
    EXPECT_EQ(click.message, WM_LBUTTONDOWN);
    EXPECT_EQ(PointerX(click.lParam), -3);
    EXPECT_EQ(PointerY(click.lParam), 479);
    EXPECT_EQ(plat::WindowMessage(nullptr, plat::WindowKey{2, 0, Kind::kPointerButton, 1, 2, 0}).message,
              WM_RBUTTONDOWN);
    const plat::Message wheel = plat::WindowMessage(nullptr, plat::WindowKey{0, 0, Kind::kPointerWheel, 1, 2, -3});
    EXPECT_EQ(wheel.message, WM_MOUSEWHEEL);
    EXPECT_EQ(static_cast<int>(static_cast<intptr_t>(wheel.wParam)), -3);
    EXPECT_EQ(plat::WindowMessage(nullptr, plat::WindowKey{5, 0, Kind::kPadButton, 0, 0, 0}).message,
              WM_PADBUTTONDOWN);

    // The game's again: relative mode comes back, the pointer is not heard.
    state->SetPointerFree(false);
    EXPECT_EQ(grabs, (std::vector<bool>{false, true}));
    EXPECT_EQ(frees, (std::vector<bool>{true, false}));
    EXPECT_EQ(Handle(InputEvent::Pointer(10, 10)), std::nullopt);
}

TEST_F(FreePointer, AMouseTakenUpWhileThePointerIsFreeStaysFree) {
    state->SetPointerFree(true);
    ASSERT_EQ(mouse->Unacquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(grabs, (std::vector<bool>{false, false}));
    // Without the focus nothing is heard.
    events.Handle(plat::InputEvent::Focus(false));
    EXPECT_EQ(Handle(plat::InputEvent::Pointer(1, 1)), std::nullopt);
    EXPECT_EQ(Handle(plat::InputEvent::PadButton(3, 0, true)), std::nullopt);
}

// Held when the menu closed: up for the game until let go, down again at
// the next press. Pressed meanwhile and let go: nothing.
TEST_F(FreePointer, WhatIsHeldWhenAMenuClosesWaitsForItsRelease) {
    using plat::InputEvent;
    events.Handle(InputEvent::Key(DIK_ESCAPE, true));
    events.Handle(InputEvent::Key(DIK_RETURN, true));
    events.Handle(InputEvent::Key(DIK_RETURN, false));  // a tap, not read yet
    events.Handle(InputEvent::Button(1, true));
    events.Handle(InputEvent::PadButton(3, int(PadInput::kX), true));  // the automatic
    events.Handle(InputEvent::PadButton(3, int(PadInput::kB), true));
    events.Handle(InputEvent::PadButton(3, int(PadInput::kB), false));  // a tap of the shotgun
    events.Handle(InputEvent::Wheel(-1));                               // the next weapon
    state->WithholdHeld();

    EXPECT_EQ(Keys(), std::set<int>{});
    plat::MouseState m = ReadMouse(*mouse);
    EXPECT_EQ(m.rgbButtons[0], 0);
    // Still held: still nothing.
    EXPECT_EQ(Keys(), std::set<int>{});
    events.Handle(InputEvent::Key(DIK_ESCAPE, false));
    events.Handle(InputEvent::Button(1, false));
    events.Handle(InputEvent::PadButton(3, int(PadInput::kX), false));
    EXPECT_EQ(Keys(), std::set<int>{});
    // Pressed again: the game's.
    events.Handle(InputEvent::Key(DIK_ESCAPE, true));
    events.Handle(InputEvent::Button(1, true));
    events.Handle(InputEvent::PadButton(3, int(PadInput::kX), true));
    EXPECT_EQ(Keys(), (std::set<int>{DIK_ESCAPE, DIK_NUMPAD3}));
    m = ReadMouse(*mouse);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
}

}  // namespace
