// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The background tune: a driving minor-key loop of lead, bass, arpeggio and
// drums, written as step patterns and rendered round a circular buffer so
// the end flows into the start without a seam.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "assets.h"
#include "synth.h"

namespace assetgen {
using namespace synth;

namespace {

// 150 beats a minute: a sixteenth note is exactly 2205 samples.
constexpr int kStep = 2205;
constexpr int kStepsPerBar = 16;
constexpr int kBars = 16;
constexpr int kLoop = kStep * kStepsPerBar * kBars;  // 25.6 s

struct Note {
    int step;    // start, in sixteenths from the loop start
    int length;  // in sixteenths
    int midi;
};

double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// "A4", "C#5", "Bb3" -> MIDI number; -1 when not a note.
int ParseNote(const std::string& tok) {
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (tok.empty() || std::toupper(tok[0]) < 'A' || std::toupper(tok[0]) > 'G') return -1;
    int n = base[std::toupper(tok[0]) - 'A'];
    size_t i = 1;
    if (i < tok.size() && tok[i] == '#') n += 1, ++i;
    else if (i < tok.size() && tok[i] == 'b') n -= 1, ++i;
    if (i >= tok.size() || !std::isdigit(static_cast<unsigned char>(tok[i]))) return -1;
    int octave = tok[i] - '0';
    return 12 * (octave + 1) + n;
}

// A track is whitespace-separated tokens, one per sixteenth: a note starts,
// "-" holds the previous note, "." is a rest.
std::vector<Note> ParseTrack(const std::string& text) {
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string tok;
    int step = 0;
    while (in >> tok) {
        if (tok == "|") continue;  // bar line, for reading only
        if (tok == "-") {
            if (!notes.empty() && notes.back().step + notes.back().length == step) notes.back().length++;
        } else if (tok != ".") {
            int m = ParseNote(tok);
            if (m >= 0) notes.push_back({step, 1, m});
        }
        ++step;
    }
    return notes;
}

// Turns the loop round so that it starts at the zero crossing closest before
// its start, looking back at most `within` samples (the loop stays seamless:
// it is circular).
void StartAtZeroCrossing(Buffer& loop, int within) {
    const int n = static_cast<int>(loop.size());
    for (int back = 0; back < within && back + 1 < n; ++back) {
        const int at = n - back;  // the candidate new start, counted from the old one
        const float after = loop[static_cast<size_t>(at % n)];
        const float before = loop[static_cast<size_t>(at - 1)];
        if ((before < 0) == (after < 0) && after != 0) continue;
        const int start = std::fabs(before) < std::fabs(after) ? at - 1 : at;
        std::rotate(loop.begin(), loop.begin() + start % n, loop.end());
        return;
    }
}

// Adds a rendered voice into the loop at sample offset, wrapping round.
void AddWrapped(Buffer& loop, const Buffer& voice, int offset, float gain) {
    for (size_t i = 0; i < voice.size(); ++i) loop[(offset + i) % loop.size()] += gain * voice[i];
}

Buffer Lead(double hz, double gate) {
    Adsr env{0.006, 0.12, 0.65, 0.09};
    Buffer b(Frames(env.Length(gate)), 0.f);
    Osc a, c, vib;
    Svf f;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        double depth = t > 0.12 ? std::min(1.0, (t - 0.12) / 0.15) * 0.006 : 0.0;
        double h = hz * (1.0 + depth * Sine(vib.Step(5.5)));
        float v = 0.6f * Square(a.Step(h), 0.25) + 0.4f * Square(c.Step(h * 1.004), 0.5);
        f.Set(1200 + 2600 * std::exp(-t / 0.25), 1.2);
        f.Process(v);
        b[i] = f.low * env.At(t, gate);
    }
    return b;
}

Buffer Bass(double hz, double gate) {
    Adsr env{0.003, 0.08, 0.55, 0.04};
    Buffer b(Frames(env.Length(gate)), 0.f);
    Osc a, s;
    Svf f;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        float v = 0.7f * Saw(a.Step(hz)) + 0.5f * Sine(s.Step(hz * 0.5));
        f.Set(220 + 1500 * std::exp(-t / 0.07), 2.2);
        f.Process(v);
        b[i] = f.low * env.At(t, gate);
    }
    return b;
}

Buffer Arp(double hz, double gate) {
    Adsr env{0.002, 0.05, 0.3, 0.05};
    Buffer b(Frames(env.Length(gate)), 0.f);
    Osc a;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        b[i] = Triangle(a.Step(hz)) * env.At(t, gate);
    }
    return b;
}

Buffer Kick() {
    Buffer b(Frames(0.3), 0.f);
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        double hz = 48 + 110 * std::exp(-t / 0.025);
        // The beater's click: a short burst with a soft edge, so no step in the wave.
        float click = t < 0.004 ? 0.5f * static_cast<float>(std::min(1.0, t / 0.0006) * (1 - t / 0.004)) : 0.f;
        b[i] = Sine(o.Step(hz)) * Decay(t, 0.11, 0.001) + click;
    }
    return b;
}

Buffer Snare(uint64_t seed) {
    Buffer b(Frames(0.25), 0.f);
    Noise n(seed);
    Svf f;
    f.Set(2200, 0.8);
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        f.Process(n.White());
        b[i] = 0.9f * (f.band + 0.4f * f.high) * Decay(t, 0.07, 0.001) +
               0.6f * Sine(o.Step(185 + 60 * std::exp(-t / 0.02))) * Decay(t, 0.05, 0.001);
    }
    return b;
}

Buffer Hat(double tau, uint64_t seed) {
    Buffer b(Frames(tau * 6), 0.f);
    Noise n(seed);
    OnePole hp, hp2;
    hp.SetCutoff(6000);
    hp2.SetCutoff(6000);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        b[i] = hp2.High(hp.High(n.White())) * Decay(t, tau, 0.0005);
    }
    return b;
}

Buffer Crash(uint64_t seed) {
    Buffer b(Frames(1.6), 0.f);
    Noise n(seed);
    OnePole hp;
    hp.SetCutoff(3500);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        b[i] = hp.High(n.White()) * Decay(t, 0.45, 0.002);
    }
    return b;
}

// The song, four sections of four bars in A minor.
const char* kMelody =
    // A: the theme
    "A4 . C5 . E5 . A5 - - - G5 . E5 . C5 . | F5 - - . E5 . C5 . A4 - - . C5 . F5 . | "
    "G5 - - . F5 . D5 . B4 - - . D5 . G5 . | G#5 - - - E5 - - - B4 - G#4 - E4 - - - | "
    // A': climbing answer
    "A4 - C5 - E5 - A5 - C6 - B5 - A5 - E5 - | F5 - - - A5 - - - C6 - A5 - F5 - C5 - | "
    "D5 - G5 - B5 - D6 - B5 - G5 - D5 - B4 - | E5 - - - - - - - G#5 - B5 - E6 - - - | "
    // B: the long line
    "F5 - - - E5 - D5 - - - A4 - - - D5 - | E5 - - - D5 - C5 - - - A4 - - - C5 - | "
    "C5 - - - A4 - F4 - - - A4 - C5 - F5 - | E5 - - - - - - - D5 - C5 - B4 - G#4 - | "
    // C: build-up and turn back to the theme
    "A4 . A4 . C5 . A4 . F5 - - - E5 - C5 - | B4 . B4 . D5 . B4 . G5 - - - F5 - D5 - | "
    "E5 . G#5 . B5 . E6 . D6 . B5 . G#5 . E5 . | B5 - - - - - - - G#5 - - - E5 - - - |";

// One chord per bar: root (MIDI) and the triad for the arpeggio.
struct Chord {
    int root;
    int third;
    int fifth;
};
const Chord kChords[kBars] = {
    {45, 60, 64}, {41, 57, 60}, {43, 59, 62}, {40, 56, 59},  // Am F G E
    {45, 60, 64}, {41, 57, 60}, {43, 59, 62}, {40, 56, 59},  // Am F G E
    {38, 57, 62}, {45, 60, 64}, {41, 57, 60}, {40, 56, 59},  // Dm Am F E
    {41, 57, 60}, {43, 59, 62}, {40, 56, 59}, {40, 56, 59},  // F G E E
};

}  // namespace

Samples MakeBgm() {
    Buffer loop(kLoop, 0.f);

    // Lead with a dotted-eighth echo that wraps round the loop.
    Buffer lead(kLoop, 0.f);
    for (const Note& n : ParseTrack(kMelody))
        AddWrapped(lead, Lead(Hz(n.midi), n.length * kStep / kRate - 0.02), n.step * kStep, 1.f);
    CircularEcho(lead, 3 * kStep, 0.3f, 0.35f);
    AddWrapped(loop, lead, 0, 0.30f);

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[bar];
        int barStart = bar * kStepsPerBar;
        // Bass: driving eighths, root and octave, with a push before the bar.
        static const int bassPattern[16] = {0, -1, 12, -1, 0, -1, 12, 0, -1, 0, 12, -1, 0, -1, 12, 7};
        for (int s = 0; s < 16; ++s) {
            if (bassPattern[s] < 0) continue;
            double gate = kStep / kRate * 0.8;
            AddWrapped(loop, Bass(Hz(c.root + bassPattern[s]), gate), (barStart + s) * kStep, 0.34f);
        }
        // Arpeggio over the chord, an octave up, softly.
        const int tones[4] = {c.third, c.fifth, c.third + 12, c.fifth};
        for (int s = 0; s < 16; ++s)
            AddWrapped(loop, Arp(Hz(tones[s % 4] + 12), kStep / kRate * 0.5), (barStart + s) * kStep, 0.07f);

        // Drums.
        bool fill = bar % 4 == 3;
        static const int kickSteps[] = {0, 6, 8, 10};
        for (int s : kickSteps) AddWrapped(loop, Kick(), (barStart + s) * kStep, 0.55f);
        AddWrapped(loop, Snare(100 + bar), (barStart + 4) * kStep, 0.32f);
        AddWrapped(loop, Snare(200 + bar), (barStart + 12) * kStep, 0.32f);
        if (fill) {
            AddWrapped(loop, Snare(300 + bar), (barStart + 13) * kStep, 0.18f);
            AddWrapped(loop, Snare(400 + bar), (barStart + 14) * kStep, 0.24f);
            AddWrapped(loop, Snare(500 + bar), (barStart + 15) * kStep, 0.3f);
        }
        for (int s = 0; s < 16; s += 2) {
            bool open = s == 14 && !fill;
            AddWrapped(loop, Hat(open ? 0.09 : 0.018, 600 + bar * 16 + s), (barStart + s) * kStep,
                       open ? 0.2f : 0.17f);
            AddWrapped(loop, Hat(0.012, 900 + bar * 16 + s), (barStart + s + 1) * kStep, 0.08f);
        }
        if (bar % 8 == 0) AddWrapped(loop, Crash(700 + bar), barStart * kStep, 0.16f);
    }
    // Centred on zero, and started where the wave crosses zero just before the
    // first downbeat, so that starting the tune from silence makes no click.
    RemoveDc(loop);
    StartAtZeroCrossing(loop, Frames(0.02));
    // The tune sits below the effects, which play over it.
    Normalise(loop, -4.0);
    return ToPcm(loop);
}

}  // namespace assetgen
