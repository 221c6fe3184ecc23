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
float Hash2(int x, int y, uint32_t seed);

// Smooth value noise in [0, 1) with lattice spacing `scale` pixels.
float ValueNoise(float x, float y, float scale, uint32_t seed);

// Sum of octaves of value noise, normalised to [0, 1).
float Fbm(float x, float y, float scale, int octaves, uint32_t seed);

}  // namespace assetgen
