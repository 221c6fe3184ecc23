// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A game played without a mouse, on the headless backend with keys bound to
// fire, load and aim: the keys move the crosshair, fire and load, and the
// recording, replayed by the program with no such keys bound, gives the same
// trace (the keys are below the keyboard snapshot and mouse state the game
// reads and records).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Setup.h"
#include "input/Controls.h"
#include "pexa.h"
#include "pexaView.h"
#include "replay/Session.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"
#include "timer/CMMTimer.h"

namespace {

constexpr uint8_t kSpace = 0x39, kR = 0x13, kI = 0x17, kL = 0x26;

class KeyboardPlay : public AppRunFixture {
protected:
    void Hold(std::initializer_list<uint8_t> codes) {
        uint8_t keys[256] = {};
        for (uint8_t c : codes) keys[c] = 0x80;
        headless->SetKeys(keys);
    }
};

TEST_F(KeyboardPlay, FireLoadAndAimOnKeysReplayFromTheRecording) {
    ScratchDir dir("keyboard-play");
    std::vector<std::string> warnings;
    const PexaSettings settings = LoadPexaSettings(
        "/nonexistent/pexa.ini",
        {"keys.fire=Space", "keys.load=R", "keys.aim_up=I", "keys.aim_right=L", "controller.crosshair_speed=6"},
        &warnings);
    ASSERT_EQ(warnings, std::vector<std::string>{});
    ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>(ControlsConfigFromSettings(settings))));

    RunConfig config;
    config.bHeadless = true;
    config.strRecord = dir.File("keys.demo");
    config.strTrace = dir.File("live.jsonl");
    CSession session;
    std::string error;
    ASSERT_TRUE(session.Open(&config, &error)) << error;
    session.InstallInput();

    ScriptedApp app;
    app.m_pConfig = &config;
    app.m_pSession = &session;
    int startX = 0, startY = 0, endX = 0, endY = 0, magAfterFire = -1, ammoAtStart = -1, ammoAtEnd = -1;
    app.script = [&](CPexaView* view, bool dispatched) {
        if (!dispatched) return;
        const int tick = app.dispatched;
        ASSERT_NE(view, nullptr);
        const CPlayer& p = view->m_player;
        if (tick == 1) Hold({DIK_RETURN});
        if (tick == 3) {
            startX = p.m_tx;
            startY = p.m_ty;
            ammoAtStart = p.m_nAmmo0;
            Hold({kL, kI});  // up and to the right
        }
        if (tick == 13) Hold({kL, kI, kSpace});
        if (tick == 16) {
            magAfterFire = p.m_nMag0;
            Hold({});
        }
        if (tick == 18) Hold({kR});
        if (tick == 22) {
            endX = p.m_tx;
            endY = p.m_ty;
            ammoAtEnd = p.m_nAmmo0;
            Hold({});
        }
        if (tick == 30) CloseMainWindow();
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    ASSERT_TRUE(session.Close(&error)) << error;

    // The keys played: the crosshair went up and right for 13 ticks at 6 a
    // tick (6 / sqrt 2 each way; the revolver's kick adds a little), the
    // revolver fired one of its six and loaded from the spare bullets.
    EXPECT_GE(endX - startX, 55);
    EXPECT_NEAR(startY - endY, 55, 2);
    EXPECT_EQ(magAfterFire, 5);
    EXPECT_LT(ammoAtEnd, ammoAtStart);

    const std::vector<std::string> live = ReadLines(dir.File("live.jsonl"));
    ASSERT_GE(live.size(), 29u);
    ProgramResult r = RunPexa({"--headless", "--demo", dir.File("keys.demo"), "--trace", dir.File("replay.jsonl"),
                               "--data", PEXA_TEST_DATA_DIR},
                              dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FirstDifference(live, ReadLines(dir.File("replay.jsonl"))), "");
}

}  // namespace
