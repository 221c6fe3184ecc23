// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "relief.h"

#include <algorithm>
#include <limits>

namespace assetgen {
namespace {

// Builds a sprite as three per-pixel grids of height, material index and tone, then shades it into
// palette indices on a canvas. The solid primitives hand Shape a height function; it samples pixel
// centres, skips NaN and passes the rest to Deposit, which keeps the higher surface. The paint
// methods and Tone change material or tone without touching height, so they belong after the
// solids they decorate: a later winning Deposit overwrites both. Render reads the finished grids,
// deriving normals from neighbouring heights, and material indices must come from AddMaterial on
// the same relief because they are used unchecked.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Direction towards the light: up-left and above the picture.
constexpr float kLx = -0.50f, kLy = -0.62f, kLz = 0.60f;

}  // namespace

float Diffuse(float nx, float ny, float nz) {
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    float ll = std::sqrt(kLx * kLx + kLy * kLy + kLz * kLz);
    float d = (nx * kLx + ny * kLy + nz * kLz) / (len * ll);
    // A zero-length normal makes d NaN. With 0.f as the first argument std::max then returns 0, so
    // the argument order matters.
    return std::max(0.f, d);
}

// Material -1 marks a pixel as uncovered, and the very low starting height lets the first ordinary
// deposit win.
Relief::Relief(int width, int height)
    : m_w(width),
      m_h(height),
      m_z(static_cast<size_t>(width) * height, -1e9f),
      m_mat(static_cast<size_t>(width) * height, -1),
      m_tone(static_cast<size_t>(width) * height, 0.f) {}

int Relief::AddMaterial(const Material& m) {
    m_mats.push_back(m);
    return static_cast<int>(m_mats.size()) - 1;
}

void Relief::Deposit(int x, int y, float z, int mat, bool force) {
    if (!In(x, y)) return;
    size_t i = Index(x, y);
    // Equal heights go to the later call, so drawing order settles ties. With force a surface can
    // also be lowered, for example to cut a recess.
    if (force || z >= m_z[i]) {
        m_z[i] = z;
        m_mat[i] = mat;
        m_tone[i] = 0.f;
    }
}

void Relief::Ellipsoid(float cx, float cy, float rx, float ry, float angle, float base, float dome, int mat) {
    float c = std::cos(angle), s = std::sin(angle);
    // The larger radius bounds the ellipse at any angle. The extra pixel absorbs the truncation to
    // int, and Deposit drops whatever falls off the grid.
    float r = std::max(rx, ry);
    Shape(static_cast<int>(cx - r - 1), static_cast<int>(cy - r - 1), static_cast<int>(cx + r + 1),
          static_cast<int>(cy + r + 1), mat, [=](float px, float py) {
              float dx = px - cx, dy = py - cy;
              float u = (dx * c + dy * s) / rx;
              float v = (-dx * s + dy * c) / ry;
              float d = u * u + v * v;
              if (d > 1.f) return kNaN;
              return base + dome * std::sqrt(1.f - d);
          });
}

void Relief::Capsule(Point a, Point b, float r, float base, float dome, int mat) {
    float ex = b.x - a.x, ey = b.y - a.y;
    float len2 = ex * ex + ey * ey;
    Shape(static_cast<int>(std::min(a.x, b.x) - r - 1), static_cast<int>(std::min(a.y, b.y) - r - 1),
          static_cast<int>(std::max(a.x, b.x) + r + 1), static_cast<int>(std::max(a.y, b.y) + r + 1), mat,
          [=](float px, float py) {
              // Clamping t to the segment gives the tube round ends. Coinciding end points would
              // divide by zero, so t stays 0 and the result is a round dome.
              float t = len2 > 0 ? std::clamp(((px - a.x) * ex + (py - a.y) * ey) / len2, 0.f, 1.f) : 0.f;
              float d = std::hypot(px - (a.x + t * ex), py - (a.y + t * ey)) / r;
              if (d > 1.f) return kNaN;
              return base + dome * std::sqrt(1.f - d * d);
          });
}

void Relief::Slab(const std::vector<Point>& pts, float base, float bevel, float bevelHeight, int mat) {
    // With no points these inverted limits survive, and Shape's loops run zero times.
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    for (const Point& p : pts) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    Shape(static_cast<int>(minx) - 1, static_cast<int>(miny) - 1, static_cast<int>(maxx) + 1,
          static_cast<int>(maxy) + 1, mat, [&](float px, float py) {
              if (!InsidePolygon(pts, px, py)) return kNaN;
              if (bevel <= 0) return base + bevelHeight;
              float e = EdgeDistance(pts, px, py);
              // With bevel 4 and bevelHeight 2, an edge distance of 1 gives base + 0.5; from 4
              // inwards the top is flat at base + 2.
              return base + bevelHeight * std::min(e / bevel, 1.f);
          });
}

void Relief::Box(float x0, float y0, float x1, float y1, float base, float bevel, float bevelHeight, int mat) {
    Slab({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, base, bevel, bevelHeight, mat);
}

void Relief::PaintPolygon(const std::vector<Point>& pts, int mat, float tone) {
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x)
            if (m_mat[Index(x, y)] >= 0 && InsidePolygon(pts, x + 0.5f, y + 0.5f)) {
                // Only covered pixels get here, so painting can't extend the silhouette. The tone
                // replaces the earlier one, whereas Tone() adds to it.
                m_mat[Index(x, y)] = mat;
                m_tone[Index(x, y)] = tone;
            }
}

void Relief::PaintEllipse(float cx, float cy, float rx, float ry, int mat, float tone) {
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            float u = (x + 0.5f - cx) / rx, v = (y + 0.5f - cy) / ry;
            if (m_mat[Index(x, y)] >= 0 && u * u + v * v <= 1.f) {
                m_mat[Index(x, y)] = mat;
                m_tone[Index(x, y)] = tone;
            }
        }
}

void Relief::Tone(int x, int y, float tone) {
    if (In(x, y)) m_tone[Index(x, y)] += tone;
}

void Relief::Render(Canvas& c, int ox, int oy, const RenderOptions& opt) const {
    // Half-way vector between the light and a viewer looking straight down (0, 0, 1), used for the
    // specular term.
    const float hx = kLx, hy = kLy, hz = kLz + 1.f;
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            int mi = m_mat[Index(x, y)];
            if (mi < 0) continue;
            const Material& m = m_mats[mi];
            float z0 = m_z[Index(x, y)];
            // Z has no bounds check, so Covered must come first. On a flat top with edgeDrop 2.5,
            // a left rim pixel gets gx = 1.25 and leans towards the light, while a right rim pixel
            // leans away and darkens.
            auto zat = [&](int px, int py) { return Covered(px, py) ? Z(px, py) : z0 - opt.edgeDrop; };
            float gx = (zat(x + 1, y) - zat(x - 1, y)) * 0.5f;
            float gy = (zat(x, y + 1) - zat(x, y - 1)) * 0.5f;
            float nx = -gx, ny = -gy, nz = 1.f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len;
            ny /= len;
            nz /= len;
            float light = std::clamp(0.12f + 1.05f * Diffuse(nx, ny, nz), 0.f, 1.f);
            // A flat surface has Diffuse of about 0.60, so light is about 0.75 and the default
            // 2..14 range gives level 11 before gloss. Gloss, tone and shadows can push the level
            // outside lo..hi.
            float level = m.lo + (m.hi - m.lo) * light;
            float highlight = std::max(0.f, (nx * hx + ny * hy + nz * hz) / hl);
            level += m.gloss * 7.f * std::pow(highlight, m.shine);
            level += m_tone[Index(x, y)];
            if (opt.selfShadow) {
                for (int k = 1; k <= 4; ++k) {
                    int sx = x - k, sy = y - k;
                    // Steps diagonally towards the light, and the blocker must rise 1.2 per step:
                    // two pixels away it has to be more than 2.4 higher. The break applies the
                    // shadow once, however many pixels block.
                    if (Covered(sx, sy) && Z(sx, sy) > z0 + 1.2f * k) {
                        level -= 2.5f;
                        break;
                    }
                }
            }
            if (opt.crease > 0) {
                for (int k = 0; k < 4; ++k) {
                    static const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                    int px = x + d[k][0], py = y + d[k][1];
                    // Only the lower side of a joint between different materials darkens; steps
                    // within one material are left to the normals.
                    if (Covered(px, py) && m_mat[Index(px, py)] != mi && Z(px, py) > z0 + 1.5f) {
                        level -= opt.crease;
                        break;
                    }
                }
            }
            // Canvas coordinates keep the dither pattern continuous between reliefs drawn side by
            // side.
            uint8_t idx = m.dither ? DitherShade(m.ramp, level, x + ox, y + oy)
                                   : Shade(m.ramp, static_cast<int>(std::lround(level)));
            c.Put(x + ox, y + oy, idx);
        }
    if (opt.outline) {
        // Outline only around this relief's own silhouette.
        for (int y = -1; y <= m_h; ++y)
            for (int x = -1; x <= m_w; ++x) {
                if (Covered(x, y)) continue;
                bool edge = false;
                // Diagonal neighbours count too, which closes the outline at corners.
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx) edge = Covered(x + dx, y + dy);
                if (edge) c.Put(x + ox, y + oy, opt.outlineColour);
            }
    }
}

}  // namespace assetgen
