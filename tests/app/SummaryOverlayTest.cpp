// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's figures after GAME OVER, in the whole application on the
// headless backend playing golden demos: the panel comes 40 ticks after
// GAME OVER and never into the game's frames (the trace and an F12
// screenshot are those of the run without it). The best runs of a run: the
// ended game goes into the table its rules and the recording's taken-over
// mark choose, with the tick the boss went at counted again from the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/BestRunRecorder.h"
#include "app/Comforts.h"
#include "app/Setup.h"
#include "app/SummaryPanel.h"
#include "input/KeyTable.h"
#include "objects/Enemy.h"
#include "platform/present.h"
#include "pexa.h"
#include "replay/BestRuns.h"
#include "replay/Session.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"

namespace fs = std::filesystem;

void PrintTo(const BestRun& r, std::ostream* os) {
    *os << r.replay << " " << r.firstTick << " " << r.date << " " << r.ticks << " " << r.bossTicks;
}

namespace {

const std::string kGolden = std::string(PEXA_SOURCE_DIR) + "/tests/replay/golden/";

// The first tick of a trace with "over":1 (0: none).
long FirstOverTick(const std::vector<std::string>& trace) {
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i].find("\"over\":1") != std::string::npos) return long(i) + 1;
    return 0;
}

class SummaryRun : public AppRunFixture {
protected:
    void TearDown() override {
        theApp.m_pComforts = nullptr;
        theApp.m_pConfig = nullptr;
        AppRunFixture::TearDown();
    }

    struct Run {
        std::vector<std::string> trace;
        std::vector<std::vector<std::string>> summaryAfter;  // [k]: the panel after tick k + 1
        plat::Overlay lastOverlay;
        std::string screenshot;
        std::vector<GameSummary> games;
    };

    // Plays the demo for `frames` ticks, with the comforts or without; F12
    // before tick shotTick; each tick's end handed to the recorders too.
    Run Play(const std::string& tag, const std::string& demo, long frames, bool withComforts, long shotTick,
             CBestRunRecorder* pBestRuns = nullptr, const std::vector<CBestRunRecorder*>& others = {}) {
        ReinstallBackend();
        ScratchDir dir(tag);
        RunConfig config;
        config.bHeadless = true;
        config.strDemo = demo;
        config.nFrames = frames;
        config.strTrace = dir.File("game.jsonl");
        config.strScreenshotDir = dir.File("shots");
        fs::create_directories(config.strScreenshotDir);
        CSession session;
        std::string error;
        EXPECT_TRUE(session.Open(&config, &error)) << error;
        session.InstallInput();

        std::optional<CComforts> comforts;
        if (withComforts) {
            comforts.emplace(ComfortOptionsFromSettings(PexaSettings{}));
            ConnectComforts(&*comforts);
        }
        ScriptedApp app;
        app.m_pConfig = &config;
        app.m_pSession = &session;
        app.m_pComforts = comforts ? &*comforts : nullptr;
        app.m_pBestRuns = pBestRuns;
        theApp.m_pComforts = app.m_pComforts;
        theApp.m_pConfig = &config;
        Run run;
        app.script = [&](CPexaView*, bool) {
            const int t = app.dispatched;
            if (t >= 2) run.summaryAfter.push_back(comforts ? comforts->Screen().summary : std::vector<std::string>{});
            if (t >= 2)
                for (CBestRunRecorder* r : others) r->AfterTick(session);
            if (t == shotTick)
                plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_KEYDOWN, DIK_F12, 0);
        };
        EXPECT_EQ(AfxWinMain(&app, {}), 0);
        EXPECT_TRUE(session.Close(&error)) << error;
        theApp.m_pComforts = nullptr;
        theApp.m_pConfig = nullptr;
        AfxGetResources().Clear();
        run.lastOverlay = headless->CurrentOverlay();
        run.trace = Lines(ReadText(dir.File("game.jsonl")));
        run.games = session.Games();
        for (const auto& e : fs::directory_iterator(config.strScreenshotDir)) run.screenshot = ReadText(e.path());
        return run;
    }
};

}  // namespace

TEST_F(SummaryRun, ThePanelComesFortyTicksAfterGameOverAndNeverIntoTheFrame) {
    const struct {
        const char* demo;
        const char* heading;
    } cases[] = {{"boss", "BOSS DESTROYED"}, {"lastlife", "GAME SUMMARY"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.demo);
        const std::vector<std::string> golden = ReadLines(kGolden + c.demo + ".trace.jsonl.gz");
        const long over = FirstOverTick(golden);
        ASSERT_GT(over, 0);
        const long frames = over + 50;
        const Run with = Play(std::string("summary-with-") + c.demo, kGolden + c.demo + ".demo", frames, true,
                              over + 45);
        const Run without = Play(std::string("summary-without-") + c.demo, kGolden + c.demo + ".demo", frames,
                                 false, over + 45);

        // The game is the golden one, with the panel and without.
        ASSERT_EQ(with.trace.size(), size_t(frames));
        EXPECT_EQ(FirstDifference(golden, std::vector<std::string>(with.trace.begin(),
                                                                   with.trace.begin() + long(golden.size()))),
                  "");
        EXPECT_EQ(FirstDifference(without.trace, with.trace), "");
        ASSERT_FALSE(with.screenshot.empty());
        EXPECT_TRUE(with.screenshot == without.screenshot) << "the screenshot holds the panel";

        // Nothing until GAME OVER + 40 ticks, then the game's figures.
        ASSERT_EQ(with.games.size(), 1u);
        const std::vector<std::string> panel = SummaryPanelLines(with.games[0]);
        EXPECT_EQ(panel.front(), c.heading);
        ASSERT_GE(with.summaryAfter.size(), size_t(over + 41));
        for (long k = 1; k <= over + 39; ++k)
            ASSERT_TRUE(with.summaryAfter[size_t(k - 1)].empty()) << "shown after tick " << k;
        EXPECT_EQ(with.summaryAfter[size_t(over + 40 - 1)], panel);
        EXPECT_EQ(with.lastOverlay.summary, panel);
        // Drawn above the GAME OVER picture.
        const plat::PanelLayout layout = plat::SummaryPanel(with.lastOverlay);
        EXPECT_GT(layout.box.h, 0);
        EXPECT_LE(layout.box.y + layout.box.h, 200);
    }
}

// The boss's tick from the trace: the first tick after it was there with
// no enemy of its type left.
long BossGoneTick(const std::vector<std::string>& trace) {
    bool seen = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        const std::string& line = trace[i];
        const size_t from = line.find("\"enemies\":");
        const size_t to = line.find("\"shots\":");
        const std::string enemies = line.substr(from, to - from);
        // Each enemy is [slot,type,...].
        bool boss = false;
        for (size_t at = enemies.find('['); at != std::string::npos; at = enemies.find('[', at + 1)) {
            char* end = nullptr;
            std::strtol(enemies.c_str() + at + 1, &end, 10);
            if (end == enemies.c_str() + at + 1 || *end != ',') continue;
            if (std::strtol(end + 1, &end, 10) == kBossType && *end == ',') boss = true;
        }
        if (boss) seen = true;
        if (seen && !boss) return long(i) + 1;
    }
    return 0;
}

TEST_F(SummaryRun, AnEndedGameGoesIntoTheTableItsRulesAndMarkChoose) {
    ScratchDir dir("best-run-recorder");
    const std::vector<std::string> golden = ReadLines(kGolden + "boss.trace.jsonl.gz");
    const long over = FirstOverTick(golden);
    // The first tick in play, from the trace.
    long first = 0;
    for (size_t i = 0; i < golden.size() && !first; ++i)
        if (golden[i].find("\"title\":0,\"over\":0") != std::string::npos) first = long(i) + 1;
    ASSERT_GT(first, 0);
    const long bossGone = BossGoneTick(golden);
    ASSERT_GT(bossGone, first);

    struct Case {
        const char* what;
        std::string header;  // the recording's header
        bool rules;
        bool other;  // the table it goes into
    };
    const std::vector<Case> cases = {
        {"classic", "pexa-demo 1\nseed 21\n", false, false},
        {"an optional rule", "pexa-demo 1\nseed 21\noption respawn_keeps_lives\n", true, true},
        {"taken over, no tick", "pexa-demo 1\nseed 21\n# taken_over\n", false, true},
        {"taken over in the game", "pexa-demo 1\nseed 21\n# taken_over " + std::to_string(first + 100) + "\n",
         false, true},
        {"taken over on its first tick", "pexa-demo 1\nseed 21\ntaken_over " + std::to_string(first) + "\n", false,
         true},
    };
    std::vector<std::unique_ptr<CBestRunRecorder>> recorders;
    std::vector<CBestRunRecorder*> others;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i);
        WriteText(dir.File("rec" + n + ".demo"), cases[i].header + "0 0 0\n");
        recorders.push_back(std::make_unique<CBestRunRecorder>(dir.File("best" + n + ".txt"),
                                                               dir.File("rec" + n + ".demo"),
                                                               "pexa-2027-01-05-01300" + n + ".demo", cases[i].rules));
        recorders.back()->now = [] { return std::time_t(1'800'000'000); };
        if (i > 0) others.push_back(recorders.back().get());
    }
    // The first through the application's own hook, the others after each tick.
    const Run run = Play("best-run-recorder", kGolden + "boss.demo", over + 5, false, -1, recorders[0].get(), others);
    ASSERT_EQ(run.games.size(), 1u);
    ASSERT_EQ(run.games[0].firstTick, first);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        int damaged = -1;
        const BestRunTables t = LoadBestRuns(dir.File("best" + std::to_string(i) + ".txt"), &damaged);
        EXPECT_EQ(damaged, 0);
        const std::vector<BestRun>& table = cases[i].other ? t.other : t.classic;
        EXPECT_TRUE((cases[i].other ? t.classic : t.other).empty());
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0], (BestRun{"pexa-2027-01-05-01300" + std::to_string(i) + ".demo", first,
                                     BestRunDate(1'800'000'000), over - first + 1, bossGone - first + 1}));
    }
}
