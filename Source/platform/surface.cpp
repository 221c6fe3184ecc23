#include "platform/surface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

// ---------------------------------------------------------------------------
// DisplayShared

bool DisplayShared::GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const {
    if (!presented) return false;
    if (pixels != nullptr) {
        if (presentedSurface != nullptr) {
            pixels->resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
            CopyRect(pixels->data(), kScreenWidth, presentedSurface->Pixels(), presentedSurface->Pitch(),
                     kScreenWidth, kScreenHeight);
        } else {
            *pixels = presentedPixels;
        }
    }
    if (palette != nullptr) *palette = presentedPalette;
    return true;
}

void DisplayShared::KeepPresentedCopy() noexcept {
    const MemorySurface* from = presentedSurface;
    presentedSurface = nullptr;
    if (from == nullptr || presentedPixels.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight) return;
    CopyRect(presentedPixels.data(), kScreenWidth, from->Pixels(), from->Pitch(), kScreenWidth, kScreenHeight);
}

// ---------------------------------------------------------------------------
// Row copies

void CopyRect(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
              int32_t width, int32_t height) {
    const size_t bytes = static_cast<size_t>(width);
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(dst, src, bytes);
        dst += dstPitch;
        src += srcPitch;
    }
}

namespace {

// Keeps dst where (s - low) <= range (unsigned), takes s elsewhere.
inline void KeyedBytes(uint8_t* __restrict dst, const uint8_t* __restrict src, int32_t count,
                       uint8_t low, uint8_t range) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t s = src[i];
        const bool transparent = static_cast<uint8_t>(s - low) <= range;
        dst[i] = transparent ? dst[i] : s;
    }
}

#if defined(__SSE2__)
// Bytes to keep from dst: (s - low) <= range, unsigned, i.e.
// max(s - low, range) == range.
inline __m128i KeyedMix(__m128i s, __m128i d, __m128i low, __m128i range) {
    const __m128i off = _mm_sub_epi8(s, low);
    const __m128i keep = _mm_cmpeq_epi8(_mm_max_epu8(off, range), range);
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// One row of 16 or more bytes. A last partial block is done as the block
// ending at the row's end, overlapping bytes done before; it is worked out
// from the bytes as they were, before any store, so the overlap gives the
// same bytes and no load waits on a store it half overlaps.
inline void KeyedRow16(uint8_t* dst, const uint8_t* src, int32_t width, __m128i low, __m128i range) {
    const int32_t last = width - 16;
    const __m128i tail = KeyedMix(Load16(src + last), Load16(dst + last), low, range);
    for (int32_t i = 0; i < last; i += 16) Store16(dst + i, KeyedMix(Load16(src + i), Load16(dst + i), low, range));
    Store16(dst + last, tail);
}

// One row of 8 to 15 bytes, as two overlapping 8-byte halves.
inline void KeyedRow8(uint8_t* dst, const uint8_t* src, int32_t width, __m128i low, __m128i range) {
    const int32_t last = width - 8;
    const __m128i head = KeyedMix(Load8(src), Load8(dst), low, range);
    const __m128i tail = KeyedMix(Load8(src + last), Load8(dst + last), low, range);
    Store8(dst, head);
    Store8(dst + last, tail);
}
#endif

}  // namespace

void CopyRectKeyed(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                   int32_t width, int32_t height, uint8_t low, uint8_t high) {
    if (low > high) {
        CopyRect(dst, dstPitch, src, srcPitch, width, height);
        return;
    }
    const uint8_t range = static_cast<uint8_t>(high - low);
#if defined(__SSE2__)
    if (width >= 8) {
        const __m128i vlow = _mm_set1_epi8(static_cast<char>(low));
        const __m128i vrange = _mm_set1_epi8(static_cast<char>(range));
        for (int32_t row = 0; row < height; ++row) {
            if (width >= 16) {
                KeyedRow16(dst, src, width, vlow, vrange);
            } else {
                KeyedRow8(dst, src, width, vlow, vrange);
            }
            dst += dstPitch;
            src += srcPitch;
        }
        return;
    }
#endif
    for (int32_t row = 0; row < height; ++row) {
        KeyedBytes(dst, src, width, low, range);
        dst += dstPitch;
        src += srcPitch;
    }
}

namespace {

// n >= 1 bytes, with moves of fixed size: two that overlap for up to 32
// bytes, 32-byte blocks and a last overlapping one beyond. Nothing outside
// [d, d + n) is written.
inline void CopySpan(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
    if (n <= 16) {
        if (n >= 8) {
            uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + n - 8, &b, 8);
        } else if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + n - 4, &b, 4);
        } else {
            // 1 to 3 bytes: 0, n / 2 and n - 1 cover them.
            const uint8_t a = s[0], b = s[n / 2], c = s[n - 1];
            d[0] = a;
            d[n / 2] = b;
            d[n - 1] = c;
        }
        return;
    }
    if (n <= 32) {
        uint8_t a[16], b[16];
        std::memcpy(a, s, 16);
        std::memcpy(b, s + n - 16, 16);
        std::memcpy(d, a, 16);
        std::memcpy(d + n - 16, b, 16);
        return;
    }
    uint8_t tail[32];
    std::memcpy(tail, s + n - 32, 32);
    for (size_t i = 0; i + 32 < n; i += 32) std::memcpy(d + i, s + i, 32);
    std::memcpy(d + n - 32, tail, 32);
}

// Bit i set: p[i] is outside the key, for 64 bytes.
inline uint64_t OpaqueBits64(const uint8_t* p, uint8_t low, uint8_t range) {
#if defined(__SSE2__)
    const __m128i vlow = _mm_set1_epi8(static_cast<char>(low));
    const __m128i vrange = _mm_set1_epi8(static_cast<char>(range));
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i off = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), vlow);
        const __m128i key = _mm_cmpeq_epi8(_mm_max_epu8(off, vrange), vrange);
        bits |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(key))) << (16 * k);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= uint64_t{static_cast<uint8_t>(p[i] - low) > range} << i;
    return bits;
#endif
}

}  // namespace

// ---------------------------------------------------------------------------
// MemorySurface

MemorySurface::MemorySurface(int32_t width, int32_t height, int32_t pitch,
                             std::unique_ptr<uint8_t[]> pixels, std::shared_ptr<DisplayShared> shared)
    : width_(width),
      height_(height),
      pitch_(pitch),
      pixels_(std::move(pixels)),
      shared_(std::move(shared)),
      epoch_(shared_->lossEpoch) {}

MemorySurface::~MemorySurface() {
    if (shared_->presentedSurface == this) shared_->KeepPresentedCopy();
}

HRESULT MemorySurface::Create(int32_t width, int32_t height, std::shared_ptr<DisplayShared> shared,
                              std::unique_ptr<MemorySurface>* out) {
    if (out == nullptr || !shared) return E_INVALIDARG;
    out->reset();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return E_INVALIDARG;
    const int32_t pitch = (width + 15) & ~15;
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]());
    if (!pixels) return E_OUTOFMEMORY;
    out->reset(new (std::nothrow) MemorySurface(width, height, pitch, std::move(pixels), std::move(shared)));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MemorySurface::Lock(LockedRect* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = LockedRect{};
    ++shared_->lockCalls;
    if (shared_->lockFailCount > 0) {
        --shared_->lockFailCount;
        return shared_->lockFailResult;
    }
    if (IsLost()) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    PixelsChanging();
    locked_ = true;
    out->bits = pixels_.get();
    out->pitch = pitch_;
    out->width = width_;
    out->height = height_;
    return S_OK;
}

void MemorySurface::Unlock() {
    const bool wasLocked = locked_;
    locked_ = false;
    // The pixels are final until the next lock: find the key's runs now,
    // not in the first blit.
    if (wasLocked && hasKey_) EnsureSpans();
}

HRESULT MemorySurface::Restore() {
    epoch_ = shared_->lossEpoch;
    spansValid_ = false;
    if (hasKey_ && !locked_) EnsureSpans();
    return S_OK;
}

void MemorySurface::SetColorKey(uint8_t low, uint8_t high) {
    if (hasKey_ && keyLow_ == low && keyHigh_ == high) return;
    hasKey_ = true;
    keyLow_ = low;
    keyHigh_ = high;
    spansValid_ = false;
    if (!locked_) EnsureSpans();
}

void MemorySurface::SwapPixels(MemorySurface& other) {
    if (other.width_ == width_ && other.height_ == height_ && other.pitch_ == pitch_) {
        PixelsChanging();
        other.PixelsChanging();
        pixels_.swap(other.pixels_);
    }
}

MemorySurface* MemorySurface::From(Surface& s) {
    // Both classes are final: the dynamic type is all there is to compare.
    const std::type_info& type = typeid(s);
    if (type == typeid(MemorySurface)) return static_cast<MemorySurface*>(&s);
    if (type == typeid(MemoryPrimary)) return &static_cast<MemoryPrimary&>(s).Front();
    return nullptr;
}

void MemorySurface::PixelsChanging() {
    spansValid_ = false;
    if (shared_->presentedSurface == this) shared_->KeepPresentedCopy();
}

bool MemorySurface::EnsureSpans() {
    if (spansValid_) return true;
    if (!hasKey_ || keyLow_ > keyHigh_) return false;
    const uint8_t low = keyLow_;
    const uint8_t range = static_cast<uint8_t>(keyHigh_ - keyLow_);
    try {
        spans_.clear();
        rowStart_.assign(static_cast<size_t>(height_) + 1, 0);
        for (int32_t y = 0; y < height_; ++y) {
            const uint8_t* row = pixels_.get() + static_cast<ptrdiff_t>(y) * pitch_;
            rowStart_[y] = static_cast<uint32_t>(spans_.size());
            bool inRun = false;
            int32_t begin = 0;
            for (int32_t base = 0; base < width_; base += 64) {
                uint64_t bits;
                if (base + 64 <= width_) {
                    bits = OpaqueBits64(row + base, low, range);
                } else {
                    bits = 0;
                    for (int32_t i = 0; base + i < width_; ++i)
                        bits |= uint64_t{static_cast<uint8_t>(row[base + i] - low) > range} << i;
                }
                // Set bits of `edges` are where a run begins or ends.
                uint64_t edges = bits ^ ((bits << 1) | (inRun ? 1u : 0u));
                while (edges != 0) {
                    const int32_t at = base + __builtin_ctzll(edges);
                    edges &= edges - 1;
                    if (inRun) {
                        spans_.push_back(Span{static_cast<uint16_t>(begin), static_cast<uint16_t>(at)});
                    } else {
                        begin = at;
                    }
                    inRun = !inRun;
                }
                // Bits past the row's end are clear: a run open there ends at
                // the row's end.
                if (base + 64 > width_) break;
            }
            if (inRun) spans_.push_back(Span{static_cast<uint16_t>(begin), static_cast<uint16_t>(width_)});
        }
        rowStart_[height_] = static_cast<uint32_t>(spans_.size());
    } catch (const std::bad_alloc&) {
        spans_.clear();
        rowStart_.clear();
        return false;
    }
    spansValid_ = true;
    return true;
}

void MemorySurface::CopySpans(uint8_t* dst, ptrdiff_t dstPitch, int32_t left, int32_t top, int32_t width,
                              int32_t height) const {
    const int32_t right = left + width;
    const Span* const all = spans_.data();
    for (int32_t r = 0; r < height; ++r) {
        const int32_t y = top + r;
        const Span* sp = all + rowStart_[y];
        const Span* const end = all + rowStart_[y + 1];
        if (end - sp > 8) {
            sp = std::lower_bound(sp, end, left, [](const Span& s, int32_t x) { return s.end <= x; });
        } else {
            while (sp != end && sp->end <= left) ++sp;
        }
        const uint8_t* srow = pixels_.get() + static_cast<ptrdiff_t>(y) * pitch_;
        uint8_t* drow = dst + r * dstPitch - left;
        for (; sp != end && sp->begin < right; ++sp) {
            const int32_t b = std::max<int32_t>(sp->begin, left);
            const int32_t e = std::min<int32_t>(sp->end, right);
            CopySpan(drow + b, srow + b, static_cast<size_t>(e - b));
        }
    }
}

std::vector<std::vector<std::pair<int32_t, int32_t>>> MemorySurface::OpaqueSpans() {
    std::vector<std::vector<std::pair<int32_t, int32_t>>> rows;
    if (!EnsureSpans()) return rows;
    rows.resize(static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y) {
        for (uint32_t i = rowStart_[y]; i < rowStart_[y + 1]; ++i) rows[y].emplace_back(spans_[i].begin, spans_[i].end);
    }
    return rows;
}

HRESULT MemorySurface::BltFast(int32_t x, int32_t y, Surface& srcSurface, const RECT& rect, bool keyed) {
    MemorySurface* src = From(srcSurface);
    if (src == nullptr) return E_INVALIDARG;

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
    PixelsChanging();

    if (src == this) {
        // Overlap is possible: copy the source rectangle aside first.
        std::vector<uint8_t> copy(static_cast<size_t>(width) * static_cast<size_t>(height));
        CopyRect(copy.data(), width, s, pitch_, width, height);
        if (useKey) {
            CopyRectKeyed(d, pitch_, copy.data(), width, width, height, keyLow_, keyHigh_);
        } else {
            CopyRect(d, pitch_, copy.data(), width, width, height);
        }
        return S_OK;
    }
    if (!useKey) {
        CopyRect(d, pitch_, s, src->pitch_, width, height);
    } else if (src->EnsureSpans()) {
        src->CopySpans(d, pitch_, static_cast<int32_t>(left), static_cast<int32_t>(top), width, height);
    } else {
        CopyRectKeyed(d, pitch_, s, src->pitch_, width, height, src->keyLow_, src->keyHigh_);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// MemoryPrimary

MemoryPrimary::MemoryPrimary(std::unique_ptr<MemorySurface> front, std::unique_ptr<MemorySurface> back,
                             std::shared_ptr<DisplayShared> shared,
                             std::shared_ptr<const HeadlessFaults> faults)
    : front_(std::move(front)),
      back_(std::move(back)),
      shared_(std::move(shared)),
      faults_(std::move(faults)),
      palette_(256, PaletteEntry{0, 0, 0, 0}) {
    shared_->liveBack = back_.get();
}

MemoryPrimary::~MemoryPrimary() {
    if (shared_->liveBack == back_.get()) shared_->liveBack = nullptr;
}

HRESULT MemoryPrimary::Create(std::shared_ptr<DisplayShared> shared,
                              std::shared_ptr<const HeadlessFaults> faults,
                              std::unique_ptr<PrimarySurface>* out) {
    if (out == nullptr || !shared) return E_INVALIDARG;
    out->reset();
    std::unique_ptr<MemorySurface> front;
    std::unique_ptr<MemorySurface> back;
    HRESULT hr = MemorySurface::Create(kScreenWidth, kScreenHeight, shared, &front);
    if (FAILED(hr)) return hr;
    hr = MemorySurface::Create(kScreenWidth, kScreenHeight, shared, &back);
    if (FAILED(hr)) return hr;
    out->reset(new (std::nothrow)
                   MemoryPrimary(std::move(front), std::move(back), std::move(shared), std::move(faults)));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MemoryPrimary::Restore() {
    front_->Restore();
    back_->Restore();
    return S_OK;
}

HRESULT MemoryPrimary::GetBackBuffer(Surface** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (faults_ && faults_->backBuffer) return E_FAIL;
    *out = back_.get();
    return S_OK;
}

HRESULT MemoryPrimary::SetPalette(const PaletteEntry entries[256]) {
    if (entries == nullptr) return E_INVALIDARG;
    if (faults_ && faults_->paletteSet) return E_FAIL;
    palette_.assign(entries, entries + 256);
    shared_->palette = palette_;
    return S_OK;
}

HRESULT MemoryPrimary::Flip() {
    ++shared_->flipCalls;
    if (shared_->flipFailCount > 0) {
        --shared_->flipFailCount;
        return shared_->flipFailResult;
    }
    if (front_->IsLost() || back_->IsLost()) return DDERR_SURFACELOST;
    if (front_->IsLocked() || back_->IsLocked()) return DDERR_SURFACEBUSY;
    if (shared_->present) {
        const HRESULT hr = shared_->present(back_->Pixels(), back_->Pitch(), palette_.data());
        if (FAILED(hr)) return hr;
    }
    // Sized once, so that keeping a copy later needs no memory.
    shared_->presentedPixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    // The frame shown before is replaced, not kept: no copy of it.
    shared_->presentedSurface = nullptr;
    front_->SwapPixels(*back_);
    shared_->presentedSurface = front_.get();
    shared_->presentedPalette = palette_;
    shared_->presented = true;
    return S_OK;
}

// ---------------------------------------------------------------------------
// MemoryDisplay

HRESULT MemoryDisplay::SetCooperativeLevel(HWND) {
    if (faults_ && faults_->displayCooperative) return E_FAIL;
    return S_OK;
}

HRESULT MemoryDisplay::SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (faults_ && faults_->displayMode) return E_FAIL;
    if (width != kScreenWidth || height != kScreenHeight || bitsPerPixel != 8) return DDERR_INVALIDMODE;
    return S_OK;
}

HRESULT MemoryDisplay::CreatePrimarySurface(std::unique_ptr<PrimarySurface>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset();
    if (faults_ && faults_->primarySurface) return E_FAIL;
    if (shared_->needsPresenter && !shared_->present) return E_FAIL;
    return MemoryPrimary::Create(shared_, faults_, out);
}

HRESULT MemoryDisplay::CreateSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset();
    if (faults_ && faults_->surfaceCreate) return E_FAIL;
    std::unique_ptr<MemorySurface> surface;
    const HRESULT hr = MemorySurface::Create(width, height, shared_, &surface);
    if (SUCCEEDED(hr)) *out = std::move(surface);
    return hr;
}

}  // namespace plat
