// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette.h"

#include <algorithm>
#include <vector>

namespace assetgen {
namespace {

// One anchor: a position t and its colour. Each list must rise from 0 to 1 without repeats,
// because Interpolate takes the first stop at or past t and divides by the gap before it.
struct Stop {
    float t;
    Rgb c;
};

// Anchor colours of each ramp at positions 0..1; the sixteen shades are
// interpolated between them.
const std::vector<Stop>& Anchors(int ramp) {
    // Rows are found by position, so they must stay in the order of enum Ramp; a new ramp needs
    // its row at the same place.
    static const std::vector<Stop> table[RampCount] = {
        {{0.f, {0, 0, 0}}, {0.5f, {112, 114, 122}}, {1.f, {255, 255, 255}}},                    // Grey
        {{0.f, {52, 24, 14}}, {0.5f, {178, 108, 74}}, {1.f, {255, 226, 196}}},                  // Skin
        {{0.f, {10, 28, 8}}, {0.5f, {64, 118, 34}}, {1.f, {186, 224, 104}}},                    // Grass
        {{0.f, {4, 18, 14}}, {0.5f, {28, 84, 50}}, {1.f, {132, 184, 112}}},                     // Forest
        {{0.f, {26, 14, 6}}, {0.5f, {116, 74, 38}}, {1.f, {214, 176, 126}}},                    // Earth
        {{0.f, {62, 48, 26}}, {0.5f, {184, 152, 98}}, {1.f, {252, 238, 196}}},                  // Sand
        {{0.f, {4, 10, 40}}, {0.5f, {22, 76, 150}}, {1.f, {150, 210, 246}}},                    // Water
        {{0.f, {18, 34, 64}}, {0.5f, {92, 152, 204}}, {1.f, {236, 250, 255}}},                  // Ice
        {{0.f, {36, 0, 2}}, {0.5f, {196, 24, 18}}, {1.f, {255, 178, 160}}},                     // Red
        {{0.f, {34, 4, 0}}, {0.33f, {196, 46, 0}}, {0.7f, {255, 168, 24}}, {1.f, {255, 252, 214}}},  // Fire
        {{0.f, {48, 32, 0}}, {0.5f, {206, 162, 20}}, {1.f, {255, 250, 170}}},                   // Gold
        {{0.f, {14, 17, 24}}, {0.5f, {92, 104, 120}}, {1.f, {238, 244, 252}}},                  // Steel
        {{0.f, {20, 4, 32}}, {0.5f, {116, 42, 156}}, {1.f, {234, 188, 255}}},                   // Purple
        {{0.f, {0, 24, 26}}, {0.5f, {0, 152, 150}}, {1.f, {186, 255, 248}}},                    // Teal
        {{0.f, {24, 21, 19}}, {0.5f, {124, 114, 100}}, {1.f, {238, 230, 214}}},                 // Stone
        {{0.f, {20, 22, 8}}, {0.5f, {102, 106, 46}}, {1.f, {214, 212, 154}}},                   // Olive
    };
    return table[ramp];
}

Rgb Interpolate(const std::vector<Stop>& stops, float t) {
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            const Stop& a = stops[i - 1];
            const Stop& b = stops[i];
            // How far t lies between the two stops. In Fire, t = 0.4 falls between 0.33 and 0.7,
            // so u is 0.07 / 0.37, about 0.19.
            float u = (t - a.t) / (b.t - a.t);
            auto mix = [u](uint8_t x, uint8_t y) {
                // The subtraction is done in int, so a falling channel works too; the added half
                // makes the cast round to nearest.
                return static_cast<uint8_t>(x + (y - x) * u + 0.5f);
            };
            return {mix(a.c.r, b.c.r), mix(a.c.g, b.c.g), mix(a.c.b, b.c.b)};
        }
    }
    return stops.back().c;
}

std::array<Rgb, 256> Build() {
    std::array<Rgb, 256> pal{};
    for (int r = 0; r < RampCount; ++r) {
        // Grey gives up index 0 to the key and spreads its whole range over fifteen shades, so
        // black lands on index 1, which is kInk, and white on 15.
        int first = (r == Grey) ? 1 : 0;
        int steps = 16 - first;
        for (int i = 0; i < steps; ++i) {
            float t = steps > 1 ? static_cast<float>(i) / (steps - 1) : 0.f;
            pal[r * 16 + first + i] = Interpolate(Anchors(r), t);
        }
    }
    // Magenta: a colour no ramp reaches, so the key is never mistaken for a shade.
    pal[kKey] = {255, 0, 255};
    return pal;
}

}  // namespace

const std::array<Rgb, 256>& Palette() {
    // Built on the first call. The language makes this initialisation happen once even when
    // several threads ask together, as they can when files are made side by side.
    static const std::array<Rgb, 256> pal = Build();
    return pal;
}

uint8_t Shade(Ramp ramp, int level) {
    int lo = (ramp == Grey) ? 1 : 0;
    // Callers may pass computed levels outside the ramp: Shade(Fire, 20) gives 9 * 16 + 15 = 159,
    // and Shade(Grey, 0) gives 1, so a shade never turns into the transparent key.
    level = std::clamp(level, lo, 15);
    return static_cast<uint8_t>(ramp * 16 + level);
}

}  // namespace assetgen
