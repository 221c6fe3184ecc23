// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pcm_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/simd/simd.h"

namespace plat {

namespace {

constexpr uint16_t kFormatPcm = 1;
// Zero crossings of the sinc on each side, in units of the lower of the two
// rates' sample periods; with the Kaiser window below the stop band is about
// 70 dB down.
constexpr int kZeroCrossings = 8;
constexpr double kKaiserBeta = 7.0;
// Above this many distinct phases the coefficients are worked out for every
// output frame instead of being tabled.
constexpr uint64_t kMaxTabledPhases = 4096;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
    }
    return sum;
}

// The kernel at distance t (source samples) for a cutoff of `scale` times
// the source's Nyquist rate (1 when upsampling), reaching `halfWidth` source
// samples on each side.
double Kernel(double t, double scale, double halfWidth) {
    if (std::fabs(t) >= halfWidth) return 0.0;
    const double x = t * scale;
    const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    const double r = t / halfWidth;
    const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / BesselI0(kKaiserBeta);
    return scale * sinc * window;
}

// The file's samples as planes of floats: one per file channel, or, when the
// file has more channels than the device, already mixed down to the device's.
void SplitChannels(const WaveFormat& f, const uint8_t* data, size_t frames, int deviceChannels,
                   std::vector<std::vector<float>>* planesOut) {
    const int in = f.channels;
    const int planes = std::min(in, deviceChannels);
    std::vector<std::vector<float>>& out = *planesOut;
    out.resize(size_t(planes));
    for (std::vector<float>& plane : out) plane.assign(frames, 0.0f);
    if (in == planes && f.bitsPerSample == 16) {
        // The usual case, one plain pass per plane.
        for (int c = 0; c < planes; ++c) {
            float* o = out[size_t(c)].data();
            const uint8_t* p = data + size_t(c) * 2;
            for (size_t i = 0; i < frames; ++i, p += size_t(in) * 2)
                o[i] = float(int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8));
        }
        return;
    }
    auto sample = [&](size_t frame, int channel) -> float {
        if (f.bitsPerSample == 8) return (float(data[frame * size_t(in) + size_t(channel)]) - 128.0f) * 256.0f;
        const uint8_t* p = data + (frame * size_t(in) + size_t(channel)) * 2;
        return float(int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8));
    };
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < planes; ++c) {
            float v;
            if (in == planes) {
                v = sample(i, c);
            } else if (planes == 1) {
                // Everything into one: the mean.
                float sum = 0;
                for (int k = 0; k < in; ++k) sum += sample(i, k);
                v = sum / float(in);
            } else {
                // Each device channel takes the mean of the file's channels
                // that fall on it.
                float sum = 0;
                int count = 0;
                for (int k = c; k < in; k += planes) {
                    sum += sample(i, k);
                    ++count;
                }
                v = sum / float(count);
            }
            out[size_t(c)][i] = v;
        }
    }
}

// The sum of c[t] * s[t] for t in [from, to), in four running sums so that
// the compiler can do four taps at a time (floats are not reassociated).
inline float Dot(const float* c, const float* s, int from, int to) {
    float part[4] = {0, 0, 0, 0};
    int t = from;
    for (; t + 4 <= to; t += 4)
        for (int k = 0; k < 4; ++k) part[k] += c[t + k] * s[t + k];
    for (; t < to; ++t) part[0] += c[t] * s[t];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// The same over exactly 2 * kZeroCrossings taps (every upsampled frame away
// from the ends of the sound).
inline float DotUpsampling(const float* c, const float* s) {
    constexpr int kTaps = 2 * kZeroCrossings;
    float part[4] = {0, 0, 0, 0};
    for (int t = 0; t < kTaps; t += 4)
        for (int k = 0; k < 4; ++k) part[k] += c[t + k] * s[t + k];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// Rounded to the nearest, halves to even (as nearbyint in the default
// rounding mode), then clamped. Clamping first gives the same result, as the
// bounds are whole; in that range adding and taking away 1.5 * 2^23 rounds,
// without a library call.
inline int16_t ToSample(float v) {
    constexpr float kRound = 12582912.0f;
    const float c = std::min(std::max(v, -32768.0f), 32767.0f);
    return int16_t((c + kRound) - kRound);
}

// Upsampling by a whole factor: output frame i * factor + k is phase k at
// source frame i, so the frames of one phase read the source one sample
// apart and are worked out by the vector kernel side by side, each summing
// its taps in the order DotUpsampling does, so the results are the same to
// the bit. Fills frames [i0, i0 + count) of phase k, all of whose taps fall
// inside the sound; s holds the source from frame `origin` on. `values` has
// room for count samples.
void UpsampleInterior(const float* c, const float* s, int64_t origin, int64_t i0, int64_t count, int reach,
                      int64_t factor, int64_t k, size_t plane, size_t planes, size_t channels, int16_t* values,
                      int16_t* out) {
    static_assert(2 * kZeroCrossings == 16);
    simd::Active().dot16(c, s + (i0 - reach + 1 - origin), size_t(count), values);
    const size_t stride = size_t(factor) * channels;
    int16_t* o = out + size_t(i0 * factor + k) * channels;
    for (size_t i = 0; i < size_t(count); ++i, o += stride)
        for (size_t ch = plane; ch < channels; ch += planes) o[ch] = values[i];
}

}  // namespace

bool PcmResampler::Begin(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device) {
    *this = PcmResampler();
    if (format.formatTag != kFormatPcm || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.channels < 1 || format.channels > 8 || format.samplesPerSec < 1 || device.channels < 1 ||
        device.channels > 8 || device.rate < 1)
        return false;
    format_ = format;
    device_ = device;
    data_ = data;
    frameBytes_ = size_t(format.channels) * (format.bitsPerSample / 8u);
    frames_ = bytes / frameBytes_;
    inRate_ = format.samplesPerSec;
    outRate_ = uint64_t(device.rate);
    channels_ = size_t(device.channels);
    outFrames_ = size_t(uint64_t(frames_) * outRate_ / inRate_);
    planeCount_ = size_t(std::min<int>(format.channels, device.channels));
    pieces_ = size_t((frames_ + kPiece - 1) / kPiece);
    if (frames_ == 0 || inRate_ == outRate_) return true;

    // Output frame j sits at source position j * inRate / outRate: a whole
    // frame and a fraction of outRate / g possible values (the phases).
    const uint64_t g = std::gcd(inRate_, outRate_);
    phases_ = outRate_ / g;
    scale_ = std::min(1.0, double(outRate_) / double(inRate_));
    halfWidth_ = kZeroCrossings / scale_;
    reach_ = int(std::ceil(halfWidth_));
    taps_ = 2 * reach_;  // source offsets -reach + 1 .. reach
    tabled_ = phases_ <= kMaxTabledPhases;
    table_.resize(tabled_ ? size_t(phases_) * size_t(taps_) : size_t(taps_));
    if (tabled_)
        for (uint64_t p = 0; p < phases_; ++p)
            Coefficients(double(p * g) / double(outRate_), table_.data() + p * size_t(taps_));
    // Output frame j sits at base + phase / phases source frames; both are
    // stepped along, without a division per frame.
    inSteps_ = inRate_ / g;
    baseStep_ = int64_t(inSteps_ / phases_);
    phaseStep_ = inSteps_ % phases_;
    wholeFactor_ = scale_ == 1.0 && tabled_ && inSteps_ == 1 && taps_ == 2 * kZeroCrossings;
    if (wholeFactor_) values_.resize(size_t(std::min<int64_t>(kPiece, int64_t(frames_))));
    return true;
}

size_t PcmResampler::PieceStart(size_t k) const {
    if (k >= pieces_) return outFrames_;
    const uint64_t c0 = uint64_t(k) * uint64_t(kPiece);
    if (inRate_ == outRate_) return size_t(c0);
    if (wholeFactor_) return size_t(c0 * phases_);
    // The first output frame whose source frame (j * inSteps / phases,
    // rounded down) is c0 or later.
    return size_t(std::min<uint64_t>(outFrames_, (c0 * phases_ + inSteps_ - 1) / inSteps_));
}

// Coefficients of one phase, normalised to a gain of exactly 1 at DC.
void PcmResampler::Coefficients(double frac, float* c) const {
    std::vector<double> k(static_cast<size_t>(taps_));
    double sum = 0;
    for (int t = 0; t < taps_; ++t) {
        k[size_t(t)] = Kernel(frac - double(t - reach_ + 1), scale_, halfWidth_);
        sum += k[size_t(t)];
    }
    for (int t = 0; t < taps_; ++t) c[t] = float(sum != 0 ? k[size_t(t)] / sum : k[size_t(t)]);
}

// The source as planes of floats, one piece at a time (all of the music at
// once would take megabytes): frames [winFrom, winFrom + piece). A piece is
// small enough to come from memory the heap already has.
void PcmResampler::Window(int64_t from, int64_t to) {
    from = std::max<int64_t>(0, from);
    to = std::min<int64_t>(int64_t(frames_), to);
    SplitChannels(format_, data_ + size_t(from) * frameBytes_, size_t(to - from), device_.channels, &planes_);
    winFrom_ = from;
}

// Device channel c plays plane c % planeCount (mono repeated on both sides).
inline void PcmResampler::Store(int16_t* out, size_t frame, size_t plane, float v) const {
    for (size_t c = plane; c < channels_; c += planeCount_) out[frame * channels_ + c] = ToSample(v);
}

// Output frame j: `phase` / phases source frames past source frame `base`,
// whose taps the window holds.
void PcmResampler::FrameAt(int16_t* out, size_t j, int64_t base, uint64_t phase) {
    if (phase == 0 && scale_ == 1.0) {
        // On a source sample, upsampling: the sample itself.
        for (size_t p = 0; p < planeCount_; ++p) Store(out, j, p, planes_[p][size_t(base - winFrom_)]);
        return;
    }
    const float* c = table_.data();
    if (tabled_) {
        c += phase * uint64_t(taps_);
    } else {
        Coefficients(double(phase) / double(phases_), table_.data());
    }
    const int64_t last = int64_t(frames_) - 1;
    // Samples before the start and past the end are silent.
    const int64_t first = base - reach_ + 1;
    const int from = int(std::max<int64_t>(0, -first));
    const int to = int(std::min<int64_t>(taps_, last - first + 1));
    const bool whole = from == 0 && to == taps_;
    for (size_t p = 0; p < planeCount_; ++p) {
        // Whole: every tap falls inside the sound (first >= 0). s + t is
        // source frame first + t.
        const float* s = planes_[p].data() + (std::max<int64_t>(first, 0) - winFrom_);
        const int shift = from;  // s holds tap `from` on
        float v;
        if (whole && taps_ == 2 * kZeroCrossings) {
            v = DotUpsampling(c, s);
        } else if (whole) {
            v = Dot(c, s, 0, taps_);
        } else {
            v = 0;
            for (int t = from; t < to; ++t) v += c[t] * s[t - shift];
        }
        Store(out, j, p, v);
    }
}

void PcmResampler::Convert(size_t k, int16_t* out) {
    if (k >= pieces_) return;
    const int64_t c0 = int64_t(k) * kPiece;
    const int64_t c1 = std::min<int64_t>(int64_t(frames_), c0 + kPiece);

    if (inRate_ == outRate_) {
        Window(c0, c1);
        for (int64_t i = c0; i < c1; ++i)
            for (size_t p = 0; p < planeCount_; ++p) Store(out, size_t(i), p, planes_[p][size_t(i - winFrom_)]);
        return;
    }

    Window(c0 - reach_, c1 + reach_);
    if (wholeFactor_) {
        // Upsampling by a whole factor (22,050 Hz to 44,100 Hz, the game's
        // sounds): the source samples themselves, then the frames whose taps
        // all fall inside the sound side by side, then the rest one by one
        // (the same results). outFrames = frames * factor.
        const int64_t factor = int64_t(phases_);
        const size_t stride = size_t(factor) * channels_;
        const int64_t last = int64_t(frames_) - 1;
        const int64_t interiorFrom = reach_ - 1;       // the first source frame with every tap inside
        const int64_t interiorTo = last - reach_ + 1;  // one past the last
        for (size_t p = 0; p < planeCount_; ++p) {
            const float* s = planes_[p].data();
            for (size_t ch = p; ch < channels_; ch += planeCount_) {
                int16_t* o = out + ch;
                for (int64_t i = c0; i < c1; ++i) o[size_t(i) * stride] = ToSample(s[i - winFrom_]);
            }
        }
        // [lo, hi): this piece's frames with every tap inside (empty in a
        // sound shorter than the taps).
        const int64_t lo = std::min(c1, std::max(c0, interiorFrom));
        const int64_t hi = std::max(lo, std::min(c1, interiorTo));
        for (int64_t k2 = 1; k2 < factor; ++k2)
            for (size_t p = 0; p < planeCount_; ++p)
                UpsampleInterior(table_.data() + size_t(k2) * size_t(taps_), planes_[p].data(), winFrom_, lo, hi - lo,
                                 reach_, factor, k2, p, planeCount_, channels_, values_.data(), out);
        auto oneByOne = [&](int64_t from, int64_t to) {
            for (int64_t i = from; i < to; ++i)
                for (int64_t k2 = 1; k2 < factor; ++k2) FrameAt(out, size_t(i * factor + k2), i, uint64_t(k2));
        };
        oneByOne(c0, lo);
        oneByOne(hi, c1);
        return;
    }

    size_t j = PieceStart(k);
    const size_t end = PieceStart(k + 1);
    const uint64_t at = uint64_t(j) * inSteps_;
    int64_t base = int64_t(at / phases_);
    uint64_t phase = at % phases_;
    for (; j < end; ++j) {
        FrameAt(out, j, base, phase);
        base += baseStep_;
        phase += phaseStep_;
        if (phase >= phases_) {
            phase -= phases_;
            ++base;
        }
    }
}

bool ResamplePcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                 std::vector<int16_t>* out) {
    out->clear();
    PcmResampler resampler;
    if (!resampler.Begin(format, data, bytes, device)) return false;
    out->resize(resampler.OutFrames() * size_t(device.channels));
    for (size_t k = 0; k < resampler.Pieces(); ++k) resampler.Convert(k, out->data());
    return true;
}

}  // namespace plat
