// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Explosions and the bomb's flames: noisy fireballs that cool into smoke.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets.h"
#include "draw.h"
#include "noise.h"

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265f;

// A fireball of radius r at (cx, cy) within the clip of c, built of billows
// lit from the top-left. heat 0..1 says how young it is: 1 is white-hot, lower
// values leave orange and red; smoke (0..1) turns the cooler billows grey.
void Fireball(Canvas& c, float cx, float cy, float r, float heat, float smoke, uint32_t seed) {
    struct Puff {
        float x, y, r;
    };
    Rng rng(seed);
    std::vector<Puff> puffs{{cx, cy, r * 0.62f}};
    int count = 6 + static_cast<int>(r / 6.f);
    for (int i = 0; i < count; ++i) {
        float an = static_cast<float>(rng.Range(0, 2 * kPi));
        float d = static_cast<float>(rng.Range(0.2, 0.62)) * r;
        puffs.push_back({cx + d * std::cos(an), cy + d * std::sin(an), static_cast<float>(rng.Range(0.28, 0.45)) * r});
    }
    int x0 = static_cast<int>(cx - r * 1.2f) - 1, x1 = static_cast<int>(cx + r * 1.2f) + 1;
    int y0 = static_cast<int>(cy - r * 1.2f) - 1, y1 = static_cast<int>(cy + r * 1.2f) + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float n = Fbm(px + seed * 13.f, py, std::max(2.5f, r * 0.3f), 3, seed);
            float best = 0.f;
            const Puff* top = nullptr;
            for (const Puff& p : puffs) {
                float rr = p.r * (0.85f + 0.35f * n);
                float h = 1.f - ((px - p.x) * (px - p.x) + (py - p.y) * (py - p.y)) / (rr * rr);
                if (h > best) {
                    best = h;
                    top = &p;
                }
            }
            if (!top) continue;
            float rr = top->r * (0.85f + 0.35f * n);
            float lit = Diffuse((px - top->x) / rr, (py - top->y) / rr, std::sqrt(best));
            float dc = std::hypot(px - cx, py - cy) / r;
            float temp = heat * (1.25f - dc) + 0.45f * (lit - 0.5f) + 0.5f * (n - 0.5f);
            bool isSmoke = temp < 0.2f || (smoke > 0 && dc + 0.3f * (n - 0.5f) > 1.f - smoke * 0.6f && temp < 0.55f);
            if (isSmoke) {
                float lvl = 1.5f + 8.f * lit + 2.f * (n - 0.5f) + 2.f * smoke;
                c.Put(x, y, DitherShade(Grey, lvl, x, y));
            } else {
                float lvl = 2.f + 14.f * std::clamp(temp, 0.f, 1.f);
                c.Put(x, y, DitherShade(Fire, lvl, x, y));
            }
        }
}

// Sparks and burning debris flung outwards.
void Debris(Canvas& c, float cx, float cy, float r0, float r1, int count, uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float an = static_cast<float>(rng.Range(0, 2 * kPi));
        float d = static_cast<float>(rng.Range(r0, r1));
        int x = static_cast<int>(cx + d * std::cos(an)), y = static_cast<int>(cy + d * std::sin(an));
        c.Put(x, y, Shade(Fire, rng.Int(11, 15)));
        if (rng.Unit() < 0.5) c.Put(x + 1, y, Shade(Fire, rng.Int(8, 12)));
    }
}

}  // namespace

Canvas MakePokbalE() {
    Canvas c(128, 64);
    // Picture 0 (the first moment): a small hot flash.
    c.SetClip(0, 0, 64, 64);
    Fireball(c, 16.f, 16.f, 12.f, 1.f, 0.f, 3);
    c.ResetClip();
    // Picture 1 (the one shown): a full fireball with flying sparks.
    c.SetClip(65, 0, 128, 64);
    Fireball(c, 65 + 20.f, 20.f, 20.f, 0.95f, 0.25f, 5);
    Fireball(c, 65 + 30.f, 12.f, 8.f, 0.85f, 0.2f, 6);
    Fireball(c, 65 + 11.f, 29.f, 8.f, 0.85f, 0.3f, 7);
    Debris(c, 65 + 20.f, 20.f, 20.f, 31.f, 26, 8);
    c.ResetClip();
    return c;
}

Canvas MakePokbalP() {
    Canvas c(576, 64);
    for (int n = 0; n < 9; ++n) {
        const int left = 64 * n + 1;
        c.SetClip(left, 0, left + 63, 64);
        float t = n / 8.f;
        // It starts on the gunman (his centre is at 12, 16 of the cell) and
        // swells down and right so the grown ball stays inside the cell.
        const float shift = std::min(1.f, t * 2.f);
        const float cx = left + 13.f + 8.f * shift, cy = 17.f + 6.f * shift;
        // Grows over the first frames, then cools and drifts into smoke.
        float r = 12.f + 10.f * std::min(1.f, t * 2.2f);
        float heat = std::clamp(1.1f - t * 1.05f, 0.f, 1.f);
        float smoke = std::clamp(t * 1.3f, 0.f, 1.f);
        if (n >= 3) {
            // Smoke puffs rising up-right behind the fire.
            Rng rng(900 + n);
            for (int k = 0; k < 4; ++k) {
                float px = cx + static_cast<float>(rng.Range(-10, 16)) + t * 8.f;
                float py = cy + static_cast<float>(rng.Range(-12, 8)) - t * 8.f;
                Fireball(c, px, py, 6.f + 6.f * t, 0.f, 1.f, 950 + n * 4 + k);
            }
        }
        Fireball(c, cx, cy, r * (n >= 6 ? 1.f - (n - 5) * 0.12f : 1.f), heat, smoke, 20 + n);
        if (n <= 2) Fireball(c, cx + 9.f, cy - 7.f, r * 0.45f, 1.f, 0.f, 40 + n);
        if (n >= 1 && n <= 5) Debris(c, cx, cy, r, r + 12.f, 30 - 4 * n, 60 + n);
        c.ResetClip();
    }
    return c;
}

Canvas MakeFire() {
    Canvas c(400, 1440);
    struct Burst {
        float x, y, r;
    };
    // Bombs falling in a pattern over the playfield.
    const Burst bursts[] = {{200, 240, 1.f}, {90, 110, 0.8f}, {320, 90, 0.85f}, {70, 370, 0.8f}, {330, 380, 0.9f},
                            {200, 60, 0.7f}, {200, 420, 0.75f}, {30, 230, 0.6f}, {375, 240, 0.65f}};
    for (int pic = 0; pic < 3; ++pic) {
        const int top = 480 * pic;
        c.SetClip(0, top, 400, top + 480);
        Rng rng(1000 + pic);
        for (const Burst& b : bursts) {
            float size = pic == 0 ? 55.f : pic == 1 ? 95.f : 105.f;
            float heat = pic == 0 ? 1.f : pic == 1 ? 0.85f : 0.35f;
            float smoke = pic == 0 ? 0.05f : pic == 1 ? 0.25f : 0.8f;
            uint32_t seed = static_cast<uint32_t>(rng.Next() & 0xFFFF);
            if (pic == 2) {
                // Fading: the fire breaks up into ragged tongues and smoke.
                for (int k = 0; k < 5; ++k) {
                    float px = b.x + static_cast<float>(rng.Range(-60, 60)) * b.r;
                    float py = b.y + static_cast<float>(rng.Range(-60, 60)) * b.r;
                    Fireball(c, px, top + py, size * 0.32f * b.r, heat + 0.3f, smoke, seed + k);
                }
            } else {
                Fireball(c, b.x, top + b.y, size * b.r, heat, smoke, seed);
            }
            Debris(c, b.x, top + b.y, size * b.r, size * b.r + 40.f, pic == 2 ? 40 : 25, seed + 99);
        }
        c.ResetClip();
    }
    return c;
}

}  // namespace assetgen
