// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The enemy craft, all flying down the screen (nose at the bottom), and the
// boss with its two flash pictures.
#include <cmath>
#include <vector>

#include "assets.h"
#include "draw.h"

namespace assetgen {
namespace {

// Mirror a half outline (points on the left, x <= axis) into a closed polygon.
std::vector<Point> Mirror(const std::vector<Point>& left, float axis) {
    // The left points keep their order and their reflections follow in reverse, so the outline
    // runs down one side and back up the other. With axis 11.5, the point (1.2, 19) gains the
    // partner (21.8, 19). A point on the axis is simply repeated, which adds an edge of no length.
    std::vector<Point> pts = left;
    for (auto it = left.rbegin(); it != left.rend(); ++it) pts.push_back({2 * axis - it->x, it->y});
    return pts;
}

// Lights: glowing engine exhausts, drawn after the relief.
void Exhaust(Canvas& c, float x, float y, float r) {
    // The level falls from 15 at the centre to 8 at the rim; a power below 1 keeps the core wide,
    // so halfway out it is still about 12. This goes straight to the canvas after RenderCell has
    // reset the clip, so x must include the cell's offset and r must be small enough to stay in
    // the cell.
    Glow(c, x, y, r, Fire, 15.f, 8.f, 0.8f);
}

// Type 0: a round gunship that loops.
void Saucer(Canvas& out, int ox) {
    Relief r(24, 24);
    int hull = r.AddMaterial(Mat(Steel, 2.f, 13.f, 0.8f));
    int rim = r.AddMaterial(Mat(Red, 2.f, 12.f, 0.6f));
    int glass = r.AddMaterial(Mat(Teal, 3.f, 14.f, 1.4f, 10.f));
    int vent = r.AddMaterial(Mat(Grey, 1.f, 5.f, 0.2f));
    r.Ellipsoid(12.f, 12.f, 11.f, 11.f, 0.f, 0.f, 4.f, hull);
    // The function gives a height for each point and NaN where the shape is absent. Here that
    // leaves a flat ring at height 3.6 between radii 7 and 8.6. Both returns must be float, or the
    // lambda's return type can't be deduced.
    r.Shape(0, 0, 23, 23, rim, [](float px, float py) {
        float d = std::hypot(px - 12.f, py - 12.f);
        if (d < 7.f || d > 8.6f) return std::nanf("");
        return 3.6f;
    });
    for (int k = 0; k < 8; ++k) {
        // Eight vents 45 degrees apart; the 0.39 offset is about half a step, so none sits
        // straight above, below or beside the centre. At radius 9.6 with half-size 1.1 they span
        // 8.5 to 10.7, between the rim and the hull's edge at 11.
        float an = k * 3.14159f / 4.f + 0.39f;
        r.PaintEllipse(12.f + 9.6f * std::cos(an), 12.f + 9.6f * std::sin(an), 1.1f, 1.1f, vent);
    }
    r.Ellipsoid(12.f, 12.f, 5.f, 5.f, 0.f, 3.f, 4.f, glass);
    RenderCell(out, r, ox, 0);
}

// Types 1 and 2: a swept-wing dart fighter.
void Dart(Canvas& out, int ox) {
    Relief r(23, 32);
    int hull = r.AddMaterial(Mat(Steel, 3.f, 13.f, 0.8f));
    int wing = r.AddMaterial(Mat(Steel, 2.f, 11.f, 0.5f));
    int stripe = r.AddMaterial(Mat(Red, 3.f, 12.f, 0.5f));
    int glass = r.AddMaterial(Mat(Ice, 3.f, 14.f, 1.5f, 10.f));
    // Half the relief's width of 23, so mirrored outlines are centred in the cell: a wing tip at
    // 1.2 is matched by one at 21.8.
    const float ax = 11.5f;
    r.Slab(Mirror({{ax, 8.f}, {1.2f, 19.f}, {1.2f, 23.5f}, {4.f, 23.f}, {ax - 3.f, 19.f}}, ax), 0.f, 2.f, 1.5f, wing);
    r.Slab(Mirror({{ax - 1.f, 1.5f}, {5.5f, 4.f}, {5.5f, 6.5f}, {ax - 2.5f, 7.5f}}, ax), 0.f, 1.f, 1.f, wing);
    r.Capsule({ax, 3.f}, {ax, 26.f}, 3.f, 1.f, 3.f, hull);
    r.Shape(0, 0, 22, 31, hull, [=](float px, float py) {
        // Pointed nose.
        float t = (py - 25.f) / 5.5f;
        // t runs from 0 at y = 25 to 1 at y = 30.5 while the half width shrinks from 3 to 0; at y
        // = 27.75 it is 1.5.
        if (t < 0 || t > 1) return std::nanf("");
        float half = 3.f * (1 - t);
        if (std::fabs(px - ax) > half) return std::nanf("");
        // A rounded cross-section whose ridge drops from 4 at the base of the nose to 2.5 at the
        // tip. The added 0.01 keeps the division finite at the tip, where half reaches 0.
        return 1.f + 3.f * std::sqrt(std::max(0.f, 1.f - (px - ax) * (px - ax) / (half * half + 0.01f))) * (1 - t * 0.5f);
    });
    r.PaintPolygon(Mirror({{2.f, 20.5f}, {2.f, 22.5f}, {5.f, 21.5f}, {5.f, 19.5f}}, ax), stripe);
    r.Ellipsoid(ax, 19.f, 1.9f, 3.2f, 0.f, 3.f, 1.6f, glass);
    RenderCell(out, r, ox, 0);
    // The craft flies downwards, so its exhaust belongs near the top of the cell.
    Exhaust(out, ox + ax, 2.5f, 2.f);
}

// Type 3: a heavy bomber with engines under broad swept wings.
void Bomber(Canvas& out, int ox) {
    Relief r(42, 42);
    int hull = r.AddMaterial(Mat(Olive, 2.f, 12.f, 0.5f));
    int wingMat = r.AddMaterial(Mat(Olive, 1.5f, 11.f, 0.4f));
    int engine = r.AddMaterial(Mat(Steel, 2.f, 12.f, 0.9f));
    int glass = r.AddMaterial(Mat(Ice, 3.f, 14.f, 1.4f, 10.f));
    int mark = r.AddMaterial(Mat(Red, 3.f, 12.f, 0.4f));
    int dark = r.AddMaterial(Mat(Olive, 0.5f, 6.f, 0.3f));
    const float ax = 21.f;
    // Wings, then the tailplane.
    r.Slab(Mirror({{ax, 11.f}, {1.2f, 25.f}, {1.2f, 29.5f}, {5.f, 30.5f}, {ax - 5.f, 27.f}}, ax), 0.f, 2.5f, 2.f, wingMat);
    r.Slab(Mirror({{ax, 2.f}, {10.f, 5.f}, {10.f, 8.5f}, {ax - 3.f, 9.f}}, ax), 0.f, 1.5f, 1.5f, wingMat);
    // Engines hung under the wings.
    for (int s2 = -1; s2 <= 1; s2 += 2) {
        // The engines sit at x = 10.5 and 31.5. The two Exhaust calls at the end repeat the 10.5
        // offset, so moving an engine means changing them too.
        float ex = ax + s2 * 10.5f;
        r.Capsule({ex, 15.f}, {ex, 29.f}, 2.8f, 1.f, 2.8f, engine);
        r.PaintPolygon({{ex - 3.f, 27.f}, {ex + 3.f, 27.f}, {ex + 3.f, 28.f}, {ex - 3.f, 28.f}}, dark);
        r.PaintEllipse(ax + s2 * 16.f, 27.5f, 1.8f, 1.2f, mark);
    }
    // Fuselage with a glazed nose at the bottom.
    r.Ellipsoid(ax, 21.5f, 5.f, 19.5f, 0.f, 1.f, 5.5f, hull);
    // Two points are enough here: mirrored, they close into a strip from x = 20 to 22 that runs
    // along the fuselage from y = 6 to 30. It has to come after the fuselage it marks.
    r.PaintPolygon(Mirror({{ax - 1.f, 6.f}, {ax - 1.f, 30.f}}, ax), dark);
    r.Ellipsoid(ax, 34.f, 3.f, 4.5f, 0.f, 4.5f, 2.f, glass);
    r.Ellipsoid(ax, 17.f, 2.f, 2.f, 0.f, 6.f, 1.f, engine);  // dorsal turret
    RenderCell(out, r, ox, 0);
    // The glows wait until the relief is rendered, since they are canvas pixels and the render
    // would otherwise be drawn over them.
    Exhaust(out, ox + ax - 10.5f, 13.f, 2.3f);
    Exhaust(out, ox + ax + 10.5f, 13.f, 2.3f);
}

// Type 4: a helicopter, rotor blurred.
void Copter(Canvas& out, int ox) {
    Relief r(24, 32);
    int hull = r.AddMaterial(Mat(Forest, 2.f, 13.f, 0.6f));
    int camo = r.AddMaterial(Mat(Olive, 2.f, 11.f, 0.5f));
    int glass = r.AddMaterial(Mat(Ice, 3.f, 14.f, 1.5f, 10.f));
    int hub = r.AddMaterial(Mat(Steel, 2.f, 12.f, 0.9f));
    int gun = r.AddMaterial(Mat(Steel, 1.f, 8.f, 0.8f));
    r.Capsule({12.f, 3.f}, {12.f, 14.f}, 1.5f, 1.f, 1.5f, hull);
    r.Box(7.f, 2.f, 17.f, 4.5f, 1.f, 1.f, 1.f, hull);
    r.Ellipsoid(12.f, 19.5f, 5.5f, 9.5f, 0.f, 0.f, 5.5f, hull);
    r.PaintEllipse(10.f, 15.f, 2.5f, 3.f, camo);
    r.PaintEllipse(14.5f, 21.f, 2.f, 2.5f, camo);
    r.Capsule({7.f, 23.f}, {7.f, 29.f}, 1.f, 2.f, 1.f, gun);
    r.Capsule({17.f, 23.f}, {17.f, 29.f}, 1.f, 2.f, 1.f, gun);
    r.Ellipsoid(12.f, 25.5f, 3.5f, 3.f, 0.f, 3.f, 2.f, glass);
    r.Ellipsoid(12.f, 17.f, 1.8f, 1.8f, 0.f, 6.f, 1.5f, hub);
    RenderCell(out, r, ox, 0);
    // Rotor: two blades, the faint rim of the disc they sweep.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 24; ++x) {
            // The offset from the rotor's centre at (12, 17), the same point as the hub above,
            // measured at the pixel's centre. The rotor is drawn on the finished picture, so it
            // crosses the hull without being lit.
            float dx = x + 0.5f - 12.f, dy = y + 0.5f - 17.f;
            float d = std::hypot(dx, dy);
            // The inner limit leaves the hub visible. The outer one keeps the disc between x = 0.5
            // and 23.5, which matters because no cell clip is active any more.
            if (d > 11.5f || d < 2.f) continue;
            float an = std::atan2(dy, dx);
            // |sin(an - a)| * d is the distance from the pixel to a line through the hub at angle
            // a. Each test therefore gives a whole blade, reaching both ways from the hub and
            // about 1.4 pixels wide; 0.45 and 2.0 radians put the two nearly at right angles.
            bool blade = std::fabs(std::sin(an - 0.45f)) * d < 0.7f || std::fabs(std::sin(an - 2.0f)) * d < 0.7f;
            // The outer part of a blade is darker than the part nearer the hub.
            if (blade) out.Put(ox + x, y, Shade(Grey, d > 9.f ? 8 : 11));
            else if (d > 10.5f && ((x + y) & 1)) out.Put(ox + x, y, Shade(Grey, 7));
        }
    // Where blades and rim close round a single pixel, the blur fills it.
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 23; ++x)
            if (out.Get(ox + x, y) == kKey && out.Get(ox + x - 1, y) != kKey && out.Get(ox + x + 1, y) != kKey &&
                out.Get(ox + x, y - 1) != kKey && out.Get(ox + x, y + 1) != kKey)
                out.Put(ox + x, y, Shade(Grey, 7));
}

// Type 5: an armoured gunboat with twin cannons.
void Gunboat(Canvas& out, int ox) {
    Relief r(24, 32);
    int armour = r.AddMaterial(Mat(Purple, 2.f, 12.f, 0.7f));
    int plate = r.AddMaterial(Mat(Steel, 2.f, 12.f, 0.8f));
    int barrel = r.AddMaterial(Mat(Steel, 1.f, 9.f, 0.9f));
    int light = r.AddMaterial(Mat(Fire, 9.f, 15.f, 0.4f));
    // This outline is written out in full instead of going through Mirror. It is symmetric about x
    // = 12 (1.2 pairs with 22.8, 7 with 17), so a change on one side needs its twin on the other.
    r.Slab({{4.f, 2.f}, {20.f, 2.f}, {22.8f, 8.f}, {22.8f, 22.f}, {17.f, 28.f}, {7.f, 28.f}, {1.2f, 22.f}, {1.2f, 8.f}},
           0.f, 3.f, 3.f, armour);
    r.Box(7.f, 7.f, 17.f, 20.f, 3.f, 2.f, 2.f, plate);
    r.Capsule({8.5f, 20.f}, {8.5f, 30.5f}, 1.3f, 3.f, 1.5f, barrel);
    r.Capsule({15.5f, 20.f}, {15.5f, 30.5f}, 1.3f, 3.f, 1.5f, barrel);
    r.Ellipsoid(12.f, 13.f, 3.f, 3.f, 0.f, 5.f, 2.f, plate);
    r.PaintEllipse(12.f, 13.f, 1.3f, 1.3f, light);
    // Three slots on the left flank, each one pixel high, at y = 10, 14 and 18. The next line
    // repeats them at 24 - x for the right flank.
    for (int k = 0; k < 3; ++k) r.PaintPolygon({{2.5f, 10.f + 4.f * k}, {4.f, 10.f + 4.f * k}, {4.f, 11.f + 4.f * k}, {2.5f, 11.f + 4.f * k}}, plate, -2.f);
    for (int k = 0; k < 3; ++k) r.PaintPolygon({{20.f, 10.f + 4.f * k}, {21.5f, 10.f + 4.f * k}, {21.5f, 11.f + 4.f * k}, {20.f, 11.f + 4.f * k}}, plate, -2.f);
    RenderCell(out, r, ox, 0);
    Exhaust(out, ox + 7.f, 1.8f, 1.8f);
    Exhaust(out, ox + 17.f, 1.8f, 1.8f);
}

// Type 6: a drop pod that falls and creeps, one glowing eye.
void Pod(Canvas& out, int ox) {
    Relief r(24, 32);
    int shell = r.AddMaterial(Mat(Teal, 2.f, 12.f, 1.f, 12.f));
    int ring = r.AddMaterial(Mat(Steel, 2.f, 12.f, 0.8f));
    int leg = r.AddMaterial(Mat(Steel, 1.f, 8.f, 0.6f));
    int eye = r.AddMaterial(Mat(Red, 8.f, 15.f, 0.5f));
    // s picks the side: each pass adds an upper, a lower and a middle leg. The legs start within
    // or at the edge of the shell's outline, so only their outer ends show once the shell is
    // added.
    for (int s = -1; s <= 1; s += 2) {
        r.Capsule({12.f + s * 6.f, 10.f}, {12.f + s * 10.5f, 4.f}, 1.2f, 0.f, 1.f, leg);
        r.Capsule({12.f + s * 7.f, 20.f}, {12.f + s * 10.5f, 27.f}, 1.2f, 0.f, 1.f, leg);
        r.Capsule({12.f + s * 8.f, 15.f}, {12.f + s * 10.8f, 15.5f}, 1.2f, 0.f, 1.f, leg);
    }
    r.Ellipsoid(12.f, 15.f, 8.f, 12.5f, 0.f, 1.f, 7.f, shell);
    // A band from y = 11 to 13 that follows the shell. It reuses the shell's centre, radii and
    // height of 7, with a base of 1.6 against the shell's 1 so that it stands slightly proud. If
    // the shell changes, these numbers must change with it.
    r.Shape(0, 0, 23, 31, ring, [](float px, float py) {
        float u = (px - 12.f) / 8.f, v = (py - 15.f) / 12.5f;
        float d = u * u + v * v;
        if (d > 1.f || std::fabs(py - 12.f) > 1.f) return std::nanf("");
        return 1.6f + 7.f * std::sqrt(1.f - d);
    });
    r.PaintEllipse(12.f, 21.5f, 2.6f, 2.2f, eye);
    RenderCell(out, r, ox, 0);
    // A glint over the painted eye, half a pixel up and left of its centre. With radius 1.3 it
    // reaches a block of 3 by 2 pixels.
    Glow(out, ox + 11.5f, 21.f, 1.3f, Gold, 15.f, 13.f);
}

// Types 7 and 8: a small spiked mine drone.
void Mine(Canvas& out, int ox) {
    Relief r(16, 16);
    int body = r.AddMaterial(Mat(Gold, 1.f, 11.f, 1.f, 12.f));
    int spike = r.AddMaterial(Mat(Steel, 2.f, 13.f, 0.9f));
    int core = r.AddMaterial(Mat(Red, 8.f, 15.f, 0.4f));
    for (int k = 0; k < 8; ++k) {
        float an = k * 3.14159f / 4.f;
        // Even spikes point along the axes and are longer than the diagonal ones. All start at the
        // centre, and the body of radius 4.8 added afterwards hides their roots.
        float len = k % 2 ? 6.f : 7.2f;
        r.Capsule({8.f, 8.f}, {8.f + len * std::cos(an), 8.f + len * std::sin(an)}, 0.9f, 0.f, 1.f, spike);
    }
    r.Ellipsoid(8.f, 8.f, 4.8f, 4.8f, 0.f, 0.5f, 4.5f, body);
    r.PaintEllipse(8.f, 8.f, 1.8f, 1.8f, core);
    RenderCell(out, r, ox, 0);
}

// The boss: a heavy battle cruiser. Flash 1 glows white-hot, flash 2 red.
void Boss(Canvas& out, int ox, int variant) {
    Relief r(31, 47);
    // All variants share the shapes below and differ only in materials and outline colour, so the
    // flash pictures line up with the normal one.
    Ramp metal = variant == 2 ? Red : Steel;
    float lift = variant == 1 ? 4.f : 0.f;
    // Every boss material goes through this helper, which applies the variant. Variant 1 raises
    // both levels by 4, so the hull's 2 to 12 becomes 6 to 16. Variant 2 turns each ramp but Fire
    // into Red, which keeps the core distinct.
    auto m = [&](Ramp ramp, float lo, float hi, float gloss) {
        return r.AddMaterial(Mat(variant == 2 && ramp != Fire ? Red : ramp, lo + lift, hi + lift, gloss));
    };
    int hull = m(metal, 2.f, 12.f, 0.8f);
    int dark = m(metal, 1.f, 8.f, 0.6f);
    int trim = m(Gold, 2.f, 12.f, 0.8f);
    int core = m(Fire, 9.f, 15.f, 0.3f);
    int glass = m(Purple, 4.f, 14.f, 1.4f);
    const float ax = 15.5f;
    // Hull: an armoured wedge with swept side armour and a tail.
    r.Slab(Mirror({{ax - 4.f, 1.2f}, {4.f, 6.f}, {1.2f, 16.f}, {1.2f, 30.f}, {5.f, 38.f}, {ax - 5.f, 45.8f}}, ax), 0.f,
           3.f, 3.f, dark);
    r.Slab(Mirror({{ax - 3.f, 4.f}, {7.f, 10.f}, {5.f, 28.f}, {9.f, 36.f}, {ax - 3.f, 42.f}}, ax), 2.f, 2.5f, 3.f, hull);
    // Side cannons.
    for (int s = -1; s <= 1; s += 2) {
        // The cannons are centred at x = 4.5 and 26.5; the housing and trim below use the same
        // 11-pixel offset and must move with them.
        r.Capsule({ax + s * 11.f, 18.f}, {ax + s * 11.f, 41.f}, 1.6f, 3.f, 1.5f, dark);
        r.Box(ax + s * 11.f - 2.5f, 16.f, ax + s * 11.f + 2.5f, 24.f, 3.f, 1.f, 2.f, hull);
        r.PaintPolygon({{ax + s * 11.f - 2.5f, 21.f}, {ax + s * 11.f + 2.5f, 21.f}, {ax + s * 11.f + 2.5f, 22.f},
                        {ax + s * 11.f - 2.5f, 22.f}},
                       trim);
    }
    // Bridge, core and the main gun.
    r.Ellipsoid(ax, 17.f, 5.5f, 7.f, 0.f, 5.f, 3.f, hull);
    r.Ellipsoid(ax, 15.f, 2.5f, 3.5f, 0.f, 7.5f, 1.5f, glass);
    r.Capsule({ax, 28.f}, {ax, 45.f}, 1.8f, 5.f, 1.5f, dark);
    r.Ellipsoid(ax, 29.f, 4.f, 4.f, 0.f, 5.f, 2.5f, core);
    r.PaintPolygon({{ax - 7.f, 9.f}, {ax + 7.f, 9.f}, {ax + 6.f, 10.5f}, {ax - 6.f, 10.5f}}, trim);
    RenderOptions opt;
    if (variant == 1) opt.outlineColour = Shade(Fire, 10);
    RenderCell(out, r, ox, 0, opt);
    Exhaust(out, ox + ax - 5.f, 2.5f, 2.2f);
    Exhaust(out, ox + ax + 5.f, 2.5f, 2.2f);
}

}  // namespace

// Each craft starts one column after the previous cell ends: the bomber at 49 is 42 wide, so the
// next starts at 49 + 42 + 1 = 92. The three boss cells are the exception, touching at 31-pixel
// steps up to the full width of 277. The offsets are plain numbers, so widening a relief means
// moving everything to its right. The height is the boss's; below shorter craft the canvas keeps
// its key fill.
Canvas MakeEnemy() {
    Canvas c(277, 47);
    Saucer(c, 0);
    Dart(c, 25);
    Bomber(c, 49);
    Copter(c, 92);
    Gunboat(c, 117);
    Pod(c, 142);
    Mine(c, 167);
    Boss(c, 184, 0);
    Boss(c, 215, 1);
    Boss(c, 246, 2);
    return c;
}

}  // namespace assetgen
