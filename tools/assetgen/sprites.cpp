// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The gunman, his crosshairs, the pickups, the life icon, the enemy shots and
// the splinters of a shot.
#include <algorithm>
#include <cmath>
#include <limits>

#include "assets.h"
#include "draw.h"
#include "font.h"
#include "noise.h"

namespace assetgen {
namespace {

// Builds the game's small sprites as sheets of fixed cells. The Make functions each allocate a
// sheet sized to its grid and pass cell positions to the Draw helpers. Solid figures are modelled
// in a Relief out of materials and height shapes and turned into pixels by RenderCell, while
// lines, glows and particles go onto a scratch Canvas that is then blitted into place. Pixels
// stamped on a modelled figure, such as a letter or a glint, have to come after its RenderCell
// call. The helpers share no state but the sheet, and those that need chance seed their own Rng,
// so one cell's pattern does not depend on another's.
constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- gunman

struct Frame2 {
    // The body frame lets each part be placed once, in units relative to the man, and turned to
    // any of the eight poses. d and p are unit vectors at right angles, so k alone sets the size.
    Point c;   // body centre
    Point d;   // facing direction
    Point p;   // to his right
    float k;   // model scale
    // u counts forward and v to his right, both in model units. With c = (10, 16.5), d = (1, 0), p
    // = (0, 1) and k = 1.15, At(10.5, 0) gives (22.075, 16.5).
    Point At(float u, float v) const { return {c.x + k * (u * d.x + v * p.x), c.y + k * (u * d.y + v * p.y)}; }
};

void DrawGunman(Canvas& out, int cellX, int cellY, int pose, int weapon) {
    Relief r(24, 32);
    auto crisp = [](Material m) {
        m.dither = false;
        return m;
    };
    // Materials are made for every weapon, used or not, and the returned indices are what the
    // shape calls below take. crisp works on its own copy of the Material and switches dithering
    // off in it.
    int jacket = r.AddMaterial(crisp(Mat(Water, 4.f, 14.f, 0.35f)));
    int sleeve = r.AddMaterial(crisp(Mat(Water, 3.f, 12.5f, 0.3f)));
    int skin = r.AddMaterial(crisp(Mat(Skin, 4.f, 13.f, 0.3f)));
    int hair = r.AddMaterial(crisp(Mat(Earth, 1.f, 7.5f, 0.7f, 10.f)));
    int band = r.AddMaterial(crisp(Mat(Red, 5.f, 13.f, 0.3f)));
    int boots = r.AddMaterial(crisp(Mat(Grey, 2.f, 6.f, 0.4f)));
    int steel = r.AddMaterial(crisp(Mat(Steel, 5.f, 14.f, 0.9f, 12.f)));
    int black = r.AddMaterial(crisp(Mat(Steel, 2.f, 8.f, 0.8f, 12.f)));
    int wood = r.AddMaterial(crisp(Mat(Earth, 4.f, 12.f, 0.4f)));
    int bombMat = r.AddMaterial(crisp(Mat(Grey, 2.f, 8.f, 1.f, 14.f)));
    int spark = r.AddMaterial(crisp(Mat(Fire, 12.f, 15.f, 0.f)));
    int pack = r.AddMaterial(crisp(Mat(Olive, 3.f, 12.f, 0.2f)));

    // Poses go clockwise in steps of 45 degrees, starting with up. Rows grow downwards, hence the
    // minus in d: pose 0 faces (0, -1), pose 2 faces (1, 0).
    float a = pose * kPi / 4.f;
    Frame2 f;
    f.d = {std::sin(a), -std::cos(a)};
    f.p = {std::cos(a), std::sin(a)};
    // Set back from the cell's centre, so the gun reaches the edge in every pose.
    f.k = 1.15f;
    // In pose 2 the centre becomes (10, 16.5). The revolver barrel then ends at x = 10 + 1.15 *
    // 10.5 = 22.08, and its radius of 1.27 takes it to 23.34, just inside the 24-pixel cell. A
    // longer gun or a larger k needs a new offset.
    f.c = {12.f - 2.f * f.d.x, 16.5f - 2.f * f.d.y};
    const float k = f.k;
    auto at = [&](float u, float v) { return f.At(u, v); };
    auto ell = [&](float u, float v, float ru, float rv, float base, float dome, int m) {
        // The radii are handed over swapped: at angle 0 he faces up the canvas, so the forward
        // radius ru is the vertical one and rv the horizontal one. Only the centre goes through
        // At, which is why k has to be applied to the radii here.
        Point q = at(u, v);
        r.Ellipsoid(q.x, q.y, k * rv, k * ru, a, base, dome, m);
    };

    // Boots step out behind, the backpack sits on the back, then the shoulders.
    ell(-2.5f, -3.f, 2.6f, 2.f, 0.f, 2.f, boots);
    // The height argument builds him up in layers: boots from 0, jacket from 3, pack from 4, arms
    // from 6 and 6.5, hands from 8, most gun parts from 8 to 9.5, the head from 9.
    ell(-2.5f, 3.f, 2.6f, 2.f, 0.f, 2.f, boots);
    ell(-4.f, 0.f, 2.3f, 4.2f, 4.f, 3.f, pack);
    ell(-0.3f, 0.f, 4.6f, 7.6f, 3.f, 5.f, jacket);

    auto arm = [&](Point shoulder, Point elbow, Point hand) {
        // The forearm starts at the same elbow point as the upper arm, slightly thinner and half a
        // unit higher, so the joint leaves no gap. These points are already in canvas pixels; only
        // the radii still need k.
        r.Capsule(shoulder, elbow, k * 2.f, 6.f, 2.f, sleeve);
        r.Capsule(elbow, hand, k * 1.7f, 6.5f, 2.f, sleeve);
        r.Ellipsoid(hand.x, hand.y, k * 1.6f, k * 1.6f, 0.f, 8.f, 1.5f, skin);
    };

    if (weapon == 3) {
        // Bomb raised in the right hand, ready to throw; left hand forward.
        arm(at(0.f, -5.8f), at(3.5f, -5.5f), at(6.f, -3.f));
        arm(at(0.f, 5.8f), at(3.f, 7.3f), at(5.5f, 6.6f));
        Point b = at(7.5f, 6.6f);
        r.Ellipsoid(b.x, b.y, k * 3.f, k * 3.f, 0.f, 8.f, 3.f, bombMat);
        Point fz = at(9.8f, 7.6f);
        r.Ellipsoid(fz.x, fz.y, k * 1.2f, k * 1.2f, 0.f, 11.f, 1.f, spark);
    } else {
        // Two-handed grip, gun forward.
        float gripU = weapon == 1 ? 5.5f : 6.5f;
        // The grip sits further back for weapon 1, and both hands below are placed from gripU, so
        // moving the grip moves the arms with it. Any value other than 0, 1 or 3 takes the last
        // branch, the one with the magazine on the left.
        if (weapon == 0) {
            r.Capsule(at(gripU - 0.5f, 0.f), at(10.5f, 0.f), k * 1.1f, 9.f, 1.f, steel);
            ell(gripU + 1.8f, 0.f, 1.8f, 1.8f, 9.f, 1.5f, steel);
        } else if (weapon == 1) {
            r.Capsule(at(1.f, 0.8f), at(5.5f, 0.3f), k * 1.5f, 8.f, 1.f, wood);
            r.Capsule(at(5.f, 0.f), at(10.8f, 0.f), k * 1.2f, 9.f, 1.f, black);
            ell(8.2f, 0.f, 1.8f, 1.9f, 9.5f, 1.f, wood);
        } else {
            r.Capsule(at(gripU - 2.5f, 0.f), at(10.6f, 0.f), k * 1.4f, 9.f, 1.2f, black);
            ell(gripU + 1.5f, -2.3f, 2.f, 1.2f, 8.5f, 1.f, black);
        }
        // The left hand lands at gripU and the right one 0.6 further forward, each a little to its
        // own side of the barrel line v = 0.
        arm(at(0.f, -5.8f), at(3.2f, -4.8f), at(gripU, -1.3f));
        arm(at(0.f, 5.8f), at(3.6f, 4.4f), at(gripU + 0.6f, 1.1f));
    }

    // Head: dark hair, a red headband knotted at the back.
    ell(0.4f, 0.f, 3.4f, 3.3f, 9.f, 3.8f, hair);
    // The headband is placed at negative u, behind the head's centre at 0.4, so its knot turns to
    // the far side from the gun in each pose.
    ell(-2.9f, 0.f, 1.2f, 1.4f, 10.5f, 1.f, band);
    ell(-4.0f, 0.9f, 1.1f, 0.7f, 10.f, 0.8f, band);
    RenderOptions opt;
    opt.crease = 2.f;
    RenderCell(out, r, cellX, cellY, opt);
}

// ---------------------------------------------------------------- crosshairs

void Ring(Canvas& c, float cx, float cy, float rad, uint8_t colour) { c.Circle(cx, cy, rad, colour); }

void DrawCrosshair(Canvas& out, int cellX, int cellY, int rows, int weapon, bool onAxis) {
    // The drawing is made on a scratch canvas of the cell's own height, so strokes and outline
    // cannot spill into the neighbouring cell. The furthest strokes end at 12 + 10 = 22, the last
    // row when rows is 23.
    Canvas c(24, rows);
    // Circles take the centre of pixel 12, which is 12.5, while the lines below count in whole
    // pixels from 12. Mixing the two up would shift the ring against the ticks by half a pixel.
    const float cx = 12.5f, cy = 12.5f;
    uint8_t main = onAxis ? Shade(Red, 11) : Shade(Gold, 13);
    uint8_t hot = onAxis ? Shade(Gold, 15) : Shade(Grey, 15);
    switch (weapon) {
        case 0:  // revolver: ring and four ticks
            Ring(c, cx, cy, 6.5f, main);
            for (int k = 0; k < 4; ++k) {
                // Differences of comparisons turn k into the four directions: 0 gives (1, 0), 1
                // gives (-1, 0), 2 gives (0, 1) and 3 gives (0, -1). The first tick thus runs from
                // (16, 12) to (22, 12).
                int dx = (k == 0) - (k == 1), dy = (k == 2) - (k == 3);
                c.Line(12 + dx * 4, 12 + dy * 4, 12 + dx * 10, 12 + dy * 10, main);
            }
            break;
        case 1:  // shotgun: wide spread ring of dots inside a ring
            Ring(c, cx, cy, 9.f, main);
            for (int k = 0; k < 8; ++k) {
                // The extra eighth of pi turns the dots by 22.5 degrees, which keeps them between
                // the ticks on the axes. The first falls on pixel (17, 14).
                float an = k * kPi / 4.f + kPi / 8.f;
                c.Put(static_cast<int>(cx + 5.f * std::cos(an)), static_cast<int>(cy + 5.f * std::sin(an)), main);
            }
            for (int k = 0; k < 4; ++k) {
                int dx = (k == 0) - (k == 1), dy = (k == 2) - (k == 3);
                c.Line(12 + dx * 7, 12 + dy * 7, 12 + dx * 10, 12 + dy * 10, hot);
            }
            break;
        case 2:  // automatic: corner brackets and a small cross
            for (int sx = -1; sx <= 1; sx += 2)
                for (int sy = -1; sy <= 1; sy += 2) {
                    // The corner is the outermost point and both arms run back towards the middle.
                    // For sx = -1 the horizontal arm goes from x = 4 to x = 8.
                    int x0 = 12 + sx * 8, y0 = 12 + sy * 8;
                    c.Line(x0, y0, x0 - sx * 4, y0, main);
                    c.Line(x0, y0, x0, y0 - sy * 4, main);
                }
            c.Line(12, 9, 12, 15, main);
            c.Line(9, 12, 15, 12, main);
            break;
        default:  // bomb: a diamond with arrowheads pointing in
            c.Line(12, 2, 22, 12, main);
            c.Line(22, 12, 12, 22, main);
            c.Line(12, 22, 2, 12, main);
            c.Line(2, 12, 12, 2, main);
            for (int k = 0; k < 4; ++k) {
                int dx = (k == 0) - (k == 1), dy = (k == 2) - (k == 3);
                // The tip is the end nearest the centre. For k = 0 it lies at (18, 12) and the
                // barbs run out to (20, 14) and (20, 10), so the arrow points inwards.
                int tx = 12 + dx * 6, ty = 12 + dy * 6;
                c.Line(tx, ty, tx + dx * 2 + dy * 2, ty + dy * 2 + dx * 2, hot);
                c.Line(tx, ty, tx + dx * 2 - dy * 2, ty + dy * 2 - dx * 2, hot);
            }
            break;
    }
    c.Put(12, 12, hot);
    // The outline comes after all strokes and the centre dot, because it is worked out from what
    // is already on the canvas.
    c.Outline(kInk, 0, 0, 24, rows);
    out.BlitPart(c, 0, 0, 24, rows, cellX, cellY);
}

// ---------------------------------------------------------------- pickups

void DrawCapsule(Canvas& out, int y0, Ramp ramp, char letter) {
    Relief r(24, 12);
    int shell = r.AddMaterial(Mat(ramp, 3.f, 13.5f, 0.9f, 14.f));
    int cap = r.AddMaterial(Mat(Steel, 3.f, 13.f, 1.f, 14.f));
    // The body spans x from 1.5 to 22.5, and the two steel ends mirror each other about x = 12,
    // reaching 1.1 and 22.9. Keep the sums at 24 when moving an end.
    r.Capsule({6.f, 6.f}, {18.f, 6.f}, 4.5f, 0.f, 4.5f, shell);
    r.Capsule({4.f, 6.f}, {4.4f, 6.f}, 2.9f, 0.f, 3.4f, cap);
    r.Capsule({19.6f, 6.f}, {20.f, 6.f}, 2.9f, 0.f, 3.4f, cap);
    RenderCell(out, r, 0, y0);
    // The letter, dark with a light edge, stamped in the middle.
    const uint8_t* g = Glyph(letter);
    for (int row = 0; row < kGlyphH; ++row)
        for (int col = 0; col < kGlyphW; ++col)
            if (g[row] & (0x10 >> col)) {
                // Bit 0x10 is a glyph's leftmost column. A set bit becomes grey level 15, and the
                // pixel right of a run takes level 2 of the capsule's own ramp. For a row of 0x18
                // the grey goes to x = 10 and 11 and the edge to x = 12 only, since column 0 has a
                // set neighbour.
                out.Put(10 + col, y0 + 2 + row, Shade(Grey, 15));
                if (!(col + 1 < kGlyphW && (g[row] & (0x10 >> (col + 1))))) out.Put(11 + col, y0 + 2 + row, Shade(ramp, 2));
            }
}

void DrawBombItem(Canvas& out, int y0) {
    Relief r(24, 12);
    int body = r.AddMaterial(Mat(Grey, 1.f, 8.f, 1.2f, 14.f));
    int neck = r.AddMaterial(Mat(Gold, 3.f, 12.f, 0.8f));
    r.Ellipsoid(11.f, 6.5f, 5.f, 4.6f, 0.f, 0.f, 5.f, body);
    r.Box(14.f, 1.5f, 17.f, 4.5f, 3.f, 1.f, 1.f, neck);
    RenderCell(out, r, 0, y0);
    // Fuse and spark.
    out.Put(18, y0 + 2, Shade(Earth, 8));
    out.Put(19, y0 + 1, Shade(Fire, 12));
    out.Put(20, y0 + 1, Shade(Fire, 15));
    out.Put(20, y0 + 2, Shade(Fire, 11));
    out.Put(21, y0 + 0, Shade(Gold, 15));
    out.Put(21, y0 + 2, Shade(Gold, 14));
    out.Put(19, y0 + 0, Shade(Fire, 13));
}

// A heart: two round lobes over a point, as one height field.
void DrawHeart(Relief& r, float cx, float cy, float s, int mat) {
    // Everything scales with s. The lobes are centred 0.48 s from the middle with a radius of 0.52
    // s, so the heart is 2 s wide. With s = 5.2 and cy = 5.5 the point reaches y = 10.6, inside a
    // 12-row cell.
    const float lobe = 0.52f * s;
    r.Ellipsoid(cx - 0.48f * s, cy - 0.35f * s, lobe, lobe, 0.f, 0.f, lobe, mat);
    r.Ellipsoid(cx + 0.48f * s, cy - 0.35f * s, lobe, lobe, 0.f, 0.f, lobe, mat);
    r.Slab({{cx - 0.98f * s, cy - 0.25f * s}, {cx + 0.98f * s, cy - 0.25f * s}, {cx, cy + 0.98f * s}}, 0.f, 0.45f * s,
           0.5f * s, mat);
}

void DrawHeartItem(Canvas& out, int y0) {
    Relief r(24, 12);
    int red = r.AddMaterial(Mat(Red, 3.f, 13.f, 1.f, 12.f));
    DrawHeart(r, 12.f, 5.5f, 5.2f, red);
    RenderCell(out, r, 0, y0);
}

// ---------------------------------------------------------------- shots

void DrawOrb(Canvas& out, int x0, int size, Ramp ramp, float coreLevel) {
    Canvas c(size, size);
    // The division must be in floating point: a size of 9 gives 4.5, the centre of the middle
    // pixel. The glow stops 0.6 short of the border so that it is not cut off flat.
    float ctr = size / 2.f;
    Glow(c, ctr, ctr, ctr - 0.6f, ramp, coreLevel, 6.f, 1.3f);
    // Hot white core, offset towards the light.
    Glow(c, ctr - size * 0.08f, ctr - size * 0.08f, size * 0.22f, Grey, 15.f, 12.f, 1.f);
    out.Blit(c, x0, 0);
}

void DrawHugeShot(Canvas& out, int x0) {
    // A ball of plasma: a white-hot core, a violet body stirred by noise, a
    // corona of flame tongues and a few arcs of lightning.
    Canvas c(96, 96);
    const float ctr = 48.f, radius = 46.f;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            float dx = x + 0.5f - ctr, dy = y + 0.5f - ctr;
            float d = std::hypot(dx, dy) / radius;
            float an = std::atan2(dy, dx);
            // The noise is looked up along a circle instead of by angle, so the flames join
            // without a seam where atan2 jumps from pi to -pi. Adding d * 20 lets a tongue change
            // shape on its way out.
            float tongue = Fbm(std::cos(an) * 30.f + 60.f, std::sin(an) * 30.f + 60.f + d * 20.f, 7.f, 3, 17);
            // reach is the flame's length in this direction as a share of the radius: a tongue of
            // 0.5 gives 0.81. Pixels beyond it are left untouched, which the lightning below
            // relies on.
            float reach = 0.6f + 0.42f * tongue;
            if (d > reach || d > 1.f) continue;
            float swirl = Fbm(x + 3.f * std::sin(y * 0.15f), y + 3.f * std::cos(x * 0.15f), 10.f, 3, 19) - 0.5f;
            float lvl;
            if (d < 0.62f) {
                float u = 1.f - d / 0.62f;
                // The body goes from about level 15 at the centre to 7 at 0.62 of the radius,
                // shifted by the swirl and a little brighter towards the upper left.
                lvl = 7.f + 8.f * std::pow(u, 0.8f) + 3.f * swirl - 2.f * (dx + dy) / (radius * 4.f);
            } else {
                // The corona starts brighter than the body's rim, near 11, and drops to about 3 at
                // the flame's tip. The floor of 0.05 keeps very short flames from dropping too
                // steeply.
                lvl = 11.f - 8.f * (d - 0.6f) / std::max(0.05f, reach - 0.6f) + 2.f * swirl;
            }
            c.Put(x, y, DitherShade(Purple, lvl, x, y));
        }
    Glow(c, ctr - 3.f, ctr - 3.f, 9.f, Purple, 15.f, 12.f, 1.2f);
    Glow(c, ctr - 4.f, ctr - 4.f, 4.f, Grey, 15.f, 14.f, 1.f);
    // Lightning arcs from the core to the rim.
    Rng rng(88);
    for (int k = 0; k < 5; ++k) {
        // The five arcs start 72 degrees apart, give or take 0.3 radians, so they spread round the
        // ball without looking regular.
        float an = static_cast<float>(k * 2 * kPi / 5 + rng.Range(-0.3, 0.3));
        float px = ctr + 10.f * std::cos(an), py = ctr + 10.f * std::sin(an);
        for (int step = 0; step < 9; ++step) {
            an += static_cast<float>(rng.Range(-0.5, 0.5));
            float nx = px + 3.6f * std::cos(an), ny = py + 3.6f * std::sin(an);
            // An arc ends where its next point would fall on a kKey pixel, that is, outside the
            // flames. Even a dead straight arc gets only 10 + 9 * 3.6 = 42.4 pixels from the
            // centre, so the lookup stays within the 96-pixel canvas.
            if (c.Get(static_cast<int>(nx), static_cast<int>(ny)) == kKey) break;
            c.Line(static_cast<int>(px), static_cast<int>(py), static_cast<int>(nx), static_cast<int>(ny),
                   Shade(Teal, step < 5 ? 15 : 13));
            px = nx;
            py = ny;
        }
    }
    out.Blit(c, x0, 0);
}

// ---------------------------------------------------------------- splinters

void DrawDust(Canvas& out, int x0, int y0, int frame) {
    Canvas c(24, 24);
    Rng rng(300 + frame);
    const float cx = 12.5f, cy = 12.5f;
    // A puff of dust: clumps of soft brown, bigger and thinner in frame 1.
    int clumps = frame == 0 ? 7 : 9;
    float spread = frame == 0 ? 3.5f : 6.f;
    for (int i = 0; i < clumps; ++i) {
        // Each clump draws angle, distance and radius in this order. Another draw in between would
        // change the rest of the puff, the grit included.
        float an = static_cast<float>(rng.Range(0, 2 * kPi));
        float dist = static_cast<float>(rng.Range(0, spread));
        float rad = static_cast<float>(rng.Range(2.0, frame == 0 ? 3.8 : 4.5));
        float px = cx + dist * std::cos(an), py = cy + dist * std::sin(an);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                float d = std::hypot(x + 0.5f - px, y + 0.5f - py) / rad;
                if (d > 1.f) continue;
                // The limit drops from 1.25 in a clump's middle to 0.25 at its rim, so holes get
                // more frequent outwards. The hash depends on the pixel alone, so overlapping
                // clumps share the same pattern of holes.
                if (frame == 1 && Hash2(x, y, 7) > 1.25f - d) continue;  // thinning out at the edge
                // The two sign terms light the upper left quarter by 2 and darken the lower right
                // by 2, with 0 in the other quarters.
                float lvl = 10.f - 5.f * d + (px - x > 0 ? 1.f : -1.f) + (py - y > 0 ? 1.f : -1.f);
                c.Put(x, y, DitherShade(Sand, lvl - (frame ? 2.f : 0.f), x, y));
            }
    }
    // Grit flying out.
    for (int i = 0; i < 10; ++i) {
        float an = static_cast<float>(rng.Range(0, 2 * kPi));
        // Grit flies further in frame 1. The limit of 11 keeps it on the canvas, as 12.5 + 11 ends
        // in column 23.
        float dist = static_cast<float>(rng.Range(frame ? 7.0 : 5.0, frame ? 11.0 : 8.0));
        c.Put(static_cast<int>(cx + dist * std::cos(an)), static_cast<int>(cy + dist * std::sin(an)), Shade(Earth, 5));
    }
    c.Put(12, 12, Shade(Sand, frame ? 9 : 13));
    out.Blit(c, x0, y0);
}

void DrawSparks(Canvas& out, int x0, int y0, int rows, int frame) {
    Canvas c(24, rows);
    Rng rng(400 + frame);
    const float cx = 12.5f, cy = 12.5f;
    // A white-hot flash and streaks of sparks flying out.
    Glow(c, cx, cy, frame == 0 ? 6.f : 3.5f, Fire, 15.f, 9.f, 0.7f);
    int streaks = frame == 0 ? 9 : 11;
    for (int i = 0; i < streaks; ++i) {
        float an = static_cast<float>(i * 2 * kPi / streaks + rng.Range(-0.3, 0.3));
        float r0 = frame == 0 ? 3.f : 5.f;
        float r1 = static_cast<float>(frame == 0 ? rng.Range(7, 10.5) : rng.Range(8, 11));
        // Half-pixel steps keep a streak from showing gaps. r1 is at least 3 above r0 in both
        // frames, so the division for u cannot hit zero.
        for (float t = r0; t <= r1; t += 0.5f) {
            int px = static_cast<int>(cx + t * std::cos(an)), py = static_cast<int>(cy + t * std::sin(an));
            float u = (t - r0) / (r1 - r0);
            if (frame == 1 && u < 0.4f) continue;  // the streaks have flown on
            // u is 0 at the inner end and 1 at the tip, so a spark cools from level 15 to 9. In
            // frame 1 the inner 40 percent is skipped: with r0 = 5 and r1 = 10 the streak first
            // shows at t = 7.
            c.Put(px, py, Shade(Fire, static_cast<int>(15 - 6 * u)));
        }
    }
    c.Put(12, 12, Shade(Grey, 15));
    out.BlitPart(c, 0, 0, 24, rows, x0, y0);
}

}  // namespace

Canvas MakeChara() {
    Canvas c(192, 128);
    // Weapons go down and poses across, in cells of 24 by 32. Weapon 2 in pose 3 is at (72, 64).
    for (int weapon = 0; weapon < 4; ++weapon)
        for (int pose = 0; pose < 8; ++pose) DrawGunman(c, pose * 24, weapon * 32, pose, weapon);
    return c;
}

Canvas MakeTarget() {
    Canvas c(96, 48);
    for (int w = 0; w < 4; ++w) {
        // The upper crosshairs fill rows 0 to 23 and the lower ones rows 25 to 47, leaving row 24
        // empty between them. That is why the second set has only 23 rows.
        DrawCrosshair(c, w * 24, 0, 24, w, false);
        DrawCrosshair(c, w * 24, 25, 23, w, true);
    }
    return c;
}

Canvas MakeItem() {
    Canvas c(24, 60);
    // Five items of 12 rows each fill the 60 rows, so a new item needs a taller canvas as well as
    // its own y0.
    DrawCapsule(c, 0, Gold, 'R');
    DrawCapsule(c, 12, Purple, 'S');
    DrawCapsule(c, 24, Teal, 'M');
    DrawBombItem(c, 36);
    DrawHeartItem(c, 48);
    return c;
}

Canvas MakeLife() {
    // The gunman's head and shoulders, facing the player.
    Canvas c(32, 32);
    Relief r(32, 32);
    int jacket = r.AddMaterial(Mat(Water, 2.5f, 12.5f, 0.3f));
    int skin = r.AddMaterial(Mat(Skin, 3.f, 13.f, 0.35f));
    int hair = r.AddMaterial(Mat(Earth, 0.5f, 7.f, 0.6f, 10.f));
    int band = r.AddMaterial(Mat(Red, 3.f, 12.5f, 0.4f));
    int eyes = r.AddMaterial(Mat(Grey, 1.f, 3.f, 1.f));
    int belt = r.AddMaterial(Mat(Earth, 1.f, 8.f, 0.3f));
    r.Ellipsoid(16.f, 31.f, 14.f, 9.f, 0.f, 0.f, 6.f, jacket);
    r.Capsule({16.f, 21.f}, {16.f, 25.f}, 3.f, 4.f, 2.f, skin);  // neck
    r.Ellipsoid(16.f, 13.5f, 8.f, 9.5f, 0.f, 4.f, 8.f, skin);
    // Hair on top, headband across the forehead.
    r.Shape(0, 0, 31, 31, hair, [](float px, float py) {
        // NaN marks the points the hair does not cover. Inside the circle it is cut off along a
        // line that hangs lower at the sides: y = 9 in the middle, 11.5 where u reaches 1 or -1.
        float u = (px - 16.f) / 8.6f, v = (py - 11.5f) / 8.6f;
        float d = u * u + v * v;
        if (d > 1.f || py > 9.f + 2.5f * std::fabs(u)) return std::numeric_limits<float>::quiet_NaN();
        return 5.f + 8.5f * std::sqrt(1.f - d);
    });
    // Band, shades, mouth and strap are painted onto surfaces that are already modelled, so the
    // head, hair and jacket have to come first.
    r.PaintPolygon({{7.f, 8.f}, {25.f, 8.f}, {25.f, 11.f}, {7.f, 11.f}}, band, 0.f);
    r.Ellipsoid(26.f, 11.f, 2.f, 1.6f, 0.5f, 10.f, 1.5f, band);
    r.Capsule({26.f, 12.f}, {29.f, 16.f}, 1.f, 9.f, 1.f, band);
    // Shades and a firm mouth.
    r.PaintPolygon({{9.5f, 13.f}, {22.5f, 13.f}, {21.5f, 16.f}, {17.f, 16.f}, {16.f, 15.f}, {15.f, 16.f}, {10.5f, 16.f}},
                   eyes, 0.f);
    // The mouth has no material of its own: it is painted in skin with a value of -4, where the
    // other painted parts pass 0.
    r.PaintPolygon({{13.5f, 19.5f}, {18.5f, 19.5f}, {18.5f, 20.3f}, {13.5f, 20.3f}}, skin, -4.f);
    // Strap over the shoulder.
    r.PaintPolygon({{6.f, 23.f}, {9.f, 23.f}, {15.f, 32.f}, {11.f, 32.f}}, belt, 0.f);
    RenderOptions opt;
    opt.crease = 2.f;
    RenderCell(c, r, 0, 0, opt);
    // Glint on the shades.
    c.Put(11, 14, Shade(Grey, 15));
    c.Put(19, 14, Shade(Grey, 13));
    return c;
}

Canvas MakeMissile() {
    // The width is the sum of the parts: the small orb in columns 0 to 8, one empty column, the
    // larger orb in 10 to 26, and the 96-pixel ball from 27 to 122.
    Canvas c(123, 96);
    DrawOrb(c, 0, 9, Red, 14.f);
    DrawOrb(c, 10, 17, Fire, 15.f);
    DrawHugeShot(c, 27);
    return c;
}

Canvas MakeSplint() {
    Canvas c(48, 48);
    DrawDust(c, 0, 0, 0);
    DrawDust(c, 25, 0, 1);
    // The sparks start at row 25 with 23 rows and so end exactly at the sheet's last row, 47.
    DrawSparks(c, 0, 25, 23, 0);
    DrawSparks(c, 25, 25, 23, 1);
    return c;
}

}  // namespace assetgen
