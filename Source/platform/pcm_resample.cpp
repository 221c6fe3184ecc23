#include "platform/pcm_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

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
std::vector<std::vector<float>> SplitChannels(const WaveFormat& f, const uint8_t* data, size_t frames,
                                              int deviceChannels) {
    const int in = f.channels;
    const int planes = std::min(in, deviceChannels);
    std::vector<std::vector<float>> out(size_t(planes), std::vector<float>(frames, 0.0f));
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
    return out;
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

int16_t ToSample(float v) {
    const float r = std::nearbyint(v);
    return int16_t(std::clamp(r, -32768.0f, 32767.0f));
}

}  // namespace

bool ResamplePcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                 std::vector<int16_t>* out) {
    out->clear();
    if (format.formatTag != kFormatPcm || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.channels < 1 || format.channels > 8 || format.samplesPerSec < 1 || device.channels < 1 ||
        device.channels > 8 || device.rate < 1)
        return false;
    const size_t frameBytes = size_t(format.channels) * (format.bitsPerSample / 8u);
    const size_t frames = bytes / frameBytes;
    if (frames == 0) return true;
    const uint64_t inRate = format.samplesPerSec;
    const uint64_t outRate = uint64_t(device.rate);
    const size_t channels = size_t(device.channels);
    const std::vector<std::vector<float>> planes = SplitChannels(format, data, frames, device.channels);

    const size_t outFrames = size_t(uint64_t(frames) * outRate / inRate);
    // Device channel c plays plane c % planes (mono repeated on both sides).
    auto store = [&](size_t frame, size_t plane, float v) {
        for (size_t c = plane; c < channels; c += planes.size()) (*out)[frame * channels + c] = ToSample(v);
    };
    out->resize(outFrames * channels);
    if (inRate == outRate) {
        for (size_t i = 0; i < outFrames; ++i)
            for (size_t p = 0; p < planes.size(); ++p) store(i, p, planes[p][i]);
        return true;
    }

    // Output frame j sits at source position j * inRate / outRate: a whole
    // frame and a fraction of outRate / g possible values (the phases).
    const uint64_t g = std::gcd(inRate, outRate);
    const uint64_t phases = outRate / g;
    const double scale = std::min(1.0, double(outRate) / double(inRate));
    const double halfWidth = kZeroCrossings / scale;
    const int reach = int(std::ceil(halfWidth));
    const int taps = 2 * reach;  // source offsets -reach + 1 .. reach

    // Coefficients of one phase, normalised to a gain of exactly 1 at DC.
    auto coefficients = [&](double frac, float* c) {
        std::vector<double> k(static_cast<size_t>(taps));
        double sum = 0;
        for (int t = 0; t < taps; ++t) {
            k[size_t(t)] = Kernel(frac - double(t - reach + 1), scale, halfWidth);
            sum += k[size_t(t)];
        }
        for (int t = 0; t < taps; ++t) c[t] = float(sum != 0 ? k[size_t(t)] / sum : k[size_t(t)]);
    };
    const bool tabled = phases <= kMaxTabledPhases;
    std::vector<float> table(tabled ? size_t(phases) * size_t(taps) : size_t(taps));
    if (tabled)
        for (uint64_t p = 0; p < phases; ++p)
            coefficients(double(p * g) / double(outRate), table.data() + p * size_t(taps));

    const int64_t last = int64_t(frames) - 1;
    // Output frame j sits at base + phase / phases source frames; both are
    // stepped along, without a division per frame.
    const uint64_t inSteps = inRate / g;
    const int64_t baseStep = int64_t(inSteps / phases);
    const uint64_t phaseStep = inSteps % phases;
    int64_t base = 0;
    uint64_t phase = 0;
    for (size_t j = 0; j < outFrames; ++j) {
        if (j != 0) {
            base += baseStep;
            phase += phaseStep;
            if (phase >= phases) {
                phase -= phases;
                ++base;
            }
        }
        if (phase == 0 && scale == 1.0) {
            // On a source sample, upsampling: the sample itself.
            for (size_t p = 0; p < planes.size(); ++p) store(j, p, planes[p][size_t(base)]);
            continue;
        }
        const float* c = table.data();
        if (tabled) {
            c += phase * uint64_t(taps);
        } else {
            coefficients(double(phase) / double(phases), table.data());
        }
        // Samples before the start and past the end are silent.
        const int64_t first = base - reach + 1;
        const int from = int(std::max<int64_t>(0, -first));
        const int to = int(std::min<int64_t>(taps, last - first + 1));
        const bool whole = from == 0 && to == taps;
        for (size_t p = 0; p < planes.size(); ++p) {
            // Whole: every tap falls inside the sound (first >= 0).
            const float* s = planes[p].data();
            float v;
            if (whole && taps == 2 * kZeroCrossings) {
                v = DotUpsampling(c, s + first);
            } else if (whole) {
                v = Dot(c, s + first, 0, taps);
            } else {
                v = 0;
                for (int t = from; t < to; ++t) v += c[t] * s[first + t];
            }
            store(j, p, v);
        }
    }
    return true;
}

}  // namespace plat
