// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// 8-bit indexed pixels to 32-bit pixels through a 256-entry table, with the
// kernel of the vector variant in use (platform/simd/simd.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// dst: height rows of width 32-bit pixels, rows dstPitchBytes bytes apart (a
// multiple of 4); src: height rows of width indexes, rows srcPitch bytes
// apart. Each dst pixel becomes lut[its src index]. width, height >= 0; the
// regions must not overlap.
void ConvertIndexed(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width,
                    int height, const uint32_t lut[256]);

}  // namespace plat
