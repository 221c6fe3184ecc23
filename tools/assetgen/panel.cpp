// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The side panels and what the panel pass draws into their recesses: weapon
// pictures, loaded-gun gauges, LED digits.
#include <algorithm>
#include <cmath>
#include <string>

#include "assets.h"
#include "draw.h"
#include "font.h"
#include "noise.h"

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265f;

// Brushed dark metal: horizontal streaks and a gentle vertical sheen.
float MetalLevel(int x, int y, uint32_t seed) {
    // Stretching x by 0.15 makes a streak change over about seven pixels along a row, while y * 3
    // jumps three lattice rows at a time, so neighbouring rows are unrelated.
    float streak = ValueNoise(x * 0.15f, y * 3.f, 1.f, seed) - 0.5f;
    float grain = Hash2(x, y, seed + 1) - 0.5f;
    return 6.2f + 1.1f * streak + 0.6f * grain;
}

// A raised metal plate over [x0,x1) x [y0,y1) with a 2-pixel bevel.
void Plate(Canvas& c, int x0, int y0, int x1, int y1, float base, uint32_t seed) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // base shifts the metal against a neutral 6: the panels pass 6 for the outer plate and
            // 5 to 5.4 for the darker plates laid on it.
            float lvl = MetalLevel(x, y, seed) + base - 6.f;
            // Distances to the nearer lit edge (left or top) and the nearer shaded edge (right or
            // bottom), 0 on the border itself.
            int dl = std::min(x - x0, y - y0), dr = std::min(x1 - 1 - x, y1 - 1 - y);
            // The smaller distance wins and a tie goes to the light, which mitres the two corners
            // where a lit and a shaded edge meet.
            if (dl < 2 && dl <= dr) lvl += dl == 0 ? 3.5f : 2.f;
            else if (dr < 2) lvl -= dr == 0 ? 3.5f : 2.f;
            c.Put(x, y, DitherShade(Steel, lvl, x, y));
        }
}

// A recess whose opening is exactly [x0,x1) x [y0,y1): a dark floor, and a
// 2-pixel sunken bevel just outside the opening (shadowed top-left, lit
// bottom-right).
void Recess(Canvas& c, int x0, int y0, int x1, int y1) {
    // The bevel reaches two pixels beyond the given rectangle, so a caller must leave that margin
    // free around the opening.
    for (int y = y0 - 2; y < y1 + 2; ++y)
        for (int x = x0 - 2; x < x1 + 2; ++x) {
            bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (inside) {
                c.Put(x, y, Shade(Steel, 1));
                continue;
            }
            // Steps outside the opening on each axis: 1 for the pixel touching it, 2 for the next,
            // 0 while level with it. The larger of dx and dy is the bevel ring.
            int dx = x < x0 ? x0 - x : x >= x1 ? x - x1 + 1 : 0;
            int dy = y < y0 ? y0 - y : y >= y1 ? y - y1 + 1 : 0;
            // The left and top sides stop on a diagonal at the far corners. On the left, the inner
            // column is shadowed down to row y1, the outer one only to y1 - 1.
            bool topLeft = (x < x0 && y < y1 + 2 - (x0 - x)) || (y < y0 && x < x1 + 2 - (y0 - y));
            int ring = std::max(dx, dy);
            uint8_t col = topLeft ? Shade(Steel, ring == 1 ? 0 : 2) : Shade(Steel, ring == 1 ? 11 : 9);
            c.Put(x, y, col);
        }
}

void Rivet(Canvas& c, int x, int y) {
    c.Put(x, y, Shade(Steel, 13));
    c.Put(x + 1, y, Shade(Steel, 9));
    c.Put(x, y + 1, Shade(Steel, 9));
    c.Put(x + 1, y + 1, Shade(Steel, 3));
}

// A label stamped into the metal: dark letters with a light lower edge.
void Label(Canvas& c, int x, int y, const std::string& text, Ramp ramp = Steel, int level = 1) {
    // The light copy goes first, one pixel down and right, so the dark letters cover all of it but
    // their lower edge.
    DrawText(c, x + 1, y + 1, text, Shade(Steel, 10));
    DrawText(c, x, y, text, Shade(ramp, level));
}

// Yellow and black warning stripes.
void Hazard(Canvas& c, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Pixels with the same x + y share a colour, which gives diagonal bands: sums 0 to 4
            // are yellow, 5 to 9 black, and so on.
            bool yellow = ((x + y) / 5) % 2 == 0;
            float lvl = yellow ? 11.f : 1.5f;
            if (y == y0 || x == x0) lvl += 2.f;
            if (y == y1 - 1 || x == x1 - 1) lvl -= 1.5f;
            c.Put(x, y, yellow ? DitherShade(Gold, lvl, x, y) : DitherShade(Grey, lvl, x, y));
        }
}

// A vent grille of horizontal slots.
void Grille(Canvas& c, int x0, int y0, int x1, int y1) {
    // A slot repeats every four rows: two dark, one light lip, and one row of the metal beneath
    // left showing.
    for (int y = y0; y + 2 <= y1; y += 4) {
        c.FillRect(x0, y, x1, y + 1, Shade(Steel, 1));
        c.FillRect(x0, y + 1, x1, y + 2, Shade(Steel, 2));
        c.FillRect(x0, y + 2, x1, y + 3, Shade(Steel, 9));
    }
}

// A small status lamp.
void Lamp(Canvas& c, int x, int y, Ramp ramp) {
    // The half pixel centres the lamp on pixel (x, y). The dark socket comes first, since the glow
    // and then the glint are drawn over it.
    c.FillCircle(x + 0.5f, y + 0.5f, 3.f, Shade(Steel, 1));
    Glow(c, x + 0.5f, y + 0.5f, 2.2f, ramp, 14.f, 8.f);
    c.Put(x - 1, y - 1, Shade(Grey, 15));
}

// ------------------------------------------------------------- weapons

// Background of a weapon picture or gauge: a dark screen with a faint grid.
void Screen(Canvas& c, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The level falls from 2.8 in the top row towards 1.6 at the bottom. Grid lines are
            // counted from the screen's own corner, so each screen has the same grid wherever it
            // sits.
            float lvl = 1.6f + 1.2f * (1.f - static_cast<float>(y - y0) / (y1 - y0));
            if ((x - x0) % 8 == 0 || (y - y0) % 8 == 0) lvl += 0.7f;
            c.Put(x, y, DitherShade(Water, lvl, x, y));
        }
    c.FrameRect(x0, y0, x1, y1, Shade(Steel, 0));
}

// Builds the gun in the coordinates of its own picture, with (0, 0) at the cell's top-left;
// DrawWeaponPicture moves it to its place on the sheet. The other weapons work the same way.
void Revolver(Relief& r) {
    int steel = r.AddMaterial(Mat(Steel, 3.f, 14.f, 1.f, 14.f));
    int dark = r.AddMaterial(Mat(Steel, 1.f, 9.f, 0.8f));
    int wood = r.AddMaterial(Mat(Earth, 2.f, 12.f, 0.6f));
    r.Capsule({52.f, 17.f}, {108.f, 17.f}, 3.2f, 2.f, 3.f, steel);
    r.Box(104.f, 12.f, 108.f, 15.f, 4.f, 0.5f, 1.f, steel);  // front sight
    r.Capsule({58.f, 22.f}, {100.f, 22.f}, 2.f, 1.f, 2.f, dark);  // ejector rod
    r.Slab({{34.f, 12.f}, {56.f, 12.f}, {58.f, 28.f}, {50.f, 31.f}, {38.f, 31.f}, {32.f, 22.f}}, 0.f, 2.f, 3.f, steel);
    r.Box(38.f, 11.f, 56.f, 28.f, 3.f, 2.f, 3.f, steel);  // cylinder
    // Three one-pixel grooves at y = 14, 19 and 24, painted in the dark material over the
    // cylinder, which must exist first.
    for (int k = 0; k < 3; ++k) r.PaintPolygon({{40.f, 14.f + 5 * k}, {54.f, 14.f + 5 * k}, {54.f, 15.f + 5 * k}, {40.f, 15.f + 5 * k}}, dark);
    r.Slab({{30.f, 9.f}, {36.f, 8.f}, {38.f, 13.f}, {33.f, 14.f}}, 1.f, 1.f, 2.f, dark);  // hammer
    r.Slab({{34.f, 26.f}, {44.f, 28.f}, {36.f, 48.f}, {24.f, 49.f}, {22.f, 44.f}}, 0.f, 3.f, 4.f, wood);  // grip
    // The box must hold the whole ring: radius 7 about (46, 31) spans x 39 to 53 and reaches down
    // to y 38.
    r.Shape(38, 26, 56, 42, dark, [](float px, float py) {  // trigger guard
        float d = std::hypot(px - 46.f, py - 31.f);
        // The ring's lower half gets a height; everywhere else NaN says that the shape has no
        // surface there, so what was built before stays.
        return (d > 5.f && d < 7.f && py > 30.f) ? 1.5f : std::nanf("");
    });
    r.Capsule({45.f, 30.f}, {43.f, 35.f}, 1.f, 1.f, 1.f, dark);
}

void Shotgun(Relief& r) {
    int steel = r.AddMaterial(Mat(Steel, 1.f, 10.f, 1.f, 14.f));
    int wood = r.AddMaterial(Mat(Earth, 3.f, 13.f, 0.6f));
    int dark = r.AddMaterial(Mat(Steel, 1.f, 7.f, 0.6f));
    r.Capsule({40.f, 16.f}, {123.f, 16.f}, 2.6f, 2.f, 2.5f, steel);
    r.Capsule({50.f, 22.f}, {114.f, 22.f}, 2.4f, 1.f, 2.f, dark);  // magazine tube
    r.Slab({{62.f, 18.f}, {96.f, 18.f}, {98.f, 27.f}, {60.f, 27.f}}, 2.f, 2.f, 3.f, wood);  // pump
    // Seven grooves four pixels apart, from x = 65 to x = 89, so that the last still lies on the
    // pump, which ends near 96.
    for (int k = 0; k < 7; ++k) r.PaintPolygon({{65.f + 4 * k, 19.f}, {66.f + 4 * k, 19.f}, {66.f + 4 * k, 26.f}, {65.f + 4 * k, 26.f}}, wood, -3.f);
    r.Slab({{30.f, 12.f}, {58.f, 12.f}, {58.f, 26.f}, {30.f, 27.f}}, 0.f, 2.f, 3.f, steel);  // receiver
    r.Slab({{4.f, 24.f}, {30.f, 14.f}, {34.f, 27.f}, {26.f, 31.f}, {6.f, 38.f}, {3.f, 36.f}}, 0.f, 3.f, 4.f, wood);  // stock
    r.Shape(30, 24, 50, 40, dark, [](float px, float py) {
        float d = std::hypot(px - 40.f, py - 28.f);
        return (d > 4.f && d < 5.8f && py > 27.f) ? 1.5f : std::nanf("");
    });
}

void Automatic(Relief& r) {
    int black = r.AddMaterial(Mat(Steel, 1.f, 9.f, 0.9f, 14.f));
    int steel = r.AddMaterial(Mat(Steel, 3.f, 13.f, 1.f, 14.f));
    int olive = r.AddMaterial(Mat(Olive, 2.f, 11.f, 0.5f));
    r.Capsule({84.f, 17.f}, {122.f, 17.f}, 1.8f, 2.f, 2.f, steel);  // barrel
    r.Box(116.f, 11.f, 119.f, 16.f, 3.f, 0.5f, 1.f, black);  // front sight
    r.Slab({{70.f, 12.f}, {96.f, 13.f}, {96.f, 22.f}, {70.f, 24.f}}, 1.f, 2.f, 3.f, olive);  // handguard
    // Five slots from x = 73 to 93, each two pixels wide, inside the handguard's 70 to 96.
    for (int k = 0; k < 5; ++k) r.PaintPolygon({{73.f + 5 * k, 15.f}, {75.f + 5 * k, 15.f}, {75.f + 5 * k, 20.f}, {73.f + 5 * k, 20.f}}, black);
    r.Slab({{34.f, 11.f}, {72.f, 11.f}, {72.f, 25.f}, {34.f, 26.f}}, 0.f, 2.f, 3.f, black);  // receiver
    r.Slab({{40.f, 6.f}, {66.f, 6.f}, {64.f, 11.f}, {42.f, 11.f}}, 1.f, 1.f, 2.f, black);  // carry handle
    r.PaintPolygon({{45.f, 7.f}, {61.f, 7.f}, {60.f, 10.f}, {46.f, 10.f}}, black, -4.f);
    r.Slab({{52.f, 25.f}, {62.f, 25.f}, {66.f, 46.f}, {58.f, 49.f}}, 0.f, 2.f, 3.f, black);  // curved magazine
    r.Slab({{38.f, 25.f}, {46.f, 25.f}, {42.f, 40.f}, {34.f, 39.f}}, 0.f, 2.f, 3.f, olive);  // pistol grip
    r.Slab({{6.f, 14.f}, {36.f, 13.f}, {36.f, 24.f}, {10.f, 32.f}, {6.f, 30.f}}, 0.f, 2.f, 3.f, olive);  // stock
}

void Bombs(Relief& r) {
    int body = r.AddMaterial(Mat(Grey, 1.f, 9.f, 1.3f, 14.f));
    int neck = r.AddMaterial(Mat(Gold, 3.f, 13.f, 0.9f));
    // DrawWeaponPicture repeats these three centres to place the fuses, so the two lists must
    // change together.
    const float xs[3] = {34.f, 64.f, 94.f};
    for (float x : xs) {
        r.Ellipsoid(x, 30.f, 13.f, 13.f, 0.f, 0.f, 12.f, body);
        r.Box(x + 5.f, 14.f, x + 12.f, 20.f, 8.f, 1.f, 2.f, neck);
    }
}

// Draws one 128-pixel-wide cell, rows y0 to y0 + h - 1: screen, then the lit relief, then fuses
// and lettering on top. weapon must be 0 to 3, since it also picks the name and the key digit.
void DrawWeaponPicture(Canvas& c, int y0, int h, int weapon) {
    Screen(c, 0, y0, 128, y0 + h);
    Relief r(128, h);
    switch (weapon) {
        case 0: Revolver(r); break;
        case 1: Shotgun(r); break;
        case 2: Automatic(r); break;
        default: Bombs(r); break;
    }
    RenderOptions opt;
    opt.crease = 2.5f;
    RenderCell(c, r, 0, y0, opt);
    if (weapon == 3) {
        // Burning fuses.
        const int xs[3] = {34, 64, 94};
        for (int x : xs) {
            // The fuse starts one row above the neck, which begins at y 14 of the cell, and ends
            // just short of its glow.
            c.Line(x + 10, y0 + 13, x + 14, y0 + 8, Shade(Earth, 9));
            Glow(c, x + 15.f, y0 + 7.f, 2.6f, Fire, 15.f, 10.f);
        }
    }
    static const char* names[4] = {"REVOLVER", "SHOTGUN", "AUTO", "BOMB"};
    // The key shown is one more than the index: weapon 2 is labelled "3".
    std::string key(1, static_cast<char>('1' + weapon));
    c.FillRect(2, y0 + 2, 10, y0 + 11, Shade(Gold, 3));
    DrawText(c, 4, y0 + 3, key, Shade(Gold, 14));
    int w = TextWidth(names[weapon]);
    // Set from the right edge by the text's width. Seven-row letters starting nine rows from the
    // bottom leave two rows free.
    DrawText(c, 125 - w, y0 + h - 9, names[weapon], Shade(Teal, 12));
}

// ------------------------------------------------------------- gauges

void GaugeBack(Canvas& c, int x0, int y0, int x1, int y1) {
    // The clip stays set after this returns, so that the rest of the gauge cannot spill into its
    // neighbours. Each gauge ends with ResetClip, without which later drawing would be cut to this
    // cell.
    c.SetClip(x0, y0, x1, y1);
    Screen(c, x0, y0, x1, y1);
}

// A cartridge seen from the back: brass rim and primer.
void CaseHead(Canvas& c, float cx, float cy, float r, bool full) {
    if (!full) {
        c.FillCircle(cx, cy, r, Shade(Steel, 0));
        c.Circle(cx, cy, r - 0.5f, Shade(Steel, 4));
        return;
    }
    // Room for the circle and a two-pixel margin all round: radius 9 gives a 22 x 22 relief with
    // its centre at 11.
    Relief rel(static_cast<int>(r * 2 + 4), static_cast<int>(r * 2 + 4));
    int brass = rel.AddMaterial(Mat(Gold, 3.f, 14.f, 1.2f, 12.f));
    int primer = rel.AddMaterial(Mat(Fire, 4.f, 12.f, 1.f));
    float o = r + 2.f;
    rel.Ellipsoid(o, o, r, r, 0.f, 0.f, r * 0.5f, brass);
    rel.Ellipsoid(o, o, r * 0.38f, r * 0.38f, 0.f, r * 0.5f, 1.f, primer);
    RenderOptions opt;
    opt.outline = false;
    // The relief lands on whole pixels, so a loaded case may sit a fraction left of or above its
    // exact centre; an empty chamber is drawn at the exact one.
    rel.Render(c, static_cast<int>(cx - o), static_cast<int>(cy - o), opt);
}

void RevolverGauge(Canvas& c, int x0, int y0, int n) {
    GaugeBack(c, x0, y0, x0 + 76, y0 + 76);
    const float cx = x0 + 38.f, cy = y0 + 38.f;
    // The cylinder face, with six chambers; the one at the top fires next.
    Relief cyl(76, 76);
    int steel = cyl.AddMaterial(Mat(Steel, 2.f, 12.f, 0.8f));
    cyl.Ellipsoid(38.f, 38.f, 33.f, 33.f, 0.f, 0.f, 6.f, steel);
    cyl.Ellipsoid(38.f, 38.f, 5.f, 5.f, 0.f, 5.f, 1.5f, steel);
    cyl.Render(c, x0, y0);
    for (int k = 0; k < 6; ++k) {
        // Starts at the top, because y grows downwards, and goes clockwise by 60 degrees. With n =
        // 2 the top chamber and the one at its upper right are full.
        float an = -kPi / 2 + k * kPi / 3;
        CaseHead(c, cx + 21.f * std::cos(an), cy + 21.f * std::sin(an), 9.f, k < n);
    }
    std::string count = std::to_string(n);
    DrawText(c, x0 + 72 - TextWidth(count), y0 + 67, count, Shade(Gold, 14));
    c.ResetClip();
}

// A shotgun shell seen from the side.
void Shell(Canvas& c, int x0, int y0, bool full) {
    if (!full) {
        c.FrameRect(x0 + 14, y0 + 26, x0 + 62, y0 + 50, Shade(Steel, 4));
        DrawText(c, x0 + 23, y0 + 35, "EMPTY", Shade(Red, 9));
        return;
    }
    // The size of the gauge's cell, so the coordinates below count from the gauge's corner.
    Relief r(75, 76);
    int hull = r.AddMaterial(Mat(Red, 2.f, 13.f, 0.7f));
    int brass = r.AddMaterial(Mat(Gold, 3.f, 14.f, 1.2f));
    r.Capsule({24.f, 38.f}, {60.f, 38.f}, 10.f, 0.f, 8.f, hull);
    r.Capsule({14.f, 38.f}, {24.f, 38.f}, 11.f, 0.f, 8.5f, brass);
    // The rim runs from y 26 to 50, a pixel beyond the brass on either side (38 less and plus 11).
    r.Box(11.f, 26.f, 14.f, 50.f, 0.f, 1.f, 7.f, brass);
    for (int k = 0; k < 4; ++k) r.PaintPolygon({{58.f, 31.f + 4 * k}, {62.f, 31.f + 4 * k}, {62.f, 32.f + 4 * k}, {58.f, 32.f + 4 * k}}, hull, -3.f);
    r.Render(c, x0, y0);
}

void ShotgunGauge(Canvas& c, int x0, int y0, bool loaded) {
    GaugeBack(c, x0, y0, x0 + 75, y0 + 76);
    Shell(c, x0, y0, loaded);
    DrawText(c, x0 + 4, y0 + 4, loaded ? "READY" : "LOAD", loaded ? Shade(Teal, 13) : Shade(Red, 11));
    c.ResetClip();
}

void AutoGauge(Canvas& c, int x0, int y0, int n) {
    GaugeBack(c, x0, y0, x0 + 75, y0 + 76);
    // Thirty rounds in three columns of ten, spent from the top down.
    for (int i = 0; i < 30; ++i) {
        // Rounds count from the bottom of the left column. With n = 12 that column is full and the
        // middle one holds its two lowest; the next shot empties the upper of those.
        int col = i / 10, row = i % 10;
        int bx = x0 + 5 + col * 23, by = y0 + 6 + (9 - row) * 6;
        bool full = i < n;
        if (full) {
            for (int x = 0; x < 20; ++x) {
                Ramp ramp = x < 14 ? Gold : Fire;
                float lvl = x < 14 ? 10.f : 8.f;
                // The bullet brightens towards its tip, from level 7 at x = 14 to about 9.9 at x =
                // 19.
                if (x >= 14) lvl += 3.f * std::sin(static_cast<float>(x - 14) / 6.f * kPi / 2.f) - 1.f;
                for (int y = 0; y < 4; ++y) {
                    // A light top row and a dark bottom row make the flat bar look round.
                    float shade = lvl + (y == 0 ? 3.f : y == 3 ? -4.f : 0.f);
                    if (x >= 17 && (y == 0 || y == 3)) continue;  // pointed tip
                    c.Put(bx + x, by + y, Shade(ramp, static_cast<int>(shade)));
                }
            }
            c.Put(bx, by + 1, Shade(Gold, 5));
            c.Put(bx, by + 2, Shade(Gold, 5));
        } else {
            c.FrameRect(bx, by, bx + 20, by + 4, Shade(Water, 4));
        }
    }
    std::string count = std::to_string(n);
    DrawText(c, x0 + 71 - TextWidth(count), y0 + 68, count, Shade(Gold, 14));
    c.ResetClip();
}

void BombGauge(Canvas& c, int x0, int y0, int h, bool some) {
    GaugeBack(c, x0, y0, x0 + 75, y0 + h);
    if (some) {
        // As tall as the slot, since the two bomb gauges on the sheet differ in height by a row.
        Relief r(75, h);
        int body = r.AddMaterial(Mat(Grey, 1.f, 9.f, 1.3f, 14.f));
        int neck = r.AddMaterial(Mat(Gold, 3.f, 13.f, 0.9f));
        r.Ellipsoid(36.f, 42.f, 20.f, 20.f, 0.f, 0.f, 18.f, body);
        r.Box(44.f, 17.f, 54.f, 26.f, 10.f, 1.f, 3.f, neck);
        r.Render(c, x0, y0);
        c.Line(x0 + 53, y0 + 17, x0 + 58, y0 + 10, Shade(Earth, 9));
        Glow(c, x0 + 59.f, y0 + 9.f, 4.f, Fire, 15.f, 9.f);
        DrawText(c, x0 + 4, y0 + 4, "ARMED", Shade(Teal, 13));
    } else {
        // An outline on the bomb's own centre and one pixel smaller, so the empty slot shows where
        // a bomb would be.
        c.Circle(x0 + 36.f, y0 + 42.f, 19.f, Shade(Water, 5));
        DrawText(c, x0 + 25, y0 + 38, "NONE", Shade(Red, 10));
    }
    c.ResetClip();
}

// ------------------------------------------------------------- LED digits

// Segments a..g of a seven-segment display.
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void LedDigit(Canvas& c, int x0, int y0, uint8_t segs) {
    // Cell: 20 x 20, digit 12 x 18 at (4, 1), slightly slanted.
    struct Seg {
        float x0, y0, x1, y1;
    };
    // The order is tied to the bits of segs: bit 0 is the top bar, then upper right, lower right,
    // bottom, lower left, upper left and middle.
    const Seg seg[7] = {{6, 2, 14, 2}, {15, 3, 15, 9}, {15, 11, 15, 17}, {6, 18, 14, 18},
                        {5, 11, 5, 17}, {5, 3, 5, 9}, {6, 10, 14, 10}};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The sampling point moves right by 0.12 a row, from -1.2 in the top row to about +1.1
            // in the last, which makes the upright segments lean to the right.
            float px = x + 0.5f + (y - 10) * 0.12f, py = y + 0.5f;
            int lit = -1;
            for (int s = 0; s < 7; ++s) {
                const Seg& g = seg[s];
                float dx = 0, dy = 0;
                if (g.y0 == g.y1) {
                    // Zero alongside the bar and growing past its ends. Limiting dx + dy, not the
                    // straight distance, gives the segments pointed ends.
                    dx = std::max({g.x0 - px, 0.f, px - g.x1});
                    dy = std::fabs(py - g.y0);
                } else {
                    dy = std::max({g.y0 - py, 0.f, py - g.y1});
                    dx = std::fabs(px - g.x0);
                }
                if (dx + dy <= 1.3f) {
                    // The first segment that covers the pixel decides it: 1 is lit, 0 is unlit but
                    // still faintly visible, and -1 stays background.
                    lit = (segs >> s) & 1;
                    break;
                }
            }
            uint8_t col = Shade(Steel, 1);
            if (lit == 1) col = Shade(Fire, (x + y) % 5 == 0 ? 14 : 12);
            else if (lit == 0) col = Shade(Red, 1);
            c.Put(x0 + x, y0 + y, col);
        }
}

}  // namespace

Canvas MakeGun() {
    // The four pictures take 54 + 53 + 53 + 53 rows; with one background row between neighbours
    // that makes 216.
    Canvas c(128, 216, Shade(Steel, 1));
    DrawWeaponPicture(c, 0, 54, 0);
    DrawWeaponPicture(c, 55, 53, 1);
    DrawWeaponPicture(c, 109, 53, 2);
    DrawWeaponPicture(c, 163, 53, 3);
    return c;
}

Canvas MakeInmag() {
    // Four columns of gauges with a background column between them, starting at x = 0, 77, 153 and
    // 229. The height comes from the automatic's 31 counts, 0 to 30, at 76 rows each.
    Canvas c(304, 2356, Shade(Steel, 1));
    for (int n = 0; n <= 6; ++n) RevolverGauge(c, 0, 76 * n, n);
    ShotgunGauge(c, 77, 0, false);
    ShotgunGauge(c, 77, 77, true);
    for (int n = 0; n <= 30; ++n) AutoGauge(c, 153, 76 * n, n);
    BombGauge(c, 229, 0, 76, false);
    BombGauge(c, 229, 77, 75, true);
    return c;
}

Canvas MakeNumber() {
    Canvas c(200, 40, Shade(Steel, 1));
    for (int d = 0; d < 10; ++d) LedDigit(c, 20 * d, 0, kSegments[d]);
    // The count mark: a small gold cross ("x") in the same cell style.
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
            float u = x + 0.5f - 10.f, v = y + 0.5f - 30.f;
            // Two diagonals, each about 1.3 to either side of its line, cut off 5.5 from the
            // centre at (10, 30).
            bool on = std::fabs(u) <= 5.5f && std::fabs(v) <= 5.5f && (std::fabs(u - v) <= 1.3f || std::fabs(u + v) <= 1.3f);
            // u + v grows from top left to bottom right, so the gold runs from level 15 down to
            // 11.
            c.Put(x, y, on ? Shade(Gold, 13 - static_cast<int>((u + v) / 4.f)) : Shade(Steel, 1));
        }
    return c;
}

Canvas MakeLeftP() {
    Canvas c(48, 480);
    Plate(c, 0, 0, 48, 480, 6.f, 71);
    Plate(c, 6, 8, 40, 472, 5.f, 72);
    Hazard(c, 9, 12, 37, 40);
    Hazard(c, 9, 440, 37, 468);
    // A pipe running down the panel.
    for (int y = 44; y < 436; ++y)
        for (int x = 16; x < 30; ++x) {
            // Position across the pipe, about -0.93 to 0.93. With the square root as depth it is
            // the surface normal of a round pipe, which Diffuse turns into light.
            float u = (x + 0.5f - 23.f) / 7.f;
            float lit = Diffuse(u, 0.f, std::sqrt(std::max(0.f, 1.f - u * u)));
            float lvl = 2.f + 11.f * lit;
            // A collar every 48 rows: two light rows, then two dark ones. The first is at y = 48.
            if (y % 48 < 4) lvl += (y % 48 < 2) ? 2.f : -3.f;  // collars
            c.Put(x, y, DitherShade(Steel, lvl, x, y));
        }
    for (int y = 60; y < 430; y += 96) {
        // Lamps at y = 60, 156, 252 and 348 alternate: the remainders 60 and 156 give teal, then
        // red.
        Lamp(c, 23, y, y % 192 < 96 ? Teal : Red);
    }
    for (int y = 14; y < 470; y += 40) {
        Rivet(c, 2, y);
        Rivet(c, 43, y);
    }
    // The edge towards the playfield: a dark lip.
    c.FillRect(46, 0, 47, 480, Shade(Steel, 2));
    c.FillRect(47, 0, 48, 480, Shade(Grey, 1));
    return c;
}

Canvas MakeRightP() {
    Canvas c(192, 480);
    Plate(c, 0, 0, 192, 480, 6.f, 81);
    c.FillRect(0, 0, 1, 480, Shade(Grey, 1));
    c.FillRect(1, 0, 2, 480, Shade(Steel, 2));
    // A plate fills its whole rectangle, so the three blocks must come before the labels, lamps
    // and recesses that sit on them.
    Plate(c, 50, 38, 190, 222, 5.4f, 82);    // weapon block
    Plate(c, 50, 246, 190, 442, 5.4f, 83);   // spare weapons block
    Plate(c, 2, 214, 42, 470, 5.4f, 84);     // lives column

    // Logo.
    Mask logo = TextMask("PEXA", 3, 1);
    int lx = 96 - logo.w / 2, ly = 8;
    std::vector<float> dist = InkDistance(logo);
    for (int y = 0; y < logo.h; ++y)
        for (int x = 0; x < logo.w; ++x) {
            if (!logo.At(x, y)) {
                // Background just right of or below ink casts the shadow, one pixel further on.
                // That pixel is visited later in the scan, so if it is ink the gold covers the
                // shadow.
                bool edge = logo.At(x - 1, y - 1) || logo.At(x - 1, y) || logo.At(x, y - 1);
                if (edge) c.Put(lx + x + 1, ly + y + 1, Shade(Steel, 1));
                continue;
            }
            float d = dist[static_cast<size_t>(y) * logo.w + x];
            // From level 13 at the top to about 7 at the foot, with 2 more for ink within 1.5
            // pixels of the edge as a bright rim.
            float lvl = 7.f + 6.f * (1.f - static_cast<float>(y) / logo.h) + (d < 1.5f ? 2.f : 0.f);
            c.Put(lx + x, ly + y, DitherShade(Gold, lvl, lx + x, ly + y));
        }
    Rivet(c, 8, 8);
    Rivet(c, 181, 8);

    Label(c, 58, 45, "WEAPON");
    // The opening is 128 x 54, the size of the first picture MakeGun draws; the 76 x 76 one below
    // it is the size of a revolver gauge.
    Recess(c, 58, 56, 186, 110);
    Recess(c, 58, 115, 134, 191);
    Label(c, 140, 118, "LOAD");
    Lamp(c, 150, 140, Teal);
    Lamp(c, 164, 140, Gold);
    Lamp(c, 178, 140, Red);
    Grille(c, 140, 152, 184, 190);
    Label(c, 150, 203, "AMMO");
    Recess(c, 58, 196, 144, 216);
    Label(c, 58, 254, "ARMS");
    Recess(c, 58, 266, 186, 320);
    Recess(c, 58, 325, 186, 379);
    Recess(c, 58, 384, 186, 438);
    Label(c, 10, 219, "LIFE");
    // Five 32 x 32 openings, 50 rows apart. The last ends at y = 462, inside the lives column,
    // which ends at 470.
    for (int i = 0; i < 5; ++i) Recess(c, 4, 230 + 50 * i, 36, 262 + 50 * i);
    // Below the weapons: a vent and warning stripes.
    Grille(c, 58, 448, 186, 470);
    Hazard(c, 8, 40, 40, 60);
    Grille(c, 10, 70, 40, 206);
    // Down the strip between the lives column, which ends at x = 42, and the weapon blocks, which
    // start at 50.
    for (int y = 30; y < 478; y += 60) Rivet(c, 44, y);
    Rivet(c, 186, 228);
    Rivet(c, 186, 474);
    return c;
}

}  // namespace assetgen
