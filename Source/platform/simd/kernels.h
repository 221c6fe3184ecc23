// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Each variant's kernels, for the tables in simd.cpp (see simd.h for what
// each does). A variant's file builds only where its instructions exist.
// The plain ones are also what the others fall back to.
#pragma once

#include "platform/simd/simd.h"

#if defined(__SSE2__)
#define PEXA_SIMD_HAVE_SSE2 1
#endif
#if defined(__x86_64__)
#define PEXA_SIMD_HAVE_AVX512 1
#endif

namespace plat::simd {

namespace portable {
void KeyedCopy(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width,
               int32_t height, uint8_t low, uint8_t high);
void Copy(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t width, int32_t height);
void Convert(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width, int height,
             const uint32_t lut[256]);
void Dot16(const float* c, const float* s, size_t count, int16_t* out);
void Mix(const uint32_t* a, const uint32_t* b, const uint16_t* weights, uint32_t* out, int32_t count);
void Spread(const uint32_t* in, const int32_t* first, const uint16_t* weights, uint32_t* out, int32_t count);
void Widen(const uint32_t* in, uint32_t* out, int32_t count, int32_t factor);
}  // namespace portable

// Each variant's table is the one before it with that variant's kernels put
// in (the functions that take a target's instructions are known only to
// their own file: in C++ a declaration with another target attribute would
// be another version of the function).
namespace portable {
void Fill(Kernels* kernels);
}
#if defined(PEXA_SIMD_HAVE_SSE2)
namespace sse2 {
void Fill(Kernels* kernels);
}
#endif
#if defined(PEXA_SIMD_HAVE_AVX512)
namespace avx512bw {
void Fill(Kernels* kernels);
}
namespace avx512vbmi {
void Fill(Kernels* kernels);
}
#endif

}  // namespace plat::simd
