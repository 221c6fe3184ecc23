// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise.h"

namespace assetgen {

uint64_t Rng::Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Fbm(float x, float y, float scale, int octaves, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, scale, seed + 101u * i);
        // The seed moves on by 101 an octave, so the lattices do not repeat one another.
        norm += amp;
        amp *= 0.5f;
        scale *= 0.5f;
        if (scale < 1) break;
    }
    // norm holds just the octaves summed before a break: scale 4 stops after 4, 2 and 1, with norm
    // 1.75.
    return sum / norm;
}

}  // namespace assetgen
