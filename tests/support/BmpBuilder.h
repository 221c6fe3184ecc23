// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Builds Windows BMP files in memory, well-formed or forged field by field,
// for the picture loader's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct BmpBuilder {
    int32_t width = 4;
    int32_t height = 3;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    uint32_t biSize = 40;  // the field only; the header written is 40 bytes
    uint16_t magic = 0x4D42;
    // Zero bytes written between the 40-byte header and the colour table.
    uint32_t extraHeaderBytes = 0;
    // Colour-table entries written; -1: as many as the colour-count rule says.
    int tableEntries = -1;
    // Colour of entry i as blue, green, red (reserved 0).
    std::function<void(int i, uint8_t* bgr)> color = [](int i, uint8_t* bgr) {
        bgr[0] = uint8_t(i);
        bgr[1] = uint8_t(255 - i);
        bgr[2] = uint8_t(i * 3 + 1);
    };
    // The index of picture pixel (x, y), y = 0 being the top row (8-bit only;
    // other depths get a fixed byte pattern).
    std::function<uint8_t(int x, int y)> pixel = [](int x, int y) { return uint8_t(x + 7 * y + 1); };
    // Rows of pixel data written; -1: |height| rows (none for absurd sizes).
    int64_t rowsWritten = -1;

    // Row length in the file: width * bits rounded up to 4 bytes.
    int64_t Stride() const;
    int ColorCount() const;  // the colour-count rule
    std::vector<uint8_t> Bytes() const;
};

// The file's bytes with its length cut to `size`.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size);
