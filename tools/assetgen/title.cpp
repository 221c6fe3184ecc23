// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen and the game-over lettering.
#include <algorithm>
#include <cmath>
#include <string>

#include "assets.h"
#include "draw.h"
#include "font.h"
#include "noise.h"

namespace assetgen {
namespace {

// Settings for BigText. The halo is measured outward from the outline, so the two add up: outline
// 4 with glow 5 reaches 9 pixels past the letters.
struct Lettering {
    Ramp face = Ice;        // ramp of the letters' face
    float bevel = 4.f;      // width of the chamfer, in pixels
    int outline = 3;        // dark outline thickness
    int glow = 0;           // coloured halo beyond the outline
    Ramp glowRamp = Fire;
    int shadow = 0;         // drop shadow offset
    bool chrome = true;     // mirror-like horizon band across the face
};

// Big bevelled lettering with an outline, drawn with its top-left at (x, y)
// (the outline and halo extend beyond that corner).
void BigText(Canvas& c, const std::string& text, int scale, int x, int y, int slant, const Lettering& look) {
    // Both passes below probe positions outside the mask, negative ones included, and rely on At
    // reporting no ink there.
    Mask m = TextMask(text, scale, 1, slant);
    std::vector<float> dist = InkDistance(m);
    const int reach = look.outline + look.glow;
    // Outline, halo and shadow around the letters.
    for (int py = -reach; py < m.h + reach + look.shadow; ++py)
        for (int px = -reach; px < m.w + reach + look.shadow; ++px) {
            if (m.At(px, py)) continue;
            // The huge start value survives when no ink lies in the search window. The window is
            // square, but its corners are farther away than reach, so the test on best below keeps
            // the halo round.
            float best = 1e9f;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (m.At(px + dx, py + dy)) best = std::min(best, std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
            // A pixel is shadowed when the pixel up and to the left by the shadow offset is ink.
            // Outline and halo are tested first, so the shadow shows only beyond them.
            bool shadowed = look.shadow > 0 && m.At(px - look.shadow, py - look.shadow);
            if (best <= look.outline) c.Put(x + px, y + py, kInk);
            else if (best <= reach) {
                // t runs from 0 at the outline to 1 at the halo's rim, fading the level from 13 to
                // 4.
                float t = (best - look.outline) / std::max(1, look.glow);
                c.Put(x + px, y + py, DitherShade(look.glowRamp, 13.f - 9.f * t, x + px, y + py));
            } else if (shadowed) {
                c.Put(x + px, y + py, kInk);
            }
        }
    // The face: bevel lit from the top-left, chrome band across the middle.
    for (int py = 0; py < m.h; ++py)
        for (int px = 0; px < m.w; ++px) {
            if (!m.At(px, py)) continue;
            // Height for the bevel: distance to the edge, capped at look.bevel. Past the cap
            // neighbours are equal, so the gradient is zero and the middle of a stroke stays flat.
            // The At test also keeps the index inside dist.
            auto d = [&](int ax, int ay) { return m.At(ax, ay) ? std::min(dist[static_cast<size_t>(ay) * m.w + ax], look.bevel) : 0.f; };
            float gx = (d(px + 1, py) - d(px - 1, py)) * 0.5f, gy = (d(px, py + 1) - d(px, py - 1)) * 0.5f;
            float lit = Diffuse(-gx * 1.5f, -gy * 1.5f, 1.f);
            float t = static_cast<float>(py) / m.h;
            float lvl = 3.f + 11.f * lit;
            // The band falls from +3 at the top to about +0.9 at t = 0.52, then drops abruptly to
            // -4 and climbs to about -1. That jump is the visible horizon line.
            if (look.chrome) {
                // Sky above the horizon line, dark ground just below it, lighter again at the base.
                float band = t < 0.52f ? 3.f - 4.f * t : -4.f + 6.f * (t - 0.52f);
                lvl += band;
            }
            if (dist[static_cast<size_t>(py) * m.w + px] < 1.5f && gx + gy < 0) lvl += 2.f;
            c.Put(x + px, y + py, DitherShade(look.face, lvl, x + px, y + py));
        }
}

// Width of the lettering for centring, without outline, halo or shadow. The slant term is divided
// last to avoid early rounding: slant 5 at scale 16 adds 10 pixels per glyph row.
int TextPixelWidth(const std::string& text, int scale, int slant) {
    return TextWidth(text, 1) * scale + slant * kGlyphH * scale / 8;
}

// Plain text with a dark outline, centred on cx.
void OutlinedText(Canvas& c, int cx, int y, const std::string& text, uint8_t colour, int scale) {
    int w = TextWidth(text, 1) * scale;
    int x = cx - w / 2;
    // Ink copies shifted by half the scale, at least one pixel, form the outline. The coloured
    // text must come last or they would cover it.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) DrawText(c, x + dx * std::max(1, scale / 2), y + dy * std::max(1, scale / 2), text, kInk, scale);
    DrawText(c, x + std::max(1, scale / 2), y + std::max(1, scale / 2), text, kInk, scale);
    DrawText(c, x, y, text, colour, scale);
}

void Sky(Canvas& c, int horizon) {
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < 640; ++x) {
            float t = static_cast<float>(y) / horizon;
            // Scaling y by 2.5 makes the noise change faster vertically, which draws it out into
            // horizontal streaks.
            float n = Fbm(x, y * 2.5f, 90.f, 4, 7);
            if (t < 0.6f) {
                c.Put(x, y, DitherShade(Water, 0.6f + 3.f * t + 1.5f * (n - 0.5f), x, y));
            } else {
                // The glow of fires beyond the horizon.
                float u = (t - 0.6f) / 0.4f;
                // The level grows with the square of u, so the glow gathers near the horizon. The
                // ramp changes at u = 0.45, about row 234 for a horizon of 300.
                float lvl = 1.5f + 5.5f * u * u + 1.5f * (n - 0.5f);
                c.Put(x, y, DitherShade(u < 0.45f ? Purple : Fire, u < 0.45f ? lvl + 1.f : lvl - 0.5f, x, y));
            }
        }
    // Stars.
    Rng rng(5);
    for (int i = 0; i < 260; ++i) {
        // Multiplying two random fractions crowds the stars towards the top, and the 0.8 keeps
        // them out of the lowest fifth of the sky.
        int x = rng.Int(0, 639), y = static_cast<int>(rng.Unit() * rng.Unit() * horizon * 0.8f);
        int lvl = rng.Int(8, 15);
        c.Put(x, y, Shade(Grey, lvl));
        // The brightest stars get a cross of dimmer pixels. At the canvas border an arm falls
        // outside, so Put is relied on to ignore it.
        if (lvl > 13) {
            c.Put(x + 1, y, Shade(Grey, 9));
            c.Put(x - 1, y, Shade(Grey, 9));
            c.Put(x, y + 1, Shade(Grey, 9));
            c.Put(x, y - 1, Shade(Grey, 9));
        }
    }
    // A large moon, lit from the left.
    Relief moon(90, 90);
    int rock = moon.AddMaterial(Mat(Stone, 1.f, 13.f, 0.f));
    moon.Ellipsoid(45.f, 45.f, 42.f, 42.f, 0.f, 0.f, 42.f, rock);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 90; ++x) moon.Tone(x, y, 3.f * (Fbm(x, y, 14.f, 3, 8) - 0.5f));
    RenderOptions opt;
    opt.outline = false;
    moon.Render(c, 520, 14, opt);
}

// The fortress on the horizon, black against the glow, with searchlights.
void Skyline(Canvas& c, int horizon) {
    Rng rng(11);
    // First wall row of each column. The value horizon means nothing is built there; beams, walls
    // and windows are drawn only after this outline is complete.
    std::vector<int> top(640, horizon);
    int x = 0;
    while (x < 640) {
        int w = rng.Int(14, 46);
        int h = rng.Int(10, 46);
        bool tower = rng.Unit() < 0.3;
        if (tower) h += 30, w = rng.Int(10, 18);
        for (int i = x; i < std::min(640, x + w); ++i) {
            int hh = h;
            if (!tower && ((i - x) / 4) % 2 == 0) hh += 4;  // battlements
            // The two outermost columns on either side of a tower sit 3 rows lower, which bevels
            // its top.
            if (tower && (i - x < 2 || x + w - i <= 2)) hh -= 3;
            top[i] = std::min(top[i], horizon - hh);
        }
        x += w;
    }
    // Searchlight beams behind the walls.
    const float beams[][3] = {{140.f, -0.35f, 0.05f}, {330.f, 0.3f, 0.045f}, {520.f, -0.1f, 0.04f}};
    // Each beam holds its base column, its lean from the vertical in radians (negative leans left)
    // and its half-width in radians.
    for (const auto& b : beams)
        for (int y = 0; y < horizon; ++y)
            for (int px = 0; px < 640; ++px) {
                float dy = static_cast<float>(horizon - 30 - y);
                if (dy < 0) continue;
                float ang = std::atan2(px - b[0], dy);
                // The dither threshold falls from 0.5 at the base to 0.2 at the top row for a
                // horizon of 300, so the beam thins out with height.
                if (std::fabs(ang - b[1]) < b[2] && Bayer(px, y) < 0.5f - dy / 900.f)
                    c.Put(px, y, Shade(Ice, 6 + static_cast<int>(4.f * (1.f - dy / horizon))));
            }
    for (int i = 0; i < 640; ++i)
        for (int y = top[i]; y < horizon; ++y) c.Put(i, y, Shade(Grey, 1));
    // Lit windows.
    for (int i = 0; i < 120; ++i) {
        // Stops at 638 because the window is two pixels wide and top[wx + 1] is read.
        int wx = rng.Int(0, 638);
        int wy = top[wx] + rng.Int(4, 40);
        // These are 120 attempts, not 120 windows: a spot too near the ground, or whose right-hand
        // column does not rise above it, is dropped.
        if (wy < horizon - 3 && wy > top[wx] + 3 && top[wx + 1] < wy) {
            c.Put(wx, wy, Shade(Gold, 12));
            c.Put(wx + 1, wy, Shade(Gold, 10));
        }
    }
}

// A perspective grid of ground racing towards the viewer.
void Ground(Canvas& c, int horizon) {
    const float eye = 1800.f;
    const float spacing = 3.f;
    // Starting one row below the horizon avoids dividing by zero; the horizon row itself is filled
    // at the end.
    for (int y = horizon + 1; y < 480; ++y) {
        float z = eye / (y - horizon);     // distance of this row
        // This is the slope of eye / row: 10 rows down, z is 180 and one row spans 18 units, while
        // the bottom row spans about 0.06.
        float rowStep = z * z / eye;       // distance covered by one row
        float near = static_cast<float>(y - horizon) / (480 - horizon);
        for (int x = 0; x < 640; ++x) {
            // Distance from the centre line, which lies between columns 319 and 320. Taking the
            // absolute value mirrors the grid and keeps fmod from going negative.
            float wx = std::fabs(x - 319.5f) * z / 300.f;
            float colStep = z / 300.f;
            // A pixel is on a line when its own footprint reaches past a multiple of spacing, so
            // lines stay about one pixel thick at any distance.
            bool hline = std::fmod(z, spacing) < rowStep;
            bool vline = std::fmod(wx, spacing) < colStep;
            // Haze starts at 0.6 units per row and is complete at 2.6, before a row spans the full
            // spacing of 3 and the cross lines merge into a solid area.
            float haze = std::clamp((rowStep - 0.6f) / 2.f, 0.f, 1.f);
            if (haze > 0 && Bayer(x, y) < haze) {
                c.Put(x, y, DitherShade(Purple, 4.f + 2.f * (1.f - haze), x, y));
            } else if (hline || vline) {
                c.Put(x, y, DitherShade(Purple, 7.f + 6.f * near, x, y));
            } else {
                c.Put(x, y, DitherShade(Water, 1.f + 3.f * near, x, y));
            }
        }
    }
    c.FillRect(0, horizon, 640, horizon + 1, Shade(Fire, 11));
}

}  // namespace

// Paints back to front, so the order of calls matters: the skyline covers the sky, and the
// lettering goes over everything. The three scenery calls must share one horizon to meet.
Canvas MakeOpen() {
    Canvas c(640, 480, Shade(Grey, 1));
    const int horizon = 300;
    Sky(c, horizon);
    Skyline(c, horizon);
    Ground(c, horizon);

    Lettering logo;
    logo.face = Ice;
    logo.bevel = 6.f;
    logo.outline = 4;
    logo.glow = 5;
    logo.glowRamp = Fire;
    logo.shadow = 8;
    const int scale = 16, slant = 5;
    // Measured with the same scale and slant that BigText receives; otherwise the logo would be
    // off centre.
    int w = TextPixelWidth("PEXA", scale, slant);
    BigText(c, "PEXA", scale, 320 - w / 2, 72, slant, logo);

    OutlinedText(c, 320, 216, "ONE GUNMAN AGAINST THE FORTRESS", Shade(Gold, 13), 2);
    OutlinedText(c, 320, 356, "PRESS ENTER", Shade(Gold, 14), 4);
    OutlinedText(c, 320, 402, "ESC: QUIT", Shade(Ice, 13), 2);
    OutlinedText(c, 320, 440, "MOUSE: AIM, LEFT FIRE, RIGHT LOAD", Shade(Grey, 12), 1);
    OutlinedText(c, 320, 454, "ARROWS: WALK    KEYPAD 1-4: WEAPON", Shade(Grey, 12), 1);
    return c;
}

// Builds the game-over strip. No backdrop is painted, so pixels BigText leaves alone keep the
// canvas's initial fill.
Canvas MakeOver() {
    Canvas c(512, 64);
    Lettering look;
    look.face = Red;
    look.bevel = 3.f;
    look.outline = 2;
    look.glow = 2;
    look.glowRamp = Gold;
    look.shadow = 3;
    const int scale = 7;
    int w = TextPixelWidth("GAME OVER", scale, 0);
    // Centred over the 400-pixel playfield, which starts where the picture does.
    BigText(c, "GAME OVER", scale, 200 - w / 2, 32 - kGlyphH * scale / 2 - 1, 0, look);
    return c;
}

}  // namespace assetgen
