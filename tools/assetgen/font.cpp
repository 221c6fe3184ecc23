// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "font.h"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// Holds a small bitmap font and turns text into pixels in two ways. DrawText paints square blocks
// straight onto a canvas, while TextMask builds a smoothed, optionally slanted mask, which
// InkDistance can turn into a depth value for each pixel. Both text routines fetch their rows
// through Glyph and advance by the same step, glyph width plus spacing, times the scale. In a row,
// bit 0x10 is the leftmost column and lower bits follow to the right.
struct GlyphRow {
    char ch;
    uint8_t rows[kGlyphH];
};

// Glyph searches this from the start and takes the first match, so order is free. Letters must be
// entered as capitals, because lower case is converted before the search.
const GlyphRow kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'*', {0x00, 0x15, 0x0E, 0x1F, 0x0E, 0x15, 0x00}},
};

// Stands in for the space and for characters absent from the table: nothing is drawn, but the text
// still advances.
const uint8_t kBlank[kGlyphH] = {0, 0, 0, 0, 0, 0, 0};

}  // namespace

// Never returns null. The rows are static data, so the pointer stays valid and the caller must not
// free it.
const uint8_t* Glyph(char ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    // The loop variable has to be a reference: with a copy, the returned rows would point into a
    // dead local.
    for (const GlyphRow& g : kGlyphs)
        if (g.ch == ch) return g.rows;
    return kBlank;
}

// Measured in font pixels, before scaling. The last character has no gap after it: for glyphs 5
// wide with spacing 1, three characters take 3 * 6 - 1 = 17. Empty text is handled apart because
// the formula would give -spacing.
int TextWidth(const std::string& text, int spacing) {
    if (text.empty()) return 0;
    return static_cast<int>(text.size()) * (kGlyphW + spacing) - spacing;
}

// Only set bits are painted, so the background shows through the gaps. The text stays on one line,
// as a newline gets no special treatment.
void DrawText(Canvas& c, int x, int y, const std::string& text, uint8_t colour, int scale, int spacing) {
    int cx = x;
    for (char ch : text) {
        const uint8_t* rows = Glyph(ch);
        for (int r = 0; r < kGlyphH; ++r)
            for (int col = 0; col < kGlyphW; ++col)
                if (rows[r] & (0x10 >> col))
                    c.FillRect(cx + col * scale, y + r * scale, cx + (col + 1) * scale, y + (r + 1) * scale, colour);
        cx += (kGlyphW + spacing) * scale;
    }
}

// Collects polygons for the whole text first, then rasterises them upright and shifts each row
// sideways for the slant.
Mask TextMask(const std::string& text, int scale, int spacing, int slant) {
    Mask m;
    // Room for the text, the sideways shift of the top row and two spare columns. With glyphs 7
    // high, scale 4 and slant 2 the shift gets 2 * 28 / 8 = 7 columns, and the top row uses 2 * 27
    // / 8 = 6.
    m.w = TextWidth(text, spacing) * scale + slant * kGlyphH * scale / 8 + 2;
    m.h = kGlyphH * scale;
    m.bits.assign(static_cast<size_t>(m.w) * m.h, 0);
    // Positions outside the glyph count as empty, so strokes are joined only within a character,
    // never across to its neighbour.
    auto ink = [](const uint8_t* rows, int col, int row) {
        if (col < 0 || row < 0 || col >= kGlyphW || row >= kGlyphH) return false;
        return (rows[row] & (0x10 >> col)) != 0;
    };
    // Each font pixel is a square block; where two blocks touch only at a
    // corner, the hull of the pair is filled so diagonal strokes run smooth.
    std::vector<std::vector<Point>> shapes;
    int gx = 0;
    for (char ch : text) {
        const uint8_t* rows = Glyph(ch);
        const float s = static_cast<float>(scale);
        for (int row = 0; row < kGlyphH; ++row)
            for (int col = 0; col < kGlyphW; ++col) {
                if (!ink(rows, col, row)) continue;
                float x0 = gx + col * s, y0 = row * s;
                shapes.push_back({{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}});
                // True when the pixel down and to the right is set but the two beside the shared
                // corner are not. At scale 4 from the origin the hull is (0,0), (4,0), (8,4),
                // (8,8), (4,8), (0,4). Looking only downwards finds each pair once.
                if (ink(rows, col + 1, row + 1) && !ink(rows, col + 1, row) && !ink(rows, col, row + 1))
                    shapes.push_back({{x0, y0}, {x0 + s, y0}, {x0 + 2 * s, y0 + s}, {x0 + 2 * s, y0 + 2 * s},
                                      {x0 + s, y0 + 2 * s}, {x0, y0 + s}});
                if (ink(rows, col - 1, row + 1) && !ink(rows, col - 1, row) && !ink(rows, col, row + 1))
                    shapes.push_back({{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + 2 * s},
                                      {x0 - s, y0 + 2 * s}, {x0 - s, y0 + s}});
            }
        gx += (kGlyphW + spacing) * scale;
    }
    // Shapes may overlap freely, since rasterising only ever sets bits.
    for (const auto& poly : shapes) {
        float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
        for (const Point& p : poly) {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
        for (int y = static_cast<int>(miny); y < static_cast<int>(std::ceil(maxy)); ++y)
            for (int x = static_cast<int>(minx); x < static_cast<int>(std::ceil(maxx)); ++x) {
                if (y < 0 || y >= m.h || !InsidePolygon(poly, x + 0.5f, y + 0.5f)) continue;
                // The bottom row stays put and higher rows move right by whole pixels; at slant 2
                // the shift grows by one every four rows. The inside test uses the unshifted x.
                int px = x + slant * (m.h - 1 - y) / 8;
                if (px >= 0 && px < m.w) m.bits[static_cast<size_t>(y) * m.w + px] = 1;
            }
    }
    return m;
}

// Approximates each ink pixel's distance to the nearest empty one with two sweeps over the mask;
// empty pixels stay 0. Across a long bar three pixels wide the result is 1, 2, 1.
std::vector<float> InkDistance(const Mask& m) {
    const float kBig = 1e6f;
    std::vector<float> d(static_cast<size_t>(m.w) * m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) d[static_cast<size_t>(y) * m.w + x] = m.At(x, y) ? kBig : 0.f;
    // Beyond the mask counts as empty, so ink on the border gets distance 1. It reads d as it is
    // being updated, which the sweeps rely on.
    auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= m.w || y >= m.h) ? 0.f : d[static_cast<size_t>(y) * m.w + x]; };
    const float a = 1.f, b = 1.4142f;
    // The first sweep carries distances from the left and from above, using neighbours it has
    // already visited.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float& v = d[static_cast<size_t>(y) * m.w + x];
            if (v == 0) continue;
            v = std::min({v, at(x - 1, y) + a, at(x, y - 1) + a, at(x - 1, y - 1) + b, at(x + 1, y - 1) + b});
        }
    // The second sweep runs backwards to bring in the right and lower edges. It must follow the
    // first, whose values it lowers where these edges are nearer.
    for (int y = m.h - 1; y >= 0; --y)
        for (int x = m.w - 1; x >= 0; --x) {
            float& v = d[static_cast<size_t>(y) * m.w + x];
            if (v == 0) continue;
            v = std::min({v, at(x + 1, y) + a, at(x, y + 1) + a, at(x + 1, y + 1) + b, at(x - 1, y + 1) + b});
        }
    return d;
}

}  // namespace assetgen
