// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sound effects: gunshots, impacts, loading mechanics and explosions,
// each a few layers of noise and tone shaped by envelopes and filters.
#include <algorithm>
#include <cmath>

#include "assets.h"
#include "synth.h"

namespace assetgen {
using namespace synth;

namespace {

constexpr double kPeakDb = -1.2;  // a little under the -1 dBFS limit after rounding

Samples Finish(Buffer b, double fadeSeconds) {
    FadeOut(b, fadeSeconds);
    Normalise(b, kPeakDb);
    return ToPcm(b);
}

// A gunshot: a bright crack, a body of noise whose brightness falls away, a
// low thump with a falling pitch, and a darker tail standing in for the room.
struct ShotParams {
    double length;       // seconds
    double crackTau;     // the first transient
    double bodyTau;      // main noise body
    double bodyFrom, bodyTo;  // body low-pass sweep, Hz
    double thumpFrom, thumpTo, thumpTau;
    double thumpGain;
    double tailTau, tailGain, tailCutoff;
    int echoDelayMs;
    float echoGain;
    uint64_t seed;
};

Buffer Gunshot(const ShotParams& p) {
    const int n = Frames(p.length);
    Buffer b(n, 0.f);
    Noise noise(p.seed);
    Svf body, tail;
    OnePole crackHp;
    crackHp.SetCutoff(1800);
    Osc thump;
    for (int i = 0; i < n; ++i) {
        double t = i / kRate;
        float w = noise.White();
        // Crack: high-passed noise, very short.
        float crack = crackHp.High(w) * Decay(t, p.crackTau, 0.0003);
        // Body: low-pass with a falling cutoff.
        double cut = p.bodyTo + (p.bodyFrom - p.bodyTo) * std::exp(-t / (p.bodyTau * 0.8));
        body.Set(cut, 0.9);
        body.Process(w);
        float bodyOut = body.low * Decay(t, p.bodyTau, 0.0008);
        // Thump.
        double hz = p.thumpTo + (p.thumpFrom - p.thumpTo) * std::exp(-t / 0.03);
        float th = Sine(thump.Step(hz)) * Decay(t, p.thumpTau, 0.001) * static_cast<float>(p.thumpGain);
        // Room tail.
        tail.Set(p.tailCutoff, 0.7);
        tail.Process(noise.Held(2));
        float tl = tail.low * static_cast<float>(p.tailGain) *
                   static_cast<float>(std::exp(-t / p.tailTau) * std::min(1.0, t / 0.015));
        b[i] = 1.1f * crack + 1.4f * bodyOut + th + tl;
    }
    if (p.echoDelayMs > 0) Echo(b, Frames(p.echoDelayMs / 1000.0), 0.25f, p.echoGain);
    // Gentle saturation gives the shot its punch without clipping.
    float peak = 0;
    for (float v : b) peak = std::max(peak, std::fabs(v));
    for (float& v : b) v = std::tanh(2.2f * v / peak);
    return b;
}

// Metal struck: a click and a few inharmonic partials ringing down.
struct RingParams {
    double length;
    double base;                 // Hz of the lowest partial
    const double* ratios;        // partial ratios
    const double* taus;          // decay times
    int partials;
    double clickTau, clickGain;
    double thudHz, thudGain;
    int pellets;                 // several impacts close together
    double spread;               // seconds over which they fall
    uint64_t seed;
};

Buffer Ring(const RingParams& p) {
    const int n = Frames(p.length);
    Buffer b(n, 0.f);
    Rng rng(p.seed);
    for (int k = 0; k < p.pellets; ++k) {
        double start = k == 0 ? 0.0 : rng.Range(0.0, p.spread);
        double amp = k == 0 ? 1.0 : rng.Range(0.35, 0.7);
        double detune = k == 0 ? 1.0 : rng.Range(0.93, 1.08);
        Noise noise(p.seed * 31 + k);
        OnePole hp;
        hp.SetCutoff(2500);
        Osc thud;
        std::vector<Osc> osc(p.partials);
        int s0 = Frames(start);
        for (int i = s0; i < n; ++i) {
            double t = (i - s0) / kRate;
            float v = hp.High(noise.White()) * Decay(t, p.clickTau, 0.0002) * static_cast<float>(p.clickGain);
            for (int j = 0; j < p.partials; ++j)
                v += Sine(osc[j].Step(p.base * p.ratios[j] * detune)) * Decay(t, p.taus[j], 0.0005) /
                     static_cast<float>(j + 1.5);
            double th = p.thudHz * (1.0 + 1.5 * std::exp(-t / 0.01));
            v += Sine(thud.Step(th)) * Decay(t, 0.04, 0.001) * static_cast<float>(p.thudGain);
            b[i] += static_cast<float>(amp) * v;
        }
    }
    return b;
}

// A short mechanical click: a resonant burst.
void Click(Buffer& b, double at, double hz, double tau, float gain, double q, uint64_t seed) {
    Noise noise(seed);
    Svf f;
    f.Set(hz, q);
    int s0 = Frames(at);
    int n = std::min<int>(static_cast<int>(b.size()) - s0, Frames(tau * 8));
    for (int i = 0; i < n; ++i) {
        double t = i / kRate;
        float x = noise.White() * Decay(t, tau * 0.35, 0.0002);
        f.Process(x);
        b[s0 + i] += gain * (f.band * Decay(t, tau, 0.0002) * 3.f + 0.3f * x);
    }
}

// A slide of metal on metal: band-passed noise with a swell.
void Slide(Buffer& b, double at, double length, double fromHz, double toHz, float gain, uint64_t seed) {
    Noise noise(seed);
    Svf f;
    int s0 = Frames(at);
    int n = std::min<int>(static_cast<int>(b.size()) - s0, Frames(length));
    for (int i = 0; i < n; ++i) {
        double u = static_cast<double>(i) / n;
        f.Set(fromHz + (toHz - fromHz) * u, 2.5);
        f.Process(noise.White());
        float env = static_cast<float>(std::sin(kPi * u));
        b[s0 + i] += gain * f.band * env * env;
    }
}

// An explosion: a roaring noise whose brightness falls, a deep boom, and
// crackling debris.
struct BlastParams {
    double length;
    double roarTau, cutFrom, cutTo, cutTau;
    double boomFrom, boomTo, boomTau, boomGain;
    double crackleRate, crackleTau, crackleGain;
    double rumbleGain, rumbleTau;
    uint64_t seed;
};

Buffer Blast(const BlastParams& p) {
    const int n = Frames(p.length);
    Buffer b(n, 0.f);
    Noise noise(p.seed);
    Noise debris(p.seed + 7);
    Svf roar, rumble, crackF;
    crackF.Set(1800, 0.9);
    Osc boom;
    for (int i = 0; i < n; ++i) {
        double t = i / kRate;
        double cut = p.cutTo + (p.cutFrom - p.cutTo) * std::exp(-t / p.cutTau);
        roar.Set(cut, 1.1);
        roar.Process(noise.White());
        float r = roar.low * Decay(t, p.roarTau, 0.004);
        rumble.Set(120, 1.0);
        rumble.Process(noise.Held(3));
        float ru = rumble.low * static_cast<float>(p.rumbleGain) * Decay(t, p.rumbleTau, 0.03);
        double hz = p.boomTo + (p.boomFrom - p.boomTo) * std::exp(-t / 0.08);
        float bo = Sine(boom.Step(hz)) * Decay(t, p.boomTau, 0.002) * static_cast<float>(p.boomGain);
        crackF.Process(debris.Crackle(p.crackleRate * std::exp(-t / p.crackleTau)));
        float cr = crackF.low * static_cast<float>(p.crackleGain);
        b[i] = 1.6f * r + ru + bo + cr;
    }
    float peak = 0;
    for (float v : b) peak = std::max(peak, std::fabs(v));
    for (float& v : b) v = std::tanh(1.8f * v / peak);
    return b;
}

}  // namespace

Samples MakeFire0() {
    ShotParams p{0.62, 0.004, 0.045, 7000, 500, 170, 55, 0.06, 0.9, 0.16, 0.5, 900, 70, 0.35f, 11};
    return Finish(Gunshot(p), 0.08);
}

Samples MakeFire1() {
    ShotParams p{0.78, 0.006, 0.09, 5000, 280, 120, 38, 0.11, 1.2, 0.24, 0.7, 650, 95, 0.4f, 21};
    return Finish(Gunshot(p), 0.12);
}

Samples MakeFire2() {
    ShotParams p{0.26, 0.003, 0.022, 8000, 800, 210, 70, 0.035, 0.8, 0.06, 0.35, 1400, 0, 0.f, 31};
    return Finish(Gunshot(p), 0.05);
}

Samples MakeHit0() {
    static const double ratios[] = {1.0, 1.47, 2.09, 2.76, 3.52};
    static const double taus[] = {0.12, 0.09, 0.07, 0.05, 0.035};
    RingParams p{0.42, 1250, ratios, taus, 5, 0.006, 1.2, 160, 0.7, 1, 0, 12};
    return Finish(Ring(p), 0.06);
}

Samples MakeHit1() {
    static const double ratios[] = {1.0, 1.62, 2.31, 3.05};
    static const double taus[] = {0.16, 0.11, 0.08, 0.05};
    RingParams p{0.6, 720, ratios, taus, 4, 0.012, 1.6, 110, 1.0, 6, 0.05, 22};
    return Finish(Ring(p), 0.1);
}

Samples MakeHit2() {
    static const double ratios[] = {1.0, 1.53, 2.24};
    static const double taus[] = {0.05, 0.035, 0.025};
    RingParams p{0.2, 1700, ratios, taus, 3, 0.004, 1.2, 190, 0.5, 1, 0, 32};
    return Finish(Ring(p), 0.04);
}

Samples MakeLoad0() {
    // The cylinder turning one chamber: pawl click, then the bolt snapping in.
    Buffer b(Frames(0.16), 0.f);
    Click(b, 0.0, 3400, 0.006, 0.7f, 6, 13);
    Click(b, 0.045, 2300, 0.009, 1.0f, 8, 14);
    Click(b, 0.05, 5200, 0.004, 0.4f, 4, 15);
    return Finish(b, 0.03);
}

Samples MakeLoad1() {
    // Pump action: the fore-end slides back and slams forward.
    Buffer b(Frames(0.5), 0.f);
    Click(b, 0.0, 2000, 0.006, 0.6f, 4, 28);
    Slide(b, 0.0, 0.09, 900, 1600, 0.8f, 23);
    Click(b, 0.085, 1500, 0.018, 1.0f, 5, 24);
    Slide(b, 0.16, 0.07, 1700, 1000, 0.7f, 25);
    Click(b, 0.225, 1100, 0.025, 1.2f, 6, 26);
    Click(b, 0.23, 4200, 0.008, 0.5f, 3, 27);
    return Finish(b, 0.08);
}

Samples MakeLoad2() {
    // A round pressed into the magazine: a dull push and a spring click.
    Buffer b(Frames(0.14), 0.f);
    Click(b, 0.0, 1400, 0.005, 0.5f, 4, 35);
    Slide(b, 0.0, 0.03, 500, 900, 0.6f, 33);
    Click(b, 0.028, 2800, 0.007, 1.0f, 7, 34);
    return Finish(b, 0.03);
}

Samples MakeBomb() {
    BlastParams p{0.8, 0.22, 5000, 180, 0.12, 95, 28, 0.3, 1.3, 0.012, 0.25, 0.4, 1.4, 0.3, 41};
    return Finish(Blast(p), 0.25);
}

Samples MakeBombE() {
    BlastParams p{1.05, 0.2, 3800, 220, 0.1, 110, 40, 0.16, 0.9, 0.006, 0.3, 0.5, 0.8, 0.25, 51};
    return Finish(Blast(p), 0.3);
}

Samples MakeBombP() {
    // The gunman's end: a heavy blast under a falling arcade wail.
    BlastParams p{1.6, 0.35, 4500, 150, 0.2, 80, 30, 0.4, 1.2, 0.008, 0.5, 0.5, 1.0, 0.5, 61};
    Buffer b = Blast(p);
    Osc wail, vib;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        double hz = 660.0 * std::pow(2.0, -t * 2.2) * (1.0 + 0.03 * Sine(vib.Step(9)));
        float env = Decay(t, 0.6, 0.02);
        b[i] = 0.85f * b[i] + 0.2f * env * (Square(wail.Step(hz), 0.3) * 0.6f + Triangle(wail.Phase() * 0.5) * 0.4f);
    }
    return Finish(b, 0.3);
}

}  // namespace assetgen
