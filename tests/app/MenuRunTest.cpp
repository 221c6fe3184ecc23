// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu in the whole application, on the headless backend with
// scripted input: while it is open the game gets no tick, and none of the
// keys, pad buttons and clicks that work it reaches the game, even those
// still held when it closes. A game recorded with the menu opened and
// closed twice is the same game as one without it: the same trace, the same
// recording, and the recording replays (in the real program) to that trace.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Comforts.h"
#include "app/OptionsMenu.h"
#include "app/Setup.h"
#include "input/Controls.h"
#include "input/KeyTable.h"
#include "input/PadInput.h"
#include "pexa.h"
#include "pexaView.h"
#include "platform/input.h"
#include "replay/Session.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"
#include "timer/CMMTimer.h"

namespace {

class MenuRun : public AppRunFixture {
protected:
    void TearDown() override {
        theApp.m_pComforts = nullptr;
        AppRunFixture::TearDown();
    }

    static void Post(UINT message, WPARAM wParam) {
        plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), message, wParam, 0);
    }
    // A key going down as the window reports it: the input state, and the
    // main window's WM_KEYDOWN.
    void KeyDown(uint8_t code) {
        headless->PressKey(code, true);
        Post(WM_KEYDOWN, code);
    }
    void KeyUp(uint8_t code) { headless->PressKey(code, false); }

    struct Run {
        std::vector<std::string> trace;
        std::string recording;
        int dropped = 0;
    };

    // One game of 40 ticks: it starts at tick 3, walks, turns the aim, fires
    // and chooses a weapon; with the menu, the menu is opened before tick 3
    // (on the title screen, where a leaked Enter would start the game) and
    // again before tick 20 (in play, where Esc would quit, a click fire, a
    // pad button choose a weapon).
    Run Play(const std::string& tag, bool withMenu) {
        // A fresh backend for each game: the session's input goes round it.
        ReinstallBackend();
        ScratchDir dir(tag);
        RunConfig config;
        config.bHeadless = true;
        config.strRecord = dir.File("game.demo");
        config.strTrace = dir.File("game.jsonl");
        CSession session;
        std::string error;
        EXPECT_TRUE(session.Open(&config, &error)) << error;
        auto controls = std::make_shared<CControls>();
        plat::SetInputControls(controls);
        session.InstallInput();

        CComforts comforts{ComfortOptions{}};
        ConnectComforts(&comforts);
        COptionsMenu menu{PexaSettings{}, MenuInfo{}};
        ConnectMenu(&menu, &comforts, controls, nullptr);
        theApp.m_pComforts = &comforts;

        ScriptedApp app;
        app.m_pComforts = &comforts;
        app.m_pSession = &session;
        int openedAt = -1;  // the dropped tick the menu opened at, while it is open
        app.script = [&](CPexaView*, bool go) {
            const int t = app.dispatched;
            if (go) {
                openedAt = -1;
                // The game's own input, by the tick it comes before.
                if (t == 3) headless->PressKey(DIK_RETURN, true);
                if (t == 4) headless->PressKey(DIK_RETURN, false);
                if (t == 8) headless->PressKey(DIK_RIGHT, true);
                if (t == 14) headless->PressKey(DIK_RIGHT, false);
                if (t == 16) headless->SetMouse(-40, 25, 0);
                if (t == 24) headless->PressButton(1, true);
                if (t == 25) headless->PressButton(1, false);
                if (t == 27) headless->PressKey(DIK_3, true);
                if (t == 28) headless->PressKey(DIK_3, false);
                if (t == 40) CloseMainWindow();
                if (!withMenu) return;
                // The menu by F10 before tick 3, by the guide button before
                // tick 20.
                if (t == 2) KeyDown(DIK_F10);
                if (t == 19) {
                    headless->PressPadButton(int(PadInput::kGuide), true);
                    headless->PressPadButton(int(PadInput::kGuide), false);
                }
                // What closed it is still held for two ticks, then let go.
                if (t == 5) KeyUp(DIK_ESCAPE);
                if (t == 22) {
                    headless->PressButton(1, false);
                    headless->PressPadButton(int(PadInput::kX), false);
                }
                return;
            }
            EXPECT_TRUE(comforts.MenuOpen());
            EXPECT_TRUE(headless->PointerFree());
            if (openedAt < 0) openedAt = app.dropped;
            const int d = app.dropped - openedAt;
            if (t == 2) {
                // On the title screen: F10 goes up, into Sound, a level
                // changed, Enter held and let go, back, and Esc held to close.
                if (d == 0) KeyUp(DIK_F10);
                if (d == 1) KeyDown(DIK_DOWN);
                if (d == 2) KeyDown(DIK_RETURN);
                if (d == 3) KeyUp(DIK_RETURN);
                if (d == 4) KeyDown(DIK_LEFT);
                if (d == 5) KeyDown(DIK_ESCAPE);
                if (d == 6) KeyUp(DIK_ESCAPE);
                if (d == 7) KeyDown(DIK_ESCAPE);  // closes, held on
            } else {
                // In play: the wheel, a pad button held, the pointer over
                // "Back to the game" and a click there that stays held.
                if (d == 1) headless->TurnWheel(-2);
                if (d == 2) headless->PressPadButton(int(PadInput::kX), true);
                if (d == 3) {
                    int y = 0;
                    for (; y < 480; ++y) {
                        const int line = plat::MenuLineAt(comforts.Screen(), 248, y);
                        if (line > 0 && comforts.Screen().menu[size_t(line)] == "Back to the game") break;
                    }
                    EXPECT_LT(y, 480) << "no Back to the game on the screen";
                    headless->MovePointer(248, y);
                }
                if (d == 4) headless->PressButton(1, true);
            }
            ASSERT_LT(d, 20) << "the menu did not close";
        };
        EXPECT_EQ(AfxWinMain(&app, {}), 0);
        EXPECT_FALSE(app.m_bQuitReceived && app.dispatched < 40) << "the game quit";
        EXPECT_FALSE(comforts.MenuOpen());
        EXPECT_FALSE(headless->PointerFree());
        EXPECT_TRUE(session.Close(&error)) << error;
        theApp.m_pComforts = nullptr;
        AfxGetResources().Clear();
        Run run;
        run.trace = Lines(ReadText(dir.File("game.jsonl")));
        run.recording = ReadText(dir.File("game.demo"));
        run.dropped = app.dropped;
        if (withMenu) {
            // The recording replays in the real program to the same trace.
            const ProgramResult r = RunPexa({"--headless", "--demo", dir.File("game.demo"), "--trace",
                                             dir.File("replay.jsonl"), "--data", PEXA_TEST_DATA_DIR},
                                            dir.Path());
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(FirstDifference(run.trace, Lines(ReadText(dir.File("replay.jsonl")))), "");
        }
        return run;
    }
};

TEST_F(MenuRun, AGameWithTheMenuOpenedTwiceIsTheGameWithout) {
    const Run without = Play("menu-without", false);
    ASSERT_EQ(without.trace.size(), 40u);
    EXPECT_EQ(without.dropped, 0);
    const Run with = Play("menu-with", true);
    EXPECT_GE(with.dropped, 12);
    EXPECT_EQ(FirstDifference(without.trace, with.trace), "");
    EXPECT_EQ(with.recording, without.recording);
    // The game did start, walk, fire and choose the automatic: the input
    // that was its own reached it.
    EXPECT_NE(without.trace.back().find("\"title\":0"), std::string::npos) << without.trace.back();
}

}  // namespace
