// The browser backend's display: at every flip the 8-bit back buffer goes
// through the palette into an RGBA buffer, which the canvas takes with
// putImageData. The page scales the canvas by whole multiples with
// image-rendering: pixelated. The marks go into the same 640 x 480 picture
// (the canvas has no more pixels than the frame).
#include <emscripten.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/convert.h"
#include "platform/marks.h"
#include "platform/present.h"
#include "platform/web/web_context.h"

// Shows the 640 x 480 RGBA frame at `rgba` on the canvas. The image data is
// a view of the program's memory, made again when the memory has grown.
EM_JS(void, pexa_web_present, (const uint8_t* rgba, int width, int height), {
    let s = Module.pexaScreen;
    if (!s || s.buffer !== HEAPU8.buffer || s.ptr !== rgba) {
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
    if (!Module.pexaFirstFrameAt) {
        Module.pexaFirstFrameAt = performance.now();
        if (Module.pexaOnFirstFrame) Module.pexaOnFirstFrame();
    }
});

namespace plat::web {

namespace {

// 0xAARRGGBB as the canvas's bytes R, G, B, A.
uint32_t CanvasOrder(uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }

class WebScreen {
public:
    WebScreen() : rgba_(size_t(kScreenWidth) * kScreenHeight) {}

    // The platform's overlay over the frame (pause, help, volume), never in
    // the game's frames; shown again at once over the last frame.
    void SetOverlay(const Overlay& overlay, const DisplayShared& frames) {
        overlay_ = overlay;
        int32_t pitch = 0;
        const uint8_t* shown = frames.PresentedPixels(&pitch);
        if (shown != nullptr && frames.presentedPalette.size() == 256)
            Present(shown, pitch, frames.presentedPalette.data());
    }
    const Overlay& CurrentOverlay() const { return overlay_; }
    void SetMarks(const std::vector<Mark>& marks) { marks_ = marks; }

    HRESULT Present(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
        const bool marked = !marks_.empty() && !overlay_.dim;
        if (!overlay_.Empty()) {
            // Composed as ARGB, then put in the canvas's R, G, B, A order.
            ComposeFrame(pixels, pitch, palette, overlay_, rgba_.data(), kScreenWidth);
            if (marked) DrawMarks(FrameSource{nullptr, 0, nullptr, rgba_.data(), kScreenWidth}, nullptr);
            for (uint32_t& p : rgba_) p = CanvasOrder(p);
            pexa_web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), kScreenWidth, kScreenHeight);
            return S_OK;
        }
        if (!lutValid_ || std::memcmp(lutPalette_, palette, sizeof lutPalette_) != 0) {
            std::memcpy(lutPalette_, palette, sizeof lutPalette_);
            // Bytes R, G, B, A in memory: the canvas's order.
            for (int i = 0; i < 256; ++i)
                lut_[i] = 0xFF000000u | (uint32_t{palette[i].blue} << 16) | (uint32_t{palette[i].green} << 8) |
                          palette[i].red;
            lutValid_ = true;
        }
        ConvertIndexed(rgba_.data(), kScreenWidth * 4, pixels, pitch, kScreenWidth, kScreenHeight, lut_);
        if (marked) {
            BuildLut(palette, false, argbLut_);
            DrawMarks(FrameSource{pixels, pitch, argbLut_, nullptr, 0}, CanvasOrder);
        }
        pexa_web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), kScreenWidth, kScreenHeight);
        return S_OK;
    }

private:
    // The marks over the frame in rgba_, their colours read from `frame`.
    void DrawMarks(const FrameSource& frame, uint32_t (*order)(uint32_t)) {
        RasteriseMarks(marks_, FrameRect{0, 0, kScreenWidth, kScreenHeight}, frame, &spans_);
        FillSpans(spans_, rgba_.data(), kScreenWidth, order);
    }

    Overlay overlay_;
    std::vector<Mark> marks_;
    std::vector<MarkSpan> spans_;
    uint32_t argbLut_[256] = {};
    std::vector<uint32_t> rgba_;
    uint32_t lut_[256] = {};
    PaletteEntry lutPalette_[256] = {};
    bool lutValid_ = false;
};

class WebVideo final : public MemoryVideoService {
public:
    explicit WebVideo(std::shared_ptr<WebShared> shared)
        : MemoryVideoService(shared->display), shared_(std::move(shared)), screen_(std::make_shared<WebScreen>()) {
        shared_->display->present = [screen = screen_](const uint8_t* pixels, int32_t pitch,
                                                        const PaletteEntry* palette) {
            return screen->Present(pixels, pitch, palette);
        };
    }

    void SetOverlay(const Overlay& overlay) override { screen_->SetOverlay(overlay, *shared_->display); }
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

std::shared_ptr<VideoService> CreateWebVideo(std::shared_ptr<WebShared> shared) {
    return std::make_shared<WebVideo>(std::move(shared));
}

}  // namespace plat::web
