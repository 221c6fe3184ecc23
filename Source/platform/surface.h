// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// In-memory 8-bit surfaces shared by every backend: picture surfaces, the
// primary surface with its back buffer, and the row copies behind BltFast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/platform.h"

namespace plat {

namespace simd {
struct WindowKernels;
}

class MemorySurface;

// State shared by every surface of one backend: surface loss and what the
// last flip showed.
struct DisplayShared {
    // Surfaces made or restored before the latest loss are lost.
    uint64_t lossEpoch = 0;

    // Shows one 640 x 480 frame through the palette (the SDL window); unset
    // where nothing is shown (headless).
    std::function<HRESULT(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette)> present;

    // What the last flip showed. The pixels stay in the front surface the
    // flip left (presentedSurface) until they are about to change or the
    // surface goes; then they are copied into presentedPixels and the
    // pointer is cleared. So a flip copies nothing.
    bool presented = false;
    const MemorySurface* presentedSurface = nullptr;
    std::vector<uint8_t> presentedPixels;  // 640 x 480, pitch 640, sized at the first flip
    std::vector<PaletteEntry> presentedPalette;

    // The SDL display has no primary surface before its window is open.
    bool needsPresenter = false;

    std::vector<PaletteEntry> palette;  // the palette set last; empty when none
    const MemorySurface* liveBack = nullptr;  // back buffer of the newest primary

    // The presented frame where it lies now (the front surface, or the copy
    // kept of it) and its pitch; null before the first flip.
    const uint8_t* PresentedPixels(int32_t* pitch) const;

    // Backend::GetPresentedFrame for the backends over this display.
    bool GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const;
    // Copies the presented frame out of presentedSurface before its pixels
    // change (no allocation: presentedPixels is already sized).
    void KeepPresentedCopy() noexcept;
};

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// Row copies. Opaque: every byte. Keyed: bytes with (value - low) <= (high -
// low), unsigned, are left out; low > high leaves out nothing; with the
// kernel of the vector variant in use (platform/simd/simd.h). The regions
// must not overlap.
void CopyRect(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
              int32_t width, int32_t height);
void CopyRectKeyed(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                   int32_t width, int32_t height, uint8_t low, uint8_t high);

// Blits between our surfaces take the vector variant's copies that may read
// the 64 bytes every surface has after its pixels. With a variant that has
// window kernels (avx512bw and up), a keyed blit of whole rows of a mostly
// keyed-out picture goes instead through 64-pixel windows over just the
// unkeyed pixels, kept with the picture (see KeyedWindowsRule, KeyedBand),
// and a tall rectangle that is not whole rows draws only its rows holding
// unkeyed pixels (KeyedRows).

// When a keyed blit goes through windows: its rectangle
// spans whole rows of a picture at least 64 pixels wide and holds at least
// minBlocks blocks of 64 pixels (a row's last block may be partial), and
// the windows its rows need come to at most maxPercent of those blocks;
// otherwise it compares every block. A window costs more than a block
// compared in turn (its place is read from a list), so windows pay only
// where most of the rows are keyed out.
struct KeyedWindowsRule {
    int64_t minBlocks;
    int32_t maxPercent;
};
inline constexpr KeyedWindowsRule kDefaultKeyedWindowsRule{256, 50};
// Sets the rule (for tests and benchmarks); gives the one before.
KeyedWindowsRule SetKeyedWindowsRule(KeyedWindowsRule rule);

// Rows of a keyed picture that a blit drew whole, as found at its first
// such blit after the picture's pixels or key changed: 64-pixel windows
// holding, between them, every pixel of those rows outside the key (in each
// row, from its first such pixel, as few as cover them, each starting at a
// 64-byte line of the destination where that covers the same pixels), each
// window's bytes copied out, 64-byte aligned, one after another (the key's
// low value where a window passes the row's end), so that a blit reads them
// in order and none of the keyed-out bytes between them.
struct KeyedBand {
    int32_t top = 0;
    int32_t height = 0;
    ptrdiff_t dstPitch = 0;  // the places below are for this destination pitch
    bool pays = false;       // false: the compare pays better, nothing is kept
    std::vector<uint32_t> place;  // each window's place: (row - top) * dstPitch + x
    std::vector<uint8_t> storage;  // the windows' bytes, from storage.data() + offset
    size_t offset = 0;

    const uint8_t* Bytes() const { return storage.data() + offset; }
    size_t HeapBytes() const { return place.capacity() * sizeof(uint32_t) + storage.capacity(); }
};

// The rows of a rectangle of a keyed picture that hold a pixel outside the
// key, first .. last - 1 from its top (none when first == last), as found
// at the first keyed blit of that rectangle after the pixels or key changed.
struct KeyedRows {
    RECT rect{0, 0, 0, 0};  // empty: not used
    int32_t first = 0;
    int32_t last = 0;
};

// A surface of width x height index bytes, rows padded to a multiple of 16;
// 64 bytes more follow the last row, so that a 64-byte load starting
// anywhere in the pixels stays inside the allocation.
class MemorySurface final : public Surface {
public:
    static constexpr int32_t kMaxSide = 16384;

    // E_INVALIDARG for a side <= 0 or > kMaxSide, E_OUTOFMEMORY when the
    // pixels cannot be had.
    static HRESULT Create(int32_t width, int32_t height, std::shared_ptr<DisplayShared> shared,
                          std::unique_ptr<MemorySurface>* out);
    ~MemorySurface() override;
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    HRESULT Lock(LockedRect* out) override;
    void Unlock() override {
        locked_ = false;
        keyedCurrent_ = false;
    }
    HRESULT Restore() override;
    void SetColorKey(uint8_t low, uint8_t high) override;
    HRESULT BltFast(int32_t x, int32_t y, Surface& src, const RECT& rect, bool keyed) override;
    // The same from a surface known to be ours (BlitMemory).
    HRESULT Blt(int32_t x, int32_t y, MemorySurface& src, const RECT& rect, bool keyed);

    int32_t Pitch() const { return pitch_; }
    const uint8_t* Pixels() const { return pixels_.get(); }
    bool IsLost() const { return epoch_ < shared_->lossEpoch; }
    bool IsLocked() const { return locked_; }
    // Exchanges the pixels of two surfaces of the same size (a flip).
    void SwapPixels(MemorySurface& other);

    // The windows kept for keyed blits of whole rows (those of the bands
    // that pay), and the heap bytes the bands hold; none once the pixels or
    // the key changed, until the next such blit.
    size_t KeyedWindowCount() const;
    size_t KeyedBandBytes() const;

private:
    MemorySurface(int32_t width, int32_t height, int32_t pitch, std::unique_ptr<uint8_t[]> pixels,
                  std::shared_ptr<DisplayShared> shared);

    // The pixels may be about to change: a presented frame still in them
    // is copied aside.
    void PixelsChanging();
    // Draws the unkeyed pixels of rows top .. top + height - 1 (whole rows)
    // to dst through their band's windows, finding them first if needed;
    // false (nothing drawn) when the rule says the compare pays better.
    bool CopyKeyedByWindows(const simd::WindowKernels& kernels, uint8_t* dst, ptrdiff_t dstPitch, int32_t top,
                            int32_t height);
    // The rows of `rect` holding unkeyed pixels, first .. last - 1 from the
    // rectangle's top, finding them first if needed; false when unknown
    // (no memory).
    bool KeyedRowsOf(const simd::WindowKernels& kernels, const RECT& rect, int32_t* first, int32_t* last);
    // Drops what keyed blits kept if the pixels or key changed since.
    void RefreshKeyed();

    int32_t width_;
    int32_t height_;
    int32_t pitch_;
    std::unique_ptr<uint8_t[]> pixels_;
    std::shared_ptr<DisplayShared> shared_;
    uint64_t epoch_;
    bool locked_ = false;
    bool hasKey_ = false;
    uint8_t keyLow_ = 0;
    uint8_t keyHigh_ = 0;
    // What keyed blits of this picture keep (variants with window
    // kernels); all of it stale when !keyedCurrent_, dropped at the next
    // such blit.
    // Bands: at most kMaxBands, replaced in turn.
    static constexpr size_t kMaxBands = 4;
    std::vector<KeyedBand> bands_;
    size_t nextBand_ = 0;
    // Keyed blits of at least kTrimMinRows rows that are not whole rows
    // draw only the rows of their rectangle holding unkeyed pixels, kept for
    // kTrimSlots rectangles, by place in the picture.
    static constexpr int64_t kTrimMinRows = 48;
    static constexpr size_t kTrimSlots = 32;
    std::vector<KeyedRows> rows_;
    bool keyedCurrent_ = false;
};

// The primary surface: the visible 640 x 480 buffer and one back buffer.
class MemoryPrimary final : public PrimarySurface {
public:
    static HRESULT Create(std::shared_ptr<DisplayShared> shared, std::unique_ptr<PrimarySurface>* out);
    ~MemoryPrimary() override;

    int32_t Width() const override { return front_->Width(); }
    int32_t Height() const override { return front_->Height(); }
    HRESULT Lock(LockedRect* out) override { return front_->Lock(out); }
    void Unlock() override { front_->Unlock(); }
    HRESULT Restore() override;
    void SetColorKey(uint8_t low, uint8_t high) override { front_->SetColorKey(low, high); }
    HRESULT BltFast(int32_t x, int32_t y, Surface& src, const RECT& rect, bool keyed) override {
        return front_->BltFast(x, y, src, rect, keyed);
    }

    HRESULT GetBackBuffer(Surface** out) override;
    HRESULT SetPalette(const PaletteEntry entries[256]) override;
    HRESULT Flip() override;

    MemorySurface& Front() { return *front_; }

private:
    MemoryPrimary(std::unique_ptr<MemorySurface> front, std::unique_ptr<MemorySurface> back,
                  std::shared_ptr<DisplayShared> shared);

    std::unique_ptr<MemorySurface> front_;
    std::unique_ptr<MemorySurface> back_;
    std::shared_ptr<DisplayShared> shared_;
    std::vector<PaletteEntry> palette_;
};

// A display whose surfaces live in memory.
class MemoryDisplay final : public Display {
public:
    explicit MemoryDisplay(std::shared_ptr<DisplayShared> shared) : shared_(std::move(shared)) {}

    HRESULT SetCooperativeLevel(HWND hwnd) override;
    HRESULT SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override;
    HRESULT CreatePrimarySurface(std::unique_ptr<PrimarySurface>* out) override;
    HRESULT CreateSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* out) override;

private:
    std::shared_ptr<DisplayShared> shared_;
};

// A video service whose displays are memory displays over one shared state
// (the SDL and browser backends; they present through DisplayShared::present).
class MemoryVideoService : public VideoService {
public:
    explicit MemoryVideoService(std::shared_ptr<DisplayShared> display) : display_(std::move(display)) {}

    HRESULT CreateDisplay(std::unique_ptr<Display>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        out->reset(new (std::nothrow) MemoryDisplay(display_));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    bool GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const override {
        return display_->GetPresentedFrame(pixels, palette);
    }

private:
    std::shared_ptr<DisplayShared> display_;
};

}  // namespace plat
