// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CDD::Blit against SDL_BlitSurface: the same 8-bit pixels (SDL surfaces made
// over our surfaces' memory, all with one palette, so SDL copies indexes
// unchanged), the same rectangles, keyed and opaque. Each iteration runs a
// batch of our blits and then the same batch of SDL's; the counters give the
// time of one blit of each and their ratio (ours/sdl below 1: ours faster).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BlitCase {
    const char* name;
    const char* file;
    bool keyed;
    RECT rect;
    int x;
    int y;
};

// Rectangles the game draws.
const BlitCase kCases[] = {
    {"background 400x480 opaque", "back.bmp", false, {0, 1201, 400, 1681}, 48, 0},
    {"right panel 192x480 opaque", "rightp.bmp", false, {0, 0, 192, 480}, 448, 0},
    {"digit 20x40 opaque", "number.bmp", false, {20, 0, 40, 40}, 500, 300},
    {"gunman 24x32 keyed", "chara.bmp", true, {48, 32, 72, 64}, 236, 382},
    {"crosshair 24x24 keyed", "target.bmp", true, {0, 0, 24, 24}, 236, 218},
    {"explosion 64x64 keyed", "pokbal_e.bmp", true, {64, 0, 128, 64}, 200, 100},
    {"bomb flame 400x480 keyed", "fire.bmp", true, {0, 480, 400, 960}, 48, 0},
    // The flame's first picture, 19% unkeyed: whole rows drawn through windows.
    {"bomb flame 400x480 keyed, first picture", "fire.bmp", true, {0, 0, 400, 480}, 48, 0},
};

SDL_Surface* Over(plat::Surface& surface, SDL_Palette* palette) {
    plat::LockedRect locked;
    if (surface.Lock(&locked) != S_OK) return nullptr;
    surface.Unlock();  // the pixels stay where they are
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(locked.bits, locked.width, locked.height, 8, locked.pitch,
                                                         SDL_PIXELFORMAT_INDEX8);
    if (s) SDL_SetSurfacePalette(s, palette);
    return s;
}

void BM_Blit(benchmark::State& state, const BlitCase& c) {
    bench::BackendScope backend(bench::Backend::Headless);
    bench::WorkingDir cd(bench::DataDir());
    CDD dd(nullptr);
    if (!dd.Create() || !dd.LoadSurface(0, c.file)) {
        state.SkipWithError("cannot load the picture (build the data first)");
        return;
    }
    if (c.keyed) dd.SetColorKey(0, 0, 0);
    dd.SetPalette(dd.m_pImage[0]);

    SDL_Palette* palette = SDL_AllocPalette(256);
    SDL_Surface* src = Over(*dd.m_pSurface[0], palette);
    SDL_Surface* dst = Over(*dd.m_pBack, palette);
    if (!src || !dst) {
        state.SkipWithError("no SDL surface");
        return;
    }
    if (c.keyed) SDL_SetColorKey(src, SDL_TRUE, 0);
    const SDL_Rect srcRect{c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top};
    // Both must draw: a refused blit would be measured as nothing.
    if (!dd.Blit(0, c.x, c.y, &c.rect)) state.SkipWithError("CDD::Blit refused the rectangle");
    SDL_Rect probe{c.x, c.y, 0, 0};
    if (SDL_BlitSurface(src, &srcRect, dst, &probe) != 0) state.SkipWithError(SDL_GetError());

    const int batch = srcRect.w * srcRect.h > 20000 ? 8 : 256;
    double ours = 0;
    double sdl = 0;
    int64_t blits = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) dd.Blit(0, c.x, c.y, &c.rect);
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            SDL_Rect at{c.x, c.y, 0, 0};
            SDL_BlitSurface(src, &srcRect, dst, &at);
        }
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        sdl += std::chrono::duration<double, std::nano>(t2 - t1).count();
        blits += batch;
    }
    state.counters["ours_ns"] = ours / double(blits);
    state.counters["sdl_ns"] = sdl / double(blits);
    state.counters["ours/sdl"] = sdl > 0 ? ours / sdl : 0;
    state.SetItemsProcessed(blits);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SDL_FreePalette(palette);
}

const int kRegistered = [] {
    for (const BlitCase& c : kCases)
        benchmark::RegisterBenchmark((std::string("Blit/") + c.name).c_str(), BM_Blit, c);
    return 0;
}();

}  // namespace
