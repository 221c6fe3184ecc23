// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pause in the whole application, on the headless backend: while paused no
// tick reaches the game, going on brings no burst, the window's focus loss
// pauses, and the paused time is not in the recording.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/Comforts.h"
#include "app/Setup.h"
#include "input/CKeyboard.h"
#include "pexa.h"
#include "pexaView.h"
#include "replay/Session.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "timer/CMMTimer.h"

namespace {

class PauseRun : public AppRunFixture {
protected:
    void SetUp() override {
        AppRunFixture::SetUp();
        uint8_t keys[256] = {};
        keys[DIK_RETURN] = 0x80;  // play starts at once and stays on
        headless->SetKeys(keys);
        comforts.pauseSound = [this](bool paused) { soundPauses.push_back(paused); };
        theApp.m_pComforts = &comforts;
    }
    void TearDown() override {
        theApp.m_pComforts = nullptr;
        AppRunFixture::TearDown();
    }

    static void Press(uint8_t code) {
        plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_KEYDOWN, code, 0);
    }

    CComforts comforts{ComfortOptions{}};
    std::vector<bool> soundPauses;
};

TEST_F(PauseRun, NoTickWhilePausedAndNoBurstAfter) {
    ScratchDir dir("pause-record");
    RunConfig config;
    config.bHeadless = true;
    config.strRecord = dir.File("paused.demo");
    CSession session;
    std::string error;
    ASSERT_TRUE(session.Open(&config, &error)) << error;

    ScriptedApp app;
    app.m_pComforts = &comforts;
    app.m_pSession = &session;
    int frameAtPause = -1;
    app.script = [&](CPexaView* view, bool dispatched) {
        ASSERT_NE(view, nullptr);
        // The sixth tick runs; the pause begins after it.
        if (dispatched && app.dispatched == 6) Press(DIK_P);
        if (!dispatched) {
            if (app.dropped == 1) frameAtPause = view->m_nFrame;
            // Nothing of the game moves while paused.
            EXPECT_EQ(view->m_nFrame, frameAtPause);
            if (app.dropped == 500) Press(DIK_PAUSE);
        }
        // Going on: one tick, one frame, however long the pause was.
        if (dispatched && app.dispatched > 6) {
            EXPECT_EQ(view->m_nFrame, frameAtPause + (app.dispatched - 7));
        }
        if (app.dispatched == 12) CloseMainWindow();
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    EXPECT_EQ(app.dropped, 500);
    EXPECT_EQ(app.dispatched, 12);
    EXPECT_EQ(soundPauses, (std::vector<bool>{true, false}));
    ASSERT_TRUE(session.Close(&error)) << error;
    // Header, seed, then one line per tick the game had: the pause is not in it.
    EXPECT_EQ(DemoLines(ReadText(dir.File("paused.demo"))).size(), 2u + 12u);
}

TEST_F(PauseRun, FocusLossPausesAndItsReturnDoesNot) {
    ScriptedApp app;
    app.m_pComforts = &comforts;
    app.script = [&](CPexaView*, bool dispatched) {
        if (dispatched && app.dispatched == 3) headless->SetFocus(false);
        if (!dispatched && app.dropped == 50) headless->SetFocus(true);
        // Still paused long after the focus came back; P goes on.
        if (!dispatched && app.dropped == 300) Press(DIK_P);
        if (app.dispatched == 6) CloseMainWindow();
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    EXPECT_EQ(app.dropped, 300);
    EXPECT_TRUE(comforts.Screen() == plat::Overlay{});
}

TEST_F(PauseRun, EscapeWhilePausedStillQuits) {
    ScriptedApp app;
    app.m_pComforts = &comforts;
    app.script = [&](CPexaView*, bool dispatched) {
        if (dispatched && app.dispatched == 3) Press(DIK_P);
        if (!dispatched && app.dropped == 20) {
            uint8_t keys[256] = {};
            keys[DIK_ESCAPE] = 0x80;
            headless->SetKeys(keys);
            Press(DIK_ESCAPE);
        }
        ASSERT_LT(app.dispatched, 100) << "Escape did not quit";
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    EXPECT_TRUE(app.m_bQuitReceived);
    EXPECT_EQ(app.dispatched, 4);  // the tick that read Escape
}

// A short tap of Escape (down and up before the next tick) quits from every
// pause. After a focus loss the keyboard is lost and the first ticks after
// the pause take it up again: the tap made before that still counts.
TEST_F(PauseRun, ATapOfEscapeQuitsFromEveryPause) {
    const struct {
        const char* pause;
        bool byFocus;
    } cases[] = {{"P", false}, {"the focus loss", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        comforts = CComforts{ComfortOptions{}};
        ScriptedApp app;
        app.m_pComforts = &comforts;
        int tapAt = -1;
        app.script = [&](CPexaView*, bool dispatched) {
            if (dispatched && app.dispatched == 3) {
                if (c.byFocus) {
                    headless->SetFocus(false);
                } else {
                    Press(DIK_P);
                }
            }
            if (!dispatched && app.dropped == 10 && c.byFocus) headless->SetFocus(true);
            if (!dispatched && app.dropped == 20) {
                headless->PressKey(DIK_ESCAPE, true);
                headless->PressKey(DIK_ESCAPE, false);
                Press(DIK_ESCAPE);
                tapAt = app.dispatched;
            }
            if (dispatched && app.dispatched == 100) {
                ADD_FAILURE() << "Escape did not quit";
                CloseMainWindow();
            }
        };
        EXPECT_EQ(AfxWinMain(&app, {}), 0);
        EXPECT_TRUE(app.m_bQuitReceived);
        EXPECT_EQ(tapAt, 3);
        // A few ticks at most: the lost keyboard's all-keys-up read and its
        // acquire come first.
        EXPECT_LE(app.dispatched, tapAt + 3);
        AfxGetResources().Clear();
    }
}

// Mouse movement made while paused is dropped: going on, the crosshair is
// where it was, and movement after the pause moves it again.
TEST_F(PauseRun, MovementWhilePausedIsDropped) {
    ConnectComforts(&comforts);
    ScriptedApp app;
    app.m_pComforts = &comforts;
    std::vector<std::pair<int, int>> crosshair;  // before each dispatched tick
    app.script = [&](CPexaView* view, bool dispatched) {
        ASSERT_NE(view, nullptr);
        if (dispatched) crosshair.emplace_back(view->m_player.m_tx, view->m_player.m_ty);
        if (dispatched && app.dispatched == 6) Press(DIK_P);
        if (!dispatched && app.dropped == 5) headless->SetMouse(-150, -100, 0);
        if (!dispatched && app.dropped == 10) Press(DIK_P);
        if (dispatched && app.dispatched == 9) headless->SetMouse(20, 10, 0);
        if (app.dispatched == 11) CloseMainWindow();
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    ASSERT_EQ(crosshair.size(), 11u);
    // Ticks 7 to 9 come after the pause: nothing moved the crosshair.
    for (size_t t = 6; t < 9; ++t) EXPECT_EQ(crosshair[t], crosshair[5]) << "tick " << t + 1;
    EXPECT_EQ(crosshair[10], (std::pair{crosshair[5].first + 20, crosshair[5].second + 10}));
}

// The dimmed frame and its text are the platform's, over the frame shown:
// the game's back buffer and the presented frame stay as the game left them.
TEST_F(PauseRun, TheOverlayIsNeverInTheGamesFrames) {
    ConnectComforts(&comforts);
    ScriptedApp app;
    app.m_pComforts = &comforts;
    std::vector<uint8_t> back;
    std::vector<uint8_t> shown;
    app.script = [&](CPexaView*, bool dispatched) {
        if (dispatched && app.dispatched == 4) Press(DIK_P);
        if (!dispatched && app.dropped == 1) {
            const plat::Overlay overlay = headless->CurrentOverlay();
            EXPECT_TRUE(overlay.dim);
            ASSERT_FALSE(overlay.lines.empty());
            EXPECT_EQ(overlay.lines.front(), "PAUSED");
            back = headless->BackBufferPixels();
            ASSERT_TRUE(plat::Video().GetPresentedFrame(&shown, nullptr));
        }
        if (!dispatched && app.dropped == 30) {
            EXPECT_EQ(headless->BackBufferPixels(), back);
            std::vector<uint8_t> now;
            ASSERT_TRUE(plat::Video().GetPresentedFrame(&now, nullptr));
            EXPECT_EQ(now, shown);
            Press(DIK_P);
        }
        if (app.dispatched == 6) CloseMainWindow();
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    EXPECT_TRUE(headless->CurrentOverlay().Empty());
}

}  // namespace
