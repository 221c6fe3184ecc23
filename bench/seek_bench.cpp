// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Seeking in a watched replay of 6,000 ticks (five minutes) of busy play:
// the player walking, aiming, firing every weapon and loading, Enter every
// 200 ticks with the restart rule, so that a new game begins whenever one
// ends. Cold: the first seek to the end, with no state kept yet (every tick
// played from the start). Warm: seeks to random ticks once the replay has
// been played through (from the nearest state kept before the target).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "display/CDD.h"
#include "pexaView.h"
#include "replay/Demo.h"
#include "replay/Session.h"

namespace {

constexpr long kTicks = 6000;

// The replay, written once into the temporary folder and removed at the end.
struct RemovedAtExit {
    std::string path;
    ~RemovedAtExit() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

const std::string& ReplayFile() {
    static const std::string path = [] {
        GameRules rules;
        rules.bRestart = 1;
        std::string text = FormatDemoHeader(7, rules);
        const uint8_t weapons[4] = {0x4f, 0x50, 0x51, 0x4b};
        const uint8_t walk[4] = {0xcb, 0xc8, 0xcd, 0xd0};
        for (long t = 0; t < kTicks; ++t) {
            DemoTick tick;
            tick.dx = (t / 25) % 2 ? 6 : -6;
            tick.dy = (t / 60) % 2 ? 5 : -5;
            tick.buttons = uint8_t((t % 2 == 0 ? 1 : 0) + (t % 16 >= 10 ? 2 : 0));
            if (t % 200 == 0) tick.keys.push_back(0x1c);
            if (t % 150 == 1) tick.keys.push_back(weapons[(t / 150) % 4]);
            tick.keys.push_back(walk[(t / 40) % 4]);
            text += FormatDemoTick(tick);
        }
        const std::string file = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                                 "/pexa-seek-bench-" + std::to_string(::getpid()) + ".demo";
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        static RemovedAtExit removed{file};
        return file;
    }();
    return path;
}

// A game watching the replay on a fresh headless backend.
struct Watch {
    bench::BackendScope backend{bench::Backend::Headless};
    RunConfig config;
    CSession session;
    std::optional<bench::Game> game;
    bool ok = false;

    Watch() {
        config.bHeadless = true;
        config.strDemo = ReplayFile();
        session.EnableViewer("");
        std::string error;
        if (!backend.Ok() || !session.Open(&config, &error)) return;
        session.InstallInput();
        game.emplace(config);
        ok = game->view->m_pCDD && game->view->m_pCDD->m_pBack && session.DemoLength() == kTicks;
    }
};

void BM_SeekCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto watch = std::make_unique<Watch>();
        if (!watch->ok) {
            state.SkipWithError("the start-up failed (build the data first)");
            return;
        }
        state.ResumeTiming();
        watch->session.SeekTo(watch->game->view, kTicks);
        state.PauseTiming();
        if (watch->session.Ticks() != kTicks) state.SkipWithError("the seek did not reach the end");
        watch.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SeekCold)->Name("Seek/to the end of 6000 ticks, nothing kept yet")->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SeekWarm(benchmark::State& state) {
    Watch watch;
    if (!watch.ok) {
        state.SkipWithError("the start-up failed (build the data first)");
        return;
    }
    CPexaView* view = watch.game->view;
    watch.session.SeekTo(view, kTicks);
    std::mt19937 random(1);
    double worst = 0;
    for (auto _ : state) {
        const long target = long(random() % uint32_t(kTicks + 1));
        const auto start = std::chrono::steady_clock::now();
        watch.session.SeekTo(view, target);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_SeekWarm)->Name("Seek/to a random tick of 6000, after a play through")->Unit(benchmark::kMillisecond);

}  // namespace
