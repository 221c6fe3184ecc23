// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-to-32-bit conversion of a whole 640 x 480 frame: each variant of
// plat::ConvertIndexed against SDL_BlitSurface (INDEX8 to ARGB8888) and
// against the portable variant, on the same pixels (a game frame: the
// background and the left panel, back.bmp's palette) into the same 32-bit
// surface. Each iteration converts a batch with the variant, then with SDL,
// then with the portable one, so the ratios come from the same moments of
// the run: sdl/variant and portable/variant above 1 mean the variant is faster.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchSupport.h"
#include "display/CDD.h"
#include "platform/simd/simd.h"

namespace {

using Clock = std::chrono::steady_clock;

// back.bmp's picture and palette as the back buffer of a headless display.
struct Frame {
    Frame() : backend(bench::Backend::Headless), cd(bench::DataDir()), dd(nullptr) {
        if (!dd.Create() || !dd.LoadSurface(0, "back.bmp") || !dd.SetPalette(dd.m_pImage[0])) return;
        const RECT whole{0, 1201, 400, 1681};
        const RECT left{0, 0, 48, 480};
        dd.Blit(0, 48, 0, &whole);
        dd.Blit(0, 0, 0, &left);
        plat::LockedRect locked;
        if (dd.m_pBack->Lock(&locked) != S_OK) return;
        dd.m_pBack->Unlock();  // the pixels stay where they are
        pixels = locked.bits;
        pitch = locked.pitch;
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) {
            const plat::PaletteEntry& e = dd.m_pPalette[i];
            lut[i] = 0xFF000000u | uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue;
            colors[i] = SDL_Color{e.red, e.green, e.blue, 255};
        }
        src = SDL_CreateRGBSurfaceWithFormatFrom(pixels, 640, 480, 8, pitch, SDL_PIXELFORMAT_INDEX8);
        dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        if (src) SDL_SetPaletteColors(src->format->palette, colors, 0, 256);
    }
    ~Frame() {
        if (src) SDL_FreeSurface(src);
        if (dst) SDL_FreeSurface(dst);
    }
    bool Ok() const { return pixels && src && dst; }

    bench::BackendScope backend;
    bench::WorkingDir cd;
    CDD dd;
    uint8_t* pixels = nullptr;
    int pitch = 0;
    uint32_t lut[256] = {};
    SDL_Surface* src = nullptr;
    SDL_Surface* dst = nullptr;
};

void BM_Convert(benchmark::State& state, plat::simd::Variant variant) {
    const plat::simd::Kernels* kernels = plat::simd::KernelsFor(variant);
    const plat::simd::ConvertFunction fn = kernels != nullptr ? kernels->convert : nullptr;
    const plat::simd::ConvertFunction portable = plat::simd::KernelsFor(plat::simd::Variant::Portable)->convert;
    if (fn == nullptr) {
        state.SkipWithError("this processor does not run the variant");
        return;
    }
    Frame f;
    if (!f.Ok()) {
        state.SkipWithError("no frame (build the data first)");
        return;
    }
    auto* out = static_cast<uint32_t*>(f.dst->pixels);
    // Same pixels out of both.
    fn(out, f.dst->pitch, f.pixels, f.pitch, 640, 480, f.lut);
    std::vector<uint32_t> ours(out, out + 640 * 480);
    SDL_BlitSurface(f.src, nullptr, f.dst, nullptr);
    if (!std::equal(ours.begin(), ours.end(), out)) state.SkipWithError("SDL's pixels differ from ours");

    constexpr int kBatch = 4;
    double tv = 0, ts = 0, tp = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) fn(out, f.dst->pitch, f.pixels, f.pitch, 640, 480, f.lut);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) SDL_BlitSurface(f.src, nullptr, f.dst, nullptr);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        for (int i = 0; i < kBatch; ++i) portable(out, f.dst->pitch, f.pixels, f.pitch, 640, 480, f.lut);
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        tv += std::chrono::duration<double, std::micro>(t1 - t0).count();
        ts += std::chrono::duration<double, std::micro>(t2 - t1).count();
        tp += std::chrono::duration<double, std::micro>(t3 - t2).count();
        frames += kBatch;
    }
    state.counters["variant_us"] = tv / double(frames);
    state.counters["sdl_us"] = ts / double(frames);
    state.counters["portable_us"] = tp / double(frames);
    state.counters["sdl/variant"] = tv > 0 ? ts / tv : 0;
    state.counters["portable/variant"] = tv > 0 ? tp / tv : 0;
}

const int kRegistered = [] {
    // The variants with a conversion of their own (the others take the one before theirs).
    for (plat::simd::Variant v : {plat::simd::Variant::Portable, plat::simd::Variant::Avx512Vbmi}) {
        benchmark::RegisterBenchmark((std::string("Convert/") + plat::simd::VariantName(v)).c_str(), BM_Convert, v);
    }
    return 0;
}();

}  // namespace
