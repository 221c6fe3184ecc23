// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Seeking in a watched replay, in the whole application on the headless
// backend: for each recorded demo, twenty ticks in a fixed random order
// (forwards and backwards, to the start and to the end): after each seek the
// game's state is that tick's line of the recorded trace, and the ticks
// played after the last seek go on as recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "replay/Demo.h"
#include "replay/Session.h"
#include "replay/Trace.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"

namespace {

namespace fs = std::filesystem;

fs::path GoldenDir() { return fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden"; }

std::vector<std::string> GoldenNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(GoldenDir()))
        if (entry.path().extension() == ".demo") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Seek : public AppRunFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(Seek, EverySeekReachesTheRecordedState) {
    const std::string name = GetParam();
    const std::string demo = (GoldenDir() / (name + ".demo")).string();
    const std::vector<std::string> want = ReadLines((GoldenDir() / (name + ".trace.jsonl.gz")).string());
    ASSERT_FALSE(want.empty());
    const long length = long(want.size());

    // The first tick in play (Enter starts the music), -1 for none.
    long firstInPlay = -1;
    for (size_t i = 0; i < want.size() && firstInPlay < 0; ++i)
        if (want[i].find("\"title\":0") != std::string::npos) firstInPlay = long(i) + 1;
    // Twenty ticks, the start and the end among them, in a fixed random order.
    std::mt19937 random(20260105u + uint32_t(name.size()));
    std::vector<long> targets = {0, length};
    while (targets.size() < 20) targets.push_back(long(random() % uint32_t(length + 1)));
    std::shuffle(targets.begin(), targets.end(), random);

    ScratchDir dir("seek-" + name);
    RunConfig config;
    config.bHeadless = true;
    config.strDemo = demo;
    config.strTrace = dir.File("after.jsonl");
    CSession session;
    session.EnableViewer(dir.Path());
    std::string error;
    ASSERT_TRUE(session.Open(&config, &error)) << error;
    // Measured by its tick lines (some of them after the quit, never played).
    EXPECT_GE(session.DemoLength(), length);
    session.InstallInput();

    ScriptedApp app;
    app.m_pConfig = &config;
    app.m_pSession = &session;
    int played = 0;  // ticks played after the seeks
    long last = 0;
    app.script = [&](CPexaView* pView, bool) {
        if (app.dispatched == 1) {
            for (size_t i = 0; i < targets.size(); ++i) {
                const long t = targets[i];
                session.SeekTo(pView, t);
                ASSERT_EQ(session.Ticks(), t);
                // The music plays from the first tick in play on, never before.
                if (const auto& music = pView->m_sndBgm.m_pBuffer) {
                    const bool begun = firstInPlay >= 0 && t >= firstInPlay;
                    EXPECT_EQ(music->IsPlaying(), begun) << "seek " << i << " to tick " << t;
                }
                if (t == 0) continue;
                EXPECT_EQ(FormatTraceLine(t, *pView, session.SeekSounds()), want[size_t(t - 1)])
                    << "seek " << i << " to tick " << t;
            }
            // On from somewhere in the middle.
            last = length / 3;
            session.SeekTo(pView, last);
        }
        if (app.dispatched > 1 && (++played >= 30 || session.AtDemoEnd())) CloseMainWindow();
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    EXPECT_TRUE(session.Close(&error)) << error;
    // The ticks after the last seek (made before the first tick was played).
    // (Without the viewer nothing holds the game at the end: a tick past it
    // may have been played before the window closed.)
    std::vector<std::string> after = Lines(ReadText(dir.File("after.jsonl")));
    ASSERT_GE(after.size(), 1u);
    after.resize(std::min(after.size(), size_t(length - last)));
    const std::vector<std::string> wantAfter(want.begin() + last,
                                             want.begin() + std::min<long>(length, last + long(after.size())));
    EXPECT_EQ(FirstDifference(wantAfter, after), "");
}

INSTANTIATE_TEST_SUITE_P(Demos, Seek, ::testing::ValuesIn(GoldenNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
