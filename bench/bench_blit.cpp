// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Our 8-bit blits against SDL_BlitSurface on the same sizes: the 400 x 480
// playfield background (opaque) and 24 x 32 colour-keyed sprites.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/headless/headless.h"

namespace {

// Sprite pixels: about a third are the key (index 0).
uint8_t SpritePixel(int x, int y) { return ((x * 7 + y * 3) % 3 == 0) ? 0 : static_cast<uint8_t>(1 + (x + y) % 250); }

// A 640 x 480 destination and a w x h source filled by SpritePixel, both made by the headless
// backend's display. The scene installs that backend itself and resets it at the end, so it must
// not overlap another user of the platform services.
struct OurScene {
    OurScene(int w, int h, bool keyed) {
        plat::InstallHeadless();
        plat::Video().CreateDisplay(&display);
        display->CreateSurface(640, 480, &dst);
        display->CreateSurface(w, h, &src);
        plat::LockedRect r;
        src->Lock(&r);
        for (int y = 0; y < h; ++y) {
            // Rows are addressed through the pitch, which may be larger than w.
            for (int x = 0; x < w; ++x) r.bits[y * r.pitch + x] = SpritePixel(x, y);
        }
        src->Unlock();
        // SpritePixel yields 0 where x is a multiple of 3, because y * 3 drops out modulo 3. A
        // 24-pixel row thus has 8 key pixels.
        if (keyed) src->SetColorKey(0, 0);
    }
    // Members would be destroyed only after this body, so the surfaces and then the display are
    // reset by hand before plat::Reset removes the backend they came from.
    ~OurScene() {
        src.reset();
        dst.reset();
        display.reset();
        plat::Reset();
    }
    std::unique_ptr<plat::Display> display;
    std::unique_ptr<plat::Surface> dst;
    std::unique_ptr<plat::Surface> src;
};

// The same sizes and pixels as OurScene, in SDL's 8-bit indexed surfaces, so that the two timings
// compare like with like.
struct SdlScene {
    SdlScene(int w, int h, bool keyed) {
        dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 8, SDL_PIXELFORMAT_INDEX8);
        src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
        // One palette for both, so SDL copies indexes without mapping.
        SDL_SetSurfacePalette(src, dst->format->palette);
        SDL_LockSurface(src);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) static_cast<uint8_t*>(src->pixels)[y * src->pitch + x] = SpritePixel(x, y);
        }
        SDL_UnlockSurface(src);
        if (keyed) SDL_SetColorKey(src, SDL_TRUE, 0);
    }
    // SDL counts references to the shared palette, so freeing one surface leaves it valid for the
    // other.
    ~SdlScene() {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
    SDL_Surface* dst;
    SDL_Surface* src;
};

void BM_OurOpaque400x480(benchmark::State& state) {
    OurScene s(400, 480, false);
    const RECT rect{0, 0, 400, 480};
    for (auto _ : state) {
        // The picture covers columns 48 to 447 of the 640, so nothing is clipped.
        benchmark::DoNotOptimize(s.dst->BltFast(48, 0, *s.src, rect, false));
        benchmark::ClobberMemory();
    }
    // One byte per pixel: 192,000 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * 400 * 480);
}

void BM_SdlOpaque400x480(benchmark::State& state) {
    SdlScene s(400, 480, false);
    SDL_Rect rect{0, 0, 400, 480};
    for (auto _ : state) {
        // Built anew in each iteration because SDL_BlitSurface writes the clipped rectangle back
        // into it.
        SDL_Rect at{48, 0, 400, 480};
        benchmark::DoNotOptimize(SDL_BlitSurface(s.src, &rect, s.dst, &at));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 400 * 480);
}

// Sprites walk over a grid of positions, as the game's objects do.
void BM_OurKeyed24x32(benchmark::State& state) {
    OurScene s(24, 32, true);
    const RECT rect{0, 0, 24, 32};
    int i = 0;
    for (auto _ : state) {
        // Iteration 10, for example, draws at x = 48 + 370 % 376 = 418 and y = 530 % 448 = 82.
        const int x = 48 + (i * 37) % 376;
        const int y = (i * 53) % 448;
        ++i;
        benchmark::DoNotOptimize(s.dst->BltFast(x, y, *s.src, rect, true));
        benchmark::ClobberMemory();
    }
    // Counts sprites, not bytes, since the key pixels are not copied.
    state.SetItemsProcessed(state.iterations());
}

void BM_SdlKeyed24x32(benchmark::State& state) {
    SdlScene s(24, 32, true);
    SDL_Rect rect{0, 0, 24, 32};
    int i = 0;
    for (auto _ : state) {
        // The same walk as in BM_OurKeyed24x32, so both blits meet the same positions and
        // alignments.
        SDL_Rect at{48 + (i * 37) % 376, (i * 53) % 448, 24, 32};
        ++i;
        benchmark::DoNotOptimize(SDL_BlitSurface(s.src, &rect, s.dst, &at));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_OurOpaque400x480);
BENCHMARK(BM_SdlOpaque400x480);
BENCHMARK(BM_OurKeyed24x32);
BENCHMARK(BM_SdlKeyed24x32);

}  // namespace
