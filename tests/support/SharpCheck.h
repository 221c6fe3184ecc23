// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a picture of the screen shows a 640 x 480 frame sharply scaled
// into a rectangle: every frame pixel's centre has that pixel's colour, each
// screen pixel is one frame pixel's colour or a mix of two neighbours across
// and two down (one blended edge, nothing blurred further), and the frame's
// pixels are of one size: their whole screen pixels differ by at most one,
// their sizes (a blended pixel counted by its shares) by less. The taps are read from
// the picture itself, so any scaler (ours, SDL's renderers, the browser's)
// can be checked. Free of the program's headers: the e2e checker links it
// alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sharpcheck {

// Pixels 0xRRGGBB, row after row.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const {
        return rgb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// How the frame's pixels came out along one axis: the screen pixels of a
// frame pixel's own colour, and its size (its share of the blended ones
// counted too), of the pixels that differ from both neighbours (the first
// and last, cut by the picture's edge, left out).
struct Sizes {
    int measured = 0;
    int wholeMin = 0;
    int wholeMax = 0;
    double sizeMin = 0;
    double sizeMax = 0;
    int blended = 0;  // screen columns (rows) that mix two frame pixels
};

struct Result {
    std::string problem;  // empty: sharply scaled
    Sizes across;
    Sizes down;
    std::string Summary() const;
};

// `screen` holds `frame` (640 x 480) at `place`; everything outside it must
// be black.
Result Check(const Image& screen, const Image& frame, const Rect& place);

// A binary PPM (P6, maxval 255) file; false when it cannot be read.
bool ReadPpm(const std::string& path, Image* image, std::string* error);

}  // namespace sharpcheck
