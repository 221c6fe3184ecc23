// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A demo is read as the run goes, one line at a time: the program's peak
// resident size does not depend on the demo's length. The same heavy play as
// a demo of twenty thousand ticks and of ten million (made once, by
// make_demo.sh, which writes its period of 2400 ticks again and again), run
// headless by the real program for the same ticks, a thousand and twenty
// thousand.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

struct Measured {
    int status = -1;      // exit status; -1 when killed
    long peakRssKb = 0;   // the child's peak resident size
};

// Runs pexa with its output thrown away; its exit status and peak resident
// size (wait4). Killed after timeoutSeconds.
Measured RunMeasured(const std::vector<std::string>& args, int timeoutSeconds = 120) {
    Measured result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv{const_cast<char*>(PEXA_EXECUTABLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) return result;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakRssKb = usage.ru_maxrss;
    return result;
}

class DemoStream : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<ScratchDir>("demo-stream");
        const std::string script = ShellQuote(std::string(PEXA_SOURCE_DIR) + "/tests/soak/make_demo.sh");
        s_made = RunQuiet("bash " + script + " heavy 20000 >" + ShellQuote(s_dir->File("short.demo"))) &&
                 RunQuiet("bash " + script + " heavy 10000000 >" + ShellQuote(s_dir->File("long.demo")));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::unique_ptr<ScratchDir> s_dir;
    static bool s_made;
};

std::unique_ptr<ScratchDir> DemoStream::s_dir;
bool DemoStream::s_made = false;

TEST_F(DemoStream, PeakMemoryDoesNotGrowWithTheDemosLength) {
    ASSERT_TRUE(s_made) << "make_demo.sh failed";
    ASSERT_GT(fs::file_size(s_dir->File("long.demo")), uintmax_t{50} << 20);
    auto run = [&](const std::string& demo, const std::string& trace, std::vector<std::string> extra) {
        std::vector<std::string> args{"--headless", "--demo", s_dir->File(demo), "--data", PEXA_TEST_DATA_DIR,
                                      "--trace", s_dir->File(trace)};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunMeasured(args);
    };
    // The same ticks of a short demo and of the long one: a thousand, and
    // twenty thousand (the whole short demo).
    struct Pair {
        Measured shortRun, longRun;
    };
    auto pair = [&](const std::string& ticks) {
        Pair p;
        p.shortRun = run("short.demo", "short.jsonl", {"--frames", ticks});
        p.longRun = run("long.demo", "long.jsonl", {"--frames", ticks});
        EXPECT_EQ(p.shortRun.status, 0);
        EXPECT_EQ(p.longRun.status, 0);
        // Both demos are the same play.
        const std::string trace = ReadText(s_dir->File("short.jsonl"));
        EXPECT_EQ(Lines(trace).size(), size_t(std::stol(ticks)));
        EXPECT_TRUE(trace == ReadText(s_dir->File("long.jsonl"))) << "the traces differ";
        return p;
    };
    const Pair thousand = pair("1000");
    const Pair twenty = pair("20000");

    std::printf("demo stream: peak RSS for 1,000 ticks %ld KiB (a 20,000-tick demo), %ld KiB (a 10,000,000-tick "
                "demo); for 20,000 ticks %ld KiB, %ld KiB\n",
                thousand.shortRun.peakRssKb, thousand.longRun.peakRssKb, twenty.shortRun.peakRssKb,
                twenty.longRun.peakRssKb);
    RecordProperty("peak_rss_kb_1000_short", std::to_string(thousand.shortRun.peakRssKb));
    RecordProperty("peak_rss_kb_1000_long", std::to_string(thousand.longRun.peakRssKb));
    RecordProperty("peak_rss_kb_20000_short", std::to_string(twenty.shortRun.peakRssKb));
    RecordProperty("peak_rss_kb_20000_long", std::to_string(twenty.longRun.peakRssKb));
    // Within 10% (at least 4 MiB) of the short demo's run: the long demo's
    // ten million lines are 100 MB of text.
    for (const Pair* p : {&thousand, &twenty}) {
        const long allowed = p->shortRun.peakRssKb + std::max(4096L, p->shortRun.peakRssKb / 10);
        EXPECT_LE(p->longRun.peakRssKb, allowed);
    }
}

}  // namespace
