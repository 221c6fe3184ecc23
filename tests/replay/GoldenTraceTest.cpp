// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every recorded demo replayed through the view, compared tick by tick with
// its recorded trace; a mismatch names the first tick that differs and shows
// the text around the first differing character.
#include <gtest/gtest.h>

#include <filesystem>

#include "replay/Demo.h"
#include "replay/Trace.h"
#include "support/GameFixture.h"
#include "support/TraceDump.h"

namespace {

namespace fs = std::filesystem;

// The recorded demos: the project's replay fixtures.
fs::path GoldenDir() { return fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden"; }

// Each demo twice: with solid-colour pictures and silent sounds, and with the
// generated pictures and sounds (real sound buffers, real pictures drawn).
struct Replay {
    std::string name;
    bool dataFiles;
};

void PrintTo(const Replay& r, std::ostream* os) { *os << r.name << (r.dataFiles ? " with the data files" : ""); }

std::vector<Replay> Replays() {
    std::vector<std::string> names;
    const fs::path dir = GoldenDir();
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".demo" && fs::exists(fs::path(entry.path()).replace_extension(".trace.jsonl.gz")))
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    std::vector<Replay> replays;
    for (bool data : {false, true})
        for (const std::string& name : names) replays.push_back({name, data});
    return replays;
}

class GoldenTrace : public ::testing::TestWithParam<Replay> {};

TEST_P(GoldenTrace, ReplaysToTheRecordedTrace) {
    const fs::path dir = GoldenDir();
    if (dir.empty()) GTEST_SKIP() << "no recorded demos";
    const std::string name = GetParam().name;

    Demo demo;
    std::string error;
    ASSERT_TRUE(LoadDemo((dir / (name + ".demo")).string(), &demo, &error)) << error;
    const std::vector<std::string> want = ReadLines((dir / (name + ".trace.jsonl.gz")).string());
    ASSERT_FALSE(want.empty());

    GameOptions options;
    options.seed = demo.seed;
    options.dataFiles = GetParam().dataFiles;
    GameHarness game(options);
    if (options.dataFiles && !game.UsesDataFiles()) GTEST_SKIP() << "no generated pictures and sounds";
    std::vector<std::string> got;
    for (size_t t = 0; t < demo.ticks.size(); ++t) {
        const DemoTick& d = demo.ticks[t];
        game.Tick(std::vector<int>(d.keys.begin(), d.keys.end()), d.dx, d.dy, d.buttons);
        got.push_back(FormatTraceLine(static_cast<long>(t) + 1, *game.view, game.TakeSounds()));
        if (!game.TakeMessages().empty()) break;  // the quit ran in this tick
    }

    EXPECT_EQ(FirstDifference(want, got), "") << name;
}

INSTANTIATE_TEST_SUITE_P(Demos, GoldenTrace, ::testing::ValuesIn(Replays()),
                         [](const ::testing::TestParamInfo<Replay>& info) {
                             return info.param.name + (info.param.dataFiles ? "_data" : "");
                         });

}  // namespace
