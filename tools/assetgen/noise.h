// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Deterministic randomness: a small PRNG and lattice value noise, so every
// run draws the same pictures and sounds.
#pragma once

#include <cstdint>

namespace assetgen {

// SplitMix64: tiny, fast, and the same on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Integer in [lo, hi].
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Uniform in [-1, 1).
    double Signed() { return Unit() * 2.0 - 1.0; }

private:
    uint64_t m_state;
};

// A hash of lattice point (x, y) under seed, in [0, 1).
inline float Hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Smooth value noise in [0, 1) with lattice spacing `scale` pixels. Inline:
// the pictures call it millions of times, often several octaves in a row.
inline float ValueNoise(float x, float y, float scale, uint32_t seed) {
    float fx = x / scale, fy = y / scale;
    // floor() for the picture's coordinates (well inside int's range).
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    ix -= fx < static_cast<float>(ix);
    iy -= fy < static_cast<float>(iy);
    float tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
    float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Sum of octaves of value noise, normalised to [0, 1).
float Fbm(float x, float y, float scale, int octaves, uint32_t seed);

}  // namespace assetgen
