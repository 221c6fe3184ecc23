// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as the program meets it: written only when asked, never
// over an existing file unless forced (and then only over a regular file),
// whole or untouched whatever signal comes, read back to the defaults,
// overridden by --set, and a bad file never stops the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Headless(const std::string& more) {
    std::vector<std::string> args{"--headless", "--frames", "2", "--data", PEXA_TEST_DATA_DIR};
    if (!more.empty()) args.push_back(more);
    return args;
}

TEST(SettingsProgram, WriteConfigWritesTheDefaultsOnceAndOnlyWhenAsked) {
    ScratchDir dir("settings-write");
    const std::string home = "XDG_CONFIG_HOME=" + dir.Path();
    const std::string file = dir.File("pexa/pexa.ini");
    // A game run writes nothing.
    ProgramResult run = RunPexa(Headless(""), "", {home});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(file));

    ProgramResult wrote = RunPexa({"--write-config"}, "", {home});
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    ASSERT_TRUE(fs::exists(file));
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("[display]"), std::string::npos);
    EXPECT_NE(text.find("[controller]"), std::string::npos);

    // It reads back without a word; a second write is refused and changes
    // nothing, unless forced.
    run = RunPexa(Headless(""), "", {home});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::ofstream(file, std::ios::app) << "# mine\n";
    ProgramResult again = RunPexa({"--write-config"}, "", {home});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(file), std::string::npos) << again.err;
    EXPECT_EQ(ReadText(file), text + "# mine\n");
    ProgramResult forced = RunPexa({"--write-config", "--force"}, "", {home});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadText(file), text);

    // --config names another file.
    ProgramResult other = RunPexa({"--write-config", "--config", dir.File("other.ini")}, "", {home});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(ReadText(dir.File("other.ini")), text);
    EXPECT_EQ(RunPexa({"--force"}).status, 2);
}

// --force over what is no regular file: refused by name with status 1, and
// the thing is still there as it was.
TEST(SettingsProgram, ForceOverAPipeOrADeviceIsRefusedAndChangesNothing) {
    ScratchDir dir("settings-special");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir.File("to-fifo"));
    std::vector<std::string> names{"fifo", "to-fifo"};
    // The null device's numbers, for a node of this folder only.
    if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        fs::create_symlink(dir.File("null"), dir.File("to-null"));
        names.insert(names.end(), {"null", "to-null"});
    } else {
        std::printf("no device node cases: mknod: %s\n", std::strerror(errno));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        struct stat was {}, now {};
        ASSERT_EQ(::lstat(dir.File(name).c_str(), &was), 0);
        ProgramResult r = RunPexa({"--write-config", "--force", "--config", dir.File(name)}, "", {}, 20);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("pexa: " + dir.File(name) + " is "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(::lstat(dir.File(name).c_str(), &now), 0);
        EXPECT_EQ(now.st_mode & S_IFMT, was.st_mode & S_IFMT);
        EXPECT_EQ(now.st_ino, was.st_ino);
    }
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())), names.size());
}

// --write-config --force started in the background with every signal at its
// default action (as in a terminal) and no core files.
pid_t StartWriteConfig(const std::string& file) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2 && null >= 0; ++fd) dup2(null, fd);
    execl(PEXA_EXECUTABLE, PEXA_EXECUTABLE, "--write-config", "--force", "--config", file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

// Waits (boundedly) for the child's end; false when it had to be killed.
bool Reap(pid_t pid, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A signal that ends the program at any moment of --write-config --force:
// afterwards the settings file is the old one or the whole new one, and no
// temporary file is left beside it. Half of the signals come at a random
// moment of the whole run, half as soon as the temporary file appears.
TEST(SettingsProgram, ASignalDuringTheWriteLeavesTheOldOrTheNewFileAndNoTemporaryFile) {
    ScratchDir dir("settings-signal");
    const std::string file = dir.File("pexa.ini");
    const std::string old = "# mine\n";
    ProgramResult fresh = RunPexa({"--write-config", "--config", dir.File("fresh.ini")});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    const std::string whole = ReadText(dir.File("fresh.ini"));
    fs::remove(dir.File("fresh.ini"));
    ASSERT_FALSE(whole.empty());

    // How long an undisturbed run lasts here: the range of the random moments.
    auto span = std::chrono::microseconds(0);
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        ASSERT_TRUE(Reap(StartWriteConfig(file), &status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        span = std::max(span, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                     start));
    }

    const int signals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,  SIGUSR1, SIGUSR2,
                           SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE), 0);
    int cut = 0;
    for (int run = 0; run < 100; ++run) {
        std::ofstream(file, std::ios::trunc) << old;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
        const int sig = signals[rng() % std::size(signals)];
        SCOPED_TRACE("run " + std::to_string(run) + ", " + strsignal(sig));
        const pid_t pid = StartWriteConfig(file);
        ASSERT_GT(pid, 0);
        if (run % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (span.count() + 1)));
        } else {
            pollfd p{watch, POLLIN, 0};
            poll(&p, 1, int(span.count() / 1000) + 1);
        }
        kill(pid, sig);
        int status = 0;
        ASSERT_TRUE(Reap(pid, &status)) << "the run did not end";
        if (WIFSIGNALED(status)) ++cut;
        const std::string text = ReadText(file);
        EXPECT_TRUE(text == old || text == whole) << "a settings file of " << text.size() << " bytes";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
        ASSERT_EQ(left, std::vector<std::string>{"pexa.ini"});
    }
    close(watch);
    std::printf("%d of 100 runs ended by their signal\n", cut);
}

TEST(SettingsProgram, BadSettingsWarnWithTheirPlaceAndTheGameStillRuns) {
    ScratchDir dir("settings-bad");
    std::ofstream(dir.File("pexa.ini")) << "[sound]\nvolume = loud\n[nonsense]\n";
    const std::string before = ReadText(dir.File("pexa.ini"));
    ProgramResult r = RunPexa({"--headless", "--frames", "2", "--data", PEXA_TEST_DATA_DIR, "--config",
                               dir.File("pexa.ini"), "--set", "display.bogus=1", "--set", "mouse.sensitivity=0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(dir.File("pexa.ini") + ":2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir.File("pexa.ini") + ":3:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--set"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("sensitivity"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir.File("pexa.ini")), before);

    // A folder or a missing file in its place: a word or nothing, and a game.
    r = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "--config", dir.Path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(dir.Path()), std::string::npos) << r.err;
    r = RunPexa({"--headless", "--frames", "1", "--data", PEXA_TEST_DATA_DIR, "--config", dir.File("none.ini")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
