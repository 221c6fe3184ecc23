// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An 8-bit picture being drawn: palette indices with a clip rectangle, and
// the flat shapes the pictures are built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "palette.h"

namespace assetgen {

struct Point {
    float x, y;
};

// 4x4 ordered-dither threshold in [0, 1) for pixel (x, y).
float Bayer(int x, int y);

// A ramp level with a fractional part turned into a palette index by ordered
// dithering, so smooth gradients survive the sixteen shades.
uint8_t DitherShade(Ramp ramp, float level, int x, int y);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, uint8_t fill = kKey);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

    // Drawing is limited to [x0, x1) x [y0, y1), itself inside the canvas.
    void SetClip(int x0, int y0, int x1, int y1);
    void ResetClip();
    bool InClip(int x, int y) const { return x >= m_cx0 && x < m_cx1 && y >= m_cy0 && y < m_cy1; }

    void Put(int x, int y, uint8_t c) {
        if (InClip(x, y)) m_pixels[static_cast<size_t>(y) * m_width + x] = c;
    }
    // The pixel, or kKey outside the canvas.
    uint8_t Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return kKey;
        return m_pixels[static_cast<size_t>(y) * m_width + x];
    }

    // Rectangles take exclusive right and bottom edges.
    void FillRect(int x0, int y0, int x1, int y1, uint8_t c);
    void FrameRect(int x0, int y0, int x1, int y1, uint8_t c);
    void Line(int x0, int y0, int x1, int y1, uint8_t c);
    void FillCircle(float cx, float cy, float r, uint8_t c);
    void Circle(float cx, float cy, float r, uint8_t c);
    void FillEllipse(float cx, float cy, float rx, float ry, uint8_t c);
    void FillPolygon(const std::vector<Point>& pts, uint8_t c);

    // Copies src's pixels to (x, y); with keyed, index 0 of src is skipped.
    void Blit(const Canvas& src, int x, int y, bool keyed = true);
    // Copies a part of src.
    void BlitPart(const Canvas& src, int sx, int sy, int w, int h, int x, int y, bool keyed = true);

    // A 1-pixel outline of colour c around every non-key area: key pixels
    // touching a drawn pixel (8 neighbours) inside [x0,x1) x [y0,y1).
    void Outline(uint8_t c, int x0, int y0, int x1, int y1);
    void Outline(uint8_t c) { Outline(c, 0, 0, m_width, m_height); }

private:
    int m_width = 0;
    int m_height = 0;
    int m_cx0 = 0, m_cy0 = 0, m_cx1 = 0, m_cy1 = 0;
    std::vector<uint8_t> m_pixels;
};

// True when (x, y) lies inside the polygon (even-odd rule).
bool InsidePolygon(const std::vector<Point>& pts, float x, float y);
// Distance from (x, y) to the polygon's nearest edge.
float EdgeDistance(const std::vector<Point>& pts, float x, float y);

}  // namespace assetgen
