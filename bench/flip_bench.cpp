// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The flip: CDD::Flip on the SDL backend (the palette lookup into the
// streaming texture, the copy to the renderer and the present) and on the
// headless one (no conversion), against SDL's own 8-to-32-bit conversion of
// the same back buffer: SDL_BlitSurface into a 32-bit surface, the same blit
// into the locked texture followed by the same copy and present, and
// SDL_ConvertSurface.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchSupport.h"
#include "display/CDD.h"
#include "platform/surface.h"

namespace {

// A display with back.bmp's palette and a back buffer holding a game frame's
// worth of colours (the background picture).
struct Screen {
    explicit Screen(bench::Backend kind) : backend(kind), cd(bench::DataDir()), dd(nullptr) {
        ok = backend.Ok() && dd.Create() && dd.LoadSurface(0, "back.bmp") && dd.SetPalette(dd.m_pImage[0]);
        if (!ok) return;
        const RECT whole{0, 1201, 400, 1681};
        const RECT left{0, 0, 48, 480};
        dd.Blit(0, 48, 0, &whole);
        dd.Blit(0, 0, 0, &left);
        dd.Blit(0, 448, 0, &whole);  // refused (past the edge): the panel stays black
    }
    bench::BackendScope backend;
    bench::WorkingDir cd;
    CDD dd;
    bool ok = false;
};

void BM_FlipOurs(benchmark::State& state, bench::Backend kind) {
    Screen screen(kind);
    if (!screen.ok) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) screen.dd.Flip();
}
BENCHMARK_CAPTURE(BM_FlipOurs, sdl_dummy, bench::Backend::Sdl)->Name("Flip/ours: CDD::Flip, SDL backend");
BENCHMARK_CAPTURE(BM_FlipOurs, headless, bench::Backend::Headless)->Name("Flip/ours: CDD::Flip, headless");

// The headless flip against the flip as it was: the same swap plus the copy
// of the whole frame it made for tests at every flip (now made only when a
// test reads the frame). Timed side by side; before/now above 1: now faster.
void BM_FlipHeadlessBeforeAndNow(benchmark::State& state) {
    Screen screen(bench::Backend::Headless);
    if (!screen.ok) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<uint8_t> kept(640 * 480);
    double now = 0, before = 0;
    int64_t flips = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 16; ++i) screen.dd.Flip();
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 16; ++i) {
            screen.dd.Flip();
            // Read without a lock, which would itself keep the frame aside.
            const plat::MemorySurface* front = screen.dd.m_pPrimary->Memory();
            plat::CopyRect(kept.data(), 640, front->Pixels(), front->Pitch(), 640, 480);
        }
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        now += std::chrono::duration<double, std::nano>(t1 - t0).count();
        before += std::chrono::duration<double, std::nano>(t2 - t1).count();
        flips += 16;
    }
    state.counters["now_ns"] = now / double(flips);
    state.counters["before_ns"] = before / double(flips);
    state.counters["before/now"] = now > 0 ? before / now : 0;
}
BENCHMARK(BM_FlipHeadlessBeforeAndNow)->Name("Flip/headless now against the copy at every flip before");

// SDL's side: an INDEX8 surface over the back buffer with the same palette.
struct SdlScreen {
    SdlScreen() : screen(bench::Backend::Headless) {
        if (!screen.ok) return;
        plat::LockedRect locked;
        if (screen.dd.m_pBack->Lock(&locked) != S_OK) return;
        screen.dd.m_pBack->Unlock();
        src = SDL_CreateRGBSurfaceWithFormatFrom(locked.bits, locked.width, locked.height, 8, locked.pitch,
                                                 SDL_PIXELFORMAT_INDEX8);
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i)
            colors[i] = SDL_Color{screen.dd.m_pPalette[i].red, screen.dd.m_pPalette[i].green,
                                  screen.dd.m_pPalette[i].blue, 255};
        if (src) SDL_SetPaletteColors(src->format->palette, colors, 0, 256);
    }
    ~SdlScreen() {
        if (src) SDL_FreeSurface(src);
    }
    Screen screen;
    SDL_Surface* src = nullptr;
};

void BM_SdlBlitTo32(benchmark::State& state) {
    SdlScreen s;
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s.src || !dst) {
        state.SkipWithError("no SDL surface");
        return;
    }
    for (auto _ : state) SDL_BlitSurface(s.src, nullptr, dst, nullptr);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlBlitTo32)->Name("Flip/sdl: SDL_BlitSurface 8->32 bit");

void BM_SdlConvert(benchmark::State& state) {
    SdlScreen s;
    if (!s.src) {
        state.SkipWithError("no SDL surface");
        return;
    }
    for (auto _ : state) {
        SDL_Surface* out = SDL_ConvertSurfaceFormat(s.src, SDL_PIXELFORMAT_ARGB8888, 0);
        benchmark::DoNotOptimize(out);
        SDL_FreeSurface(out);
    }
}
BENCHMARK(BM_SdlConvert)->Name("Flip/sdl: SDL_ConvertSurface 8->32 bit");

// SDL's conversion in place of our lookup, with the same texture, copy and
// present as our SDL backend does (a window of its own on the same driver).
void BM_SdlBlitAndPresent(benchmark::State& state) {
    SdlScreen s;
    if (!s.src || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 640, 480)
                                    : nullptr;
    if (!texture) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_RenderSetLogicalSize(renderer, 640, 480);
        for (auto _ : state) {
            void* bits = nullptr;
            int pitch = 0;
            SDL_LockTexture(texture, nullptr, &bits, &pitch);
            SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(bits, 640, 480, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
            SDL_BlitSurface(s.src, nullptr, dst, nullptr);
            SDL_FreeSurface(dst);
            SDL_UnlockTexture(texture);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlBlitAndPresent)->Name("Flip/sdl: SDL_BlitSurface into the texture + present");

}  // namespace
