// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Composing whole game frames: the blits one real frame makes, recorded as
// the game drew them, played again with our BltFast and with
// SDL_BlitSurface on the same 8-bit pixels (SDL surfaces over our surfaces'
// memory, one shared palette, the key's pictures run-length encoded by SDL:
// SDL_SetColorKey(s, SDL_TRUE | SDL_RLEACCEL, 0)). Frames:
//   - every object table full (50 enemies with the boss, 50 enemy shots, 50
//     explosions, 50 splinters, 50 items, five 400 x 480 bomb flames);
//   - the busiest ticks of the golden demos, played in this process from
//     the demo: boss tick 577 (26 enemies, 44 shots) and bombs tick 167
//     (a bomb flame, 12 explosions, 5 items).
// Compose/*: each iteration plays the frame's keyed blits with ours
// (plat::Blit as CDD::Blit calls it, with the vector variant the processor runs best), SDL's, BltFast
// with the compare of every block (the avx512bw kernels without their
// windows, where the processor has them), the SSE2 per-pixel copy (what the
// surfaces used before), and two copies tried for the surfaces and not kept (see
// BENCHMARKS.md): by runs of opaque pixels found once per picture, and by
// the opaque bytes kept packed and expanded into place; then the whole
// frame (the opaque background and panels too) with ours and SDL's. Each is
// run once untimed and then timed, so each is measured warm; sdl/ours above
// 1: ours faster.
// FramePaced/*: the whole frame drawn and converted to 32 bits the way one
// game tick does it, each run after 20 ms asleep (a tick is 50 ms), so
// caches and the vector units are as cold as between two ticks: ours
// (BltFast and ConvertIndexed with the variant picked at run time), the
// sse2 variant's, and SDL's (the same blits, then SDL_BlitSurface INDEX8 to
// ARGB8888).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "replay/Session.h"
#include "display/CDD.h"
#include "pexaView.h"
#include "platform/convert.h"
#include "platform/simd/simd.h"
#include "platform/surface.h"

namespace {

using Clock = std::chrono::steady_clock;

// The copy by cached runs: each row's opaque pixels as one bit per pixel,
// found once; a blit moves each block of 64 pixels with one load and one
// store masked by those bits (AVX-512 BW).
struct RunBits {
    int32_t words = 0;  // per row; the last always clear
    std::vector<uint64_t> bits;
};

RunBits FindRuns(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    RunBits r;
    r.words = (width + 63) / 64 + 1;
    r.bits.assign(size_t(r.words) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (pixels[y * pitch + x] != 0) r.bits[size_t(y) * r.words + x / 64] |= uint64_t{1} << (x % 64);
    return r;
}

#if defined(__x86_64__)
__attribute__((target("avx512bw,avx512f"))) void CopyByRuns(const RunBits& runs, const uint8_t* pixels,
                                                             int32_t pitch, const RECT& rect, uint8_t* dst,
                                                             int32_t dstPitch) {
    const int32_t width = rect.right - rect.left;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint64_t* row = runs.bits.data() + size_t(y) * runs.words;
        const uint8_t* s = pixels + ptrdiff_t{y} * pitch + rect.left;
        uint8_t* d = dst + ptrdiff_t{y - rect.top} * dstPitch;
        for (int32_t i = 0; i < width; i += 64) {
            const int32_t x = rect.left + i;
            uint64_t m = (row[x >> 6] >> (x & 63)) | ((row[(x >> 6) + 1] << 1) << (63 - (x & 63)));
            if (width - i < 64) m &= ~uint64_t{0} >> (64 - (width - i));
            _mm512_mask_storeu_epi8(d + i, m, _mm512_maskz_loadu_epi8(m, s + i));
        }
    }
}
#endif

// The copy by packed opaque bytes: per picture, found once, each row's
// opaque pixels as one bit per pixel in 64-pixel blocks, where the row's
// bytes start, and the opaque bytes themselves packed; a blit expands each
// block's bytes into place with one expanding load and one masked store
// (AVX-512 VBMI2), reading none of the transparent bytes.
struct PackedPicture {
    int32_t words = 0;              // mask words per row
    std::vector<uint64_t> masks;    // row after row, and one zero word more
    std::vector<uint32_t> rowStart;  // each row's first byte in `bytes`
    std::vector<uint8_t> bytes;      // and 64 bytes more, for the last load
};

bool HavePacked() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

PackedPicture Pack(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    PackedPicture p;
    p.words = (width + 63) / 64;
    p.masks.assign(size_t(p.words) * size_t(height) + 1, 0);
    p.rowStart.resize(size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        p.rowStart[size_t(y)] = uint32_t(p.bytes.size());
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t v = pixels[y * pitch + x];
            if (v == 0) continue;
            p.masks[size_t(y) * p.words + x / 64] |= uint64_t{1} << (x % 64);
            p.bytes.push_back(v);
        }
    }
    p.bytes.resize(p.bytes.size() + 64);
    return p;
}

#if defined(__x86_64__)
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) void CopyPacked(const PackedPicture& p,
                                                                               const RECT& rect, uint8_t* dst,
                                                                               int32_t dstPitch) {
    const int32_t width = rect.right - rect.left;
    const int32_t first = rect.left >> 6;
    const int32_t shift = rect.left & 63;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint64_t* row = p.masks.data() + size_t(y) * p.words;
        size_t at = p.rowStart[size_t(y)];
        for (int32_t k = 0; k < first; ++k) at += size_t(_mm_popcnt_u64(row[k]));
        const uint64_t* m = row + first;
        at += size_t(_mm_popcnt_u64(m[0] & ((uint64_t{1} << shift) - 1)));
        const uint8_t* src = p.bytes.data() + at;
        uint8_t* d = dst + ptrdiff_t{y - rect.top} * dstPitch;
        for (int32_t i = 0, k = 0; i < width; i += 64, ++k) {
            uint64_t w = (m[k] >> shift) | ((m[k + 1] << 1) << (63 - shift));
            if (width - i < 64) w &= ~uint64_t{0} >> (64 - (width - i));
            _mm512_mask_storeu_epi8(d + i, w, _mm512_maskz_expand_epi8(w, _mm512_loadu_si512(src)));
            src += _mm_popcnt_u64(w);
        }
    }
}
#endif

struct Recorded {
    plat::Surface* src;
    RECT rect;
    int32_t x;
    int32_t y;
    bool keyed;
};

// Stands in for the back buffer while one frame is drawn, writing down each
// blit and passing everything on.
class RecordingSurface final : public plat::Surface {
public:
    RecordingSurface(plat::Surface& target, std::vector<Recorded>* log) : target_(target), log_(log) {}
    int32_t Width() const override { return target_.Width(); }
    int32_t Height() const override { return target_.Height(); }
    HRESULT Lock(plat::LockedRect* out) override { return target_.Lock(out); }
    void Unlock() override { target_.Unlock(); }
    HRESULT Restore() override { return target_.Restore(); }
    void SetColorKey(uint8_t low, uint8_t high) override { target_.SetColorKey(low, high); }
    HRESULT BltFast(int32_t x, int32_t y, plat::Surface& src, const RECT& rect, bool keyed) override {
        const HRESULT hr = target_.BltFast(x, y, src, rect, keyed);
        if (hr == S_OK) log_->push_back(Recorded{&src, rect, x, y, keyed});
        return hr;
    }

private:
    plat::Surface& target_;
    std::vector<Recorded>* log_;
};

enum class Scene { FullTables, GoldenBoss577, GoldenBombs167 };

// The game running headless in this process, and one recorded frame of it.
class RecordedFrame {
public:
    explicit RecordedFrame(Scene scene) : backend_(bench::Backend::Headless) {
        if (scene == Scene::FullTables) {
            game_ = std::make_unique<bench::Game>();
            if (!Ready()) return;
            game_->StartPlay();
            game_->FillTables();
            Record([&] { game_->view->GameFrame(); });
            return;
        }
        const char* demo = scene == Scene::GoldenBoss577 ? "boss" : "bombs";
        const long tick = scene == Scene::GoldenBoss577 ? 577 : 167;
        RunConfig config;
        config.bHeadless = true;
        config.strDemo = std::string(PEXA_BENCH_SOURCE_DIR) + "/tests/replay/golden/" + demo + ".demo";
        std::string error;
        if (!session_.Open(&config, &error)) {
            error_ = error;
            return;
        }
        session_.InstallInput();
        game_ = std::make_unique<bench::Game>(config);
        if (!Ready()) return;
        CPexaView* view = game_->view;
        for (long t = 1; t < tick; ++t) {
            session_.BeforeTick(view);
            view->OnGameTick(0, 0);
            session_.AfterTick(view);
        }
        session_.BeforeTick(view);
        Record([&] { view->OnGameTick(0, 0); });
        session_.AfterTick(view);
    }

    ~RecordedFrame() {
        std::string error;
        session_.Close(&error);
    }

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    plat::Surface& Back() { return *game_->view->m_pCDD->m_pBack; }
    // The palette the game set (back.bmp's).
    const plat::PaletteEntry* Palette() const { return game_->view->m_pCDD->m_pPalette.get(); }
    const std::vector<Recorded>& Blits() const { return blits_; }

private:
    bool Ready() {
        if (game_->view->m_pCDD && game_->view->m_pCDD->m_pBack) return true;
        error_ = "the start-up failed (build the data first)";
        return false;
    }

    template <typename Draw>
    void Record(Draw draw) {
        CDD& dd = *game_->view->m_pCDD;
        plat::Surface* back = dd.m_pBack;
        RecordingSurface recorder(*back, &blits_);
        dd.m_pBack = &recorder;
        draw();
        dd.m_pBack = back;
        if (blits_.empty()) error_ = "the frame drew nothing";
    }

    bench::BackendScope backend_;
    CSession session_;
    std::unique_ptr<bench::Game> game_;
    std::vector<Recorded> blits_;
    std::string error_;
};

// The same pixels for SDL: an INDEX8 surface over each of our surfaces.
class SdlMirror {
public:
    SdlMirror() : palette_(SDL_AllocPalette(256)) {}
    ~SdlMirror() {
        for (auto& entry : surfaces_) SDL_FreeSurface(entry.second);
        SDL_FreePalette(palette_);
    }
    // Null when the surface cannot be locked or SDL refuses.
    SDL_Surface* For(plat::Surface& s, bool keyed) {
        auto it = surfaces_.find(&s);
        if (it != surfaces_.end()) return it->second;
        plat::LockedRect locked;
        if (s.Lock(&locked) != S_OK) return nullptr;
        s.Unlock();  // the pixels stay where they are
        SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormatFrom(locked.bits, locked.width, locked.height, 8,
                                                               locked.pitch, SDL_PIXELFORMAT_INDEX8);
        if (sdl == nullptr) return nullptr;
        SDL_SetSurfacePalette(sdl, palette_);
        if (keyed) SDL_SetColorKey(sdl, SDL_TRUE | SDL_RLEACCEL, 0);
        surfaces_[&s] = sdl;
        return sdl;
    }

private:
    SDL_Palette* palette_;
    std::map<plat::Surface*, SDL_Surface*> surfaces_;
};

struct Pixels {
    const uint8_t* bits;
    int32_t pitch;
};

struct SdlBlit {
    SDL_Surface* src;
    SDL_Rect rect;
    int x, y;
};

// One recorded frame ready to be drawn again by each contender, into the
// same back buffer.
class Workload {
public:
    explicit Workload(Scene scene) : frame_(scene) {
        if (!frame_.Ok()) {
            error_ = frame_.Error();
            return;
        }
        plat::Surface& back = frame_.Back();
        dst_ = mirror_.For(back, false);
        all_ = frame_.Blits();
        for (const Recorded& r : all_) {
            SDL_Surface* src = mirror_.For(*r.src, r.keyed);
            plat::LockedRect pic;
            if (src == nullptr || dst_ == nullptr || r.src->Lock(&pic) != S_OK) {
                error_ = "no SDL surface";
                return;
            }
            r.src->Unlock();
            const SdlBlit b{src, {r.rect.left, r.rect.top, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top},
                            r.x, r.y};
            sdlAll_.push_back(b);
            if (!r.keyed) continue;
            keyed_.push_back(r);
            sdlKeyed_.push_back(b);
            keyedPixels_.push_back(Pixels{pic.bits, pic.pitch});
            auto found = runs_.find(pic.bits);
            if (found == runs_.end())
                found = runs_.emplace(pic.bits, FindRuns(pic.bits, pic.pitch, pic.width, pic.height)).first;
            keyedRuns_.push_back(&found->second);
            auto packed = packed_.find(pic.bits);
            if (packed == packed_.end())
                packed = packed_.emplace(pic.bits, Pack(pic.bits, pic.pitch, pic.width, pic.height)).first;
            keyedPacked_.push_back(&packed->second);
            keyedArea_ += int64_t{b.rect.w} * b.rect.h;
        }
        plat::LockedRect locked;
        if (back.Lock(&locked) != S_OK) {
            error_ = "the back buffer does not lock";
            return;
        }
        back.Unlock();
        backBits_ = locked.bits;
        backPitch_ = locked.pitch;
        out32_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        palette8_ = SDL_AllocPalette(256);
        if (!out32_ || !palette8_) {
            error_ = "no 32-bit surface";
            return;
        }
        // back.bmp's colours, as the game sets them.
        const plat::PaletteEntry* pal = frame_.Palette();
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) {
            colors[i] = SDL_Color{pal[i].red, pal[i].green, pal[i].blue, 255};
            lut_[i] = 0xFF000000u | uint32_t{pal[i].red} << 16 | uint32_t{pal[i].green} << 8 | pal[i].blue;
        }
        SDL_SetPaletteColors(palette8_, colors, 0, 256);
        screen8_ = SDL_CreateRGBSurfaceWithFormatFrom(backBits_, 640, 480, 8, backPitch_, SDL_PIXELFORMAT_INDEX8);
        if (!screen8_) {
            error_ = "no 8-bit screen surface";
            return;
        }
        SDL_SetSurfacePalette(screen8_, palette8_);
        if (!Check()) return;
    }
    ~Workload() {
        if (screen8_) SDL_FreeSurface(screen8_);
        if (out32_) SDL_FreeSurface(out32_);
        if (palette8_) SDL_FreePalette(palette8_);
    }

    const std::string& Error() const { return error_; }
    bool HaveRuns() const { return plat::simd::Supported(plat::simd::Variant::Avx512Bw); }
    // Ours goes through windows: the compare of every block is another contender.
    bool HaveCompare() const { return HaveRuns() && plat::simd::Active().windows.copy != nullptr; }
    std::string Label() const {
        char label[160];
        std::snprintf(label, sizeof label, "%zu blits, %zu keyed (%.0f kpx); vector variant %s", all_.size(),
                      keyed_.size(), double(keyedArea_) / 1000.0,
                      plat::simd::VariantName(plat::simd::Active().variant));
        return label;
    }

    void OursAll() { Ours(all_); }
    void OursKeyed() { Ours(keyed_); }
    // BltFast with the compare of every block (the avx512bw kernels without
    // their windows).
    void CompareKeyed() {
        const plat::simd::Kernels* before = plat::simd::Use(&compare_);
        Ours(keyed_);
        plat::simd::Use(before);
    }
    void SdlAll() { Sdl(sdlAll_); }
    void SdlKeyed() { Sdl(sdlKeyed_); }
    // The way the surfaces drew keyed blits before: every pixel tested (SSE2).
    void PerPixelKeyed() {
        for (size_t i = 0; i < keyed_.size(); ++i) {
            const Recorded& r = keyed_[i];
            perPixel_(backBits_ + ptrdiff_t{r.y} * backPitch_ + r.x, backPitch_,
                                keyedPixels_[i].bits + ptrdiff_t{r.rect.top} * keyedPixels_[i].pitch + r.rect.left,
                                keyedPixels_[i].pitch, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top, 0, 0);
        }
    }
    void RunsKeyed() {
#if defined(__x86_64__)
        for (size_t i = 0; i < keyed_.size(); ++i) {
            const Recorded& r = keyed_[i];
            CopyByRuns(*keyedRuns_[i], keyedPixels_[i].bits, keyedPixels_[i].pitch, r.rect,
                       backBits_ + ptrdiff_t{r.y} * backPitch_ + r.x, backPitch_);
        }
#endif
    }
    void PackedKeyed() {
#if defined(__x86_64__)
        for (size_t i = 0; i < keyed_.size(); ++i) {
            const Recorded& r = keyed_[i];
            CopyPacked(*keyedPacked_[i], r.rect, backBits_ + ptrdiff_t{r.y} * backPitch_ + r.x, backPitch_);
        }
#endif
    }
    void Convert(plat::simd::ConvertFunction fn) {
        fn(static_cast<uint32_t*>(out32_->pixels), out32_->pitch, backBits_, backPitch_, 640, 480, lut_);
    }
    void SdlConvert() { SDL_BlitSurface(screen8_, nullptr, out32_, nullptr); }

private:
    void Ours(const std::vector<Recorded>& list) {
        plat::Surface& back = frame_.Back();
        for (const Recorded& r : list) plat::Blit(back, r.x, r.y, *r.src, r.rect, r.keyed);
    }
    void Sdl(const std::vector<SdlBlit>& list) {
        for (const SdlBlit& b : list) {
            SDL_Rect at{b.x, b.y, 0, 0};
            SDL_Rect rect = b.rect;
            SDL_BlitSurface(b.src, &rect, dst_, &at);
        }
    }
    std::vector<uint8_t> Snapshot() const {
        return std::vector<uint8_t>(backBits_, backBits_ + size_t(backPitch_) * 480);
    }
    std::vector<uint32_t> Converted() const {
        const auto* px = static_cast<const uint32_t*>(out32_->pixels);
        return std::vector<uint32_t>(px, px + size_t(out32_->pitch / 4) * 480);
    }
    // Every contender must draw the same frame and the same 32-bit pixels.
    bool Check() {
        OursAll();
        const auto want = Snapshot();
        SdlAll();
        if (Snapshot() != want) return Fail("SDL's frame differs from ours");
        OursAll();
        SdlKeyed();
        const auto sdlKeyed = Snapshot();
        OursAll();
        OursKeyed();
        if (Snapshot() != sdlKeyed) return Fail("our keyed blits differ from SDL's");
        OursAll();
        PerPixelKeyed();
        if (Snapshot() != sdlKeyed) return Fail("the per-pixel keyed copy differs from SDL's");
        if (HaveRuns()) {
            OursAll();
            RunsKeyed();
            if (Snapshot() != sdlKeyed) return Fail("the copy by runs differs from SDL's");
        }
        if (HaveCompare()) {
            OursAll();
            CompareKeyed();
            if (Snapshot() != sdlKeyed) return Fail("the compare of every block differs from SDL's");
        }
        if (HavePacked()) {
            OursAll();
            PackedKeyed();
            if (Snapshot() != sdlKeyed) return Fail("the packed copy differs from SDL's");
        }
        OursAll();
        SdlConvert();
        const auto sdl32 = Converted();
        Convert(&plat::ConvertIndexed);
        if (Converted() != sdl32) return Fail("our 32-bit frame differs from SDL's");
        return true;
    }
    bool Fail(const char* why) {
        error_ = why;
        return false;
    }

    static plat::simd::Kernels WithoutWindows(plat::simd::Variant v) {
        const plat::simd::Kernels* k = plat::simd::KernelsFor(v);
        plat::simd::Kernels out = k != nullptr ? *k : *plat::simd::KernelsFor(plat::simd::Variant::Portable);
        out.windows = plat::simd::WindowKernels{};
        return out;
    }
    static plat::simd::KeyedCopyFunction PerPixelCopy() {
        const plat::simd::Kernels* k = plat::simd::KernelsFor(plat::simd::Variant::Sse2);
        return (k != nullptr ? k : plat::simd::KernelsFor(plat::simd::Variant::Portable))->keyedCopy;
    }

    const plat::simd::Kernels compare_ = WithoutWindows(plat::simd::Variant::Avx512Bw);
    const plat::simd::KeyedCopyFunction perPixel_ = PerPixelCopy();
    RecordedFrame frame_;
    SdlMirror mirror_;
    SDL_Surface* dst_ = nullptr;
    std::vector<Recorded> all_;
    std::vector<Recorded> keyed_;
    std::vector<SdlBlit> sdlAll_;
    std::vector<SdlBlit> sdlKeyed_;
    std::vector<Pixels> keyedPixels_;
    std::map<const uint8_t*, RunBits> runs_;
    std::vector<const RunBits*> keyedRuns_;
    std::map<const uint8_t*, PackedPicture> packed_;
    std::vector<const PackedPicture*> keyedPacked_;
    int64_t keyedArea_ = 0;
    uint8_t* backBits_ = nullptr;
    int32_t backPitch_ = 0;
    SDL_Surface* out32_ = nullptr;
    SDL_Surface* screen8_ = nullptr;
    SDL_Palette* palette8_ = nullptr;
    uint32_t lut_[256] = {};
    std::string error_;
};

// Microseconds of one run of `work`.
template <typename Work>
double Time(Work work) {
    const auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Warm: each contender run once untimed, then timed.
template <typename Work>
double TimeWarm(Work work) {
    work();
    return Time(work);
}

// Cold: after 20 ms asleep, as between two game ticks.
template <typename Work>
double TimeAfterSleep(Work work) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Time(work);
}

void BM_Compose(benchmark::State& state, Scene scene) {
    Workload w(scene);
    if (!w.Error().empty()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    const bool runs = w.HaveRuns();
    const bool compare = w.HaveCompare();
    const bool packed = HavePacked();
    double tOursKeyed = 0, tSdlKeyed = 0, tPerPixel = 0, tRuns = 0, tCompare = 0, tPacked = 0, tOursAll = 0,
           tSdlAll = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        tOursKeyed += TimeWarm([&] { w.OursKeyed(); });
        tSdlKeyed += TimeWarm([&] { w.SdlKeyed(); });
        if (compare) tCompare += TimeWarm([&] { w.CompareKeyed(); });
        tPerPixel += TimeWarm([&] { w.PerPixelKeyed(); });
        if (runs) tRuns += TimeWarm([&] { w.RunsKeyed(); });
        if (packed) tPacked += TimeWarm([&] { w.PackedKeyed(); });
        tOursAll += TimeWarm([&] { w.OursAll(); });
        tSdlAll += TimeWarm([&] { w.SdlAll(); });
        ++frames;
    }
    const double n = double(frames);
    state.counters["keyed_ours_us"] = tOursKeyed / n;
    state.counters["keyed_sdl_rle_us"] = tSdlKeyed / n;
    state.counters["keyed_perpixel_us"] = tPerPixel / n;
    state.counters["keyed_sdl/ours"] = tSdlKeyed / tOursKeyed;
    state.counters["keyed_perpixel/ours"] = tPerPixel / tOursKeyed;
    if (compare) {
        state.counters["keyed_compare_us"] = tCompare / n;
        state.counters["keyed_compare/ours"] = tCompare / tOursKeyed;
        state.counters["keyed_sdl/compare"] = tSdlKeyed / tCompare;
    }
    if (runs) {
        state.counters["keyed_runs_us"] = tRuns / n;
        state.counters["keyed_runs/ours"] = tRuns / tOursKeyed;
    }
    if (packed) {
        state.counters["keyed_packed_us"] = tPacked / n;
        state.counters["keyed_packed/ours"] = tPacked / tOursKeyed;
    }
    state.counters["all_ours_us"] = tOursAll / n;
    state.counters["all_sdl_us"] = tSdlAll / n;
    state.counters["all_sdl/ours"] = tSdlAll / tOursAll;
    state.SetLabel(w.Label());
}

void BM_FramePaced(benchmark::State& state, Scene scene) {
    Workload w(scene);
    if (!w.Error().empty()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    const plat::simd::Kernels* sse2 = plat::simd::KernelsFor(plat::simd::Variant::Sse2);
    if (sse2 == nullptr) sse2 = plat::simd::KernelsFor(plat::simd::Variant::Portable);
    const bool runs = w.HaveRuns();
    const bool compare = w.HaveCompare();
    const bool packed = HavePacked();
    double tOurs = 0, tSse2 = 0, tSdl = 0, tOursKeyed = 0, tPerPixelKeyed = 0, tSdlKeyed = 0, tRunsKeyed = 0;
    double tCompareKeyed = 0, tPackedKeyed = 0;
    double tOursConvert = 0, tSse2Convert = 0, tSdlConvert = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        tOurs += TimeAfterSleep([&] {
            w.OursAll();
            w.Convert(&plat::ConvertIndexed);
        });
        const plat::simd::Kernels* before = plat::simd::Use(sse2);
        tSse2 += TimeAfterSleep([&] {
            w.OursAll();
            w.Convert(&plat::ConvertIndexed);
        });
        plat::simd::Use(before);
        tSdl += TimeAfterSleep([&] {
            w.SdlAll();
            w.SdlConvert();
        });
        tOursKeyed += TimeAfterSleep([&] { w.OursKeyed(); });
        tPerPixelKeyed += TimeAfterSleep([&] { w.PerPixelKeyed(); });
        tSdlKeyed += TimeAfterSleep([&] { w.SdlKeyed(); });
        if (runs) tRunsKeyed += TimeAfterSleep([&] { w.RunsKeyed(); });
        if (compare) tCompareKeyed += TimeAfterSleep([&] { w.CompareKeyed(); });
        if (packed) tPackedKeyed += TimeAfterSleep([&] { w.PackedKeyed(); });
        tOursConvert += TimeAfterSleep([&] { w.Convert(&plat::ConvertIndexed); });
        tSse2Convert += TimeAfterSleep([&] { w.Convert(sse2->convert); });
        tSdlConvert += TimeAfterSleep([&] { w.SdlConvert(); });
        ++frames;
    }
    const double n = double(frames);
    state.counters["frame_ours_us"] = tOurs / n;
    state.counters["frame_sse2_us"] = tSse2 / n;
    state.counters["frame_sdl_us"] = tSdl / n;
    state.counters["frame_sdl/ours"] = tSdl / tOurs;
    state.counters["frame_sse2/ours"] = tSse2 / tOurs;
    state.counters["keyed_ours_us"] = tOursKeyed / n;
    state.counters["keyed_perpixel_us"] = tPerPixelKeyed / n;
    state.counters["keyed_sdl_rle_us"] = tSdlKeyed / n;
    state.counters["keyed_sdl/ours"] = tSdlKeyed / tOursKeyed;
    if (runs) state.counters["keyed_runs_us"] = tRunsKeyed / n;
    if (compare) {
        state.counters["keyed_compare_us"] = tCompareKeyed / n;
        state.counters["keyed_sdl/compare"] = tSdlKeyed / tCompareKeyed;
    }
    if (packed) state.counters["keyed_packed_us"] = tPackedKeyed / n;
    state.counters["convert_ours_us"] = tOursConvert / n;
    state.counters["convert_sse2_us"] = tSse2Convert / n;
    state.counters["convert_sdl_us"] = tSdlConvert / n;
    state.counters["convert_sdl/ours"] = tSdlConvert / tOursConvert;
    state.SetLabel(w.Label());
}

BENCHMARK_CAPTURE(BM_Compose, full, Scene::FullTables)->Name("Compose/all tables full, five bomb flames");
BENCHMARK_CAPTURE(BM_Compose, boss, Scene::GoldenBoss577)->Name("Compose/golden boss tick 577");
BENCHMARK_CAPTURE(BM_Compose, bombs, Scene::GoldenBombs167)->Name("Compose/golden bombs tick 167");
BENCHMARK_CAPTURE(BM_FramePaced, full, Scene::FullTables)
    ->Name("FramePaced/all tables full, five bomb flames")
    ->Iterations(25);
BENCHMARK_CAPTURE(BM_FramePaced, boss, Scene::GoldenBoss577)->Name("FramePaced/golden boss tick 577")->Iterations(25);
BENCHMARK_CAPTURE(BM_FramePaced, bombs, Scene::GoldenBombs167)
    ->Name("FramePaced/golden bombs tick 167")
    ->Iterations(25);

}  // namespace
