// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the first title frame: the program itself, started as a
// process with --frames 1 (one title tick, then it closes), timed from the
// spawn to its exit, so the figure also holds the loading of the program,
// its shut-down and, with a window, SDL's start and the timer's first
// period (the first tick comes 50 ms after the timer starts).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace {

void BM_Startup(benchmark::State& state, bool headless) {
    std::vector<std::string> args = {PEXA_BENCH_EXECUTABLE, headless ? "--headless" : "--windowed", "--frames", "1",
                                     "--data", bench::DataDir()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start pexa");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("pexa failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK_CAPTURE(BM_Startup, headless, true)
    ->Name("Startup/pexa --headless --frames 1 (spawn to exit)")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, window, false)
    ->Name("Startup/pexa --windowed --frames 1, SDL dummy drivers (spawn to exit)")->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
