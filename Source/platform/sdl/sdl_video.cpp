// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL display: the 8-bit back buffer converted through the palette at
// every flip, either into a streaming texture that SDL's accelerated renderer
// draws scaled, or (no GPU) straight into the window's own surface, scaled by
// our own loop. The overlay is composed over the frame on the way; the marks
// are drawn after scaling, at the window's resolution.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/convert.h"
#include "platform/sdl/sdl_context.h"

namespace plat {

static_assert(kScreenWidth == kFrameWidth && kScreenHeight == kFrameHeight);

namespace {

// The start of the process, near enough: the static start-up of the program.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Presents timed, at most (about 14 hours at 20 frames a second).
constexpr size_t kMaxTimedPresents = size_t{1} << 20;

// A new window surface's pages made at once, in one call (a large one,
// full screen, would otherwise take thousands of faults as it is first
// drawn); where the system cannot, they come as they are written.
void Prefault(SDL_Surface* surface) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(surface->pixels) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(surface->pixels) + static_cast<uintptr_t>(surface->pitch) * surface->h;
    if (page > 0 && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)surface;
#endif
}

FrameRect Bounds(const std::vector<FrameRect>& rects) {
    FrameRect bounds;
    for (const FrameRect& r : rects) bounds = Union(bounds, r);
    return bounds;
}

}  // namespace

SdlScreen::SdlScreen(const SdlOptions& options, std::shared_ptr<const DisplayShared> frames)
    : options_(options), frames_(std::move(frames)), scale_(options.scale) {}

SdlScreen::~SdlScreen() {
    CloseRenderer();
    if (window != nullptr) SDL_DestroyWindow(window);
}

bool SdlScreen::Open(const std::string& title, bool fullscreen, int width, int height) {
    // The window surface is the window's own pixels (SDL would otherwise put
    // a GL texture behind it); relative mouse motion stays in device units
    // whatever the scale.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    // Whole pixels when the renderer scales.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");

    // Hidden until the present path is set up: a GL renderer re-creates the
    // window, and the first thing shown is black.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "pexa: no window: %s\n", SDL_GetError());
        return false;
    }
    if (!ChoosePath()) return false;
    SDL_ShowWindow(window);
    Repaint();
    windowShownMs_ = MsSince(g_processStart);
    return true;
}

bool SdlScreen::ChoosePath() {
    const char* env = SDL_getenv("PEXA_RENDERER");
    const std::string forced = env != nullptr ? env : "";
    bool wantRenderer = false;
    const bool isForced = forced == "surface" || forced == "renderer";
    if (isForced) {
        wantRenderer = forced == "renderer";
        reason_ = "PEXA_RENDERER=" + forced;
    } else {
        if (!forced.empty()) {
            std::fprintf(stderr, "pexa: PEXA_RENDERER=%s is neither 'surface' nor 'renderer'; ignored\n",
                         forced.c_str());
        }
        const GpuProbe probe = ProbeGpu(window);
        wantRenderer = probe.hardware;
        reason_ = probe.reason;
    }

    if (wantRenderer) {
        const Uint32 flags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (OpenRenderer(flags) || (isForced && OpenRenderer(SDL_RENDERER_SOFTWARE))) {
            std::string soft;
            if (isForced || !RendererIsSoftware(renderer_, &soft)) return true;
            // The probe was wrong (GL forwarded over the network, say): our
            // own loop into the window surface is cheaper than a CPU renderer.
            reason_ = soft;
            CloseRenderer();
        } else if (isForced) {
            std::fprintf(stderr, "pexa: no renderer: %s\n", SDL_GetError());
            return false;
        } else {
            reason_ = std::string("no accelerated renderer: ") + SDL_GetError();
        }
    }

    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface != nullptr &&
        (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
        useSurface_ = true;
        path_ = "surface";
        return true;
    }
    // A window surface of some other pixel layout: SDL's software renderer
    // converts into it.
    if (surface != nullptr) {
        reason_ += std::string("; the window surface is ") + SDL_GetPixelFormatName(surface->format->format);
    }
    if (OpenRenderer(SDL_RENDERER_SOFTWARE)) return true;
    std::fprintf(stderr, "pexa: nothing to present with: %s\n", SDL_GetError());
    return false;
}

bool SdlScreen::OpenRenderer(Uint32 flags) {
    renderer_ = SDL_CreateRenderer(window, -1, flags);
    if (renderer_ == nullptr) return false;
    // Renderers take no 8-bit textures: each flip goes through the palette
    // into this one.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kFrameWidth,
                                 kFrameHeight);
    if (texture_ == nullptr) {
        CloseRenderer();
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_RendererInfo info;
    path_ = std::string("renderer:") + (SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?");
    useSurface_ = false;
    return true;
}

void SdlScreen::CloseRenderer() {
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetFactor_ = 0;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
}

const FrameSource& SdlScreen::Source(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette,
                                     const FrameRect& part) {
    if (overlay_.Empty()) {
        if (!lutValid_ || std::memcmp(lutPalette_, palette, sizeof lutPalette_) != 0) {
            std::memcpy(lutPalette_, palette, sizeof lutPalette_);
            BuildLut(palette, false, lut_);
            lutValid_ = true;
        }
        source_ = FrameSource{pixels, pitch, lut_, nullptr, 0};
    } else {
        // Only the part that changed is composed again over the frame
        // composed for the surface last, which holds the rest.
        const size_t size = static_cast<size_t>(kFrameWidth) * kFrameHeight;
        const bool whole = !composedValid_ || composed_.size() != size;
        composed_.resize(size);
        ComposeFrame(pixels, pitch, palette, overlay_, composed_.data(), kFrameWidth, whole ? kWholeFrame : part);
        source_ = FrameSource{nullptr, 0, nullptr, composed_.data(), kFrameWidth};
    }
    return source_;
}

void SdlScreen::PlaceMarks(const FrameSource* source) {
    // Not over a dimmed frame: what the overlay writes there comes first.
    if (source == nullptr || marks_.empty() || overlay_.dim) {
        spans_.clear();
        return;
    }
    RasteriseMarks(marks_, rect_, *source, &spans_);
}

bool SdlScreen::DrawMarksWithRenderer() {
    for (size_t i = 0; i < spans_.size();) {
        const uint32_t colour = spans_[i].colour;
        markRects_.clear();
        for (; i < spans_.size() && spans_[i].colour == colour; ++i)
            markRects_.push_back(SDL_Rect{spans_[i].x, spans_[i].y, spans_[i].w, 1});
        SDL_SetRenderDrawColor(renderer_, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), 255);
        if (SDL_RenderFillRects(renderer_, markRects_.data(), static_cast<int>(markRects_.size())) != 0) return false;
    }
    return true;
}

HRESULT SdlScreen::Show(const FrameSource* source, bool whole, const FrameRect& part) {
    return useSurface_ ? ShowOnSurface(source, whole, part) : ShowWithRenderer(source);
}

FrameRect SdlScreen::ChangedPart(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
    parts_.assign(1, kWholeFrame);
    const DisplayShared* frames = frames_.get();
    int32_t shownPitch = 0;
    const uint8_t* shown = frames != nullptr ? frames->PresentedPixels(&shownPitch) : nullptr;
    if (!useSurface_ || !surfaceShowsPresented_ || shown == nullptr || frames->presentedPalette.size() != 256 ||
        std::memcmp(frames->presentedPalette.data(), palette, 256 * sizeof(PaletteEntry)) != 0) {
        return kWholeFrame;
    }
    parts_.clear();
    if (pixels != shown) ChangedRects(pixels, pitch, shown, shownPitch, &parts_);
    // And where the overlay changed since (a dimming one: everywhere).
    if (overlayChange_.w > 0 && overlayChange_.h > 0) parts_.push_back(overlayChange_);
    return Bounds(parts_);
}

HRESULT SdlScreen::ShowOnSurface(const FrameSource* source, bool whole, const FrameRect& changed) {
    // A new surface after every resize.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return E_FAIL;
    if (!IsDrawnSurface(surface)) {
        // Tagged, as SDL may give a new surface the old one's addresses.
        surface->userdata = this;
        Prefault(surface);
        lastSurface_ = surface;
        lastW_ = surface->w;
        lastH_ = surface->h;
        rect_ = PlaceFrame(scale_, surface->w, surface->h);
        sharp_ = ResolveScaling(scale_, surface->w, surface->h) == Scaling::Sharp;
        whole = true;
    }
    PlaceMarks(source);
    // Under marks the frame is drawn whole (the last frame's marks go with
    // it; surfaceShowsPresented_ was false after them).
    const FrameRect part = spans_.empty() ? changed : kWholeFrame;
    // Nothing changed: the window shows it already.
    if (!whole && source != nullptr && part.w <= 0) return S_OK;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return E_FAIL;
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    const int32_t pitch = surface->pitch / 4;
    FrameRect drawn;
    if (source == nullptr) {
        FillOutside(pixels, pitch, surface->w, surface->h, FrameRect{}, kBlack);
        whole = true;
    } else {
        if (whole) FillOutside(pixels, pitch, surface->w, surface->h, rect_, kBlack);
        // The changed part's rectangles when they are what is asked for.
        drawnRects_.clear();
        if (!whole && spans_.empty() && !parts_.empty() && part == Bounds(parts_)) {
            for (const FrameRect& p : parts_) {
                const FrameRect d = scaler_.Draw(*source, pixels, pitch, rect_, p, sharp_);
                if (d.w > 0 && d.h > 0) drawnRects_.push_back(SDL_Rect{d.x, d.y, d.w, d.h});
            }
        } else {
            drawn = scaler_.Draw(*source, pixels, pitch, rect_, whole ? kWholeFrame : part, sharp_);
            drawnRects_.push_back(SDL_Rect{drawn.x, drawn.y, drawn.w, drawn.h});
        }
        FillSpans(spans_, pixels, pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const int status = whole ? SDL_UpdateWindowSurface(window)
                             : SDL_UpdateWindowSurfaceRects(window, drawnRects_.data(),
                                                            static_cast<int>(drawnRects_.size()));
    return status == 0 ? S_OK : E_FAIL;
}

HRESULT SdlScreen::ShowWithRenderer(const FrameSource* source) {
    if (renderer_ == nullptr || texture_ == nullptr) return E_FAIL;
    if (source != nullptr) {
        void* bits = nullptr;
        int texturePitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &bits, &texturePitch) != 0) return E_FAIL;
        for (int32_t y = 0; y < kFrameHeight; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * texturePitch);
            if (source->pixels != nullptr) {
                std::memcpy(dst, source->pixels + static_cast<ptrdiff_t>(y) * source->pixelPitch,
                            kFrameWidth * sizeof(uint32_t));
            } else {
                ConvertRow(source->indexes + static_cast<ptrdiff_t>(y) * source->indexPitch, dst, kFrameWidth,
                           source->lut);
            }
        }
        SDL_UnlockTexture(texture_);
    }
    // The frame's place in the drawable, in its pixels (high-DPI windows
    // have more of them than the window has units).
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return E_FAIL;
    rect_ = PlaceFrame(scale_, w, h);
    sharp_ = ResolveScaling(scale_, w, h) == Scaling::Sharp;
    SDL_Texture* shown = texture_;
    if (source != nullptr && sharp_ && WholeScale(rect_) == 0) {
        // Whole multiples first (nearest), then linear filtering down to the
        // frame's place; without render targets, nearest all the way.
        if (SDL_Texture* target = SharpTarget(SharpFactor(rect_))) {
            if (SDL_SetRenderTarget(renderer_, target) == 0) {
                const int copied = SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                if (copied == 0) shown = target;
            }
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (source != nullptr) {
        const SDL_Rect dst{rect_.x, rect_.y, rect_.w, rect_.h};
        if (SDL_RenderCopy(renderer_, shown, nullptr, &dst) != 0) return E_FAIL;
    }
    PlaceMarks(source);
    if (!DrawMarksWithRenderer()) return E_FAIL;
    SDL_RenderPresent(renderer_);
    return S_OK;
}

SDL_Texture* SdlScreen::SharpTarget(int32_t factor) {
    if (target_ != nullptr && targetFactor_ == factor) return target_;
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetFactor_ = 0;
    if (!SDL_RenderTargetSupported(renderer_)) return nullptr;
    const int32_t asked = factor;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
        // As large a multiple as the renderer takes.
        while (factor > 1 && (kFrameWidth * factor > info.max_texture_width ||
                              kFrameHeight * factor > info.max_texture_height)) {
            --factor;
        }
    }
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kFrameWidth * factor,
                                kFrameHeight * factor);
    if (target_ == nullptr) return nullptr;
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    targetFactor_ = asked;
    return target_;
}

HRESULT SdlScreen::ShowFrame(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette, bool whole) {
    // On the surface, only what changed since the frame shown (the game
    // redraws every frame; much of it stays the same).
    if (whole) parts_.assign(1, kWholeFrame);
    const FrameRect part = whole ? kWholeFrame : ChangedPart(pixels, pitch, palette);
    const HRESULT hr = Show(&Source(pixels, pitch, palette, part), whole, part);
    // Once this succeeds, the surface shows the frame with the overlay; the
    // frame becomes the display's presented one.
    surfaceShowsPresented_ = SUCCEEDED(hr) && spans_.empty();
    composedValid_ = SUCCEEDED(hr) && !overlay_.Empty();
    if (SUCCEEDED(hr)) overlayChange_ = FrameRect{};
    return hr;
}

void SdlScreen::Repaint() {
    if (window == nullptr) return;
    const DisplayShared* frames = frames_.get();
    int32_t shownPitch = 0;
    const uint8_t* shown = frames != nullptr ? frames->PresentedPixels(&shownPitch) : nullptr;
    if (shown == nullptr || frames->presentedPalette.size() != 256) {
        Show(nullptr, true);
        surfaceShowsPresented_ = false;
        return;
    }
    ShowFrame(shown, shownPitch, frames->presentedPalette.data(), true);
}

bool SdlScreen::IsDrawnSurface(const SDL_Surface* surface) const {
    return surface == lastSurface_ && surface->userdata == this && surface->w == lastW_ && surface->h == lastH_;
}

void SdlScreen::Reshow() {
    // The surface holds what the window should show, borders and all: the
    // window system only takes it again.
    SDL_Surface* surface = useSurface_ && window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface != nullptr && IsDrawnSurface(surface) && surfaceShowsPresented_ && overlayChange_.w <= 0 &&
        SDL_UpdateWindowSurface(window) == 0) {
        return;
    }
    Repaint();
}

void SdlScreen::Refresh() {
    const DisplayShared* frames = frames_.get();
    int32_t shownPitch = 0;
    const uint8_t* shown = frames != nullptr ? frames->PresentedPixels(&shownPitch) : nullptr;
    if (window == nullptr || !surfaceShowsPresented_ || shown == nullptr || frames->presentedPalette.size() != 256) {
        Repaint();
        return;
    }
    ShowFrame(shown, shownPitch, frames->presentedPalette.data(), false);
}

HRESULT SdlScreen::Present(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
    if (window == nullptr) return E_FAIL;
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = ShowFrame(pixels, pitch, palette, false);
    Record(MsSince(start));
    if (firstFrameMs_ < 0 && SUCCEEDED(hr)) firstFrameMs_ = MsSince(g_processStart);
    return hr;
}

void SdlScreen::SetScaling(Scaling scale) {
    if (scale == scale_) return;
    scale_ = scale;
    lastSurface_ = nullptr;  // placed again at the next show
    Repaint();
}

void SdlScreen::SetOverlay(const Overlay& overlay) {
    if (overlay == overlay_) return;
    // Only where the frame under it differs is drawn again.
    overlayChange_ = Union(overlayChange_, OverlayChange(overlay_, overlay));
    overlay_ = overlay;
    if (overlay_.Empty()) {
        composed_.clear();
        composed_.shrink_to_fit();
        composedValid_ = false;
    }
    Refresh();
}

void SdlScreen::SetOptions(const SdlOptions& options) {
    const bool vsync = options.vsync != options_.vsync;
    options_ = options;
    if (vsync && renderer_ != nullptr) SDL_RenderSetVSync(renderer_, options_.vsync ? 1 : 0);
    SetScaling(options.scale);
}

void SdlScreen::FramePixel(int windowX, int windowY, int32_t* x, int32_t* y) const {
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    // The drawable's pixels per window unit (high-DPI windows have more).
    int dw = ww;
    int dh = wh;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    } else if (lastW_ > 0 && lastH_ > 0) {
        dw = lastW_;
        dh = lastH_;
    }
    const double px = ww > 0 ? (windowX + 0.5) * dw / ww : windowX + 0.5;
    const double py = wh > 0 ? (windowY + 0.5) * dh / wh : windowY + 0.5;
    if (rect_.w <= 0 || rect_.h <= 0) {
        *x = windowX;
        *y = windowY;
        return;
    }
    *x = static_cast<int32_t>(std::floor((px - rect_.x) * kFrameWidth / rect_.w));
    *y = static_cast<int32_t>(std::floor((py - rect_.y) * kFrameHeight / rect_.h));
}

void SdlScreen::Record(double ms) {
    if (presentMs_.size() < kMaxTimedPresents) presentMs_.push_back(static_cast<float>(ms));
}

PresentStats SdlScreen::Stats() const {
    PresentStats stats;
    stats.windowShownMs = windowShownMs_;
    stats.firstFrameMs = firstFrameMs_;
    stats.frames = presentMs_.size();
    if (presentMs_.empty()) return stats;
    std::vector<float> sorted = presentMs_;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    stats.medianMs = n % 2 ? sorted[n / 2] : (double{sorted[n / 2 - 1]} + sorted[n / 2]) / 2;
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
    stats.p99Ms = sorted[std::min(n - 1, rank == 0 ? 0 : rank - 1)];
    stats.maxMs = sorted.back();
    return stats;
}

namespace {

class SdlVideo final : public MemoryVideoService {
public:
    explicit SdlVideo(std::shared_ptr<SdlShared> shared) : MemoryVideoService(shared->display), shared_(std::move(shared)) {
        shared_->display->needsPresenter = true;
    }

    void SetOverlay(const Overlay& overlay) override {
        shared_->overlay = overlay;
        if (shared_->screen) shared_->screen->SetOverlay(overlay);
    }
    void SetScaling(Scaling scaling) override {
        shared_->options.scale = scaling;  // for a window opened later
        if (shared_->screen) shared_->screen->SetScaling(scaling);
    }
    void SetMarks(const std::vector<Mark>& marks) override {
        if (shared_->screen) shared_->screen->SetMarks(marks);
    }

    std::string PresentPath() const override { return shared_->screen ? shared_->screen->Path() : std::string(); }
    std::string PresentPathReason() const override {
        return shared_->screen ? shared_->screen->PathReason() : std::string();
    }
    PresentStats GetPresentStats() const override {
        return shared_->screen ? shared_->screen->Stats() : PresentStats{};
    }

private:
    std::shared_ptr<SdlShared> shared_;
};

}  // namespace

std::shared_ptr<VideoService> CreateSdlVideo(std::shared_ptr<SdlShared> shared) {
    return std::make_shared<SdlVideo>(std::move(shared));
}

}  // namespace plat
