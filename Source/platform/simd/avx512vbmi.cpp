// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-to-32-bit conversion with AVX-512 VBMI. Built for x86-64 only, for
// the instructions it uses; simd.cpp takes it only where the processor has
// them.
#include "platform/simd/kernels.h"

#if defined(PEXA_SIMD_HAVE_AVX512)

#include <immintrin.h>

// GCC 12's AVX-512 headers start results from a self-initialised
// "undefined" value and warn about it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace plat::simd::avx512vbmi {

namespace {

#define PEXA_TARGET_AVX512VBMI __attribute__((target("avx512vbmi,avx512bw,avx512f")))

// ---------------------------------------------------------------------------
// AVX-512 VBMI: the table as four planes of 256 bytes (byte k of every
// entry), each held in four registers. vpermt2b looks 64 indexes up in 128
// bytes at once, so a plane takes two lookups (entries 0-127 and 128-255)
// and a select by the index's top bit. Unpacking interleaves the four planes
// back into pixels; the unpacks work within 128-bit lanes, so the indexes
// are put in lane order first, and each store gets 16 consecutive pixels.

struct Planes {
    alignas(64) uint8_t bytes[4][256];
    bool uniformTop;  // every entry has the same top byte (the alpha)
};

PEXA_TARGET_AVX512VBMI void SplitPlanes(const uint32_t lut[256], Planes* planes) {
    __mmask16 same = 0xFFFF;
    const __m512i top0 = _mm512_set1_epi32(static_cast<int>(lut[0] >> 24));
    for (int i = 0; i < 256; i += 16) {
        const __m512i v = _mm512_loadu_si512(lut + i);
        for (int k = 0; k < 4; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(planes->bytes[k] + i),
                            _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 8 * k)));
        }
        same &= _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(v, 24), top0);
    }
    planes->uniformTop = same == 0xFFFF;
}

struct PlaneRegs {
    __m512i t[4];
};

PEXA_TARGET_AVX512VBMI inline PlaneRegs LoadPlane(const uint8_t* plane) {
    return PlaneRegs{{_mm512_load_si512(plane), _mm512_load_si512(plane + 64), _mm512_load_si512(plane + 128),
                      _mm512_load_si512(plane + 192)}};
}

PEXA_TARGET_AVX512VBMI inline __m512i Lookup(const PlaneRegs& p, __m512i idx, __mmask64 high) {
    const __m512i lo = _mm512_permutex2var_epi8(p.t[0], idx, p.t[1]);
    const __m512i hi = _mm512_permutex2var_epi8(p.t[2], idx, p.t[3]);
    return _mm512_mask_blend_epi8(high, lo, hi);
}

struct PlaneSet {
    PlaneRegs plane[4];
    __m512i top;    // the top byte of every entry, when uniform
    __m512i order;  // the lane order of the indexes
};

// 64 pixels (those of `mask`) from the indexes `raw`.
template <bool kUniformTop>
PEXA_TARGET_AVX512VBMI inline void Block(const PlaneSet& set, __m512i raw, uint32_t* d, __mmask64 mask) {
    const __m512i idx = _mm512_permutexvar_epi8(set.order, raw);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i b0 = Lookup(set.plane[0], idx, high);
    const __m512i b1 = Lookup(set.plane[1], idx, high);
    const __m512i b2 = Lookup(set.plane[2], idx, high);
    const __m512i b3 = kUniformTop ? set.top : Lookup(set.plane[3], idx, high);
    const __m512i lo01 = _mm512_unpacklo_epi8(b0, b1);
    const __m512i hi01 = _mm512_unpackhi_epi8(b0, b1);
    const __m512i lo23 = _mm512_unpacklo_epi8(b2, b3);
    const __m512i hi23 = _mm512_unpackhi_epi8(b2, b3);
    const __m512i out0 = _mm512_unpacklo_epi16(lo01, lo23);
    const __m512i out1 = _mm512_unpackhi_epi16(lo01, lo23);
    const __m512i out2 = _mm512_unpacklo_epi16(hi01, hi23);
    const __m512i out3 = _mm512_unpackhi_epi16(hi01, hi23);
    if (mask == ~__mmask64{0}) {
        _mm512_storeu_si512(d, out0);
        _mm512_storeu_si512(d + 16, out1);
        _mm512_storeu_si512(d + 32, out2);
        _mm512_storeu_si512(d + 48, out3);
    } else {
        _mm512_mask_storeu_epi32(d, static_cast<__mmask16>(mask), out0);
        _mm512_mask_storeu_epi32(d + 16, static_cast<__mmask16>(mask >> 16), out1);
        _mm512_mask_storeu_epi32(d + 32, static_cast<__mmask16>(mask >> 32), out2);
        _mm512_mask_storeu_epi32(d + 48, static_cast<__mmask16>(mask >> 48), out3);
    }
}

template <bool kUniformTop>
PEXA_TARGET_AVX512VBMI void ConvertPlanes(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src,
                                          ptrdiff_t srcPitch, int width, int height, const Planes& planes) {
    // Byte 4m + r of lane j takes pixel 16m + 4j + r: after the two unpack
    // steps, result m holds pixels 16m .. 16m + 15 in order.
    alignas(64) uint8_t orderBytes[64];
    for (int j = 0; j < 4; ++j)
        for (int m = 0; m < 4; ++m)
            for (int r = 0; r < 4; ++r) orderBytes[16 * j + 4 * m + r] = static_cast<uint8_t>(16 * m + 4 * j + r);
    const PlaneSet set{{LoadPlane(planes.bytes[0]), LoadPlane(planes.bytes[1]), LoadPlane(planes.bytes[2]),
                        LoadPlane(planes.bytes[3])},
                       _mm512_set1_epi8(static_cast<char>(planes.bytes[3][0])),
                       _mm512_load_si512(orderBytes)};

    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
        uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitchBytes);
        int x = 0;
        for (; x + 64 <= width; x += 64) Block<kUniformTop>(set, _mm512_loadu_si512(s + x), d + x, ~__mmask64{0});
        if (x < width) {
            // Masked loads and stores touch only the row's own bytes.
            const __mmask64 mask = (__mmask64{1} << (width - x)) - 1;
            Block<kUniformTop>(set, _mm512_maskz_loadu_epi8(mask, s + x), d + x, mask);
        }
    }
}

PEXA_TARGET_AVX512VBMI void Convert(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch,
                                    int width, int height, const uint32_t lut[256]) {
    Planes planes;
    SplitPlanes(lut, &planes);
    if (planes.uniformTop) {
        ConvertPlanes<true>(dst, dstPitchBytes, src, srcPitch, width, height, planes);
    } else {
        ConvertPlanes<false>(dst, dstPitchBytes, src, srcPitch, width, height, planes);
    }
}

}  // namespace

void Fill(Kernels* kernels) { kernels->convert = &Convert; }

}  // namespace plat::simd::avx512vbmi

#endif  // PEXA_SIMD_HAVE_AVX512
