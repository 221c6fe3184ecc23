// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SSE2 kernels (on x86-64, and in the browser build as WebAssembly SIMD
// through Emscripten's SSE2 header).
#include "platform/simd/kernels.h"

#if defined(PEXA_SIMD_HAVE_SSE2)

#include <emmintrin.h>

namespace plat::simd::sse2 {

namespace {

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

void KeyedCopy(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width,
               int32_t height, uint8_t low, uint8_t high) {
    if (low > high || width < 8) {
        portable::KeyedCopy(dst, dstPitch, src, srcPitch, width, height, low, high);
        return;
    }
    const __m128i vlow = _mm_set1_epi8(static_cast<char>(low));
    const __m128i vrange = _mm_set1_epi8(static_cast<char>(high - low));
    for (int32_t row = 0; row < height; ++row) {
        if (width >= 16) {
            KeyedRow16(dst, src, width, vlow, vrange);
        } else {
            KeyedRow8(dst, src, width, vlow, vrange);
        }
        dst += dstPitch;
        src += srcPitch;
    }
}

// Opaque rows narrower than 64 bytes in 16-byte blocks, the last one ending
// at the row's end (a memcpy call a row costs more than such a row: the
// game's digits are 20 pixels wide, its left panel 48); wider rows by
// memcpy. Rows under 16 bytes go byte by byte. In WebAssembly every row up
// to the frame's width goes in blocks: memcpy is the memory.copy instruction
// there, which V8 runs as a call out of the compiled code (the game's
// 400-byte rows took a tenth longer that way, the whole tick counted), and
// four blocks a step, since V8 does not unroll the loop itself.
#if defined(__EMSCRIPTEN__)
constexpr int32_t kMemcpyFromWidth = 1024;
#else
constexpr int32_t kMemcpyFromWidth = 64;
#endif

void CopyRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width,
              int32_t height) {
    if (width >= kMemcpyFromWidth || width < 16) {
        portable::Copy(dst, dstPitch, src, srcPitch, width, height);
        return;
    }
    const int32_t last = width - 16;
    for (int32_t row = 0; row < height; ++row) {
        const __m128i tail = Load16(src + last);
        int32_t i = 0;
        for (; i + 64 <= last; i += 64) {
            const __m128i a = Load16(src + i), b = Load16(src + i + 16);
            const __m128i c = Load16(src + i + 32), d = Load16(src + i + 48);
            Store16(dst + i, a);
            Store16(dst + i + 16, b);
            Store16(dst + i + 32, c);
            Store16(dst + i + 48, d);
        }
        for (; i < last; i += 16) Store16(dst + i, Load16(src + i));
        Store16(dst + last, tail);
        dst += dstPitch;
        src += srcPitch;
    }
}

// Four output frames side by side: lane i sums the taps of frame j + i.
void Dot16(const float* c, const float* s, size_t count, int16_t* out) {
    size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const float* src = s + j;
        __m128 p0 = _mm_setzero_ps(), p1 = _mm_setzero_ps(), p2 = _mm_setzero_ps(), p3 = _mm_setzero_ps();
        auto tap = [&](__m128 acc, int t) {
            return _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(c[t]), _mm_loadu_ps(src + t)));
        };
        for (int t = 0; t < 16; t += 4) {
            p0 = tap(p0, t);
            p1 = tap(p1, t + 1);
            p2 = tap(p2, t + 2);
            p3 = tap(p3, t + 3);
        }
        __m128 sum = _mm_add_ps(_mm_add_ps(p0, p1), _mm_add_ps(p2, p3));
        // Clamped, then rounded in the default rounding mode (to the nearest,
        // halves to even).
        sum = _mm_min_ps(_mm_max_ps(sum, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
        const __m128i whole = _mm_cvtps_epi32(sum);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi32(whole, whole));
    }
    if (j < count) portable::Dot16(c, s + j, count - j, out + j);
}

// Two pixels widened to 16 bits a byte, mixed by w (each pixel's weight in
// its four lanes): a * (256 - w) + b * w + 128 stays below 2^16.
inline __m128i MixWide(__m128i a, __m128i b, __m128i w) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(b, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Four pixels of a and b mixed by four weights.
inline __m128i Mix4(__m128i a, __m128i b, const uint16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    // w0 w0 w1 w1 w2 w2 w3 w3, then each pixel's weight in its four lanes.
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights));
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    const __m128i lo =
        MixWide(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi32(pairs, pairs));
    const __m128i hi =
        MixWide(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi32(pairs, pairs));
    return _mm_packus_epi16(lo, hi);
}

void Mix(const uint32_t* a, const uint32_t* b, const uint16_t* weights, uint32_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(pa, pb, weights + i));
    }
    if (i < count) portable::Mix(a + i, b + i, weights + i, out + i, count - i);
}

// The pixels gathered four at a time (SSE2 has no gather), then mixed.
void Spread(const uint32_t* in, const int32_t* first, const uint16_t* weights, uint32_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t* p0 = in + first[i];
        const uint32_t* p1 = in + first[i + 1];
        const uint32_t* p2 = in + first[i + 2];
        const uint32_t* p3 = in + first[i + 3];
        const __m128i pa = _mm_setr_epi32(static_cast<int>(p0[0]), static_cast<int>(p1[0]), static_cast<int>(p2[0]),
                                          static_cast<int>(p3[0]));
        const __m128i pb = _mm_setr_epi32(static_cast<int>(p0[1]), static_cast<int>(p1[1]), static_cast<int>(p2[1]),
                                          static_cast<int>(p3[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(pa, pb, weights + i));
    }
    if (i < count) portable::Spread(in, first + i, weights + i, out + i, count - i);
}

}  // namespace

void Fill(Kernels* kernels) {
    kernels->keyedCopy = &KeyedCopy;
    kernels->keyedCopySpare = &KeyedCopy;
    kernels->copySpare = &CopyRows;
    kernels->dot16 = &Dot16;
    kernels->mix = &Mix;
    kernels->spread = &Spread;
}

}  // namespace plat::simd::sse2

#endif  // PEXA_SIMD_HAVE_SSE2
