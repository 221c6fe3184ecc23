// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sprites modelled as a height field: solid primitives are stacked by height,
// then lit from the top-left and dithered into palette ramps. Gives the
// pre-rendered look of the era with a few lines per object.
#pragma once

#include <cmath>
#include <vector>

#include "canvas.h"

namespace assetgen {

struct Material {
    Ramp ramp = Grey;
    float lo = 2.f;        // darkest level used
    float hi = 14.f;       // brightest level used by diffuse light
    float gloss = 0.4f;    // strength of the specular highlight
    float shine = 18.f;    // specular exponent
    bool dither = true;
};

struct RenderOptions {
    float edgeDrop = 2.5f;     // assumed fall-off beyond the silhouette (rounds the rims)
    float crease = 3.f;        // levels of darkening where parts of different height meet
    bool selfShadow = true;    // higher parts shade what lies to their lower right
    bool outline = true;       // dark 1-pixel outline around the silhouette
    uint8_t outlineColour = kInk;
};

// Level of light (0..1) for a surface normal, light from the top-left.
float Diffuse(float nx, float ny, float nz);

class Relief {
public:
    Relief(int width, int height);

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    int AddMaterial(const Material& m);

    // Writes height z at pixel (x, y) when it is not below what is there.
    void Deposit(int x, int y, float z, int mat, bool force = false);
    // Any height profile: f(px, py) returns the height at a pixel centre or NaN outside.
    template <class F>
    void Shape(int x0, int y0, int x1, int y1, int mat, F f, bool force = false) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float z = f(x + 0.5f, y + 0.5f);
                if (!std::isnan(z)) Deposit(x, y, z, mat, force);
            }
    }

    // Half ellipsoid on the plane z = base, rotated by angle (radians, clockwise).
    void Ellipsoid(float cx, float cy, float rx, float ry, float angle, float base, float dome, int mat);
    // A tube between two points with a round cross-section.
    void Capsule(Point a, Point b, float r, float base, float dome, int mat);
    // A flat-topped slab with chamfered edges bevel pixels wide rising bevelHeight.
    void Slab(const std::vector<Point>& pts, float base, float bevel, float bevelHeight, int mat);
    void Box(float x0, float y0, float x1, float y1, float base, float bevel, float bevelHeight, int mat);

    // Repaints covered pixels inside a shape with another material and a tone
    // shift (decals, stripes, windows); heights stay.
    void PaintPolygon(const std::vector<Point>& pts, int mat, float tone = 0.f);
    void PaintEllipse(float cx, float cy, float rx, float ry, int mat, float tone = 0.f);
    void Tone(int x, int y, float tone);

    bool Covered(int x, int y) const { return In(x, y) && m_mat[Index(x, y)] >= 0; }
    float Z(int x, int y) const { return m_z[Index(x, y)]; }

    // Draws the lit relief onto c at (ox, oy); dithering follows c's coordinates.
    void Render(Canvas& c, int ox, int oy, const RenderOptions& opt = {}) const;

private:
    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < m_w && y < m_h; }
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * m_w + x; }

    int m_w, m_h;
    std::vector<float> m_z;
    std::vector<int> m_mat;
    std::vector<float> m_tone;
    std::vector<Material> m_mats;
};

}  // namespace assetgen
