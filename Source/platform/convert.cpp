// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/convert.h"

#include "platform/simd/simd.h"

namespace plat {

void ConvertIndexed(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width,
                    int height, const uint32_t lut[256]) {
    // An empty or negative size ends here without touching any pointer, so the kernel may count on
    // at least one row and one pixel.
    if (width <= 0 || height <= 0) return;
    simd::Active().convert(dst, dstPitchBytes, src, srcPitch, width, height, lut);
}

}  // namespace plat
