// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shared input state below the controls, on the headless backend and
// alone: every key as itself without controls, the window's rules for keys
// and buttons, and the game walking and choosing weapons through the
// default controls.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "input/Controls.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "input/KeyTable.h"
#include "platform/keytable.h"
#include "support/GameFixture.h"
#include "support/InputHelpers.h"

namespace {

constexpr uint8_t kW = 0x11, kA = 0x1E, kS = 0x1F, kD = 0x20;
constexpr uint8_t kTop1 = 0x02, kTop2 = 0x03;

using HeadlessInput = HeadlessKeyboardAndMouse;

TEST_F(HeadlessInput, WithoutControlsEveryKeyAndButtonIsItself) {
    Hold({kW, kTop2, DIK_UP, DIK_F12});
    EXPECT_EQ(ReadKeys(), (std::set<int>{kW, kTop2, DIK_UP, DIK_F12}));
    // The wheel and the pads choose nothing, the mouse is as it moved.
    headless->TurnWheel(-1);
    EXPECT_EQ(ReadKeys(), (std::set<int>{kW, kTop2, DIK_UP, DIK_F12}));
    headless->SetMouse(3, -7, 2);
    const plat::MouseState m = ReadMouse();
    EXPECT_EQ(m.lX, 3);
    EXPECT_EQ(m.lY, -7);
    EXPECT_EQ(m.rgbButtons[0], 0);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
}

// The rules both windows' key and button events go through (the desktop's
// SDL events and the page's DOM events), on the input state alone.
TEST(WindowEvents, KeysAndButtonsCountAsTheWindowsRulesSay) {
    struct Case {
        const char* what;
        bool focused;
        bool down, repeat, alt;
        uint8_t code;
        bool heldBefore;
        bool wantHeld;
    } cases[] = {
        {"a press", true, true, false, false, kW, false, true},
        {"a release", true, false, false, false, kW, true, false},
        {"a release while another window has the focus", false, false, false, false, kW, true, false},
        {"a press for another window", false, true, false, false, kW, false, false},
        {"a repeat", true, true, true, false, kW, false, false},
        {"Alt+Enter is the window's", true, true, false, true, DIK_RETURN, false, false},
        {"Alt with another key", true, true, false, true, kW, false, true},
        {"Enter", true, true, false, false, DIK_RETURN, false, true},
        {"a key outside the table", true, true, false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::InputState state;
        state.focused = true;
        uint8_t out[256];
        if (c.heldBefore) state.KeyEvent(c.code, true, false, false);
        state.ReadKeyboard(out);
        state.focused = c.focused;
        state.KeyEvent(c.code, c.down, c.repeat, c.alt);
        state.ReadKeyboard(out);
        EXPECT_EQ((out[c.code] & 0x80) != 0, c.wantHeld && c.code != 0);
    }

    struct Button {
        bool focused, down, heldBefore, wantHeld;
    } buttons[] = {
        {true, true, false, true}, {true, false, true, false}, {false, true, false, false}, {false, false, true, false},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(testing::Message() << "focused " << b.focused << " down " << b.down);
        plat::InputState state;
        state.focused = true;
        state.OnMouseAcquired();
        if (b.heldBefore) state.ButtonEvent(2, true);
        plat::MouseState m{};
        state.ReadMouse(&m);
        state.focused = b.focused;
        state.ButtonEvent(2, b.down);
        state.ButtonEvent(0, true);  // a button the game has none for
        state.ReadMouse(&m);
        EXPECT_EQ(m.rgbButtons[1] != 0, b.wantHeld);
        EXPECT_EQ(m.rgbButtons[0], 0);
    }
}

// ---------------------------------------------------------------------------
// The game over the headless backend

class GameInput : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        view->m_nFrame = 5000;  // no enemies
    }
};

// Right arrow held, the window goes to the background and the key is let go
// there: the gunman stops, and stays still when the window comes back.
TEST_F(GameInput, TheGunmanStopsWhenTheWindowLosesTheFocus) {
    Tick({DIK_RIGHT});
    const int x0 = view->m_player.m_x;
    Tick({DIK_RIGHT});
    ASSERT_EQ(view->m_player.m_x, x0 + 4);
    headless->SetFocus(false);
    for (int i = 0; i < 5; ++i) Tick({});
    EXPECT_EQ(view->m_player.m_x, x0 + 4);
    headless->SetFocus(true);
    for (int i = 0; i < 3; ++i) Tick({});
    EXPECT_EQ(view->m_player.m_x, x0 + 4);
    Tick({DIK_RIGHT});
    EXPECT_EQ(view->m_player.m_x, x0 + 8);
}

TEST_F(GameInput, DefaultBindingsWalkAndChooseWeapons) {
    ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>()));
    const int x0 = view->m_player.m_x;
    const int y0 = view->m_player.m_y;
    Tick({kW, kA});
    EXPECT_EQ(view->m_player.m_x, x0 - 4);
    EXPECT_EQ(view->m_player.m_y, y0 - 4);
    Tick({kS, kD});
    EXPECT_EQ(view->m_player.m_x, x0);
    EXPECT_EQ(view->m_player.m_y, y0);
    Tick({kTop2});
    EXPECT_EQ(view->m_player.m_nWeapon, 1);
    Tick({DIK_NUMPAD3});  // the keypad too
    EXPECT_EQ(view->m_player.m_nWeapon, 2);
    Tick({kTop1});
    EXPECT_EQ(view->m_player.m_nWeapon, 0);
    Tick({kTop2});
    EXPECT_EQ(view->m_player.m_nWeapon, 1);
    headless->TurnWheel(-1);
    Tick();
    EXPECT_EQ(view->m_player.m_nWeapon, 2);
    headless->TurnWheel(2);
    Tick();
    EXPECT_EQ(view->m_player.m_nWeapon, 0);
}

}  // namespace
