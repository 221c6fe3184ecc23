// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The replay viewer in the whole application, on the headless backend with
// scripted input: its keys and the timeline's clicks pause, step, seek and
// change the speed, each seek landing exactly on the recorded state; at the
// end the last frame stays until Esc. Taking over at a tick hands the game
// to the live input, and the new replay plays (in the real program) to the
// trace of what was watched and then played.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Comforts.h"
#include "app/Setup.h"
#include "app/Viewer.h"
#include "app/WatchReplay.h"
#include "replay/BestRuns.h"
#include "app/BestRunRecorder.h"
#include "input/Controls.h"
#include "input/KeyTable.h"
#include "pexa.h"
#include "pexaView.h"
#include "platform/input.h"
#include "replay/Session.h"
#include "replay/Trace.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kKeyT = 0x14;
constexpr uint8_t kKeyLeftBracket = 0x1A;
constexpr uint8_t kKeyRightBracket = 0x1B;
constexpr uint8_t kKeyPeriod = 0x34;

std::string Golden(const std::string& file) {
    return (fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden" / file).string();
}

// A trace line without the sounds of its tick (a seek's last tick is played
// without them being heard).
std::string State(const std::string& line) { return line.substr(0, line.find(",\"sounds\"")); }

class ViewerRun : public AppRunFixture {
protected:
    void TearDown() override {
        theApp.m_pComforts = nullptr;
        theApp.m_pViewer = nullptr;
        AppRunFixture::TearDown();
    }

    static void Post(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), message, wParam, lParam);
    }
    // A key pressed and let go as the window reports it.
    void Key(uint8_t code, LPARAM mods = 0) {
        headless->PressKey(code, true);
        Post(WM_KEYDOWN, code, mods);
        headless->PressKey(code, false);
    }

    // Watches `demo` with the viewer; `script` runs before every tick
    // (handled or not) with the number of ticks seen so far.
    struct Watch {
        std::string trace;      // every tick played, as the session wrote it
        std::string takenOver;  // the replay a take-over wrote
        std::string live;       // the recording of a live game (no demo)
    };
    Watch Run(const std::string& tag, const std::string& demo,
              const std::function<void(int call, CPexaView*, CSession&, CReplayViewer&)>& script,
              CBestRunRecorder* pBestRuns = nullptr) {
        // A fresh backend for each run: the session's input goes round it.
        ReinstallBackend();
        ScratchDir dir(tag);
        RunConfig config;
        config.bHeadless = true;
        config.strDemo = demo;
        config.strTrace = dir.File("watched.jsonl");
        if (demo.empty()) config.strRecord = dir.File("live.demo");
        CSession session;
        session.EnableViewer(dir.File("replays"));
        fs::create_directories(dir.File("replays"));
        std::string error;
        EXPECT_TRUE(session.Open(&config, &error)) << error;
        auto controls = std::make_shared<CControls>();
        plat::SetInputControls(controls);
        session.InstallInput();

        CComforts comforts{ComfortOptions{}};
        ConnectComforts(&comforts);
        CReplayViewer viewer(&session);
        ConnectViewer(&viewer, &comforts);
        theApp.m_pComforts = &comforts;
        theApp.m_pViewer = &viewer;

        ScriptedApp app;
        app.m_pConfig = &config;
        app.m_pComforts = &comforts;
        app.m_pViewer = &viewer;
        app.m_pSession = &session;
        app.m_pBestRuns = pBestRuns;
        int call = 0;
        app.script = [&](CPexaView* pView, bool) {
            script(call++, pView, session, viewer);
            if (call > 3000) CloseMainWindow();  // a script that went wrong
        };
        EXPECT_EQ(AfxWinMain(&app, {}), 0);
        EXPECT_LT(call, 3000);
        EXPECT_TRUE(session.Close(&error)) << error;
        theApp.m_pComforts = nullptr;
        theApp.m_pViewer = nullptr;
        AfxGetResources().Clear();
        Watch watch;
        watch.trace = ReadText(dir.File("watched.jsonl"));
        watch.live = ReadText(dir.File("live.demo"));
        if (!session.TakeOverPath().empty()) {
            watch.takenOver = ReadText(session.TakeOverPath());
            // Played by the real program, it gives the trace of the run.
            const ProgramResult r = RunPexa({"--headless", "--demo", session.TakeOverPath(), "--trace",
                                             dir.File("replayed.jsonl"), "--data", PEXA_TEST_DATA_DIR},
                                            dir.Path());
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(FirstDifference(Lines(watch.trace), Lines(ReadText(dir.File("replayed.jsonl")))), "");
        }
        return watch;
    }
};

TEST_F(ViewerRun, KeysAndTimelinePauseStepSeekAndChangeTheSpeed) {
    const std::vector<std::string> want = ReadLines(Golden("boss.trace.jsonl.gz"));
    const long length = long(want.size());
    // One step per call: what to do, then what must hold at the next call.
    struct Step {
        std::function<void()> act;
        std::function<void()> check;
    };
    long before = 0;
    std::vector<Step> steps;
    CSession* s = nullptr;
    CPexaView* v = nullptr;
    CReplayViewer* w = nullptr;
    auto at = [&](long tick) {
        ASSERT_EQ(s->Ticks(), tick);
        if (tick > 0) {
            EXPECT_EQ(State(FormatTraceLine(tick, *v, {})), State(want[size_t(tick - 1)])) << tick;
        }
    };
    auto key = [&](uint8_t code, LPARAM mods = 0) {
        return [&, code, mods] {
            before = s->Ticks();
            Key(code, mods);
        };
    };
    // Ten ticks at 1x first.
    for (int i = 0; i < 10; ++i) steps.push_back({[] {}, [] {}});
    steps.push_back({key(DIK_SPACE), [&] { EXPECT_TRUE(w->Paused()); }});
    steps.push_back({[&] { before = s->Ticks(); }, [&] { EXPECT_EQ(s->Ticks(), before); }});  // held
    steps.push_back({key(kKeyPeriod), [&] { at(before + 1); }});
    steps.push_back({key(kKeyPeriod), [&] { at(before + 1); }});
    steps.push_back({key(DIK_RIGHT), [&] { at(before + 100); }});
    steps.push_back({key(DIK_RIGHT, plat::kModShift), [&] { at(before + 600); }});
    steps.push_back({key(DIK_LEFT), [&] { at(before - 100); }});
    steps.push_back({key(DIK_END), [&] { at(length); }});
    steps.push_back({key(DIK_LEFT, plat::kModShift), [&] { at(length - 600); }});
    steps.push_back({key(DIK_HOME), [&] { at(0); }});
    steps.push_back({key(DIK_RIGHT), [&] { at(100); }});
    // A click on the middle of the timeline, then a drag to its quarter.
    steps.push_back({[&] {
                         const plat::Overlay shown = w->Decorate(plat::Overlay{});
                         int y = 479;
                         while (y > 0 && plat::TimelineAt(shown, 320, y) < 0) --y;
                         ASSERT_GT(y, 0) << "no timeline";
                         headless->MovePointer(320, y);
                         headless->PressButton(1, true);
                         before = long(int64_t(plat::TimelineAt(shown, 320, y)) * length / plat::kTimelineWhole);
                     },
                     [&] { at(before); }});
    steps.push_back({[&] {
                         const plat::Overlay shown = w->Decorate(plat::Overlay{});
                         headless->MovePointer(170, 0);  // off the bar: a drag goes by the column
                         before = long(int64_t(plat::TimelineAt(shown, 170, -1)) * length / plat::kTimelineWhole);
                     },
                     [&] {
                         at(before);
                         headless->PressButton(1, false);
                     }});
    // Going on at 4x: four ticks a turn; at 0.25x one in four turns.
    steps.push_back({key(kKeyRightBracket), [] {}});
    steps.push_back({key(kKeyRightBracket), [&] { EXPECT_EQ(w->Speed(), CReplayViewer::kNormalSpeed + 2); }});
    steps.push_back({key(DIK_SPACE), [&] { EXPECT_FALSE(w->Paused()); }});
    steps.push_back({[&] { before = s->Ticks(); }, [&] { at(before + 4); }});
    steps.push_back({[&] { before = s->Ticks(); }, [&] { at(before + 4); }});
    steps.push_back({key(kKeyLeftBracket), [] {}});
    steps.push_back({key(kKeyLeftBracket), [] {}});
    steps.push_back({key(kKeyLeftBracket), [] {}});
    steps.push_back({key(kKeyLeftBracket), [&] { EXPECT_EQ(w->Speed(), 0); }});
    steps.push_back({[&] { before = s->Ticks(); }, [] {}});
    for (int i = 0; i < 6; ++i) steps.push_back({[] {}, [] {}});
    steps.push_back({[] {}, [&] { EXPECT_EQ(s->Ticks(), before + 2); }});  // 8 turns
    // To the end at 16x: it stays there.
    steps.push_back({[&] { w->SetSpeed(CReplayViewer::kSpeeds - 1); }, [] {}});
    size_t index = 0;
    bool ended = false;
    int endCalls = 0;
    Run("viewer-keys", Golden("boss.demo"), [&](int call, CPexaView* pView, CSession& session, CReplayViewer& viewer) {
        s = &session;
        v = pView;
        w = &viewer;
        (void)call;
        if (index > 0 && index <= steps.size()) steps[index - 1].check();
        if (index < steps.size()) {
            steps[index++].act();
            return;
        }
        if (index == steps.size()) ++index;
        if (!session.AtDemoEnd()) return;
        if (!ended) {
            ended = true;
            at(length);
        }
        // The last frame stays until Esc.
        EXPECT_EQ(session.Ticks(), length);
        if (++endCalls == 20) Key(DIK_ESCAPE);
    });
    EXPECT_EQ(index, steps.size() + 1);
    EXPECT_TRUE(ended);
    EXPECT_GE(endCalls, 20);
}

TEST_F(ViewerRun, ATakeOverReplaysToWhatWasWatchedThenPlayed) {
    const std::string demo = Golden("lastlife.demo");
    Demo golden;
    std::string error;
    ASSERT_TRUE(LoadDemo(demo, &golden, &error)) << error;
    for (const long takeOver : {1L, 230L, 600L}) {
        SCOPED_TRACE(takeOver);
        long after = -1;  // the tick the game was taken over at
        const Watch watch = Run("viewer-takeover-" + std::to_string(takeOver), demo,
                                [&](int, CPexaView*, CSession& session, CReplayViewer& viewer) {
                                    if (session.Ticks() == takeOver && viewer.Active()) Key(kKeyT);
                                    if (viewer.Active()) return;
                                    // Taken over when the key came, after this tick.
                                    if (after < 0) after = session.Ticks();
                                    // The player's own input: a walk, the aim, fire, a weapon.
                                    const long t = session.Ticks() - after;
                                    if (t == 2) headless->PressKey(DIK_RETURN, true);
                                    if (t == 4) headless->PressKey(DIK_RETURN, false);
                                    if (t == 5) headless->PressKey(DIK_LEFT, true);
                                    if (t == 12) headless->PressKey(DIK_LEFT, false);
                                    if (t == 14) headless->SetMouse(30, -20, 1);
                                    if (t == 16) headless->SetMouse(0, 0, 0);
                                    if (t == 20) headless->PressKey(DIK_NUMPAD3, true);
                                    if (t == 21) headless->PressKey(DIK_NUMPAD3, false);
                                    if (t == 24) headless->SetMouse(-10, 5, 1);
                                    if (t == 30) headless->SetMouse(0, 0, 2);
                                    if (t == 40) CloseMainWindow();
                                });
        ASSERT_EQ(after, takeOver + 1);
        // The watched ticks, then the played ones.
        const std::vector<std::string> trace = Lines(watch.trace);
        EXPECT_GE(trace.size(), size_t(after + 40));
        const std::vector<std::string> want = ReadLines(Golden("lastlife.trace.jsonl.gz"));
        EXPECT_EQ(FirstDifference(std::vector<std::string>(want.begin(), want.begin() + after),
                                  std::vector<std::string>(trace.begin(), trace.begin() + after)),
                  "");
        // Marked as taken over, the demo's ticks first.
        const std::vector<std::string> lines = Lines(watch.takenOver);
        ASSERT_GT(lines.size(), size_t(takeOver + 3));
        EXPECT_EQ(lines[2], "# taken_over " + std::to_string(after) + " lastlife.demo");
        for (long t = 0; t < after; ++t)
            ASSERT_EQ(lines[size_t(t + 3)] + "\n", FormatDemoTick(golden.ticks[size_t(t)])) << t;
    }
}

TEST_F(ViewerRun, WatchingFromAGameInPlayStartsAtTheTickAsked) {
    const std::vector<std::string> want = ReadLines(Golden("boss.trace.jsonl.gz"));
    constexpr long kStart = 700;
    long switched = -1;  // the live ticks before the replay
    std::string liveFirst, backFirst;  // the state after the first tick of each live game
    std::string backReplay;            // the recording of the game after Esc
    bool back = false;
    const Watch watch =
        Run("viewer-watch", "", [&](int, CPexaView* pView, CSession& session, CReplayViewer& viewer) {
            if (back) {
                // Esc left the replay for a new game of the run's own.
                EXPECT_FALSE(viewer.Active());
                if (session.Ticks() == 1) backFirst = State(FormatTraceLine(1, *pView, {}));
                if (session.Ticks() >= 3) {
                    // Read here: the run's folder goes with it.
                    backReplay = ReadText(session.RecordPath());
                    CloseMainWindow();
                }
                return;
            }
            if (switched < 0 && session.Ticks() == 1) liveFirst = State(FormatTraceLine(1, *pView, {}));
            if (switched < 0) {
                // A live game: Enter, a walk, then the replay from the menu.
                if (session.Ticks() == 2) headless->PressKey(DIK_RETURN, true);
                if (session.Ticks() == 3) headless->PressKey(DIK_RETURN, false);
                if (session.Ticks() == 5) headless->PressKey(DIK_LEFT, true);
                if (session.Ticks() < 12) return;
                headless->PressKey(DIK_LEFT, false);
                EXPECT_FALSE(viewer.Active());
                switched = session.Ticks();
                std::string error;
                ASSERT_TRUE(WatchReplay(Golden("boss.demo"), kStart, &error)) << error;
                EXPECT_TRUE(viewer.Active());
                ASSERT_EQ(session.Ticks(), kStart);
                EXPECT_EQ(State(FormatTraceLine(kStart, *pView, {})), State(want[size_t(kStart - 1)]));
                std::string bad;
                EXPECT_FALSE(WatchReplay(Golden("no such.demo"), 0, &bad));
                EXPECT_NE(bad.find("no such.demo"), std::string::npos) << bad;
                EXPECT_TRUE(viewer.Active());
                return;
            }
            if (session.Ticks() >= kStart + 50) {
                Key(DIK_ESCAPE);
                back = true;
            }
        });
    ASSERT_EQ(switched, 12);
    EXPECT_FALSE(liveFirst.empty());
    EXPECT_EQ(backFirst, liveFirst);
    // The new game is recorded as the run's own: the live game's header, no
    // mark of a take-over, its ticks after it.
    ASSERT_FALSE(backReplay.empty());
    const std::vector<std::string> again = Lines(backReplay);
    const std::vector<std::string> first = Lines(watch.live);
    ASSERT_GE(again.size(), 5u);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 2),
              std::vector<std::string>(first.begin(), first.begin() + 2));
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const std::string& l) { return l.find("taken_over") != std::string::npos; }),
              0);
    // The live game's recording ends where the replay began, with its summary.
    const std::vector<std::string> live = Lines(watch.live);
    EXPECT_EQ(std::count_if(live.begin(), live.end(), [](const std::string& l) { return l[0] != '#'; }), 2 + 12);
    EXPECT_TRUE(watch.takenOver.empty());
    // The ticks played after the switch are the replay's from there.
    const std::vector<std::string> trace = Lines(watch.trace);
    ASSERT_GE(trace.size(), size_t(switched + 50));
    const std::vector<std::string> after(trace.begin() + switched, trace.begin() + switched + 50);
    EXPECT_EQ(FirstDifference(std::vector<std::string>(want.begin() + kStart, want.begin() + kStart + 50), after),
              "");
}

// A replay watched from the menu is nobody's game: the boss destroyed in it
// and its GAME OVER put nothing into the best runs of the run watching it.
TEST_F(ViewerRun, AWatchedGameNeverEntersTheBestRuns) {
    const std::vector<std::string> want = ReadLines(Golden("boss.trace.jsonl.gz"));
    long over = 0;
    for (size_t i = 0; i < want.size() && !over; ++i)
        if (want[i].find("\"over\":1") != std::string::npos) over = long(i) + 1;
    ASSERT_GT(over, 100);
    ScratchDir dir("viewer-best-runs");
    CBestRunRecorder recorder(dir.File("best-runs.txt"), dir.File("live.demo"), "live.demo", false);
    bool watching = false;
    Run(
        "viewer-best", "",
        [&](int, CPexaView*, CSession& session, CReplayViewer& viewer) {
            if (!watching) {
                if (session.Ticks() < 5) return;
                std::string error;
                ASSERT_TRUE(WatchReplay(Golden("boss.demo"), over - 60, &error)) << error;
                watching = true;
                return;
            }
            if (!viewer.Active()) {
                CloseMainWindow();
                return;
            }
            if (session.Ticks() >= over + 5) Key(DIK_ESCAPE);
        },
        &recorder);
    ASSERT_TRUE(watching);
    int damaged = -1;
    const BestRunTables tables = LoadBestRuns(dir.File("best-runs.txt"), &damaged);
    EXPECT_TRUE(tables.classic.empty());
    EXPECT_TRUE(tables.other.empty());
}

}  // namespace
