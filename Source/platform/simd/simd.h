// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The vector kernels of the shared platform pieces (keyed and opaque row
// copies, the 8-to-32-bit conversion, the resampler's dot products, the
// pixel mixes of sharp scaling, the widening of whole-multiple scaling), one
// table of them per variant. The table used is chosen once, at the first
// call, from the processor's features: the fastest it runs, or the variant
// PEXA_SIMD names (`portable` for plain C++ everywhere); a value naming no
// variant this processor runs leaves the choice to the features, with one
// line on stderr.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace plat::simd {

// Each variant needs the processor features of the ones before it.
enum class Variant {
    Portable,    // plain C++
    Sse2,        // SSE2, natively or as WebAssembly SIMD
    Avx512Bw,    // x86-64 with AVX-512 F and BW, BMI1 and LZCNT
    Avx512Vbmi,  // the same with AVX-512 VBMI
};
inline constexpr Variant kVariants[] = {Variant::Portable, Variant::Sse2, Variant::Avx512Bw, Variant::Avx512Vbmi};

// Keyed rows: a byte s of src is left out where (s - low) <= (high - low),
// unsigned; low > high leaves out nothing. The regions must not overlap.
using KeyedCopyFunction = void (*)(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                                   int32_t width, int32_t height, uint8_t low, uint8_t high);
using CopyFunction = void (*)(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                              int32_t width, int32_t height);
// Each dst pixel (rows dstPitchBytes apart, a multiple of 4) becomes lut[its
// src index]; width, height > 0.
using ConvertFunction = void (*)(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch,
                                 int width, int height, const uint32_t lut[256]);
// out[j] for j < count: the 16 taps c[t] * s[j + t] summed in four running
// sums (sum k takes taps k, k + 4, k + 8, k + 12 in turn), added as
// (sum0 + sum1) + (sum2 + sum3), clamped to -32768 .. 32767 and rounded to
// the nearest, halves to even. Every variant gives the same bits.
using Dot16Function = void (*)(const float* c, const float* s, size_t count, int16_t* out);
// out[i] for i < count: a[i] and b[i] mixed byte by byte, b's weight
// weights[i] out of 256 (0 to 256): (a * (256 - w) + b * w + 128) >> 8.
// out may be a or b.
using MixFunction = void (*)(const uint32_t* a, const uint32_t* b, const uint16_t* weights, uint32_t* out,
                             int32_t count);
// The same with a = in[first[i]], b = in[first[i] + 1]: a row of pixels
// spread over another width. first runs in order (first[i] <= first[i + 1]);
// only the pixels named are read.
using SpreadFunction = void (*)(const uint32_t* in, const int32_t* first, const uint16_t* weights, uint32_t* out,
                                int32_t count);

// out[i] for i < count * factor: in[i / factor], each pixel repeated
// factor times (1 to 8).
using WidenFunction = void (*)(const uint32_t* in, uint32_t* out, int32_t count, int32_t factor);

// Keyed blits of whole rows through 64-pixel windows over a picture's
// unkeyed pixels (see KeyedBand in surface.h); every pointer null where the
// variant has none. The pixels have 64 bytes to spare after their last row.
struct WindowKernels {
    // The windows of rows top .. top + height - 1 of a picture at least 64
    // pixels wide: each one's first pixel in the picture (row * pitch + x,
    // into `from`) and its place in a destination whose first pixel is at
    // dstBase (into `place`). A window starts on a 64-byte line of the
    // destination where that covers the same pixels. `bits` has room for one
    // bit per pixel of a row and one word more. Throws std::bad_alloc.
    void (*find)(const uint8_t* pixels, ptrdiff_t pitch, int32_t width, int32_t top, int32_t height,
                 uintptr_t dstBase, ptrdiff_t dstPitch, uint8_t low, uint8_t high, uint64_t* bits,
                 std::vector<uint32_t>* from, std::vector<uint32_t>* place) = nullptr;
    // The rows of a rectangle holding a pixel outside the key, first .. last
    // - 1 from its top (first == last when none).
    void (*rows)(const uint8_t* src, ptrdiff_t pitch, int32_t width, int32_t height, uint8_t low, uint8_t high,
                 int32_t* first, int32_t* last) = nullptr;
    // n windows of 64 bytes, one after another from the 64-byte aligned
    // `bytes`, each drawn to dst + place[i] through the key.
    void (*copy)(uint8_t* dst, const uint8_t* bytes, const uint32_t* place, size_t n, uint8_t low,
                 uint8_t high) = nullptr;
};

struct Kernels {
    Variant variant;
    // Loads only the rows' own bytes.
    KeyedCopyFunction keyedCopy;
    // For sources with 64 bytes to spare after each row's end (our
    // surfaces): may load past it, never stores there.
    KeyedCopyFunction keyedCopySpare;
    CopyFunction copySpare;
    ConvertFunction convert;
    Dot16Function dot16;
    MixFunction mix;
    SpreadFunction spread;
    WidenFunction widen;
    WindowKernels windows;
};

// "portable", "sse2", "avx512bw", "avx512vbmi".
const char* VariantName(Variant variant);
std::optional<Variant> ParseVariant(std::string_view name);

// Built into this program (for its target's instructions).
bool Built(Variant variant);
// Built, and runnable on this processor (its features are asked once: under
// a hypervisor each CPUID traps).
bool Supported(Variant variant);
// The variant's table; null when not supported.
const Kernels* KernelsFor(Variant variant);

// The variant a PEXA_SIMD value asks for when it is supported, else the
// fastest supported one. `rejected` (may be null) is set when the value was
// set but named no supported variant.
Variant Choose(const char* requested, bool* rejected);

namespace detail {
extern std::atomic<const Kernels*> g_active;
const Kernels& ChooseAtFirstUse();
}  // namespace detail

// The table in use.
inline const Kernels& Active() {
    const Kernels* k = detail::g_active.load(std::memory_order_relaxed);
    return k != nullptr ? *k : detail::ChooseAtFirstUse();
}

// For tests and benchmarks: puts `kernels` in use (it must stay alive while
// in use; null takes the program's own choice again) and gives the table
// that was in use.
const Kernels* Use(const Kernels* kernels);

}  // namespace plat::simd
