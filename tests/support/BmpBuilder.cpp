// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/BmpBuilder.h"
#include "support/ByteWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Assembles a BMP file field by field from the builder's values, writing the header as set even
// where it contradicts the data behind it. The numbers of colour entries, rows and bytes per row
// are settled first, because the size and offset fields come before the data they describe. The
// headers, colour table and pixel rows are then appended in file order, and the result can be cut
// short to imitate a damaged file.
int64_t BmpBuilder::Stride() const {
    return (int64_t(uint32_t(width)) * bitCount + 31) / 32 * 4;
}

int BmpBuilder::ColorCount() const {
    if (clrUsed) return int(clrUsed);
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

std::vector<uint8_t> BmpBuilder::Bytes() const {
    const int entries = tableEntries >= 0 ? tableEntries : std::min(ColorCount(), 4096);
    int64_t rows = rowsWritten;
    if (rows < 0) {
        // Widened before the absolute value is taken, since negating the lowest 32-bit height
        // would overflow.
        const int64_t h = std::llabs(int64_t(height));
        rows = (h <= 4096 && width > 0 && width <= 4096) ? h : 0;
    }
    // An explicit rowsWritten lifts the 4096 limit on width; a width of zero or less still gives
    // empty rows.
    const int64_t stride = (width > 0 && (width <= 4096 || rowsWritten >= 0)) ? Stride() : 0;
    const uint32_t offBits = 14 + 40 + extraHeaderBytes + uint32_t(entries) * 4;

    std::vector<uint8_t> out;
    Put16(out, magic);
    Put32(out, uint32_t(offBits + rows * stride));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offBits);

    Put32(out, biSize);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, compression);
    Put32(out, uint32_t(rows * stride));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, clrUsed);
    Put32(out, 0);
    out.resize(out.size() + extraHeaderBytes, 0);

    for (int i = 0; i < entries; ++i) {
        uint8_t bgr[3] = {0, 0, 0};
        color(i, bgr);
        out.push_back(bgr[0]);
        out.push_back(bgr[1]);
        out.push_back(bgr[2]);
        out.push_back(0);
    }

    // Rows bottom-up for a positive height, top-down for a negative one.
    for (int64_t r = 0; r < rows; ++r) {
        const int y = height > 0 ? int(rows - 1 - r) : int(r);
        const size_t start = out.size();
        out.resize(start + size_t(stride), 0);
        if (bitCount == 8) {
            // Bytes past the width keep the zero from resize: 5 pixels fill a row of 8, leaving 3
            // of padding.
            for (int x = 0; x < width; ++x) out[start + size_t(x)] = pixel(x, y);
        } else {
            for (int64_t i = 0; i < stride; ++i) out[start + size_t(i)] = uint8_t(0x55 + i + r);
        }
    }
    return out;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
    if (size < bytes.size()) bytes.resize(size);
    return bytes;
}
