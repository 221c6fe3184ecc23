// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Presenting a frame in a window: the window-surface path (our conversion and
// whole-multiple scaling straight into the window's own pixels) against SDL's
// renderer path (the texture drawn by whatever renderer SDL picks: OpenGL on
// Mesa's software rasteriser on a machine without a GPU), at 1x, 2x and 3x
// the frame; and the pixel work alone (conversion, scaling, the overlay). Run
// under a real X server (xvfb-run, SDL_VIDEODRIVER=x11) for the figures in
// BENCHMARKS.md; on the dummy driver both paths draw into memory only.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/present.h"
#include "platform/sdl/sdl_context.h"

namespace {

// A frame with the game's colours: the background picture repeated over
// 640 x 480, with its palette.
struct GameFrame {
    GameFrame() {
        SDL_Surface* pic = SDL_LoadBMP(bench::DataFile("back.bmp").c_str());
        if (pic == nullptr || pic->format->palette == nullptr) {
            if (pic != nullptr) SDL_FreeSurface(pic);
            return;
        }
        pixels.resize(640 * 480);
        for (int y = 0; y < 480; ++y) {
            const auto* row = static_cast<const uint8_t*>(pic->pixels) + (y % pic->h) * pic->pitch;
            for (int x = 0; x < 640; ++x) pixels[y * 640 + x] = row[x % pic->w];
        }
        palette.resize(256);
        for (int i = 0; i < pic->format->palette->ncolors && i < 256; ++i) {
            const SDL_Color c = pic->format->palette->colors[i];
            palette[i] = plat::PaletteEntry{c.r, c.g, c.b, 0};
        }
        SDL_FreeSurface(pic);
    }
    bool Ok() const { return !pixels.empty(); }
    std::vector<uint8_t> pixels;
    std::vector<plat::PaletteEntry> palette;
};

// What changes from one present to the next.
enum class Change {
    Whole,   // every pixel (nothing known about the frame shown)
    Scroll,  // the play area (400 x 480) scrolled by a row, the side panels kept: a game frame
};

// One window of scale x 640 x 480 presenting through `path`.
void BM_Present(benchmark::State& state, const char* path, int scale, Change change) {
    GameFrame frame;
    GameFrame picture;
    setenv("PEXA_RENDERER", path, 1);
    // One start of SDL's video for all of them: starting and stopping it
    // again and again has made SDL's X11 driver fail to start now and then.
    static plat::SdlSubsystem video(SDL_INIT_VIDEO);
    if (!frame.Ok() || !video.Ok()) {
        state.SkipWithError(frame.Ok() ? SDL_GetError() : "no frame");
        unsetenv("PEXA_RENDERER");
        return;
    }
    plat::SdlOptions options;
    options.vsync = false;  // the present's own cost, not the display's refresh
    auto frames = std::make_shared<plat::DisplayShared>();
    {
        plat::SdlScreen screen(options, frames);
        if (!screen.Open("pexa bench", false, 640 * scale, 480 * scale)) {
            state.SkipWithError(SDL_GetError());
        } else {
            state.SetLabel(screen.Path() + " in " + SDL_GetCurrentVideoDriver());
            int offset = 0;
            for (auto _ : state) {
                if (change == Change::Scroll) {
                    ++offset;
                    for (int y = 0; y < 480; ++y) {
                        std::memcpy(&frame.pixels[y * 640 + 48], &picture.pixels[((y + offset) % 480) * 640], 400);
                    }
                }
                const auto start = std::chrono::steady_clock::now();
                const HRESULT hr = screen.Present(frame.pixels.data(), 640, frame.palette.data());
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                if (FAILED(hr)) {
                    state.SkipWithError("present failed");
                    break;
                }
                // What a flip keeps after the present (not timed): the frame
                // shown, which the next present compares with.
                if (change == Change::Scroll) {
                    frames->presented = true;
                    frames->presentedPixels = frame.pixels;
                    frames->presentedPalette = frame.palette;
                }
                // The window's events, as the game's message loop takes them.
                SDL_PumpEvents();
            }
        }
    }
    unsetenv("PEXA_RENDERER");
}
#define PEXA_PRESENT(path, scale, change, name) \
    BENCHMARK_CAPTURE(BM_Present, path##scale##change, #path, scale, Change::change) \
        ->Name("Present/" name)->UseManualTime()->Unit(benchmark::kMicrosecond)
PEXA_PRESENT(surface, 1, Whole, "surface 640x480, whole frame");
PEXA_PRESENT(surface, 1, Scroll, "surface 640x480, game frame");
PEXA_PRESENT(renderer, 1, Whole, "renderer 640x480");
PEXA_PRESENT(surface, 2, Whole, "surface 1280x960, whole frame");
PEXA_PRESENT(surface, 2, Scroll, "surface 1280x960, game frame");
PEXA_PRESENT(renderer, 2, Whole, "renderer 1280x960");
PEXA_PRESENT(surface, 3, Whole, "surface 1920x1440, whole frame");

// The window system's part of the surface path alone: a window surface of
// scale x 640 x 480 sent to the screen, nothing converted.
void BM_UpdateOnly(benchmark::State& state, int scale) {
    static plat::SdlSubsystem video(SDL_INIT_VIDEO);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_Window* window = video.Ok() ? SDL_CreateWindow("pexa bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                       640 * scale, 480 * scale, 0)
                                    : nullptr;
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 40, 80, 120));
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            SDL_UpdateWindowSurface(window);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            SDL_PumpEvents();
        }
    }
    if (window != nullptr) SDL_DestroyWindow(window);
}
BENCHMARK_CAPTURE(BM_UpdateOnly, 1x, 1)->Name("Present/window system only: SDL_UpdateWindowSurface 640x480")
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateOnly, 2x, 2)->Name("Present/window system only: SDL_UpdateWindowSurface 1280x960")
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

// The frame as the pixel work reads it: its indexes and the colours they
// stand for, looked up ahead.
struct ScaleInput {
    GameFrame frame;
    uint32_t lut[256] = {};
    plat::FrameSource source;
    // False, the benchmark skipped, without a frame.
    bool Ready(benchmark::State& state) {
        if (!frame.Ok()) {
            state.SkipWithError("no frame");
            return false;
        }
        plat::BuildLut(frame.palette.data(), false, lut);
        source = plat::FrameSource{frame.pixels.data(), 640, lut, nullptr, 0};
        return true;
    }
};

// The pixel work of the surface path alone, into memory.
void BM_Scale(benchmark::State& state, int scale) {
    ScaleInput in;
    if (!in.Ready(state)) return;
    const int w = 640 * scale;
    const int h = 480 * scale;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    plat::FrameScaler scaler;
    for (auto _ : state) {
        scaler.Draw(in.source, out.data(), w, plat::FrameRect{0, 0, w, h});
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_Scale, 1x, 1)->Name("Present/pixels: convert 640x480")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scale, 2x, 2)->Name("Present/pixels: convert and scale to 1280x960")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scale, 3x, 3)->Name("Present/pixels: convert and scale to 1920x1440")->Unit(benchmark::kMicrosecond);

// Finding what changed between two frames: the play area scrolled by a row
// and a few rows of the side panel rewritten, as one rectangle or as the
// few the window is sent.
void BM_ChangedPart(benchmark::State& state, bool rects) {
    ScaleInput in;
    if (!in.Ready(state)) return;
    std::vector<uint8_t> next = in.frame.pixels;
    for (int y = 479; y > 0; --y) std::memcpy(&next[y * 640 + 48], &next[(y - 1) * 640 + 48], 400);
    for (int y = 100; y < 110; ++y)
        for (int x = 470; x < 600; ++x) next[y * 640 + x] ^= 0x55;
    std::vector<plat::FrameRect> parts;
    for (auto _ : state) {
        if (rects) {
            plat::ChangedRects(next.data(), 640, in.frame.pixels.data(), 640, &parts);
        } else {
            parts.assign(1, plat::ChangedRect(next.data(), 640, in.frame.pixels.data(), 640));
        }
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK_CAPTURE(BM_ChangedPart, one, false)->Name("Present/changed part: one rectangle")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChangedPart, few, true)->Name("Present/changed part: a few rectangles")->Unit(benchmark::kMicrosecond);

// Full screen as a game frame changes it: the play area (400 x 480) scaled
// by the largest whole multiple that fits the screen, into a surface of the
// screen's size (larger than the caches at 3840 x 2160, as the window's own
// surface is), the rows of each frame in turn.
void BM_ScaleFullScreen(benchmark::State& state, int screenW, int screenH) {
    ScaleInput in;
    if (!in.Ready(state)) return;
    const plat::FrameRect rect = plat::PlaceFrame(plat::Scaling::Integer, screenW, screenH);
    std::vector<uint32_t> out(static_cast<size_t>(screenW) * screenH);
    plat::FrameScaler scaler;
    scaler.Draw(in.source, out.data(), screenW, rect);  // the pages in, as the window's first frame does
    for (auto _ : state) {
        scaler.Draw(in.source, out.data(), screenW, rect, plat::FrameRect{48, 0, 400, 480});
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_ScaleFullScreen, 2x, 1920, 1080)
    ->Name("Present/pixels: the play area scaled to 2x of a 1920x1080 screen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScaleFullScreen, 3x, 2560, 1440)
    ->Name("Present/pixels: the play area scaled to 3x of a 2560x1440 screen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScaleFullScreen, 4x, 3840, 2160)
    ->Name("Present/pixels: the play area scaled to 4x of a 3840x2160 screen")->Unit(benchmark::kMicrosecond);

// Any other size: the source pixel under each output pixel's centre (full
// screen on 1920 x 1080 kept 4:3).
void BM_ScaleAspect(benchmark::State& state) {
    ScaleInput in;
    if (!in.Ready(state)) return;
    const plat::FrameRect rect = plat::PlaceFrame(plat::Scaling::Aspect, 1920, 1080);
    std::vector<uint32_t> out(1920 * 1080);
    plat::FrameScaler scaler;
    for (auto _ : state) {
        scaler.Draw(in.source, out.data(), 1920, rect);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleAspect)->Name("Present/pixels: convert and scale to 1440x1080 (4:3 of 1920x1080)")
    ->Unit(benchmark::kMicrosecond);

// Sharp scaling (a whole multiple reduced linearly) to the 4:3 fit of a
// screen, the whole frame or the play area only (400 x 480, the panels kept).
void BM_ScaleSharp(benchmark::State& state, int screenW, int screenH, bool playArea) {
    ScaleInput in;
    if (!in.Ready(state)) return;
    const plat::FrameRect rect = plat::PlaceFrame(plat::Scaling::Sharp, screenW, screenH);
    std::vector<uint32_t> out(static_cast<size_t>(screenW) * screenH);
    plat::FrameScaler scaler;
    const plat::FrameRect part = playArea ? plat::FrameRect{48, 0, 400, 480} : plat::FrameRect{0, 0, 640, 480};
    for (auto _ : state) {
        scaler.Draw(in.source, out.data(), screenW, rect, part, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_ScaleSharp, 1366, 1366, 768, false)
    ->Name("Present/pixels: convert and scale sharply to 1024x768 (4:3 of 1366x768)")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScaleSharp, 1366play, 1366, 768, true)
    ->Name("Present/pixels: the play area scaled sharply to 1024x768")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScaleSharp, 1280, 1280, 720, false)
    ->Name("Present/pixels: convert and scale sharply to 960x720 (4:3 of 1280x720)")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScaleSharp, 1920, 1920, 1080, false)
    ->Name("Present/pixels: convert and scale sharply to 1440x1080 (4:3 of 1920x1080)")->Unit(benchmark::kMicrosecond);

// The pause screen: the frame dimmed with two lines and the volume notice.
void BM_ComposeOverlay(benchmark::State& state) {
    GameFrame frame;
    if (!frame.Ok()) {
        state.SkipWithError("no frame");
        return;
    }
    plat::Overlay overlay;
    overlay.dim = true;
    overlay.lines = {"PAUSED", "Press P to go on"};
    overlay.notice = "Volume 70%";
    std::vector<uint32_t> out(640 * 480);
    for (auto _ : state) {
        plat::ComposeFrame(frame.pixels.data(), 640, frame.palette.data(), overlay, out.data(), 640);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeOverlay)->Name("Present/pixels: frame with the pause overlay")->Unit(benchmark::kMicrosecond);

}  // namespace
