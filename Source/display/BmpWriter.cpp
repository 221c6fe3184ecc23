// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/BmpWriter.h"

#include <cstddef>
#include <cstring>

namespace {

// Writes the low byte first whatever the host's byte order, and bytewise, so `at` needs no
// alignment.
void Put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
    // 1078 (0x436) is stored as 36 04 00 00.
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeIndexedBmp(const uint8_t* pixels, int width, int height,
                                      std::span<const BmpColor> palette) {
    // Must come before the casts to size_t below, which would turn a negative size into a huge
    // one.
    if (width <= 0 || height <= 0 || !pixels) return {};
    // Rounds up to a multiple of 4: width 5 gives 8, width 8 stays 8.
    const size_t stride = (size_t(width) + 3) & ~size_t{3};
    const size_t headers = 14 + 40 + 256 * 4;
    const size_t imageSize = stride * size_t(height);
    // The zero fill supplies the row padding, the reserved bytes and the black of missing colours;
    // none are written later.
    std::vector<uint8_t> out(headers + imageSize, 0);
    uint8_t* p = out.data();
    // File header; both reserved fields stay 0.
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, uint32_t(out.size()));
    Put32(p + 10, uint32_t(headers));
    // Info header.
    Put32(p + 14, 40);
    Put32(p + 18, uint32_t(width));
    Put32(p + 22, uint32_t(height));  // positive: bottom row first
    Put16(p + 26, 1);
    Put16(p + 28, 8);
    Put32(p + 30, 0);  // BI_RGB: uncompressed
    Put32(p + 34, uint32_t(imageSize));
    Put32(p + 38, 2835);  // 72 dpi
    Put32(p + 42, 2835);
    Put32(p + 46, 256);
    Put32(p + 50, 0);
    // Colour table: blue, green, red, reserved.
    for (size_t i = 0; i < 256 && i < palette.size(); ++i) {
        p[54 + i * 4] = palette[i].blue;
        p[54 + i * 4 + 1] = palette[i].green;
        p[54 + i * 4 + 2] = palette[i].red;
    }
    for (int y = 0; y < height; ++y) {
        // Flips the rows: with height 3, y = 0 copies source row 2. The source advances by width,
        // the output by stride.
        const uint8_t* src = pixels + size_t(height - 1 - y) * size_t(width);
        std::memcpy(p + headers + size_t(y) * stride, src, size_t(width));
    }
    return out;
}
