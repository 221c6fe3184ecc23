// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend's timer: the period between ticks as the main thread sees
// them through GetMessage. Runs in real time (1,000 ticks of 50 ms take
// 50 s); select it with --benchmark_filter=TimerTick.
//
// Arguments: period in ms, ticks, ms of work the main thread does per tick.
// With work the mean must stay at the period: deadlines are absolute.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "timer/CMMTimer.h"

namespace {

void PostTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    plat::Window().PostMessage(nullptr, WM_GAME_TICK, 0, 0);
}

void BM_TimerTickPeriod(benchmark::State& state) {
    const auto period = static_cast<UINT>(state.range(0));
    const auto ticks = static_cast<size_t>(state.range(1));
    const auto work = std::chrono::milliseconds(state.range(2));
    auto services = plat::CreateSdlServices(plat::SdlOptions{false});
    if (!services) {
        state.SkipWithError("SDL could not start");
        return;
    }
    plat::Install(std::move(*services));
    using Clock = std::chrono::steady_clock;
    std::vector<double> intervals;
    for (auto _ : state) {
        intervals.clear();
        const UINT id = plat::Timer().TimeSetEvent(period, 10, PostTick, 0, plat::kTimePeriodic);
        if (id == 0) {
            state.SkipWithError("TimeSetEvent failed");
            break;
        }
        Clock::time_point last{};
        for (size_t n = 0; n <= ticks;) {
            plat::Message m;
            if (!plat::Window().GetMessage(&m)) break;
            if (m.message != WM_GAME_TICK) continue;
            const auto now = Clock::now();
            if (n > 0) intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            ++n;
            if (work.count() > 0) std::this_thread::sleep_for(work);
        }
        plat::Timer().TimeKillEvent(id);
    }
    plat::Reset();
    if (intervals.empty()) return;

    double sum = 0;
    for (double v : intervals) sum += v;
    const double mean = sum / static_cast<double>(intervals.size());
    double var = 0;
    for (double v : intervals) var += (v - mean) * (v - mean);
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
    };
    state.counters["mean_ms"] = mean;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["min_ms"] = sorted.front();
    state.counters["max_ms"] = sorted.back();
    state.counters["stddev_ms"] = std::sqrt(var / static_cast<double>(intervals.size()));
    state.counters["ticks"] = static_cast<double>(intervals.size());
}

BENCHMARK(BM_TimerTickPeriod)
    ->ArgNames({"period", "ticks", "work"})
    ->Args({50, 1000, 0})
    ->Args({50, 200, 30})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
