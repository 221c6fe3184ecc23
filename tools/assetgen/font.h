// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A 5x7 bitmap font (capitals, digits, a little punctuation) and the ways the
// pictures draw text with it: plain, scaled blocks, and as a mask for relief.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

constexpr int kGlyphW = 5;
constexpr int kGlyphH = 7;

// Bit rows of a glyph, top first; bit 4 is the leftmost column. Unknown
// characters give a blank.
const uint8_t* Glyph(char ch);

// Width in font pixels of a text with spacing between letters.
int TextWidth(const std::string& text, int spacing = 1);

// Draws text with its top-left at (x, y), each font pixel a scale x scale block.
void DrawText(Canvas& c, int x, int y, const std::string& text, uint8_t colour, int scale = 1, int spacing = 1);

// A coverage mask (width x height, 1 = ink) of text drawn at scale with
// rounded block corners, for relief lettering.
struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> bits;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[static_cast<size_t>(y) * w + x]; }
};
Mask TextMask(const std::string& text, int scale, int spacing, int slant = 0);

// Chamfer distance (in pixels) of every ink pixel to the nearest non-ink pixel.
std::vector<float> InkDistance(const Mask& m);

}  // namespace assetgen
