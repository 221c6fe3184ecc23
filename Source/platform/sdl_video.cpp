// The SDL display: the 8-bit back buffer converted through the palette into a
// streaming texture at every flip, scaled into the window.
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/convert.h"
#include "platform/sdl_context.h"

namespace plat {

// Open makes the window, renderer and texture in that order, and the destructor frees them in
// reverse, skipping what a failed Open never made. Present turns a frame of palette indices into
// texture pixels and then calls Repaint, which also works alone to show the last frame again.
// SdlVideo draws nothing itself: the displays it creates and the frames it reads back share one
// display state, held through SdlShared.
SdlScreen::~SdlScreen() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window != nullptr) SDL_DestroyWindow(window);
}

bool SdlScreen::Open(const std::string& title, bool fullscreen, int width, int height) {
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "pexa: no window: %s\n", SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    // Flags of 0 let SDL pick a renderer; if that fails, drawing falls back to the CPU.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "pexa: no renderer: %s\n", SDL_GetError());
        return false;
    }
    // Whole pixels when scaled up; read when the texture is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Renderers take no 8-bit textures: each flip goes through the palette
    // into this one.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight);
    if (texture_ == nullptr) {
        std::fprintf(stderr, "pexa: no texture: %s\n", SDL_GetError());
        return false;
    }
    // Keeps 4:3, with black bars where the window is of another shape.
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    // No frame has been presented yet, so this paints the new window black.
    Repaint();
    return true;
}

void SdlScreen::Repaint() {
    if (renderer_ == nullptr) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // A new streaming texture has undefined contents, so it is drawn only after a Present has
    // filled it.
    if (hasFrame_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

HRESULT SdlScreen::Present(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
    if (texture_ == nullptr) return E_FAIL;
    // The table is rebuilt only when the palette's bytes differ from the copy kept at the last
    // build, so frames with an unchanged palette skip the loop. The palette must hold 256 entries.
    if (!lutValid_ || std::memcmp(lutPalette_, palette, sizeof lutPalette_) != 0) {
        std::memcpy(lutPalette_, palette, sizeof lutPalette_);
        for (int i = 0; i < 256; ++i) {
            // Packs opaque ARGB to match the texture's format: red 255, green 128, blue 0 gives
            // 0xFFFF8000.
            lut_[i] = 0xFF000000u | (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) |
                      palette[i].blue;
        }
        lutValid_ = true;
    }
    void* bits = nullptr;
    int texturePitch = 0;
    // Locked memory is write-only and may not hold the previous frame, so the whole picture is
    // converted each time. SDL chooses the row pitch in bytes, which may exceed the width times
    // four.
    if (SDL_LockTexture(texture_, nullptr, &bits, &texturePitch) != 0) return E_FAIL;
    ConvertIndexed(static_cast<uint32_t*>(bits), texturePitch, pixels, pitch, kScreenWidth, kScreenHeight, lut_);
    SDL_UnlockTexture(texture_);
    hasFrame_ = true;
    Repaint();
    return S_OK;
}

namespace {

class SdlVideo final : public VideoService {
public:
    explicit SdlVideo(std::shared_ptr<SdlShared> shared) : shared_(std::move(shared)) {
        shared_->display->needsPresenter = true;
    }

    HRESULT CreateDisplay(std::unique_ptr<Display>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        // Without nothrow, a failed allocation would throw instead of returning E_OUTOFMEMORY.
        out->reset(new (std::nothrow) MemoryDisplay(shared_->display, nullptr));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    bool GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const override {
        return shared_->display->GetPresentedFrame(pixels, palette);
    }

private:
    std::shared_ptr<SdlShared> shared_;
};

}  // namespace

std::shared_ptr<VideoService> CreateSdlVideo(std::shared_ptr<SdlShared> shared) {
    return std::make_shared<SdlVideo>(std::move(shared));
}

}  // namespace plat
