// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen::synth {

// Computes oscillator, noise, filter and envelope values one sample at a time, and works on whole
// float buffers to finish a sound. The oscillators and Adsr depend only on their arguments, while
// Noise, OnePole and Svf carry state and have to be stepped in playing order. Fades take seconds,
// offsets and delays take samples. Levels may pass 1 while sounds are mixed; ToPcm is where they
// get clipped.
float Sine(double phase) { return static_cast<float>(std::sin(2.0 * kPi * phase)); }

float Square(double phase, double duty) {
    double f = phase - std::floor(phase);
    return f < duty ? 1.f : -1.f;
}

float Saw(double phase) {
    double f = phase - std::floor(phase);
    return static_cast<float>(2.0 * f - 1.0);
}

float Triangle(double phase) {
    double f = phase - std::floor(phase);
    return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
}

float Noise::Held(int hold) {
    // hold is read only when a new value is due, so a change waits until the current one has run
    // out. Zero or less acts as 1.
    if (m_count <= 0) {
        m_held = White();
        m_count = std::max(1, hold);
    }
    --m_count;
    return m_held;
}

float Noise::Crackle(double p) {
    if (m_rng.Unit() < p) return m_rng.Unit() < 0.5 ? -1.f : 1.f;
    return 0.f;
}

void OnePole::SetCutoff(double hz) {
    // Cutoffs above 0.45 of the rate, 9922.5 Hz, are lowered to it.
    m_a = static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(hz, kRate * 0.45) / kRate));
}

void Svf::Set(double hz, double q) {
    // The cap of a 6.5th of the rate, about 3392 Hz, holds m_f to 0.93 at most. m_q is the inverse
    // of q, so a higher q damps less.
    m_f = static_cast<float>(2.0 * std::sin(kPi * std::min(hz, kRate / 6.5) / kRate));
    m_q = static_cast<float>(1.0 / std::max(q, 0.5));
}

void Svf::Process(float x) {
    // Two passes per sample keep the filter stable at higher cutoffs.
    for (int i = 0; i < 2; ++i) {
        low += m_f * 0.5f * band;
        // high needs the low just updated but the band of the previous pass, so the order of these
        // three lines matters.
        high = x - low - m_q * band;
        band += m_f * 0.5f * high;
    }
}

float Adsr::At(double t, double gate) const {
    if (t < 0) return 0.f;
    auto level = [this](double u) {
        if (u < attack) return u / attack;
        u -= attack;
        if (u < decay) return 1.0 - (1.0 - sustain) * (u / decay);
        return sustain;
    };
    if (t < gate) return static_cast<float>(level(t));
    double r = t - gate;
    if (r >= release) return 0.f;
    // The release starts from the level reached at the gate, so a note let go during its attack
    // does not jump. A 0.005 s attack cut at 0.0025 s fades from 0.5.
    return static_cast<float>(level(gate) * (1.0 - r / release));
}

void FadeOut(Buffer& b, double seconds) {
    int n = std::min<int>(Frames(seconds), static_cast<int>(b.size()));
    for (int i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / n;
        // Counted from the end: the last sample gets 0, and squaring bends the curve.
        b[b.size() - 1 - i] *= g * g;
    }
}

void FadeIn(Buffer& b, double seconds) {
    int n = std::min<int>(Frames(seconds), static_cast<int>(b.size()));
    for (int i = 0; i < n; ++i) b[i] *= static_cast<float>(i) / n;
}

void RemoveDc(Buffer& b) {
    if (b.empty()) return;
    double sum = 0;
    for (float v : b) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(b.size()));
    for (float& v : b) v -= mean;
}

void Normalise(Buffer& b, double peakDb) {
    float peak = 0;
    for (float v : b) peak = std::max(peak, std::fabs(v));
    // Silence has no peak to scale by; dividing by it would fail.
    if (peak <= 0) return;
    float gain = static_cast<float>(std::pow(10.0, peakDb / 20.0)) / peak;
    for (float& v : b) v *= gain;
}

std::vector<int16_t> ToPcm(const Buffer& b) {
    std::vector<int16_t> out(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        float v = std::clamp(b[i], -1.f, 1.f) * 32767.f;
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

void Mix(Buffer& dst, const Buffer& src, int offset, float gain) {
    if (offset < 0) return;
    // New samples are zero before the sum: 100 samples plus 50 at offset 80 give 130.
    if (dst.size() < src.size() + offset) dst.resize(src.size() + offset, 0.f);
    for (size_t i = 0; i < src.size(); ++i) dst[i + offset] += gain * src[i];
}

void CircularEcho(Buffer& b, int delay, float feedback, float wet) {
    const size_t n = b.size();
    if (n == 0 || delay <= 0) return;
    // The echo line y = x + feedback * y[-delay], run round the loop until the
    // wrapped-around tail has settled.
    Buffer y(n, 0.f);
    // Adding n first keeps the unsigned index from wrapping below zero: n = 10, delay = 13 and i =
    // 1 read sample 8.
    for (int pass = 0; pass < 4; ++pass)
        for (size_t i = 0; i < n; ++i) y[i] = b[i] + feedback * y[(i + n - delay % n) % n];
    for (size_t i = 0; i < n; ++i) b[i] += wet * (y[(i + n - delay % n) % n]);
}

void Echo(Buffer& b, int delay, float feedback, float wet) {
    Buffer y(b.size(), 0.f);
    for (size_t i = 0; i < b.size(); ++i)
        y[i] = b[i] + (i >= static_cast<size_t>(delay) ? feedback * y[i - delay] : 0.f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += wet * (i >= static_cast<size_t>(delay) ? y[i - delay] : 0.f);
}

}  // namespace assetgen::synth
