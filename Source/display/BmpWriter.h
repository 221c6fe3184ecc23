// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writing 8-bit pictures as Windows BMP files, shared by the screenshots and
// the asset generator. Plain bytes in and out: no display, no SDL.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One colour of a BMP colour table.
struct BmpColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The bytes of an 8-bit, uncompressed, bottom-up BMP: 14-byte file header,
// 40-byte info header (72 dpi, 256 colours used), a 256-colour table and the
// pixel rows padded to 4 bytes. pixels: width x height palette indexes, top
// row first, no padding; palette: up to 256 colours (missing ones black).
// Empty when the size is not positive or there are no pixels.
std::vector<uint8_t> EncodeIndexedBmp(const uint8_t* pixels, int width, int height,
                                      std::span<const BmpColor> palette);
