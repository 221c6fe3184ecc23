#include "platform/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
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

// ---------------------------------------------------------------------------
// Keyed copies chosen at run time

namespace {

using KeyedCopier = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int32_t, int32_t, uint8_t, uint8_t);

#if defined(__x86_64__)
#define PEXA_AVX512_TARGET __attribute__((target("avx512bw,avx512f")))

// The pixels of a row's last block of 64 when it is partial; none when the
// row is whole blocks.
inline __mmask64 PartialBlockMask(int32_t width) {
    const int32_t rest = width & 63;
    return rest != 0 ? ~__mmask64{0} >> (64 - rest) : 0;
}

// The key as the compares below take it: pixels outside low .. high are
// (v - low) > high - low, unsigned.
struct KeyRange {
    __m512i low;
    __m512i range;
};
PEXA_AVX512_TARGET inline KeyRange MakeKeyRange(uint8_t low, uint8_t high) {
    return KeyRange{_mm512_set1_epi8(static_cast<char>(low)), _mm512_set1_epi8(static_cast<char>(high - low))};
}
// The pixels of v outside the key; of those in `in` only, below.
PEXA_AVX512_TARGET inline __mmask64 Unkeyed(__m512i v, KeyRange key) {
    return _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(v, key.low), key.range);
}
PEXA_AVX512_TARGET inline __mmask64 Unkeyed(__mmask64 in, __m512i v, KeyRange key) {
    return _mm512_mask_cmpgt_epu8_mask(in, _mm512_sub_epi8(v, key.low), key.range);
}

// 64 pixels at a time: one compare finds the key's pixels, one masked store
// writes the others; the destination is never read. A row's last block
// stores only the row's own bytes; it loads only those too unless
// `Overread`, where it loads 64 bytes (a plain load costs less than a
// masked one): only for sources with 64 bytes to spare after each row's
// end, as our surfaces have.
template <bool Overread>
PEXA_AVX512_TARGET void CopyRectKeyedAvx512(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src,
                                             ptrdiff_t srcPitch, int32_t width, int32_t height, uint8_t low,
                                             uint8_t high) {
    if (low > high) {
        CopyRect(dst, dstPitch, src, srcPitch, width, height);
        return;
    }
    const KeyRange key = MakeKeyRange(low, high);
    const int32_t full = width & ~63;
    const __mmask64 last = PartialBlockMask(width);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t i = 0; i < full; i += 64) {
            const __m512i v = _mm512_loadu_si512(src + i);
            _mm512_mask_storeu_epi8(dst + i, Unkeyed(v, key), v);
        }
        if (last != 0) {
            const __m512i v = Overread ? _mm512_loadu_si512(src + full) : _mm512_maskz_loadu_epi8(last, src + full);
            _mm512_mask_storeu_epi8(dst + full, Unkeyed(last, v, key), v);
        }
        dst += dstPitch;
        src += srcPitch;
    }
}

// Opaque rows 64 bytes at a time without a call per row (the game's panels
// are 48 and 192 pixels wide, where a memcpy call a row costs more than
// the copy); a row's last block loads 64 bytes and stores only the row's
// own. Only for sources with 64 bytes to spare after each row's end.
PEXA_AVX512_TARGET void CopyRectAvx512(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                                        int32_t width, int32_t height) {
    const int32_t full = width & ~63;
    const __mmask64 last = PartialBlockMask(width);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t i = 0; i < full; i += 64) _mm512_storeu_si512(dst + i, _mm512_loadu_si512(src + i));
        if (last != 0) _mm512_mask_storeu_epi8(dst + full, last, _mm512_loadu_si512(src + full));
        dst += dstPitch;
        src += srcPitch;
    }
}

#define PEXA_WINDOWS_TARGET __attribute__((target("avx512bw,avx512f,bmi,lzcnt")))

// Finds the windows of rows top .. top + height - 1 of a picture at least
// 64 pixels wide: for each, its first pixel in the picture (`from`, row *
// pitch + x) and its place in the destination, whose first pixel is at
// `dstBase`. Where the unkeyed pixels a window must cover allow it, the
// window starts at a 64-byte line of the destination, so that its store
// writes one line, not two; that never takes more windows. `bits` has room
// for one bit per pixel of a row and one zero word more. The pixels have 64
// bytes to spare after the last row.
PEXA_WINDOWS_TARGET void FindWindows(const uint8_t* pixels, ptrdiff_t pitch, int32_t width, int32_t top,
                                     int32_t height, uintptr_t dstBase, ptrdiff_t dstPitch, uint8_t low,
                                     uint8_t high, uint64_t* bits, std::vector<uint32_t>* from,
                                     std::vector<uint32_t>* place) {
    const KeyRange key = MakeKeyRange(low, high);
    const int32_t words = (width + 63) / 64;
    const int32_t full = width & ~63;
    const __mmask64 last = PartialBlockMask(width);
    bits[words] = 0;
    for (int32_t r = 0; r < height; ++r) {
        const ptrdiff_t rowStart = (top + r) * pitch;
        const uint8_t* row = pixels + rowStart;
        for (int32_t k = 0; k < words; ++k) {
            const __mmask64 in = 64 * k < full ? ~__mmask64{0} : last;
            bits[k] = Unkeyed(in, _mm512_loadu_si512(row + 64 * k), key);
        }
        const auto phase = static_cast<int32_t>((dstBase + static_cast<uintptr_t>(r * dstPitch)) & 63);
        // From each unkeyed pixel not yet covered, one window.
        int32_t next = 0;
        while (next < width) {
            int32_t k = next >> 6;
            uint64_t word = bits[k] & (~uint64_t{0} << (next & 63));
            while (word == 0 && ++k < words) word = bits[k];
            if (word == 0) break;
            const int32_t x = 64 * k + static_cast<int32_t>(_tzcnt_u64(word));
            // The unkeyed pixels of x .. x + 63; the last of them.
            const int32_t shift = x & 63;
            const uint64_t ahead = (bits[x >> 6] >> shift) | ((bits[(x >> 6) + 1] << 1) << (63 - shift));
            const int32_t end = x + 63 - static_cast<int32_t>(_lzcnt_u64(ahead));
            int32_t start = x - ((phase + x) & 63);
            if (start < 0 || start + 63 < end) start = x;
            from->push_back(static_cast<uint32_t>(rowStart + start));
            place->push_back(static_cast<uint32_t>(r * dstPitch + start));
            next = start + 64;
        }
    }
}

// Whether a row of `width` pixels holds one outside the key; `tail` marks
// the pixels of its last, partial block. 64 bytes to spare after the row.
PEXA_WINDOWS_TARGET inline bool HoldsUnkeyed(const uint8_t* row, int32_t full, __mmask64 tail, KeyRange key) {
    for (int32_t i = 0; i < full; i += 64) {
        if (Unkeyed(_mm512_loadu_si512(row + i), key) != 0) return true;
    }
    return tail != 0 && Unkeyed(tail, _mm512_loadu_si512(row + full), key) != 0;
}

// The first and last rows (from the top) of a keyed rectangle holding an
// unkeyed pixel, in `first` .. `last` - 1; first == last when none. The
// pixels have 64 bytes to spare after the last row.
PEXA_WINDOWS_TARGET void FindKeyedRows(const uint8_t* src, ptrdiff_t pitch, int32_t width, int32_t height,
                                       uint8_t low, uint8_t high, int32_t* first, int32_t* last) {
    const KeyRange key = MakeKeyRange(low, high);
    const int32_t full = width & ~63;
    const __mmask64 tail = PartialBlockMask(width);
    int32_t top = 0;
    while (top < height && !HoldsUnkeyed(src + top * pitch, full, tail, key)) ++top;
    int32_t bottom = height;
    while (bottom > top && !HoldsUnkeyed(src + (bottom - 1) * pitch, full, tail, key)) --bottom;
    *first = top;
    *last = bottom;
}

// The band's windows to dst, each by one aligned load, one compare and one
// masked store: the same bytes as the compare of every block of its rows.
PEXA_WINDOWS_TARGET void CopyWindows(uint8_t* dst, const KeyedBand& band, uint8_t low, uint8_t high) {
    const KeyRange key = MakeKeyRange(low, high);
    const uint8_t* bytes = band.Bytes();
    const uint32_t* place = band.place.data();
    const size_t n = band.place.size();
    for (size_t i = 0; i < n; ++i) {
        const __m512i v = _mm512_load_si512(bytes + 64 * i);
        const __mmask64 opaque = Unkeyed(v, key);
        if (opaque == ~__mmask64{0}) {
            _mm512_storeu_si512(dst + place[i], v);
        } else {
            _mm512_mask_storeu_epi8(dst + place[i], opaque, v);
        }
    }
}
#endif

KeyedCopier CopierFor(KeyedCopyVariant variant, bool overread) {
    if (!KeyedCopyVariantSupported(variant)) return nullptr;
#if defined(__x86_64__)
    if (variant != KeyedCopyVariant::Portable)
        return overread ? &CopyRectKeyedAvx512<true> : &CopyRectKeyedAvx512<false>;
#endif
    (void)overread;
    return &CopyRectKeyed;
}

using OpaqueCopier = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int32_t, int32_t);

// The opaque copy blits from our surfaces use with a keyed variant.
OpaqueCopier OpaqueCopierFor(KeyedCopyVariant variant) {
#if defined(__x86_64__)
    if (variant != KeyedCopyVariant::Portable && KeyedCopyVariantSupported(variant)) return &CopyRectAvx512;
#endif
    (void)variant;
    return &CopyRect;
}

KeyedCopyVariant FastestKeyedCopy() {
    for (KeyedCopyVariant v : {KeyedCopyVariant::Avx512BwWindows, KeyedCopyVariant::Avx512Bw}) {
        if (KeyedCopyVariantSupported(v)) return v;
    }
    return KeyedCopyVariant::Portable;
}

std::atomic<KeyedCopyVariant> g_keyedVariant{FastestKeyedCopy()};
// CopyRectKeyedFast's copy, and the one blits use (their sources are our
// surfaces, with bytes to spare after the pixels).
std::atomic<KeyedCopier> g_keyedCopier{CopierFor(FastestKeyedCopy(), false)};
std::atomic<KeyedCopier> g_surfaceCopier{CopierFor(FastestKeyedCopy(), true)};
std::atomic<OpaqueCopier> g_opaqueCopier{OpaqueCopierFor(FastestKeyedCopy())};
std::atomic<bool> g_keyedWindows{FastestKeyedCopy() == KeyedCopyVariant::Avx512BwWindows};
std::atomic<int64_t> g_windowsMinBlocks{kDefaultKeyedWindowsRule.minBlocks};
std::atomic<int32_t> g_windowsMaxPercent{kDefaultKeyedWindowsRule.maxPercent};

}  // namespace

bool KeyedCopyVariantSupported(KeyedCopyVariant variant) {
    if (variant == KeyedCopyVariant::Portable) return true;
#if defined(__x86_64__)
    __builtin_cpu_init();  // may run before the library's own start-up
    const bool bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (variant == KeyedCopyVariant::Avx512Bw) return bw;
    if (variant == KeyedCopyVariant::Avx512BwWindows) {
        // LZCNT (CPUID 0x80000001, ECX bit 5) by hand: not every compiler's
        // __builtin_cpu_supports knows it. Asked once: under a hypervisor
        // each CPUID traps, microseconds a time.
        static const bool lzcnt = [] {
            unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
            return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5)) != 0;
        }();
        return bw && __builtin_cpu_supports("bmi") && lzcnt;
    }
#endif
    return false;
}

bool SetKeyedCopyVariant(KeyedCopyVariant variant) {
    const KeyedCopier copier = CopierFor(variant, false);
    if (copier == nullptr) return false;
    g_keyedCopier.store(copier, std::memory_order_relaxed);
    g_surfaceCopier.store(CopierFor(variant, true), std::memory_order_relaxed);
    g_opaqueCopier.store(OpaqueCopierFor(variant), std::memory_order_relaxed);
    g_keyedWindows.store(variant == KeyedCopyVariant::Avx512BwWindows, std::memory_order_relaxed);
    g_keyedVariant.store(variant, std::memory_order_relaxed);
    return true;
}

KeyedCopyVariant ActiveKeyedCopyVariant() { return g_keyedVariant.load(std::memory_order_relaxed); }

const char* KeyedCopyVariantName(KeyedCopyVariant variant) {
    switch (variant) {
        case KeyedCopyVariant::Avx512Bw:
            return "avx512bw";
        case KeyedCopyVariant::Avx512BwWindows:
            return "avx512bw-windows";
        case KeyedCopyVariant::Portable:
            break;
    }
    return "portable";
}

void CopyRectKeyedFast(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width,
                       int32_t height, uint8_t low, uint8_t high) {
    g_keyedCopier.load(std::memory_order_relaxed)(dst, dstPitch, src, srcPitch, width, height, low, high);
}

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
    if (shared_->presentedSurface == this) shared_->KeepPresentedCopy();
}

HRESULT MemorySurface::Create(int32_t width, int32_t height, std::shared_ptr<DisplayShared> shared,
                              std::unique_ptr<MemorySurface>* out) {
    if (out == nullptr || !shared) return E_INVALIDARG;
    out->reset();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return E_INVALIDARG;
    const int32_t pitch = (width + 15) & ~15;
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height) + 64;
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
    PixelsChanging();
    locked_ = true;
    out->bits = pixels_.get();
    out->pitch = pitch_;
    out->width = width_;
    out->height = height_;
    return S_OK;
}

HRESULT MemorySurface::Restore() {
    epoch_ = shared_->lossEpoch;
    keyedCurrent_ = false;
    return S_OK;
}

void MemorySurface::SetColorKey(uint8_t low, uint8_t high) {
    hasKey_ = true;
    keyLow_ = low;
    keyHigh_ = high;
    keyedCurrent_ = false;
}

void MemorySurface::SwapPixels(MemorySurface& other) {
    if (other.width_ == width_ && other.height_ == height_ && other.pitch_ == pitch_) {
        PixelsChanging();
        other.PixelsChanging();
        pixels_.swap(other.pixels_);
    }
}

void MemorySurface::PixelsChanging() {
    keyedCurrent_ = false;
    if (shared_->presentedSurface == this) shared_->KeepPresentedCopy();
}

size_t MemorySurface::KeyedWindowCount() const {
    size_t n = 0;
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

void MemorySurface::RefreshKeyed() {
    if (keyedCurrent_) return;
    bands_.clear();
    nextBand_ = 0;
    rows_.clear();
    keyedCurrent_ = true;
}

bool MemorySurface::KeyedRowsOf(const RECT& rect, int32_t* first, int32_t* last) {
#if defined(__x86_64__)
    RefreshKeyed();
    try {
        if (rows_.empty()) rows_.resize(kTrimSlots);
    } catch (const std::bad_alloc&) {
        return false;
    }
    KeyedRows& slot = rows_[static_cast<size_t>(rect.left * 5 + rect.top * 3) % kTrimSlots];
    if (slot.rect.left != rect.left || slot.rect.top != rect.top || slot.rect.right != rect.right ||
        slot.rect.bottom != rect.bottom) {
        slot.rect = rect;
        FindKeyedRows(pixels_.get() + static_cast<ptrdiff_t>(rect.top) * pitch_ + rect.left, pitch_,
                      rect.right - rect.left, rect.bottom - rect.top, keyLow_, keyHigh_, &slot.first, &slot.last);
    }
    *first = slot.first;
    *last = slot.last;
    return true;
#else
    (void)rect;
    (void)first;
    (void)last;
    return false;
#endif
}

bool MemorySurface::CopyKeyedByWindows(uint8_t* dst, ptrdiff_t dstPitch, int32_t top, int32_t height) {
#if defined(__x86_64__)
    if (width_ < 64 || keyLow_ > keyHigh_) return false;
    const int64_t blocks = int64_t{height} * ((width_ + 63) / 64);
    if (blocks < g_windowsMinBlocks.load(std::memory_order_relaxed)) return false;
    const int32_t maxPercent = g_windowsMaxPercent.load(std::memory_order_relaxed);
    RefreshKeyed();
    const KeyedBand* band = nullptr;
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
            FindWindows(pixels_.get(), pitch_, width_, top, height, reinterpret_cast<uintptr_t>(dst), dstPitch, keyLow_,
                        keyHigh_, bits.data(), &from, &found.place);
            found.pays = static_cast<int64_t>(from.size()) * 100 <= blocks * maxPercent;
            if (found.pays) {
                found.place.shrink_to_fit();
                found.storage.resize(64 * from.size() + 63);
                found.offset = (64 - reinterpret_cast<uintptr_t>(found.storage.data()) % 64) % 64;
                uint8_t* out = found.storage.data() + found.offset;
                const auto pitch = static_cast<uint32_t>(pitch_);
                for (size_t i = 0; i < from.size(); ++i, out += 64) {
                    // A window passing the row's end holds the key there, so that nothing is drawn.
                    const uint32_t x = from[i] % pitch;
                    const size_t n = std::min<size_t>(64, static_cast<size_t>(width_) - x);
                    std::memcpy(out, pixels_.get() + from[i], n);
                    std::memset(out + n, keyLow_, 64 - n);
                }
            } else {
                std::vector<uint32_t>().swap(found.place);
            }
            if (bands_.size() < kMaxBands) {
                bands_.push_back(std::move(found));
                band = &bands_.back();
            } else {
                bands_[nextBand_] = std::move(found);
                band = &bands_[nextBand_];
                nextBand_ = (nextBand_ + 1) % kMaxBands;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (!band->pays) return false;
    CopyWindows(dst, *band, keyLow_, keyHigh_);
    return true;
#else
    (void)dst;
    (void)dstPitch;
    (void)top;
    (void)height;
    return false;
#endif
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
            // The copy has no bytes to spare after it: the copy that loads only the rows' bytes.
            CopyRectKeyedFast(d, pitch_, copy.data(), width, width, height, keyLow_, keyHigh_);
        } else {
            CopyRect(d, pitch_, copy.data(), width, width, height);
        }
        return S_OK;
    }
    if (useKey) {
        int32_t rows = height;
        if (g_keyedWindows.load(std::memory_order_relaxed) && src->keyLow_ <= src->keyHigh_) {
            // Whole rows of a picture may go through windows; a tall
            // rectangle draws only its rows holding unkeyed pixels.
            if (left == 0 && width == src->width_ && width >= 64) {
                if (src->CopyKeyedByWindows(d, pitch_, static_cast<int32_t>(top), height)) return S_OK;
            } else if (h >= kTrimMinRows) {
                int32_t first = 0;
                int32_t last = 0;
                if (src->KeyedRowsOf(rect, &first, &last)) {
                    d += static_cast<ptrdiff_t>(first) * pitch_;
                    s += static_cast<ptrdiff_t>(first) * src->pitch_;
                    rows = last - first;
                }
            }
        }
        g_surfaceCopier.load(std::memory_order_relaxed)(d, pitch_, s, src->pitch_, width, rows, src->keyLow_,
                                                        src->keyHigh_);
    } else {
        g_opaqueCopier.load(std::memory_order_relaxed)(d, pitch_, s, src->pitch_, width, height);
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
    out->reset(new (std::nothrow) MemoryPrimary(std::move(front), std::move(back), std::move(shared)));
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
    *out = back_.get();
    return S_OK;
}

HRESULT MemoryPrimary::SetPalette(const PaletteEntry entries[256]) {
    if (entries == nullptr) return E_INVALIDARG;
    palette_.assign(entries, entries + 256);
    shared_->palette = palette_;
    return S_OK;
}

HRESULT MemoryPrimary::Flip() {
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
