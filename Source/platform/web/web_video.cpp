// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's display: at every flip the 8-bit back buffer goes
// through the palette into an RGBA buffer, which the canvas takes with
// putImageData. The page says how much room it has (in device pixels); the
// frame takes its place there by the scale mode, as on the desktop: whole
// multiples and the other nearest-neighbour modes keep the canvas at 640 x
// 480 and let CSS enlarge it (image-rendering: pixelated), sharp scaling
// draws the scaled frame itself at the canvas's size, one canvas pixel to
// each device pixel. The marks go over the picture at the canvas's
// resolution.
#include <emscripten.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/convert.h"
#include "platform/marks.h"
#include "platform/present.h"
#include "platform/web/web_context.h"

// Shows the RGBA frame at `rgba` (width x height, the canvas's size) on the
// canvas. The image data is a view of the program's memory, made again when
// the memory has grown or the frame's size changed.
EM_JS(void, pexa_web_present, (const uint8_t* rgba, int width, int height), {
    let s = Module.pexaScreen;
    if (!s || s.buffer !== HEAPU8.buffer || s.ptr !== rgba || s.image.width !== width || s.image.height !== height) {
        const canvas = document.getElementById('canvas');
        s = Module.pexaScreen = {
            buffer: HEAPU8.buffer,
            ptr: rgba,
            image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height),
            context: canvas.getContext('2d', {alpha: false}),
        };
    }
    s.context.putImageData(s.image, 0, 0);
    Module.pexaFrames = (Module.pexaFrames || 0) + 1;
    // The page's first frame (its prompt, its figures): the title, drawn at
    // the end of the start-up. The keys pressed from then on are the game's
    // (web_input.cpp keeps those made before its first read).
    if (!Module.pexaFirstFrameAt) {
        Module.pexaFirstFrameAt = performance.now();
        if (Module.pexaOnFirstFrame) Module.pexaOnFirstFrame();
    }
});

// The room the page gives the frame, in device pixels, and the device pixels
// of a CSS pixel (the page's Module.pexaRoom); 0 x 0 when the page says
// nothing.
EM_JS(void, pexa_web_room, (int* width, int* height, double* ratio), {
    const room = Module.pexaRoom ? Module.pexaRoom() : {width: 0, height: 0, ratio: 1};
    HEAP32[width >> 2] = room.width;
    HEAP32[height >> 2] = room.height;
    HEAPF64[ratio >> 3] = room.ratio;
});

// The canvas's own size (its pixels) and its size on the page (CSS pixels).
EM_JS(void, pexa_web_size_canvas, (int width, int height, double cssWidth, double cssHeight), {
    const canvas = document.getElementById('canvas');
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    Module.pexaCanvasFit = {width, height, cssWidth, cssHeight};
});

namespace plat::web {

namespace {

// 0xAARRGGBB as the canvas's bytes R, G, B, A.
uint32_t CanvasOrder(uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }

class WebScreen;
WebScreen* g_screen = nullptr;  // for the page's resize

class WebScreen {
public:
    explicit WebScreen(Scaling scale, std::shared_ptr<const DisplayShared> frames)
        : scale_(scale), frames_(std::move(frames)), rgba_(size_t(kScreenWidth) * kScreenHeight) {
        g_screen = this;
    }
    ~WebScreen() {
        if (g_screen == this) g_screen = nullptr;
    }

    // The platform's overlay over the frame (pause, help, volume), never in
    // the game's frames; shown again at once over the last frame.
    void SetOverlay(const Overlay& overlay) {
        overlay_ = overlay;
        ShowAgain();
    }
    const Overlay& CurrentOverlay() const { return overlay_; }
    void SetMarks(const std::vector<Mark>& marks) { marks_ = marks; }

    void SetScaling(Scaling scale) {
        scale_ = scale;
        fitted_ = false;
        ShowAgain();
    }

    // The page's room changed: placed again, the last frame shown again.
    void Refit() {
        fitted_ = false;
        ShowAgain();
    }

    HRESULT Present(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
        Fit();
        const bool marked = !marks_.empty() && !overlay_.dim;
        if (!overlay_.Empty()) {
            // Composed as ARGB (the marks' colours read from that), then put
            // in the canvas's R, G, B, A order.
            composed_.resize(size_t(kScreenWidth) * kScreenHeight);
            ComposeFrame(pixels, pitch, palette, overlay_, composed_.data(), kScreenWidth);
            if (marked) PlaceMarks(FrameSource{nullptr, 0, nullptr, composed_.data(), kScreenWidth});
            for (uint32_t& p : composed_) p = CanvasOrder(p);
            Draw(FrameSource{nullptr, 0, nullptr, composed_.data(), kScreenWidth}, marked);
            return S_OK;
        }
        if (!lutValid_ || std::memcmp(lutPalette_, palette, sizeof lutPalette_) != 0) {
            std::memcpy(lutPalette_, palette, sizeof lutPalette_);
            // Bytes R, G, B, A in memory: the canvas's order (the scaler
            // mixes each byte alike, whatever its colour).
            for (int i = 0; i < 256; ++i)
                lut_[i] = 0xFF000000u | (uint32_t{palette[i].blue} << 16) | (uint32_t{palette[i].green} << 8) |
                          palette[i].red;
            lutValid_ = true;
        }
        if (marked) {
            BuildLut(palette, false, argbLut_);
            PlaceMarks(FrameSource{pixels, pitch, argbLut_, nullptr, 0});
        }
        Draw(FrameSource{pixels, pitch, lut_, nullptr, 0}, marked);
        return S_OK;
    }

private:
    void ShowAgain() {
        int32_t pitch = 0;
        const uint8_t* shown = frames_->PresentedPixels(&pitch);
        if (shown != nullptr && frames_->presentedPalette.size() == 256)
            Present(shown, pitch, frames_->presentedPalette.data());
    }

    // The canvas for the page's room now: its size, and on the page.
    void Fit() {
        int w = 0;
        int h = 0;
        double ratio = 1;
        pexa_web_room(&w, &h, &ratio);
        if (!(ratio > 0)) ratio = 1;
        if (fitted_ && w == roomW_ && h == roomH_ && ratio == ratio_) return;
        fitted_ = true;
        roomW_ = w;
        roomH_ = h;
        ratio_ = ratio;
        // Before the page says anything: the frame at 1x.
        const FrameRect rect = w > 0 && h > 0 ? PlaceFrame(scale_, w, h) : FrameRect{0, 0, kScreenWidth, kScreenHeight};
        sharp_ = w > 0 && h > 0 && ResolveScaling(scale_, w, h) == Scaling::Sharp && WholeScale(rect) == 0;
        canvasW_ = sharp_ ? rect.w : kScreenWidth;
        canvasH_ = sharp_ ? rect.h : kScreenHeight;
        rgba_.assign(size_t(canvasW_) * size_t(canvasH_), 0xFF000000u);
        pexa_web_size_canvas(canvasW_, canvasH_, rect.w / ratio, rect.h / ratio);
    }

    // The marks over `frame` (0xAARRGGBB) at the canvas's resolution.
    void PlaceMarks(const FrameSource& frame) {
        RasteriseMarks(marks_, FrameRect{0, 0, canvasW_, canvasH_}, frame, &spans_);
    }

    // `source` (in the canvas's order) on the canvas, the marks over it.
    void Draw(const FrameSource& source, bool marked) {
        if (sharp_) {
            scaler_.Draw(source, rgba_.data(), canvasW_, FrameRect{0, 0, canvasW_, canvasH_}, true);
        } else if (source.pixels != nullptr) {
            std::memcpy(rgba_.data(), source.pixels, rgba_.size() * sizeof(uint32_t));
        } else {
            ConvertIndexed(rgba_.data(), kScreenWidth * 4, source.indexes, source.indexPitch, kScreenWidth,
                           kScreenHeight, source.lut);
        }
        if (marked) FillSpans(spans_, rgba_.data(), canvasW_, CanvasOrder);
        pexa_web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), canvasW_, canvasH_);
    }

    Scaling scale_;
    std::shared_ptr<const DisplayShared> frames_;
    Overlay overlay_;
    std::vector<Mark> marks_;
    std::vector<MarkSpan> spans_;
    uint32_t argbLut_[256] = {};
    std::vector<uint32_t> rgba_;     // the canvas's pixels
    std::vector<uint32_t> composed_;  // the frame with the overlay, in the canvas's order
    FrameScaler scaler_;
    uint32_t lut_[256] = {};
    PaletteEntry lutPalette_[256] = {};
    bool lutValid_ = false;
    bool fitted_ = false;
    bool sharp_ = false;
    int roomW_ = 0;
    int roomH_ = 0;
    double ratio_ = 1;
    int32_t canvasW_ = kScreenWidth;
    int32_t canvasH_ = kScreenHeight;
};

class WebVideo final : public MemoryVideoService {
public:
    WebVideo(std::shared_ptr<WebShared> shared, Scaling scale)
        : MemoryVideoService(shared->display),
          shared_(std::move(shared)),
          screen_(std::make_shared<WebScreen>(scale, shared_->display)) {
        shared_->display->present = [screen = screen_](const uint8_t* pixels, int32_t pitch,
                                                        const PaletteEntry* palette) {
            return screen->Present(pixels, pitch, palette);
        };
    }

    void SetOverlay(const Overlay& overlay) override { screen_->SetOverlay(overlay); }
    void SetScaling(Scaling scaling) override { screen_->SetScaling(scaling); }
    void SetMarks(const std::vector<Mark>& marks) override { screen_->SetMarks(marks); }
    std::string PresentPath() const override { return "canvas"; }
    std::string PresentPathReason() const override { return "the browser's 2D canvas (putImageData)"; }
    PresentStats GetPresentStats() const override { return PresentStats{}; }

    ~WebVideo() override { shared_->display->present = nullptr; }

private:
    std::shared_ptr<WebShared> shared_;
    std::shared_ptr<WebScreen> screen_;
};

}  // namespace

std::shared_ptr<VideoService> CreateWebVideo(std::shared_ptr<WebShared> shared, Scaling scale) {
    return std::make_shared<WebVideo>(std::move(shared), scale);
}

}  // namespace plat::web

// The page's room for the frame changed (a resize, full screen).
extern "C" EMSCRIPTEN_KEEPALIVE void pexa_web_fit() {
    if (plat::web::g_screen != nullptr) plat::web::g_screen->Refit();
}
