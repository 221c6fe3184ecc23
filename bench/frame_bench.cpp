// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One whole game frame at its busiest: every slot table full (50 enemies of
// every type with the boss, 50 enemy shots, 50 explosions, 5 gunman
// explosions, 50 splinters, 50 items, 5 bomb flames), drawing and flip
// included. GameFrame alone, and the whole tick with the automatic firing
// (each shot loads its sounds from disk), on the headless backend and on the
// SDL backend (dummy video: the flip converts and presents).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "display/CDD.h"
#include "pexaView.h"

namespace {

void BM_GameFrame(benchmark::State& state, bench::Backend kind, bool tick) {
    bench::BackendScope backend(kind);
    if (!backend.Ok()) {
        state.SkipWithError("no backend");
        return;
    }
    bench::Game game;
    if (!game.view->m_pCDD || !game.view->m_pCDD->m_pBack) {
        state.SkipWithError("the start-up failed (build the data first)");
        return;
    }
    game.StartPlay();
    CPexaView& view = *game.view;
    plat::Headless* headless = backend.Headless();
    for (auto _ : state) {
        state.PauseTiming();
        game.FillTables();
        if (tick) {
            view.m_player.m_nWeapon = 2;
            view.m_player.m_nMag2 = 30;
            view.m_player.m_nAmmo2 = 30;
            if (headless) headless->SetMouse(1, -1, 1);
        }
        state.ResumeTiming();
        if (tick) {
            view.OnGameTick(0, 0);
        } else {
            view.GameFrame();
        }
    }
    if (tick && headless == nullptr) state.SetLabel("no mouse input on this backend: no shots");
}

BENCHMARK_CAPTURE(BM_GameFrame, headless, bench::Backend::Headless, false)
    ->Name("Frame/GameFrame, all tables full, headless");
BENCHMARK_CAPTURE(BM_GameFrame, sdl, bench::Backend::Sdl, false)
    ->Name("Frame/GameFrame, all tables full, SDL (convert + present)");
BENCHMARK_CAPTURE(BM_GameFrame, tick_headless, bench::Backend::Headless, true)
    ->Name("Frame/OnGameTick, all tables full, automatic firing, headless");

}  // namespace
