// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one 256-colour palette every picture shares: index 0 is the colour key,
// the rest are sixteen ramps of sixteen shades, dark to light.
#pragma once

#include <array>
#include <cstdint>

namespace assetgen {

struct Rgb {
    uint8_t r, g, b;
};

// Ramp r occupies indices 16r .. 16r + 15. Ramp Grey starts at 1 because
// index 0 is the transparent key.
enum Ramp : int {
    Grey = 0,
    Skin,
    Grass,
    Forest,
    Earth,
    Sand,
    Water,
    Ice,
    Red,
    Fire,
    Gold,
    Steel,
    Purple,
    Teal,
    Stone,
    Olive,
    RampCount
};

constexpr uint8_t kKey = 0;

// Palette index of a shade of a ramp; level is clamped to 0..15 (1..15 for Grey).
uint8_t Shade(Ramp ramp, int level);

// The darkest colour, used for outlines.
constexpr uint8_t kInk = 1;

const std::array<Rgb, 256>& Palette();

}  // namespace assetgen
