// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds are converted to the device's format by our own resampler, on every
// build. It is held against SDL's conversion of the whole sound at once (the
// oracle): the same length, and the same sound within a small error, for
// plain tones and for every sound of the game; and the mixer's conversion is
// that resampler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/audio.h"
#include "platform/pcm_resample.h"

namespace {

using plat::DeviceFormat;
using plat::WaveFormat;

constexpr DeviceFormat kDevice{44100, 2};

// SDL's conversion of a whole sound in one piece (silence after it drains
// the resampler), cut to the length SDL keeps.
std::vector<int16_t> SdlConversion(const WaveFormat& f, const std::vector<uint8_t>& bytes) {
    SDL_AudioStream* stream = SDL_NewAudioStream(f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB, Uint8(f.channels),
                                                 int(f.samplesPerSec), AUDIO_S16SYS, 2, kDevice.rate);
    std::vector<int16_t> out;
    if (stream == nullptr) return out;
    const size_t frameBytes = size_t(f.channels) * (f.bitsPerSample / 8u);
    const size_t usable = bytes.size() / frameBytes * frameBytes;
    SDL_AudioStreamPut(stream, bytes.data(), int(usable));
    const std::vector<uint8_t> silence(4096 * frameBytes, f.bitsPerSample == 8 ? 0x80 : 0);
    SDL_AudioStreamPut(stream, silence.data(), int(silence.size()));
    SDL_AudioStreamFlush(stream);
    out.resize(size_t(SDL_AudioStreamAvailable(stream)) / 2);
    out.resize(size_t(SDL_AudioStreamGet(stream, out.data(), int(out.size() * 2))) / 2);
    SDL_FreeAudioStream(stream);
    const size_t keep = size_t(uint64_t(usable / frameBytes) * uint64_t(kDevice.rate) / f.samplesPerSec) * 2;
    if (out.size() > keep) out.resize(keep);
    return out;
}

// Signal to error, in dB, of `got` against `want`.
double SignalToError(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
    double signal = 0;
    double error = 0;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        signal += double(want[i]) * want[i];
        const double d = double(want[i]) - got[i];
        error += d * d;
    }
    if (error == 0) return 200;
    return 10 * std::log10(signal / error);
}

struct Tone {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
    double hz[2];  // per channel
    double minDb;
};

// Two seconds of a tone per channel, in the file's sample format.
std::vector<uint8_t> MakeTone(const Tone& t) {
    const size_t frames = size_t(t.rate) * 2;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < t.channels; ++c) {
            const double v = 0.6 * std::sin(2 * M_PI * t.hz[c] * double(i) / t.rate);
            if (t.bits == 8) {
                bytes.push_back(uint8_t(std::lround(128 + 127 * v)));
            } else {
                const auto s = uint16_t(int16_t(std::lround(32767 * v)));
                bytes.push_back(uint8_t(s & 0xFF));
                bytes.push_back(uint8_t(s >> 8));
            }
        }
    }
    return bytes;
}

WaveFormat FormatOf(uint16_t channels, uint16_t bits, uint32_t rate) {
    const uint16_t align = uint16_t(channels * bits / 8);
    return WaveFormat{1, channels, rate, rate * align, align, bits, 0};
}

class ToneConversion : public ::testing::TestWithParam<Tone> {};

TEST_P(ToneConversion, MatchesSdl) {
    const Tone& t = GetParam();
    const WaveFormat format = FormatOf(t.channels, t.bits, t.rate);
    const std::vector<uint8_t> bytes = MakeTone(t);
    const std::vector<int16_t> sdl = SdlConversion(format, bytes);
    std::vector<int16_t> ours;
    ASSERT_TRUE(plat::ResamplePcm(format, bytes.data(), bytes.size(), kDevice, &ours));
    ASSERT_EQ(ours.size(), sdl.size());
    EXPECT_GE(SignalToError(sdl, ours), t.minDb);
    std::vector<int16_t> mixers;
    ASSERT_TRUE(plat::ConvertPcm(format, bytes.data(), bytes.size(), kDevice, &mixers));
    EXPECT_EQ(mixers, ours);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ToneConversion,
    // Resampled tones agree to within about 1%; at the device's own rate
    // only SDL's rounding through floats differs (a unit now and then).
    ::testing::Values(Tone{"mono16_22k_440", 1, 16, 22050, {440, 0}, 40},
                      Tone{"mono16_22k_4k", 1, 16, 22050, {4000, 0}, 40},
                      Tone{"mono8_11k_1k", 1, 8, 11025, {1000, 0}, 40},
                      Tone{"stereo16_48k_down", 2, 16, 48000, {1000, 5000}, 35},
                      Tone{"stereo16_44k_same", 2, 16, 44100, {700, 300}, 80},
                      Tone{"mono16_44k_widened", 1, 16, 44100, {700, 0}, 80}),
    [](const auto& info) { return std::string(info.param.name); });

// The "fmt " block and the samples of one of the generator's WAV files.
bool ReadWav(const std::string& path, WaveFormat* format, std::vector<uint8_t>* samples) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) { return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                                       uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24; };
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0) return false;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = u32(at + 4);
        if (size > file.size() - at - 8) return false;
        if (std::memcmp(&file[at], "fmt ", 4) == 0 && size >= 16) {
            std::memcpy(format, &file[at + 8], 16);
            format->cbSize = 0;
            haveFormat = true;
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            samples->assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + size));
            return haveFormat;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

TEST(GameSoundConversion, EverySoundMatchesSdl) {
    std::vector<std::filesystem::path> wavs;
    for (const auto& entry : std::filesystem::directory_iterator(PEXA_TEST_DATA_DIR))
        if (entry.path().extension() == ".wav") wavs.push_back(entry.path());
    ASSERT_FALSE(wavs.empty()) << "no sounds in " << PEXA_TEST_DATA_DIR;
    for (const auto& path : wavs) {
        SCOPED_TRACE(path.filename().string());
        WaveFormat format{};
        std::vector<uint8_t> samples;
        ASSERT_TRUE(ReadWav(path.string(), &format, &samples));
        const std::vector<int16_t> sdl = SdlConversion(format, samples);
        std::vector<int16_t> ours;
        ASSERT_TRUE(plat::ResamplePcm(format, samples.data(), samples.size(), kDevice, &ours));
        ASSERT_EQ(ours.size(), sdl.size());
        // The two filters part only near the top of the 11 kHz band the
        // sounds have (noise bursts): about 3% of the signal at most.
        EXPECT_GE(SignalToError(sdl, ours), 28.0);
    }
}

// Formats the resampler must refuse, as the mixer's own check does.
TEST(ResamplePcmTest, RefusesWhatIsNotPlainPcm) {
    const uint8_t bytes[8] = {};
    std::vector<int16_t> out;
    WaveFormat float32 = FormatOf(1, 16, 22050);
    float32.formatTag = 3;
    EXPECT_FALSE(plat::ResamplePcm(float32, bytes, sizeof bytes, kDevice, &out));
    EXPECT_FALSE(plat::ResamplePcm(FormatOf(1, 24, 22050), bytes, sizeof bytes, kDevice, &out));
    EXPECT_FALSE(plat::ResamplePcm(FormatOf(0, 16, 22050), bytes, sizeof bytes, kDevice, &out));
    EXPECT_FALSE(plat::ResamplePcm(FormatOf(9, 16, 22050), bytes, sizeof bytes, kDevice, &out));
    EXPECT_FALSE(plat::ResamplePcm(FormatOf(1, 16, 0), bytes, sizeof bytes, kDevice, &out));
    // A partial frame is no sound at all.
    EXPECT_TRUE(plat::ResamplePcm(FormatOf(2, 16, 22050), bytes, 3, kDevice, &out));
    EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {
// Bytes of white noise, the same for the same seed.
std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> noise(bytes);
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return noise;
}
}  // namespace

// Away from the ends a frame depends only on the source samples around it:
// the same sound cut at other lengths gives the same frames to the bit, so
// the paths that work out several frames side by side and the one that
// works them out one by one agree (which frames take which path moves with
// the length). Whole factors (the game's 22,050 Hz, and 11,025 Hz) and a
// rate that is not one (48,000 Hz into 44,100 Hz).
TEST(ResamplePcmTest, FramesDoNotDependOnWhereTheSoundEnds) {
    struct Case {
        uint16_t channels;
        uint16_t bits;
        uint32_t rate;
        uint32_t reach;  // source frames the taps reach past a frame's place
    };
    const Case cases[] = {
        {1, 16, 22050, 8}, {2, 16, 22050, 8}, {1, 8, 22050, 8}, {1, 16, 11025, 8}, {2, 16, 48000, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.bits << " bit, " << c.rate << " Hz");
        const WaveFormat format = FormatOf(c.channels, c.bits, c.rate);
        const std::vector<uint8_t> noise = Noise(size_t(format.blockAlign) * 300, 12345);
        std::vector<int16_t> longest;
        ASSERT_TRUE(plat::ResamplePcm(format, noise.data(), noise.size(), kDevice, &longest));
        // Samples of the output frames whose taps all fall inside a sound of
        // `frames` source frames (up to the very last such frame).
        auto inside = [&](size_t frames) {
            return size_t((uint64_t(frames) - c.reach) * uint64_t(kDevice.rate) / c.rate) * 2;
        };
        for (size_t frames = 40; frames < 300; frames += 3) {
            std::vector<int16_t> cut;
            ASSERT_TRUE(plat::ResamplePcm(format, noise.data(), frames * format.blockAlign, kDevice, &cut));
            ASSERT_EQ(cut.size(), size_t(uint64_t(frames) * uint64_t(kDevice.rate) / c.rate) * 2);
            for (size_t i = 0; i < inside(frames); ++i)
                ASSERT_EQ(cut[i], longest[i]) << "sample " << i << " of a sound of " << frames << " frames";
        }
    }
}

// Long sounds are converted piece by piece: a sound that starts later in the
// same samples gives the same frames, shifted, wherever the pieces now cut
// it (starts moved by whole periods of the two rates, so that each frame
// keeps its place between two source samples).
TEST(ResamplePcmTest, FramesDoNotDependOnWhereTheSoundStarts) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint32_t period;  // source frames after which the output frames line up again
        uint32_t reach;
    };
    const Case cases[] = {{1, 22050, 1, 8}, {2, 22050, 1, 8}, {1, 11025, 1, 8}, {1, 48000, 160, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.rate << " Hz");
        const WaveFormat format = FormatOf(c.channels, 16, c.rate);
        const size_t frames = 70000;
        const std::vector<uint8_t> noise = Noise(size_t(format.blockAlign) * frames, 99);
        std::vector<int16_t> whole;
        ASSERT_TRUE(plat::ResamplePcm(format, noise.data(), noise.size(), kDevice, &whole));
        for (uint32_t periods : {1u, 3u, 17u, 101u}) {
            const size_t skip = size_t(periods) * c.period;  // source frames left out at the start
            const size_t shift = size_t(uint64_t(skip) * kDevice.rate / c.rate) * 2;
            std::vector<int16_t> later;
            ASSERT_TRUE(plat::ResamplePcm(format, noise.data() + skip * format.blockAlign,
                                          noise.size() - skip * format.blockAlign, kDevice, &later));
            // Frames whose taps fall inside both, i.e. past the new start's reach.
            const size_t from = size_t(uint64_t(c.reach) * kDevice.rate / c.rate + 2) * 2;
            const size_t to = later.size() - from;
            for (size_t i = from; i < to; ++i)
                ASSERT_EQ(later[i], whole[i + shift]) << "sample " << i << " with " << skip << " frames left out";
        }
    }
}

// A long sound made piece by piece, each piece alone and the pieces in any
// order: every piece writes exactly its own span of frames (nothing before,
// nothing after), and together they are the whole conversion to the bit.
TEST(ResamplePcmTest, PiecesMadeAloneAndOutOfOrderAreTheWholeConversion) {
    struct Case {
        uint16_t channels;
        uint16_t bits;
        uint32_t rate;
    };
    // Whole factors, a rate to resample by a fraction (up and down), one whose
    // phases are too many to table, and the device's own rate.
    const Case cases[] = {{1, 16, 22050}, {2, 8, 22050}, {1, 16, 11025}, {2, 16, 48000},
                          {1, 16, 32000}, {1, 16, 44101}, {2, 16, 44100}, {1, 8, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.bits << " bit, " << c.rate << " Hz");
        const WaveFormat format = FormatOf(c.channels, c.bits, c.rate);
        const size_t frames = size_t(plat::PcmResampler::kPiece) * 3 + 777;
        const std::vector<uint8_t> noise = Noise(size_t(format.blockAlign) * frames, 4242);
        std::vector<int16_t> whole;
        ASSERT_TRUE(plat::ResamplePcm(format, noise.data(), noise.size(), kDevice, &whole));
        plat::PcmResampler resampler;
        ASSERT_TRUE(resampler.Begin(format, noise.data(), noise.size(), kDevice));
        ASSERT_EQ(resampler.Pieces(), 4u);
        ASSERT_EQ(resampler.OutFrames() * 2, whole.size());
        ASSERT_EQ(resampler.PieceStart(0), 0u);
        ASSERT_EQ(resampler.PieceStart(resampler.Pieces()), resampler.OutFrames());
        for (size_t k = resampler.Pieces(); k-- > 0;) {
            const size_t from = resampler.PieceStart(k) * 2;
            const size_t to = resampler.PieceStart(k + 1) * 2;
            ASSERT_LT(from, to);
            // Two fillings, so that no sample of the sound passes for one.
            for (int16_t fill : {int16_t(0x5A5A), int16_t(-0x2345)}) {
                std::vector<int16_t> alone(whole.size(), fill);
                resampler.Convert(k, alone.data());
                for (size_t i = 0; i < alone.size(); ++i) {
                    if (i >= from && i < to) {
                        ASSERT_EQ(alone[i], whole[i]) << "sample " << i << " of piece " << k;
                    } else {
                        ASSERT_EQ(alone[i], fill) << "piece " << k << " wrote sample " << i;
                    }
                }
            }
        }
    }
}
