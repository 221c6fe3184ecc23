/*
 * Turns rows of 8-bit indexes into 32-bit pixels through a table of 256 entries. ConvertIndexed
 * calls one of two implementations, a portable loop or an AVX-512 VBMI version, through a choice
 * made at first use and kept for the rest of the process. That choice follows the PEXA_CONVERT
 * environment variable if it names a variant this CPU can run, and otherwise prefers the vector
 * version where supported. The vector version first splits the table into byte planes, then looks
 * up 64 indexes at a time and weaves the bytes back into pixels. Its functions must be reached
 * only after the CPU check, since they use instructions other processors lack.
 */
#include "platform/convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12's AVX-512 headers start results from a self-initialised
// "undefined" value and warn about it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace plat {

namespace {

// ---------------------------------------------------------------------------
// Portable: one table load per pixel, the indexes read eight at a time.

void ConvertPortable(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width,
                     int height, const uint32_t lut[256]) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
        // The destination pitch counts bytes, so the row is found through a byte pointer; adding
        // it to dst directly would step four times too far. Both pitches are signed, so rows may
        // also run upwards in memory.
        uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitchBytes);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t q;
            // memcpy allows a source row at any alignment. The swap on big-endian machines keeps
            // the first pixel in the lowest byte, which the shifts below rely on.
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
        // The last 0 to 7 pixels: a width of 19 takes two rounds of eight and three single steps.
        for (; x < width; ++x) d[x] = lut[s[x]];
    }
}

#if defined(__x86_64__)

// Enables the instructions for single functions, so the rest of the file still builds for and runs
// on plain x86-64. The helpers carry it too, as they use the same intrinsics and are inlined into
// functions that have it.
#define PEXA_TARGET_AVX512VBMI __attribute__((target("avx512vbmi,avx512bw,avx512f")))

// ---------------------------------------------------------------------------
// AVX-512 VBMI: the table as four planes of 256 bytes (byte k of every
// entry), each held in four registers. vpermt2b looks 64 indexes up in 128
// bytes at once, so a plane takes two lookups (entries 0-127 and 128-255)
// and a select by the index's top bit. Unpacking interleaves the four planes
// back into pixels; the unpacks work within 128-bit lanes, so the indexes
// are put in lane order first, and each store gets 16 consecutive pixels.

struct Planes {
    // The alignment is required by the aligned stores in SplitPlanes and the aligned loads in
    // LoadPlane.
    alignas(64) uint8_t bytes[4][256];
    bool uniformTop;  // every entry has the same top byte (the alpha)
};

// Each round takes 16 entries, shifts the wanted byte to the bottom and keeps only that byte. An
// entry 0xFF204060 puts 0x60, 0x40, 0x20 and 0xFF into planes 0 to 3.
PEXA_TARGET_AVX512VBMI void SplitPlanes(const uint32_t lut[256], Planes* planes) {
    __mmask16 same = 0xFFFF;
    const __m512i top0 = _mm512_set1_epi32(static_cast<int>(lut[0] >> 24));
    for (int i = 0; i < 256; i += 16) {
        const __m512i v = _mm512_loadu_si512(lut + i);
        for (int k = 0; k < 4; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(planes->bytes[k] + i),
                            _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 8 * k)));
        }
        // A lane's bit, once cleared by an entry with another top byte, stays cleared, so a full
        // mask at the end means all 256 agree.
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

// The permutes use only the low seven bits of an index, so both halves are looked up and `high`
// picks the right one. Index 200 has low bits 72, which is byte 8 of t[3], entry 192 + 8; its top
// bit is set, so that result is taken.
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
    // Taken from the reordered indexes, so that each bit lines up with the byte it selects in
    // Lookup.
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i b0 = Lookup(set.plane[0], idx, high);
    const __m512i b1 = Lookup(set.plane[1], idx, high);
    const __m512i b2 = Lookup(set.plane[2], idx, high);
    // A uniform top byte saves the two lookups of the fourth plane.
    const __m512i b3 = kUniformTop ? set.top : Lookup(set.plane[3], idx, high);
    // The byte unpacks pair planes 0 with 1 and 2 with 3; the word unpacks then join the pairs, so
    // each pixel has plane 0 in its lowest byte, as in the table entry.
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
        // Each store takes its own 16 bits of the mask. With 20 pixels left the first writes 16,
        // the second 4 and the last two nothing, and masked-out pixels are not touched.
        _mm512_mask_storeu_epi32(d, static_cast<__mmask16>(mask), out0);
        _mm512_mask_storeu_epi32(d + 16, static_cast<__mmask16>(mask >> 16), out1);
        _mm512_mask_storeu_epi32(d + 32, static_cast<__mmask16>(mask >> 32), out2);
        _mm512_mask_storeu_epi32(d + 48, static_cast<__mmask16>(mask >> 48), out3);
    }
}

// A template parameter, so the test for a uniform top byte is made once per call and not in every
// block.
template <bool kUniformTop>
PEXA_TARGET_AVX512VBMI void ConvertPlanes(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src,
                                          ptrdiff_t srcPitch, int width, int height, const Planes& planes) {
    // Byte 4m + r of lane j takes pixel 16m + 4j + r: after the two unpack
    // steps, result m holds pixels 16m .. 16m + 15 in order.
    alignas(64) uint8_t orderBytes[64];
    // For example j = 1, m = 2, r = 3 sets byte 27 to pixel 39, which is pixel 7 of the third
    // result.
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

PEXA_TARGET_AVX512VBMI void ConvertAvx512Vbmi(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src,
                                              ptrdiff_t srcPitch, int width, int height, const uint32_t lut[256]) {
    // The planes are rebuilt on every call, so the caller may change the table between calls.
    Planes planes;
    SplitPlanes(lut, &planes);
    if (planes.uniformTop) {
        ConvertPlanes<true>(dst, dstPitchBytes, src, srcPitch, width, height, planes);
    } else {
        ConvertPlanes<false>(dst, dstPitchBytes, src, srcPitch, width, height, planes);
    }
}

#endif  // __x86_64__

struct Choice {
    ConvertVariant variant;
    ConvertFunction function;
};

const Choice& Active() {
    // A local static is initialised once even if several threads arrive together, so the warning
    // appears at most once and later changes to the environment have no effect.
    static const Choice choice = [] {
        const char* requested = std::getenv("PEXA_CONVERT");
        bool rejected = false;
        const ConvertVariant variant = ChooseConvertVariant(requested, &rejected);
        if (rejected) {
            std::fprintf(stderr, "pexa: PEXA_CONVERT=%s is not available here; using %s\n", requested,
                         ConvertVariantName(variant));
        }
        // The function is never null here, because ChooseConvertVariant returns only supported
        // variants.
        return Choice{variant, ConvertFunctionFor(variant)};
    }();
    return choice;
}

}  // namespace

const char* ConvertVariantName(ConvertVariant variant) {
    switch (variant) {
        case ConvertVariant::Portable:
            return "portable";
        case ConvertVariant::Avx512Vbmi:
            return "avx512vbmi";
    }
    return "?";
}

// The match is exact, including case, and uses the names ConvertVariantName gives. A new variant
// must be added to this list to be selectable by name.
std::optional<ConvertVariant> ParseConvertVariant(std::string_view name) {
    for (ConvertVariant v : {ConvertVariant::Portable, ConvertVariant::Avx512Vbmi}) {
        if (name == ConvertVariantName(v)) return v;
    }
    return std::nullopt;
}

bool ConvertVariantSupported(ConvertVariant variant) {
    switch (variant) {
        case ConvertVariant::Portable:
            return true;
#if defined(__x86_64__)
        case ConvertVariant::Avx512Vbmi:
            __builtin_cpu_init();  // may run before the library's own start-up
            // All three features are needed, since the target attribute lets the compiler use any
            // of them.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
#endif
        default:
            return false;
    }
}

ConvertFunction ConvertFunctionFor(ConvertVariant variant) {
    if (!ConvertVariantSupported(variant)) return nullptr;
    switch (variant) {
        case ConvertVariant::Portable:
            return &ConvertPortable;
#if defined(__x86_64__)
        case ConvertVariant::Avx512Vbmi:
            return &ConvertAvx512Vbmi;
#endif
        default:
            return nullptr;
    }
}

// A null or empty request counts as no request and is not rejected. An unknown or unsupported name
// sets *rejected, if given, and falls back to the automatic choice.
ConvertVariant ChooseConvertVariant(const char* requested, bool* rejected) {
    if (rejected != nullptr) *rejected = false;
    if (requested != nullptr && *requested != '\0') {
        const std::optional<ConvertVariant> named = ParseConvertVariant(requested);
        if (named && ConvertVariantSupported(*named)) return *named;
        if (rejected != nullptr) *rejected = true;
    }
    return ConvertVariantSupported(ConvertVariant::Avx512Vbmi) ? ConvertVariant::Avx512Vbmi : ConvertVariant::Portable;
}

ConvertVariant ActiveConvertVariant() { return Active().variant; }

void ConvertIndexed(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width,
                    int height, const uint32_t lut[256]) {
    // Empty pictures return before the first-use choice is made, and the implementations can count
    // on at least one pixel.
    if (width <= 0 || height <= 0) return;
    Active().function(dst, dstPitchBytes, src, srcPitch, width, height, lut);
}

}  // namespace plat
