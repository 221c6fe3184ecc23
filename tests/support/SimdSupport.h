// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// For tests of the vector kernels: the plain per-byte keyed copy every
// variant is held against, and a scope that puts one variant's kernels in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/simd/simd.h"

// Bytes s of src with (s - low) <= (high - low), unsigned, are left out;
// low > high leaves out nothing.
inline void ReferenceKeyedCopy(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                               int width, int height, uint8_t low, uint8_t high) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t s = src[y * srcPitch + x];
            const bool keyed = low <= high && s >= low && s <= high;
            if (!keyed) dst[y * dstPitch + x] = s;
        }
    }
}

// The kernels of `variant` in use while it lives; the variant must be
// supported.
class SimdVariantScope {
public:
    explicit SimdVariantScope(plat::simd::Variant variant)
        : before_(plat::simd::Use(plat::simd::KernelsFor(variant))) {}
    ~SimdVariantScope() { plat::simd::Use(before_); }
    SimdVariantScope(const SimdVariantScope&) = delete;
    SimdVariantScope& operator=(const SimdVariantScope&) = delete;

private:
    const plat::simd::Kernels* before_;
};

// Why a variant's tests are skipped.
inline std::string WhyNotSupported(plat::simd::Variant variant) {
    return std::string(plat::simd::VariantName(variant)) +
           (plat::simd::Built(variant) ? ": this processor does not run it" : ": not built for this target");
}
