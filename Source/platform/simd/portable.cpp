// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels in plain C++: what every other variant must give, bit for bit.
#include <algorithm>
#include <cstring>

#include "platform/simd/kernels.h"

namespace plat::simd::portable {

void KeyedCopy(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width,
               int32_t height, uint8_t low, uint8_t high) {
    if (low > high) {
        Copy(dst, dstPitch, src, srcPitch, width, height);
        return;
    }
    const uint8_t range = static_cast<uint8_t>(high - low);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t i = 0; i < width; ++i) {
            const uint8_t s = src[i];
            if (static_cast<uint8_t>(s - low) > range) dst[i] = s;
        }
        dst += dstPitch;
        src += srcPitch;
    }
}

void Copy(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width, int32_t height) {
    const size_t bytes = static_cast<size_t>(width);
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(dst, src, bytes);
        dst += dstPitch;
        src += srcPitch;
    }
}

// One table load per pixel, the indexes read eight at a time.
void Convert(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width, int height,
             const uint32_t lut[256]) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
        uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitchBytes);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t q;
            std::memcpy(&q, s + x, 8);
            if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) q = __builtin_bswap64(q);
            d[x + 0] = lut[q & 0xFF];
            d[x + 1] = lut[(q >> 8) & 0xFF];
            d[x + 2] = lut[(q >> 16) & 0xFF];
            d[x + 3] = lut[(q >> 24) & 0xFF];
            d[x + 4] = lut[(q >> 32) & 0xFF];
            d[x + 5] = lut[(q >> 40) & 0xFF];
            d[x + 6] = lut[(q >> 48) & 0xFF];
            d[x + 7] = lut[q >> 56];
        }
        for (; x < width; ++x) d[x] = lut[s[x]];
    }
}

// Clamped, then rounded to the nearest, halves to even: in that range adding
// and taking away 1.5 * 2^23 rounds (in the default rounding mode), without
// a library call.
void Dot16(const float* c, const float* s, size_t count, int16_t* out) {
    constexpr float kRound = 12582912.0f;
    for (size_t j = 0; j < count; ++j) {
        float part[4] = {0, 0, 0, 0};
        for (int t = 0; t < 16; t += 4)
            for (int k = 0; k < 4; ++k) part[k] += c[t + k] * s[j + size_t(t + k)];
        float v = (part[0] + part[1]) + (part[2] + part[3]);
        v = v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v;
        out[j] = int16_t((v + kRound) - kRound);
    }
}

namespace {

// Two bytes of each pixel at a time, in the even and odd lanes of a word:
// each lane's sum stays below 2^16.
inline uint32_t MixPixel(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t keep = 256 - w;
    const uint32_t even = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t odd = (((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
    return even | odd;
}

}  // namespace

void Mix(const uint32_t* a, const uint32_t* b, const uint16_t* weights, uint32_t* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[i] = MixPixel(a[i], b[i], weights[i]);
}

void Spread(const uint32_t* in, const int32_t* first, const uint16_t* weights, uint32_t* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t* p = in + first[i];
        out[i] = MixPixel(p[0], p[1], weights[i]);
    }
}

void Widen(const uint32_t* in, uint32_t* out, int32_t count, int32_t factor) {
    if (factor == 2) {
        for (int32_t x = 0; x < count; ++x, out += 2) out[0] = out[1] = in[x];
        return;
    }
    for (int32_t x = 0; x < count; ++x, out += factor) std::fill_n(out, factor, in[x]);
}

void Fill(Kernels* kernels) {
    kernels->keyedCopy = &KeyedCopy;
    kernels->keyedCopySpare = &KeyedCopy;
    kernels->copySpare = &Copy;
    kernels->convert = &Convert;
    kernels->dot16 = &Dot16;
    kernels->mix = &Mix;
    kernels->spread = &Spread;
    kernels->widen = &Widen;
    kernels->windows = WindowKernels{};
}

}  // namespace plat::simd::portable
