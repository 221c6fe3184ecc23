// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/simd/simd.h"

namespace plat {

// ---------------------------------------------------------------------------
// DisplayShared

bool DisplayShared::GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const {
    // Before the first flip neither output is touched. After it, a null argument means the caller
    // does not want that part.
    if (!presented) return false;
    if (pixels != nullptr) {
        if (presentedSurface != nullptr) {
            pixels->resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
            // The surface may have padded rows, so they are packed here to a pitch of exactly 640,
            // the layout presentedPixels already has.
            CopyRect(pixels->data(), kScreenWidth, presentedSurface->Pixels(), presentedSurface->Pitch(),
                     kScreenWidth, kScreenHeight);
        } else {
            *pixels = presentedPixels;
        }
    }
    if (palette != nullptr) *palette = presentedPalette;
    return true;
}

// Gives a pointer into live storage, not a copy. When the frame still lies in the front surface,
// the next change to that surface moves the frame to presentedPixels, so ask again rather than
// hold the pointer across a blit, lock or flip. The pitch is written only when the result is not
// null.
const uint8_t* DisplayShared::PresentedPixels(int32_t* pitch) const {
    if (!presented) return nullptr;
    if (presentedSurface != nullptr) {
        *pitch = presentedSurface->Pitch();
        return presentedSurface->Pixels();
    }
    if (presentedPixels.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight) return nullptr;
    *pitch = kScreenWidth;
    return presentedPixels.data();
}

void DisplayShared::KeepPresentedCopy() noexcept {
    // The pointer is cleared before the size test, so the shared state stops referring to the
    // surface on either way out. If the buffer is not 640 x 480 bytes the frame is dropped, and
    // PresentedPixels then gives null.
    const MemorySurface* from = presentedSurface;
    presentedSurface = nullptr;
    if (from == nullptr || presentedPixels.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight) return;
    CopyRect(presentedPixels.data(), kScreenWidth, from->Pixels(), from->Pitch(), kScreenWidth, kScreenHeight);
}

// ---------------------------------------------------------------------------
// Row copies

void CopyRect(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
              int32_t width, int32_t height) {
    // The width must not be negative: the conversion to size_t would turn it into a huge count.
    // Blt checks its rectangle before it comes here.
    const size_t bytes = static_cast<size_t>(width);
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(dst, src, bytes);
        dst += dstPitch;
        src += srcPitch;
    }
}

void CopyRectKeyed(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                   int32_t width, int32_t height, uint8_t low, uint8_t high) {
    simd::Active().keyedCopy(dst, dstPitch, src, srcPitch, width, height, low, high);
}

namespace {

// The two halves of the rule are separate atomics used with relaxed order. They carry no other
// data between threads, and a blit reads each one on its own.
std::atomic<int64_t> g_windowsMinBlocks{kDefaultKeyedWindowsRule.minBlocks};
std::atomic<int32_t> g_windowsMaxPercent{kDefaultKeyedWindowsRule.maxPercent};

}  // namespace

KeyedWindowsRule SetKeyedWindowsRule(KeyedWindowsRule rule) {
    const KeyedWindowsRule before{g_windowsMinBlocks.exchange(rule.minBlocks, std::memory_order_relaxed),
                                  g_windowsMaxPercent.exchange(rule.maxPercent, std::memory_order_relaxed)};
    return before;
}

// ---------------------------------------------------------------------------
// MemorySurface

MemorySurface::MemorySurface(int32_t width, int32_t height, int32_t pitch,
                             std::unique_ptr<uint8_t[]> pixels, std::shared_ptr<DisplayShared> shared)
    : width_(width),
      height_(height),
      pitch_(pitch),
      pixels_(std::move(pixels)),
      shared_(std::move(shared)),
      epoch_(shared_->lossEpoch) {
    memory_ = this;
}

MemorySurface::~MemorySurface() {
    // Runs while pixels_ is still allocated, since members are destroyed after this body. Without
    // it presentedSurface would dangle and the presented frame would be lost with the surface.
    if (shared_->presentedSurface == this) shared_->KeepPresentedCopy();
}

HRESULT MemorySurface::Create(int32_t width, int32_t height, std::shared_ptr<DisplayShared> shared,
                              std::unique_ptr<MemorySurface>* out) {
    if (out == nullptr || !shared) return E_INVALIDARG;
    // Cleared before the size checks, so a refused size or failed allocation leaves the caller
    // with null rather than an older surface.
    out->reset();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return E_INVALIDARG;
    // Rounds up to the next multiple of 16: a width of 100 gives 115 & ~15 = 112, and 640 stays
    // 640.
    const int32_t pitch = (width + 15) & ~15;
    // For 640 x 480 this is 307200 + 64 = 307264 bytes. The trailing 64 are what the "Spare"
    // copies in Blt may read past the last row.
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height) + 64;
    // The empty parentheses zero the bytes, so a new surface starts as index 0 throughout.
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]());
    if (!pixels) return E_OUTOFMEMORY;
    out->reset(new (std::nothrow) MemorySurface(width, height, pitch, std::move(pixels), std::move(shared)));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MemorySurface::Lock(LockedRect* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = LockedRect{};
    if (IsLost()) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    // Must come before the pointer is handed out: writes through it cannot be seen here, so a
    // presented frame has to be copied aside now. It comes after the checks so that a refused lock
    // costs no copy.
    PixelsChanging();
    locked_ = true;
    out->bits = pixels_.get();
    out->pitch = pitch_;
    out->width = width_;
    out->height = height_;
    return S_OK;
}

HRESULT MemorySurface::Restore() {
    // A surface is lost while its epoch is below the shared one, so taking the current value ends
    // the loss. The pixels are neither reallocated nor cleared.
    epoch_ = shared_->lossEpoch;
    keyedCurrent_ = false;
    return S_OK;
}

// Only what keyed blits kept depends on the key. The pixels stay as they are, so a presented frame
// needs no copy and PixelsChanging is not called.
void MemorySurface::SetColorKey(uint8_t low, uint8_t high) {
    hasKey_ = true;
    keyLow_ = low;
    keyHigh_ = high;
    keyedCurrent_ = false;
}

// Surfaces of different size or pitch are left alone without any error. Just the pixel buffers
// change hands: key, lock state and epoch stay with their surface.
void MemorySurface::SwapPixels(MemorySurface& other) {
    if (other.width_ == width_ && other.height_ == height_ && other.pitch_ == pitch_) {
        // Both calls come before the swap, because KeepPresentedCopy reads through the surface and
        // would otherwise copy the other one's frame.
        PixelsChanging();
        other.PixelsChanging();
        pixels_.swap(other.pixels_);
    }
}

// Call this before the first write, not after: the presented frame is copied from the pixels as
// they are at this moment. Clearing the flag is cheap, and the kept bands are dropped later by
// RefreshKeyed.
void MemorySurface::PixelsChanging() {
    keyedCurrent_ = false;
    if (shared_->presentedSurface == this) shared_->KeepPresentedCopy();
}

size_t MemorySurface::KeyedWindowCount() const {
    size_t n = 0;
    // Stale bands stay in bands_ until RefreshKeyed runs, so the flag is tested first and a
    // changed picture counts as 0.
    if (keyedCurrent_) {
        for (const KeyedBand& band : bands_) n += band.pays ? band.place.size() : 0;
    }
    return n;
}

size_t MemorySurface::KeyedBandBytes() const {
    size_t bytes = bands_.capacity() * sizeof(KeyedBand);
    for (const KeyedBand& band : bands_) bytes += band.HeapBytes();
    return bytes;
}

// Afterwards the flag means that whatever bands_ and rows_ hold matches the present pixels and
// key, not that anything has been found yet. Many writes between two keyed blits thus cost one
// clearing.
void MemorySurface::RefreshKeyed() {
    if (keyedCurrent_) return;
    bands_.clear();
    nextBand_ = 0;
    rows_.clear();
    keyedCurrent_ = true;
}

bool MemorySurface::KeyedRowsOf(const simd::WindowKernels& kernels, const RECT& rect, int32_t* first,
                                int32_t* last) {
    RefreshKeyed();
    try {
        // RefreshKeyed empties the table after a change, and this refills it with empty
        // rectangles. Blt refuses empty rectangles, so an unused slot cannot match a real one.
        if (rows_.empty()) rows_.resize(kTrimSlots);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The slot comes from the top left corner: left 10, top 20 gives (50 + 60) % 32 = 14.
    // Rectangles that share a slot replace each other, and comparing all four sides below keeps
    // one from using the other's rows.
    KeyedRows& slot = rows_[static_cast<size_t>(rect.left * 5 + rect.top * 3) % kTrimSlots];
    if (slot.rect.left != rect.left || slot.rect.top != rect.top || slot.rect.right != rect.right ||
        slot.rect.bottom != rect.bottom) {
        slot.rect = rect;
        kernels.rows(pixels_.get() + static_cast<ptrdiff_t>(rect.top) * pitch_ + rect.left, pitch_,
                     rect.right - rect.left, rect.bottom - rect.top, keyLow_, keyHigh_, &slot.first, &slot.last);
    }
    *first = slot.first;
    *last = slot.last;
    return true;
}

bool MemorySurface::CopyKeyedByWindows(const simd::WindowKernels& kernels, uint8_t* dst, ptrdiff_t dstPitch,
                                       int32_t top, int32_t height) {
    // With low above high nothing is keyed out, so windows could skip nothing.
    if (width_ < 64 || keyLow_ > keyHigh_) return false;
    // Blocks per row are rounded up: 640 pixels make 10 and 100 pixels make 2. With the default
    // minimum of 256, a picture 640 wide needs at least 26 rows (260 blocks).
    const int64_t blocks = int64_t{height} * ((width_ + 63) / 64);
    if (blocks < g_windowsMinBlocks.load(std::memory_order_relaxed)) return false;
    const int32_t maxPercent = g_windowsMaxPercent.load(std::memory_order_relaxed);
    RefreshKeyed();
    const KeyedBand* band = nullptr;
    // The destination address is not part of the match. Places are offsets from dst, so a band
    // found for one address draws correctly at another of the same pitch, though its windows may
    // then miss the 64-byte lines. A band is added only when none matches, so at most one does.
    for (const KeyedBand& b : bands_) {
        if (b.top == top && b.height == height && b.dstPitch == dstPitch) band = &b;
    }
    if (band == nullptr) {
        try {
            KeyedBand found;
            found.top = top;
            found.height = height;
            found.dstPitch = dstPitch;
            std::vector<uint64_t> bits(static_cast<size_t>(width_ + 63) / 64 + 1);
            std::vector<uint32_t> from;
            kernels.find(pixels_.get(), pitch_, width_, top, height, reinterpret_cast<uintptr_t>(dst), dstPitch,
                         keyLow_, keyHigh_, bits.data(), &from, &found.place);
            // With 4800 blocks and 50 percent, 2400 windows pay and 2401 do not. The verdict is
            // kept with the band, so a later change of maxPercent does not touch bands already
            // found. Rows wholly keyed out need no windows and pay too: the blit then succeeds
            // with nothing to draw.
            found.pays = static_cast<int64_t>(from.size()) * 100 <= blocks * maxPercent;
            if (found.pays) {
                found.place.shrink_to_fit();
                // The 63 extra bytes leave room to move the start up to a 64-byte boundary. If the
                // data begins 16 bytes past one, the offset is (64 - 16) % 64 = 48; if it is
                // already aligned, the outer remainder turns 64 into 0.
                found.storage.resize(64 * from.size() + 63);
                found.offset = (64 - reinterpret_cast<uintptr_t>(found.storage.data()) % 64) % 64;
                uint8_t* out = found.storage.data() + found.offset;
                const auto pitch = static_cast<uint32_t>(pitch_);
                for (size_t i = 0; i < from.size(); ++i, out += 64) {
                    // A window passing the row's end holds the key there, so that nothing is drawn.
                    const uint32_t x = from[i] % pitch;
                    // For width 100 and pitch 112, a window at offset 400 is row 3, x = 64: 36
                    // bytes are copied and 28 filled with the key. Copying all 64 would bring in
                    // row padding and pixels of the next row.
                    const size_t n = std::min<size_t>(64, static_cast<size_t>(width_) - x);
                    std::memcpy(out, pixels_.get() + from[i], n);
                    std::memset(out + n, keyLow_, 64 - n);
                }
            } else {
                // Swapping with a temporary frees the memory, which clear() would keep. The band
                // itself is still stored, so that later blits learn from pays that windows are not
                // worth it without searching again.
                std::vector<uint32_t>().swap(found.place);
            }
            if (bands_.size() < kMaxBands) {
                bands_.push_back(std::move(found));
                band = &bands_.back();
            } else {
                // Once four bands exist, nextBand_ walks round them and so replaces the oldest
                // first.
                bands_[nextBand_] = std::move(found);
                band = &bands_[nextBand_];
                nextBand_ = (nextBand_ + 1) % kMaxBands;
            }
        } catch (const std::bad_alloc&) {
            // Nothing has been drawn at this point, so Blt can still do the whole blit by
            // comparing.
            return false;
        }
    }
    if (!band->pays) return false;
    kernels.copy(dst, band->Bytes(), band->place.data(), band->place.size(), keyLow_, keyHigh_);
    return true;
}

HRESULT BlitMemory(MemorySurface& dst, int32_t x, int32_t y, MemorySurface& src, const RECT& rect, bool keyed) {
    return dst.Blt(x, y, src, rect, keyed);
}

HRESULT MemorySurface::BltFast(int32_t x, int32_t y, Surface& srcSurface, const RECT& rect, bool keyed) {
    MemorySurface* src = srcSurface.Memory();
    if (src == nullptr) return E_INVALIDARG;
    return Blt(x, y, *src, rect, keyed);
}

HRESULT MemorySurface::Blt(int32_t x, int32_t y, MemorySurface& srcRef, const RECT& rect, bool keyed) {
    MemorySurface* src = &srcRef;

    // All in 64 bits so that no sum of 32-bit values can wrap.
    const int64_t left = rect.left;
    const int64_t top = rect.top;
    const int64_t right = rect.right;
    const int64_t bottom = rect.bottom;
    if (left < 0 || top < 0 || left >= right || top >= bottom || right > src->width_ ||
        bottom > src->height_) {
        return DDERR_INVALIDRECT;
    }
    const int64_t w = right - left;
    const int64_t h = bottom - top;
    // Nothing is clipped: at x = 600 a rectangle 64 wide would end at 664 and is refused on a
    // surface 640 wide.
    if (x < 0 || y < 0 || int64_t{x} + w > width_ || int64_t{y} + h > height_) {
        return DDERR_INVALIDRECT;
    }
    if (IsLost() || src->IsLost()) return DDERR_SURFACELOST;
    if (locked_ || src->locked_) return DDERR_SURFACEBUSY;

    const auto width = static_cast<int32_t>(w);
    const auto height = static_cast<int32_t>(h);
    uint8_t* d = pixels_.get() + static_cast<ptrdiff_t>(y) * pitch_ + x;
    const uint8_t* s = src->pixels_.get() + static_cast<ptrdiff_t>(top) * src->pitch_ + left;
    const bool useKey = keyed && src->hasKey_;
    // Placed after all the checks, so a refused blit neither copies a presented frame nor drops
    // kept bands, and before the first write. It does not move the pixels, so d and s stay valid.
    PixelsChanging();

    if (src == this) {
        // Overlap is possible: copy the source rectangle aside first.
        std::vector<uint8_t> copy(static_cast<size_t>(width) * static_cast<size_t>(height));
        // The aside copy is packed, with its pitch equal to the width, which is why width is
        // passed as the source pitch below.
        CopyRect(copy.data(), width, s, pitch_, width, height);
        if (useKey) {
            // The copy has no bytes to spare after it: the copy that loads only the rows' bytes.
            CopyRectKeyed(d, pitch_, copy.data(), width, width, height, keyLow_, keyHigh_);
        } else {
            CopyRect(d, pitch_, copy.data(), width, width, height);
        }
        return S_OK;
    }
    const simd::Kernels& kernels = simd::Active();
    if (useKey) {
        int32_t rows = height;
        if (kernels.windows.copy != nullptr && src->keyLow_ <= src->keyHigh_) {
            // Whole rows of a picture may go through windows; a tall
            // rectangle draws only its rows holding unkeyed pixels.
            if (left == 0 && width == src->width_ && width >= 64) {
                // When this declines, nothing has been drawn and the full rectangle goes through
                // the compare below.
                if (src->CopyKeyedByWindows(kernels.windows, d, pitch_, static_cast<int32_t>(top), height)) {
                    return S_OK;
                }
            } else if (h >= kTrimMinRows) {
                int32_t first = 0;
                int32_t last = 0;
                if (src->KeyedRowsOf(kernels.windows, rect, &first, &last)) {
                    // Both pointers skip the same number of rows, so pixels keep their places. If
                    // rows 10 to 59 hold unkeyed pixels, first is 10 and last is 60, and 50 rows
                    // are drawn from 10 rows down.
                    d += static_cast<ptrdiff_t>(first) * pitch_;
                    s += static_cast<ptrdiff_t>(first) * src->pitch_;
                    rows = last - first;
                }
            }
        }
        kernels.keyedCopySpare(d, pitch_, s, src->pitch_, width, rows, src->keyLow_, src->keyHigh_);
    } else {
        kernels.copySpare(d, pitch_, s, src->pitch_, width, height);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// MemoryPrimary

MemoryPrimary::MemoryPrimary(std::unique_ptr<MemorySurface> front, std::unique_ptr<MemorySurface> back,
                             std::shared_ptr<DisplayShared> shared)
    : front_(std::move(front)),
      back_(std::move(back)),
      shared_(std::move(shared)),
      palette_(256, PaletteEntry{0, 0, 0, 0}) {
    // Blits onto or from the primary are the front surface's (as BltFast's).
    memory_ = front_.get();
    shared_->liveBack = back_.get();
}

MemoryPrimary::~MemoryPrimary() {
    // A newer primary may have put its own back buffer here, and that one must stay.
    if (shared_->liveBack == back_.get()) shared_->liveBack = nullptr;
}

HRESULT MemoryPrimary::Create(std::shared_ptr<DisplayShared> shared, std::unique_ptr<PrimarySurface>* out) {
    if (out == nullptr || !shared) return E_INVALIDARG;
    out->reset();
    std::unique_ptr<MemorySurface> front;
    std::unique_ptr<MemorySurface> back;
    HRESULT hr = MemorySurface::Create(kScreenWidth, kScreenHeight, shared, &front);
    if (FAILED(hr)) return hr;
    hr = MemorySurface::Create(kScreenWidth, kScreenHeight, shared, &back);
    if (FAILED(hr)) return hr;
    // The shared state is moved only here, after both surfaces have taken their own reference to
    // it.
    out->reset(new (std::nothrow) MemoryPrimary(std::move(front), std::move(back), std::move(shared)));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MemoryPrimary::Restore() {
    front_->Restore();
    back_->Restore();
    return S_OK;
}

// The primary keeps ownership. The pointer stays good across flips, because Flip exchanges the
// pixels and not the surface objects.
HRESULT MemoryPrimary::GetBackBuffer(Surface** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    *out = back_.get();
    return S_OK;
}

HRESULT MemoryPrimary::SetPalette(const PaletteEntry entries[256]) {
    if (entries == nullptr) return E_INVALIDARG;
    palette_.assign(entries, entries + 256);
    // The palette of the frame already shown is left alone: presentedPalette changes at the next
    // flip.
    shared_->palette = palette_;
    return S_OK;
}

HRESULT MemoryPrimary::Flip() {
    if (front_->IsLost() || back_->IsLost()) return DDERR_SURFACELOST;
    if (front_->IsLocked() || back_->IsLocked()) return DDERR_SURFACEBUSY;
    if (shared_->present) {
        // Shown before any state changes, so if presenting fails the buffers are not swapped and
        // the previous frame still counts as the presented one.
        const HRESULT hr = shared_->present(back_->Pixels(), back_->Pitch(), palette_.data());
        if (FAILED(hr)) return hr;
    }
    // Sized once, so that keeping a copy later needs no memory.
    shared_->presentedPixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    // The frame shown before is replaced, not kept: no copy of it.
    shared_->presentedSurface = nullptr;
    front_->SwapPixels(*back_);
    // Set after the swap: had it pointed at the front surface during SwapPixels, PixelsChanging
    // would have copied the old frame and cleared it again.
    shared_->presentedSurface = front_.get();
    shared_->presentedPalette = palette_;
    shared_->presented = true;
    return S_OK;
}

// ---------------------------------------------------------------------------
// MemoryDisplay

HRESULT MemoryDisplay::SetCooperativeLevel(HWND) { return S_OK; }

HRESULT MemoryDisplay::SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (width != kScreenWidth || height != kScreenHeight || bitsPerPixel != 8) return DDERR_INVALIDMODE;
    return S_OK;
}

HRESULT MemoryDisplay::CreatePrimarySurface(std::unique_ptr<PrimarySurface>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset();
    if (shared_->needsPresenter && !shared_->present) return E_FAIL;
    return MemoryPrimary::Create(shared_, out);
}

HRESULT MemoryDisplay::CreateSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset();
    std::unique_ptr<MemorySurface> surface;
    const HRESULT hr = MemorySurface::Create(width, height, shared_, &surface);
    if (SUCCEEDED(hr)) *out = std::move(surface);
    return hr;
}

}  // namespace plat
