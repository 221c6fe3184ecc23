// Every demo of the replay fixtures, played by the real program headless,
// must write exactly its trace; and a game recorded with --record must replay
// to the same trace, run after run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/RunProgram.h"
#include "support/ToolFiles.h"
#include "support/TraceDump.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden";

std::vector<std::string> DemoNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kGolden, ec))
        if (entry.path().extension() == ".demo") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a demo headless in the generated data folder; the trace's lines.
std::vector<std::string> Replay(const ScratchDir& dir, const std::string& demo, const std::string& trace,
                                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--headless", "--demo", demo, "--trace", dir.File(trace),
                                  "--data", PEXA_TEST_DATA_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    ProgramResult r = RunPexa(args, dir.Path());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(ReadText(dir.File(trace)));
}

class GoldenReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenReplay, WritesItsTraceTickForTick) {
    const std::string name = GetParam();
    std::vector<std::string> want = Lines(ReadGzipText((kGolden / (name + ".trace.jsonl.gz")).string()));
    ASSERT_FALSE(want.empty()) << "cannot unpack the trace of " << name;
    ScratchDir dir("replay-" + name);
    std::vector<std::string> got = Replay(dir, (kGolden / (name + ".demo")).string(), "trace.jsonl");
    EXPECT_EQ(FirstDifference(want, got), "");
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenReplay, ::testing::ValuesIn(DemoNames()),
                         [](const auto& info) { return info.param; });

// A recording holds what the game read in every tick (with the seed), so
// replaying it gives the original game again, each time the same.
TEST(RecordedReplay, ReplaysToTheSameTraceTwice) {
    ScratchDir dir("replay-record");
    const std::string source = (kGolden / "lastlife.demo").string();
    std::vector<std::string> original = Replay(dir, source, "original.jsonl", {"--record", dir.File("rec.demo")});
    ASSERT_FALSE(original.empty());
    const std::string recording = ReadText(dir.File("rec.demo"));
    ASSERT_EQ(recording.rfind("pexa-demo 1\nseed ", 0), 0u) << recording.substr(0, 40);

    std::vector<std::string> first = Replay(dir, dir.File("rec.demo"), "first.jsonl");
    std::vector<std::string> second = Replay(dir, dir.File("rec.demo"), "second.jsonl");
    EXPECT_EQ(FirstDifference(original, first), "");
    EXPECT_EQ(FirstDifference(first, second), "");
}

// --frames runs exactly that many ticks, past the demo's end too, and a
// shorter run is the start of a longer one.
TEST(HeadlessRun, FramesRunsExactlyThatManyTicks) {
    ScratchDir dir("replay-frames");
    const std::string demo = (kGolden / "weapon0.demo").string();
    std::vector<std::string> longer = Replay(dir, demo, "long.jsonl", {"--frames", "40"});
    ASSERT_EQ(longer.size(), 40u);
    std::vector<std::string> shorter = Replay(dir, demo, "short.jsonl", {"--frames", "5"});
    ASSERT_EQ(shorter.size(), 5u);
    for (size_t i = 0; i < shorter.size(); ++i) EXPECT_EQ(shorter[i], longer[i]);
}

// --timedemo prints the speed and the tick-time figures.
TEST(HeadlessRun, TimedemoPrintsSpeedAndTickTimes) {
    ScratchDir dir("replay-timedemo");
    ProgramResult r = RunPexa({"--timedemo", "--demo", (kGolden / "quit_play.demo").string(), "--data",
                               PEXA_TEST_DATA_DIR},
                              dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("timedemo: 152 ticks in "), std::string::npos) << r.out;
    for (const char* part : {" ticks/s; per tick median ", " ms, 99th percentile ", " ms, max "})
        EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
}

}  // namespace
