// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace assetgen {

// Draws shapes, dithered shades and copied picture parts into a canvas of one-byte colours.
// FillRect limits itself to the clip rectangle and writes the pixels directly, while the other
// shapes and the blits hand single pixels to Put. Curved shapes and polygons test each pixel at
// its centre, half a pixel in from its corner. Pixels of colour kKey count as empty for keyed
// copies and for Outline.
float Bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5f) / 16.f;
}

uint8_t DitherShade(Ramp ramp, float level, int x, int y) {
    return Shade(ramp, static_cast<int>(std::floor(level + Bayer(x, y) - 0.5f)));
}

Canvas::Canvas(int width, int height, uint8_t fill)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {
    // The clip starts as the whole canvas; it needs the width and height set above.
    ResetClip();
}

void Canvas::SetClip(int x0, int y0, int x1, int y1) {
    m_cx0 = std::clamp(x0, 0, m_width);
    m_cy0 = std::clamp(y0, 0, m_height);
    // The far edges are clamped from the near ones, which must be set first. A reversed clip thus
    // becomes empty: x from 50 to 20 ends as 50 to 50.
    m_cx1 = std::clamp(x1, m_cx0, m_width);
    m_cy1 = std::clamp(y1, m_cy0, m_height);
}

void Canvas::ResetClip() { SetClip(0, 0, m_width, m_height); }

void Canvas::FillRect(int x0, int y0, int x1, int y1, uint8_t c) {
    // The far edges are exclusive. A rectangle outside the clip, or one with swapped corners,
    // leaves the loops nothing to do.
    x0 = std::max(x0, m_cx0);
    y0 = std::max(y0, m_cy0);
    x1 = std::min(x1, m_cx1);
    y1 = std::min(y1, m_cy1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m_pixels[static_cast<size_t>(y) * m_width + x] = c;
}

void Canvas::FrameRect(int x0, int y0, int x1, int y1, uint8_t c) {
    FillRect(x0, y0, x1, y0 + 1, c);
    // The last row is y1 - 1: a frame from (0, 0) to (10, 5) uses rows 0 and 4 and columns 0 and
    // 9.
    FillRect(x0, y1 - 1, x1, y1, c);
    FillRect(x0, y0, x0 + 1, y1, c);
    FillRect(x1 - 1, y0, x1, y1, c);
}

// Bresenham's line for all directions, both ends included; dy is kept negative so that one error
// term serves both axes. From (0, 0) to (3, 1) it draws (0, 0), (1, 0), (2, 1), (3, 1).
void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Put(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken once, so both tests see the error from before this step; when both pass, the step
        // is diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, uint8_t c) {
    // Keeps the divisions below from dividing by zero.
    if (rx <= 0 || ry <= 0) return;
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // With centre (2, 2) and radii 1, only the four pixels around the centre pass, each
            // with u and v at half a unit.
            float u = (x + 0.5f - cx) / rx, v = (y + 0.5f - cy) / ry;
            if (u * u + v * v <= 1.f) Put(x, y, c);
        }
}

void Canvas::FillCircle(float cx, float cy, float r, uint8_t c) { FillEllipse(cx, cy, r, r, c); }

void Canvas::Circle(float cx, float cy, float r, uint8_t c) {
    int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Keeps centres less than half a pixel from the radius on either side, giving a thin
            // ring; the box above is one pixel wider to hold it.
            if (std::fabs(d - r) < 0.5f) Put(x, y, c);
        }
}

// Even-odd rule: each edge crossed to the right of the point flips the answer. j trails i and
// starts at the last point, which closes the polygon.
bool InsidePolygon(const std::vector<Point>& pts, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Point& a = pts[i];
        const Point& b = pts[j];
        // Counting an end as above only when its y is strictly greater makes a shared corner count
        // properly, and skips level edges, so the division below is never by zero.
        if ((a.y > y) != (b.y > y)) {
            float xc = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xc) in = !in;
        }
    }
    return in;
}

float EdgeDistance(const std::vector<Point>& pts, float x, float y) {
    float best = 1e9f;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        float ax = pts[j].x, ay = pts[j].y, bx = pts[i].x, by = pts[i].y;
        float ex = bx - ax, ey = by - ay;
        float len2 = ex * ex + ey * ey;
        // The nearest place along the edge, 0 to 1, held between its ends; an edge of no length
        // counts as its single point.
        float t = len2 > 0 ? std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.f, 1.f) : 0.f;
        best = std::min(best, std::hypot(x - (ax + t * ex), y - (ay + t * ey)));
    }
    return best;
}

void Canvas::FillPolygon(const std::vector<Point>& pts, uint8_t c) {
    if (pts.size() < 3) return;
    float minx = pts[0].x, maxx = minx, miny = pts[0].y, maxy = miny;
    for (const Point& p : pts) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    for (int y = static_cast<int>(std::floor(miny)); y <= static_cast<int>(std::ceil(maxy)); ++y)
        for (int x = static_cast<int>(std::floor(minx)); x <= static_cast<int>(std::ceil(maxx)); ++x)
            if (InsidePolygon(pts, x + 0.5f, y + 0.5f)) Put(x, y, c);
}

void Canvas::Blit(const Canvas& src, int x, int y, bool keyed) {
    BlitPart(src, 0, 0, src.Width(), src.Height(), x, y, keyed);
}

void Canvas::BlitPart(const Canvas& src, int sx, int sy, int w, int h, int x, int y, bool keyed) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint8_t c = src.Get(sx + i, sy + j);
            // Key pixels leave what is already on the canvas.
            if (keyed && c == kKey) continue;
            Put(x + i, y + j, c);
        }
}

void Canvas::Outline(uint8_t c, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width);
    y1 = std::min(y1, m_height);
    // Marks first and paints later: painting at once would make new outline pixels look like
    // picture, and the outline would creep on.
    std::vector<uint8_t> mark(m_pixels.size(), 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (Get(x, y) != kKey) continue;
            // The break below leaves only the inner loop, so the mark is tested here to stop the
            // rows too.
            for (int dy = -1; dy <= 1 && !mark[static_cast<size_t>(y) * m_width + x]; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    // Neighbours beyond the given rectangle are ignored, so a picture in the next
                    // cell draws no outline in this one.
                    if (nx < x0 || ny < y0 || nx >= x1 || ny >= y1) continue;
                    if (Get(nx, ny) != kKey) {
                        mark[static_cast<size_t>(y) * m_width + x] = 1;
                        break;
                    }
                }
        }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (mark[static_cast<size_t>(y) * m_width + x]) Put(x, y, c);
}

}  // namespace assetgen
