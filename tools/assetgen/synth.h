// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Building blocks for the sounds: oscillators, noise, envelopes, filters,
// and the finishing steps (normalising, fades, 16-bit conversion).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "noise.h"

namespace assetgen::synth {

constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

inline int Frames(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }

// Oscillators take a phase in cycles (any real number).
float Sine(double phase);
float Square(double phase, double duty = 0.5);
float Saw(double phase);
float Triangle(double phase);

// A phase accumulator for swept pitches.
class Osc {
public:
    // Advances by one sample at frequency hz and returns the phase before the step.
    double Step(double hz) {
        double p = m_phase;
        m_phase += hz / kRate;
        if (m_phase > 1e6) m_phase -= 1e6;
        return p;
    }
    double Phase() const { return m_phase; }
    void Reset(double phase = 0) { m_phase = phase; }

private:
    double m_phase = 0;
};

// White noise in [-1, 1), and a crackle of sparse random clicks.
class Noise {
public:
    explicit Noise(uint64_t seed) : m_rng(seed) {}
    float White() { return static_cast<float>(m_rng.Signed()); }
    // Sample-and-hold noise: a new value every `hold` samples (grainier, lower).
    float Held(int hold);
    // A random click of random sign with probability p per sample, else 0.
    float Crackle(double p);
    Rng& Random() { return m_rng; }

private:
    Rng m_rng;
    float m_held = 0;
    int m_count = 0;
};

// One-pole low/high pass.
class OnePole {
public:
    void SetCutoff(double hz);
    float Low(float x) {
        m_y += m_a * (x - m_y);
        return m_y;
    }
    float High(float x) { return x - Low(x); }

private:
    float m_a = 1.f;
    float m_y = 0.f;
};

// Chamberlin state-variable filter: low, band and high outputs at once.
class Svf {
public:
    void Set(double hz, double q);
    void Process(float x);
    float low = 0, band = 0, high = 0;

private:
    float m_f = 0.1f, m_q = 1.f;
};

// Attack, decay to sustain, release; t in seconds since note-on, gate the
// note's held length.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
    float At(double t, double gate) const;
    double Length(double gate) const { return gate + release; }
};

// Exponential decay with time constant tau, after an attack ramp.
inline float Decay(double t, double tau, double attack = 0.001);

// Finishing.
void FadeOut(Buffer& b, double seconds);
void FadeIn(Buffer& b, double seconds);
// Subtracts the mean: no DC offset (for looped material, where the loop wraps,
// exactly none).
void RemoveDc(Buffer& b);
// Scales so the peak is at peakDb dBFS.
void Normalise(Buffer& b, double peakDb);
std::vector<int16_t> ToPcm(const Buffer& b);
// Adds src into dst at offset (growing dst), with gain.
void Mix(Buffer& dst, const Buffer& src, int offset, float gain = 1.f);
// A feedback echo that wraps around the buffer's end, for looped material.
void CircularEcho(Buffer& b, int delay, float feedback, float wet);
// A plain feedback echo (tail falls off the end).
void Echo(Buffer& b, int delay, float feedback, float wet);

inline float Decay(double t, double tau, double attack) {
    if (t < 0) return 0.f;
    float a = attack > 0 && t < attack ? static_cast<float>(t / attack) : 1.f;
    return a * static_cast<float>(std::exp(-t / tau));
}

}  // namespace assetgen::synth
