// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX-512 BW kernels: keyed and opaque rows 64 pixels at a time, and the
// windows over a picture's unkeyed pixels. Built for x86-64 only, each
// function for the instructions it uses, so that the rest of the program
// keeps the baseline; simd.cpp takes them only where the processor has them.
#include "platform/simd/kernels.h"

#if defined(PEXA_SIMD_HAVE_AVX512)

#include <immintrin.h>

#define PEXA_AVX512_TARGET __attribute__((target("avx512bw,avx512f")))
#define PEXA_WINDOWS_TARGET __attribute__((target("avx512bw,avx512f,bmi,lzcnt")))

namespace plat::simd::avx512bw {

namespace {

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
PEXA_AVX512_TARGET void KeyedBlocks(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                                  int32_t width, int32_t height, uint8_t low, uint8_t high) {
    if (low > high) {
        portable::Copy(dst, dstPitch, src, srcPitch, width, height);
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

// Whether a row of `width` pixels holds one outside the key; `tail` marks
// the pixels of its last, partial block. 64 bytes to spare after the row.
PEXA_WINDOWS_TARGET inline bool HoldsUnkeyed(const uint8_t* row, int32_t full, __mmask64 tail, KeyRange key) {
    for (int32_t i = 0; i < full; i += 64) {
        if (Unkeyed(_mm512_loadu_si512(row + i), key) != 0) return true;
    }
    return tail != 0 && Unkeyed(tail, _mm512_loadu_si512(row + full), key) != 0;
}

// Opaque rows 64 bytes at a time without a call per row (the game's panels
// are 48 and 192 pixels wide, where a memcpy call a row costs more than
// the copy); a row's last block loads 64 bytes and stores only the row's
// own. Only for sources with 64 bytes to spare after each row's end.
PEXA_AVX512_TARGET void CopySpare(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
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

// Where the unkeyed pixels a window must cover allow it, the window starts
// at a 64-byte line of the destination, so that its store writes one line,
// not two; that never takes more windows.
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

// Each window by one aligned load, one compare and one masked store (a plain
// store where it has no keyed pixel): the same bytes as the compare of every
// block of its rows.
PEXA_WINDOWS_TARGET void CopyWindows(uint8_t* dst, const uint8_t* bytes, const uint32_t* place, size_t n,
                                     uint8_t low, uint8_t high) {
    const KeyRange key = MakeKeyRange(low, high);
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

// Pixels widened to 16 bits a byte, mixed by w (each pixel's weight in its
// four lanes), as in the SSE2 kernel.
PEXA_AVX512_TARGET inline __m512i MixWide(__m512i a, __m512i b, __m512i w) {
    const __m512i keep = _mm512_sub_epi16(_mm512_set1_epi16(256), w);
    const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(a, keep), _mm512_mullo_epi16(b, w));
    return _mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_set1_epi16(128)), 8);
}

// Sixteen pixels of a and b mixed by their sixteen weights (in each 128-bit
// lane as the SSE2 kernel does).
PEXA_AVX512_TARGET inline __m512i Mix16(__m512i a, __m512i b, const uint16_t* weights) {
    const __m512i zero = _mm512_setzero_si512();
    // Each pixel's weight in both words of its dword, then in the four
    // words of its pixel as the bytes widen. (The zero-masked forms with
    // every lane kept: GCC 12's unmasked ones start from an "undefined"
    // vector it then warns about.)
    constexpr __mmask16 kAll = 0xFFFF;
    const __m512i w32 =
        _mm512_maskz_cvtepu16_epi32(kAll, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
    const __m512i pairs = _mm512_or_si512(w32, _mm512_maskz_slli_epi32(kAll, w32, 16));
    const __m512i lo = MixWide(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero),
                               _mm512_maskz_unpacklo_epi32(kAll, pairs, pairs));
    const __m512i hi = MixWide(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero),
                               _mm512_maskz_unpackhi_epi32(kAll, pairs, pairs));
    return _mm512_packus_epi16(lo, hi);
}

PEXA_AVX512_TARGET void Mix(const uint32_t* a, const uint32_t* b, const uint16_t* weights, uint32_t* out,
                            int32_t count) {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm512_storeu_si512(out + i, Mix16(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i), weights + i));
    }
    if (i < count) portable::Mix(a + i, b + i, weights + i, out + i, count - i);
}

// Sixteen outputs at a time from the 32 pixels from the first one's: two
// loads (only the pixels named, by mask) and two permutes in place of a
// gather. Where the sixteen read further apart (a row shrunk to less than
// half), one at a time.
PEXA_AVX512_TARGET void Spread(const uint32_t* in, const int32_t* first, const uint16_t* weights, uint32_t* out,
                               int32_t count) {
    const __m512i one = _mm512_set1_epi32(1);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const int32_t base = first[i];
        const int32_t span = first[i + 15] + 2 - base;  // pixels read
        if (span > 32) {
            portable::Spread(in, first + i, weights + i, out + i, 16);
            continue;
        }
        const __mmask32 read = span == 32 ? ~__mmask32{0} : (__mmask32{1} << span) - 1;
        const __m512i lo = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(read), in + base);
        const __m512i hi = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(read >> 16), in + base + 16);
        const __m512i at = _mm512_sub_epi32(_mm512_loadu_si512(first + i), _mm512_set1_epi32(base));
        const __m512i a = _mm512_permutex2var_epi32(lo, at, hi);
        const __m512i b = _mm512_permutex2var_epi32(lo, _mm512_add_epi32(at, one), hi);
        _mm512_storeu_si512(out + i, Mix16(a, b, weights + i));
    }
    if (i < count) portable::Spread(in, first + i, weights + i, out + i, count - i);
}

}  // namespace

// 16 output pixels a load and a permute: output block o starts at input
// pixel o / factor, and which input pixel each of its lanes takes depends
// only on o % factor (at most eight patterns). Loads and stores past the
// ends are masked off.
PEXA_AVX512_TARGET void Widen(const uint32_t* in, uint32_t* out, int32_t count, int32_t factor) {
    if (count <= 0 || factor < 1 || factor > 8) {
        if (count > 0) portable::Widen(in, out, count, factor);
        return;
    }
    alignas(64) int32_t lanes[8][16];
    for (int32_t phase = 0; phase < factor; ++phase)
        for (int32_t i = 0; i < 16; ++i) lanes[phase][i] = (phase + i) / factor;
    const int32_t total = count * factor;
    int32_t base = 0;   // o / factor
    int32_t phase = 0;  // o % factor
    const int32_t stepBase = 16 / factor;
    const int32_t stepPhase = 16 % factor;
    const auto step = [&] {
        base += stepBase;
        phase += stepPhase;
        if (phase >= factor) {
            phase -= factor;
            ++base;
        }
    };
    // Whole blocks of 16 with plain loads and stores while 16 input pixels
    // remain (masked stores cost more on some processors); the rest masked.
    // (The permute's all-ones mask: gcc 12 warns of the unmasked form's
    // undefined first operand.)
    int32_t o = 0;
    for (; o + 16 <= total && count - base >= 16; o += 16) {
        const __m512i v = _mm512_loadu_si512(in + base);
        const __m512i index = _mm512_load_si512(lanes[phase]);
        _mm512_storeu_si512(out + o, _mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), index, v));
        step();
    }
    for (; o < total; o += 16) {
        const int32_t avail = count - base;
        const __mmask16 load = avail >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << avail) - 1);
        const __m512i v = _mm512_maskz_loadu_epi32(load, in + base);
        const int32_t left = total - o;
        const __mmask16 store = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
        const __m512i w = _mm512_maskz_permutexvar_epi32(store, _mm512_load_si512(lanes[phase]), v);
        _mm512_mask_storeu_epi32(out + o, store, w);
        step();
    }
}

void Fill(Kernels* kernels) {
    kernels->keyedCopy = &KeyedBlocks<false>;
    kernels->keyedCopySpare = &KeyedBlocks<true>;
    kernels->copySpare = &CopySpare;
    kernels->windows = WindowKernels{&FindWindows, &FindKeyedRows, &CopyWindows};
    kernels->mix = &Mix;
    kernels->spread = &Spread;
    kernels->widen = &Widen;
}

}  // namespace plat::simd::avx512bw

#endif  // PEXA_SIMD_HAVE_AVX512
