// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every demo of the replay fixtures, played by the real program headless,
// must write exactly its trace; and a game recorded with --record must replay
// to the same trace, run after run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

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

// The outlines over the presented frame change nothing of the game: every
// demo writes its trace with them on.
TEST_P(GoldenReplay, WritesItsTraceWithTheMarksOn) {
    const std::string name = GetParam();
    std::vector<std::string> want = Lines(ReadGzipText((kGolden / (name + ".trace.jsonl.gz")).string()));
    ASSERT_FALSE(want.empty());
    ScratchDir dir("replay-marked-" + name);
    ProgramResult r = RunPexa({"--headless", "--demo", (kGolden / (name + ".demo")).string(), "--trace",
                               dir.File("trace.jsonl"), "--data", PEXA_TEST_DATA_DIR, "--set",
                               "accessibility.crosshair_outline=true", "--set",
                               "accessibility.crosshair_outline_colour=#ff00ff", "--set",
                               "accessibility.enemy_shot_markers=true"},
                              dir.Path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");  // every setting taken
    EXPECT_EQ(FirstDifference(want, Lines(ReadText(dir.File("trace.jsonl")))), "");
}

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

// --nosound opens no sound device; the game and its trace are the same.
TEST(HeadlessRun, NoSoundPlaysTheSameGame) {
    ScratchDir dir("replay-nosound");
    std::vector<std::string> want = Lines(ReadGzipText((kGolden / "weapon2.trace.jsonl.gz").string()));
    ASSERT_FALSE(want.empty());
    std::vector<std::string> got = Replay(dir, (kGolden / "weapon2.demo").string(), "t.jsonl", {"--nosound"});
    EXPECT_EQ(FirstDifference(want, got), "");
}

// The signals that end a run after the tick it is in.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// How a background run's standard output and files are limited.
struct RunLimits {
    bool closedPipe = false;           // standard output: a pipe nobody reads
    rlim_t fileBytes = RLIM_INFINITY;  // the largest file it may write
};

// A run started in the background, for a test to signal: the signals have
// their default actions in it, as in a terminal. env: NAME=VALUE entries
// added to the environment.
class BackgroundRun {
public:
    BackgroundRun(const std::vector<std::string>& args, const std::string& errFile,
                  const std::vector<std::string>& env = {}, RunLimits limits = {}) {
        int pipeFds[2] = {-1, -1};
        if (limits.closedPipe && pipe(pipeFds) == 0) close(pipeFds[0]);
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(PEXA_EXECUTABLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid != 0) {
            if (pipeFds[1] >= 0) close(pipeFds[1]);
            return;
        }
        for (int sig : kStopSignals) std::signal(sig, SIG_DFL);
        const struct rlimit fileSize = {limits.fileBytes, limits.fileBytes};
        if (limits.fileBytes != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &fileSize);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = open("/dev/null", O_RDWR);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null >= 0) {
            dup2(null, 0);
            dup2(pipeFds[1] >= 0 ? pipeFds[1] : null, 1);
        }
        if (err >= 0) dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ~BackgroundRun() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Sends the signal and waits (boundedly) for the end: the exit status, or
    // -1 for a run killed or still going.
    int Signal(int sig) {
        if (m_pid <= 0) return -1;
        kill(m_pid, sig);
        return Wait();
    }
    // Waits (boundedly) for the end: the exit status, or -1 for a run killed
    // or still going.
    int Wait() {
        if (m_pid <= 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Still going (a run that ended is not reaped here: Signal does that).
    bool Running() const {
        siginfo_t info{};
        return m_pid > 0 && waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

private:
    pid_t m_pid = -1;
};

// Each signal that would end the process, in the middle of a run that
// plays a demo, records and traces, headless and in a window (SDL's dummy
// driver): the run ends after a whole tick, both files end with whole lines,
// and the recording replays to the trace that was written. Headless, the
// exit status is the shell's for a command the signal killed (Ctrl+C ends a
// run as Escape does); a window closes as with its close button.
TEST(HeadlessRun, ASignalEndsTheRunWithWholeFilesThatReplay) {
    ScratchDir dir("replay-signal");
    ASSERT_TRUE(RunQuiet("bash " + ShellQuote(std::string(PEXA_SOURCE_DIR) + "/tests/soak/make_demo.sh") +
                         " heavy 1000000 >" + ShellQuote(dir.File("long.demo"))));
    const struct {
        const char* how;
        std::vector<std::string> args;
        std::vector<std::string> env;
        uintmax_t traced;  // bytes of trace before the signal
    } runs[] = {
        {"headless", {"--headless"}, {}, 200000},
        {"window", {"--windowed"}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 8000},
    };
    for (const auto& how : runs) {
        for (const int sig : kStopSignals) {
            SCOPED_TRACE(std::string(how.how) + ", " + strsignal(sig));
            const bool window = how.args[0] == "--windowed";
            const int status = window || sig == SIGINT ? 0 : 128 + sig;
            const std::string trace = dir.File("t.jsonl");
            const std::string record = dir.File("r.demo");
            for (const std::string& f : {trace, record, dir.File("err.txt")}) fs::remove(f);
            std::vector<std::string> args = how.args;
            for (const std::string& a : {std::string("--demo"), dir.File("long.demo"), std::string("--data"),
                                         std::string(PEXA_TEST_DATA_DIR), std::string("--trace"), trace,
                                         std::string("--record"), record})
                args.push_back(a);
            BackgroundRun run(args, dir.File("err.txt"), how.env);
            // Well into the run: the trace has had its first blocks written.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            auto size = [&] {
                std::error_code ec;
                const uintmax_t n = fs::file_size(trace, ec);
                return ec ? 0 : n;
            };
            while (run.Running() && size() < how.traced && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(run.Running()) << "the run ended before the signal: " << ReadText(dir.File("err.txt"));
            EXPECT_EQ(run.Signal(sig), status) << ReadText(dir.File("err.txt"));

            const std::string traceText = ReadText(trace);
            const std::string recordText = ReadText(record);
            ASSERT_FALSE(traceText.empty());
            EXPECT_EQ(traceText.back(), '\n');
            ASSERT_FALSE(recordText.empty());
            EXPECT_EQ(recordText.back(), '\n');
            const std::vector<std::string> lines = Lines(traceText);
            ASSERT_LT(lines.size(), 1000000u) << "the run was not cut short";
            for (size_t t = 0; t < lines.size(); ++t) {
                ASSERT_EQ(lines[t].rfind("{\"tick\":" + std::to_string(t + 1) + ",", 0), 0u) << "line " << t + 1;
                ASSERT_EQ(lines[t].back(), '}') << "line " << t + 1;
            }
            // The header and one line per tick of the trace (beside the
            // game's summary).
            EXPECT_EQ(DemoLines(recordText).size(), lines.size() + 2);
            if (!window) {
                EXPECT_NE(ReadText(dir.File("err.txt")).find("pexa: ended by signal " + std::to_string(sig)),
                          std::string::npos);
            }
            std::vector<std::string> replayed = Replay(dir, record, "replayed.jsonl");
            EXPECT_EQ(FirstDifference(lines, replayed), "");
        }
    }
}

// A write that fails because standard output is a closed pipe (SIGPIPE) or
// because of the file size limit (SIGXFSZ) is a failed write: the signal does
// not kill the program, the run ends with status 1, and the output that
// failed is named.
TEST(HeadlessRun, AWriteThatRaisesASignalIsAFailedWrite) {
    ScratchDir dir("replay-write-signal");
    const std::vector<std::string> title{"--headless", "--frames", "100000", "--data", PEXA_TEST_DATA_DIR};
    const std::string big = dir.File("big.jsonl");
    const struct {
        const char* what;
        std::vector<std::string> args;
        RunLimits limits;
        std::string message;
    } cases[] = {
        {"the trace into a closed pipe", {"--trace", "/dev/stdout"}, {true}, "/dev/stdout: could not be written"},
        {"the timed demo's figures into a closed pipe",
         {"--timedemo", "--demo", (kGolden / "enter_escape.demo").string(), "--data", PEXA_TEST_DATA_DIR},
         {true},
         "standard output: " + std::string(std::strerror(EPIPE))},
        {"the trace past the file size limit", {"--trace", big}, {false, 64 << 10}, big + ": could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        if (args[0] == "--trace") args.insert(args.begin(), title.begin(), title.end());
        BackgroundRun run(args, dir.File("err.txt"), {}, c.limits);
        EXPECT_EQ(run.Wait(), 1) << ReadText(dir.File("err.txt"));
        EXPECT_NE(ReadText(dir.File("err.txt")).find(c.message), std::string::npos) << ReadText(dir.File("err.txt"));
    }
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
