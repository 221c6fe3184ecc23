// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The two optional rules against the classic game, played by the real
// program headless: where the lives fall, what Enter does after game over,
// and demos that name the rules they were recorded with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden";

// The lastlife demo: rammed at tick 149 (lives 3 -> 2), respawned at 158
// (-> 1), ..., game over at tick 640; 652 ticks.
std::vector<std::string> DemoLines(const std::string& name) { return Lines(ReadText((kGolden / (name + ".demo")).string())); }

// Header and ticks of a demo, with `options` after the seed and `extra` tick
// lines after its own.
std::string Demo(const std::vector<std::string>& demo, const std::vector<std::string>& options,
                 const std::vector<std::string>& extra = {}) {
    std::string text = demo[0] + "\n" + demo[1] + "\n";
    for (const std::string& o : options) text += "option " + o + "\n";
    for (size_t i = 2; i < demo.size(); ++i) text += demo[i] + "\n";
    for (const std::string& line : extra) text += line + "\n";
    return text;
}

std::vector<std::string> Play(const ScratchDir& dir, const std::string& demoText,
                              const std::vector<std::string>& extra = {}) {
    std::ofstream(dir.File("game.demo")) << demoText;
    std::vector<std::string> args{"--headless", "--demo", dir.File("game.demo"), "--trace", dir.File("game.jsonl"),
                                  "--data", PEXA_TEST_DATA_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult r = RunPexa(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(ReadText(dir.File("game.jsonl")));
}

// The lives field of a trace line: the third number of "player" (999: none).
int Lives(const std::string& traceLine) {
    const std::string key = "\"player\":[";
    size_t at = traceLine.find(key);
    if (at == std::string::npos) return 999;
    at += key.size();
    for (int field = 0; field < 2; ++field) {
        at = traceLine.find(',', at);
        if (at == std::string::npos) return 999;
        ++at;
    }
    return std::atoi(traceLine.c_str() + at);
}

// A trace line without its tick number.
std::string State(const std::string& traceLine) {
    const size_t comma = traceLine.find(',');
    if (traceLine.rfind("{\"tick\":", 0) != 0 || comma == std::string::npos) return traceLine;
    return "{" + traceLine.substr(comma + 1);
}

TEST(Rules, RespawnKeepsLivesTakesNoLifeForTheRespawn) {
    ScratchDir dir("rules-respawn");
    const std::vector<std::string> classic = Play(dir, Demo(DemoLines("lastlife"), {}));
    const std::vector<std::string> kept = Play(dir, Demo(DemoLines("lastlife"), {"respawn_keeps_lives"}));
    ASSERT_GT(classic.size(), 160u);
    ASSERT_GT(kept.size(), 160u);
    // The hit costs a life in both; the respawn nine ticks later only in the
    // classic game.
    EXPECT_EQ(Lives(classic[147]), 3);
    EXPECT_EQ(Lives(classic[148]), 2);
    EXPECT_EQ(Lives(kept[148]), 2);
    EXPECT_EQ(Lives(classic[157]), 1);
    EXPECT_EQ(Lives(kept[157]), 2);
    for (size_t i = 0; i < 157; ++i) ASSERT_EQ(classic[i], kept[i]) << "tick " << i + 1;
}

TEST(Rules, RestartAfterGameOverPlaysAsAFreshStart) {
    ScratchDir dir("rules-restart");
    const std::vector<std::string> demo = DemoLines("lastlife");
    // The same game again after the first one is over: its first tick (Enter)
    // is the restart.
    const std::vector<std::string> again(demo.begin() + 2, demo.end());
    const std::vector<std::string> fresh = Play(dir, Demo(demo, {}));
    const std::vector<std::string> twice = Play(dir, Demo(demo, {"restart"}, again));
    ASSERT_EQ(twice.size(), 2 * fresh.size());
    ASSERT_NE(fresh.back().find("\"over\":1"), std::string::npos);
    for (size_t i = 0; i < fresh.size(); ++i) {
        ASSERT_EQ(twice[i], fresh[i]) << "tick " << i + 1;
        ASSERT_EQ(State(twice[fresh.size() + i]), State(fresh[i])) << "tick " << fresh.size() + i + 1;
    }
    // Without the rule, Enter does nothing on the game-over screen.
    const std::vector<std::string> classic = Play(dir, Demo(demo, {}, again));
    for (size_t i = fresh.size(); i < classic.size(); ++i)
        ASSERT_NE(classic[i].find("\"over\":1"), std::string::npos) << "tick " << i + 1;
}

// A demo plays by its own rules whatever the player asks for, and a recording
// names the rules it was made with.
TEST(Rules, DemosCarryTheirRules) {
    ScratchDir dir("rules-demo");
    const std::string golden = ReadGzipText((kGolden / "lastlife.trace.jsonl.gz").string());
    const std::vector<std::string> classic =
        Play(dir, Demo(DemoLines("lastlife"), {}), {"--restart", "--respawn-keeps-lives", "--set", "game.restart=on"});
    EXPECT_EQ(classic, Lines(golden));

    const std::vector<std::string> kept =
        Play(dir, Demo(DemoLines("lastlife"), {"respawn_keeps_lives"}), {"--record", dir.File("again.demo")});
    const std::string recorded = ReadText(dir.File("again.demo"));
    EXPECT_NE(recorded.find("\nseed 8\noption respawn_keeps_lives\n"), std::string::npos) << recorded.substr(0, 80);
    const ProgramResult r = RunPexa({"--headless", "--demo", dir.File("again.demo"), "--trace",
                                     dir.File("again.jsonl"), "--data", PEXA_TEST_DATA_DIR});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(ReadText(dir.File("again.jsonl"))), kept);
}

TEST(Rules, AnUnknownOptionIsADemoError) {
    ScratchDir dir("rules-unknown");
    std::ofstream(dir.File("bad.demo")) << Demo(DemoLines("enter_escape"), {"bullet_time"});
    const ProgramResult r = RunPexa({"--headless", "--demo", dir.File("bad.demo"), "--data", PEXA_TEST_DATA_DIR});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3: unknown option"), std::string::npos) << r.err;
}

}  // namespace
