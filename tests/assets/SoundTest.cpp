// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generated sounds, read with the game's own WAV reader: format, chunk
// layout, lengths against the slots that hold them, levels, and the tune's
// loop seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AssetFiles.h"

namespace {

using assets::Sound;
using assets::SoundEntry;

// -1 dBFS of a 16-bit sample.
const int kPeakLimit = static_cast<int>(32767 * std::pow(10.0, -1.0 / 20.0));

int Peak(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

class SoundTest : public ::testing::TestWithParam<SoundEntry> {};

// 16-bit mono PCM at 22,050 Hz, exactly a "fmt " chunk of 16 bytes and a
// "data" chunk, with the RIFF size matching the file.
TEST_P(SoundTest, IsPlainMonoPcm) {
    const SoundEntry& entry = GetParam();
    Sound s = assets::LoadSound(entry.file);
    ASSERT_TRUE(s.ok) << entry.file;
    EXPECT_EQ(s.formatTag, 1);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.samplesPerSec, 22050u);
    EXPECT_EQ(s.bitsPerSample, 16);
    EXPECT_EQ(s.blockAlign, 2);
    EXPECT_EQ(s.avgBytesPerSec, 44100u);

    std::ifstream in(assets::DataFile(entry.file), std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(b.size(), 44u);
    auto le32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(16), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(40), b.size() - 44);
}

// Lengths: a weapon sound ends before the ageing pass empties its slot (and
// so stops it), and so on, per the table.
TEST_P(SoundTest, LastsWithinItsLimits) {
    const SoundEntry& entry = GetParam();
    Sound s = assets::LoadSound(entry.file);
    ASSERT_TRUE(s.ok);
    EXPECT_GE(s.Seconds(), entry.minSeconds) << entry.file;
    EXPECT_LE(s.Seconds(), entry.maxSeconds) << entry.file;
}

// Loud, but never above -1 dBFS, so nothing clips; it starts at once (a shot
// must be heard in the frame it is fired) and fades to silence at the end
// (no click when it stops by itself).
TEST_P(SoundTest, LevelsOnsetAndEnd) {
    const SoundEntry& entry = GetParam();
    Sound s = assets::LoadSound(entry.file);
    ASSERT_TRUE(s.ok);
    ASSERT_FALSE(s.samples.empty());
    const int peak = Peak(s.samples);
    EXPECT_LE(peak, kPeakLimit) << entry.file;
    EXPECT_GE(peak, kPeakLimit / 4) << entry.file << " is too quiet (below -13 dBFS)";

    const size_t window = 22050 / 100;  // 10 ms
    std::vector<int16_t> start(s.samples.begin(), s.samples.begin() + std::min(window, s.samples.size()));
    EXPECT_GE(Peak(start), peak / 20) << entry.file << " starts late";
    if (std::string(entry.file) != "BGM.wav") {
        EXPECT_LE(std::abs(static_cast<int>(s.samples.back())), 64) << entry.file << " ends on a click";
    }
}

INSTANTIATE_TEST_SUITE_P(AllSounds, SoundTest, ::testing::ValuesIn(assets::Sounds()),
                         [](const ::testing::TestParamInfo<SoundEntry>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The tune loops: the step from its last sample back to its first, and the
// change of slope there, are no bigger than the steps inside it; and it plays
// all the way through with no silent stretch.
TEST(TuneTest, LoopsWithoutASeamOrAGap) {
    Sound s = assets::LoadSound("BGM.wav");
    ASSERT_TRUE(s.ok);
    const std::vector<int16_t>& v = s.samples;
    ASSERT_GT(v.size(), 4u);
    double meanStep = 0;
    for (size_t i = 1; i < v.size(); ++i) meanStep += std::abs(v[i] - v[i - 1]);
    meanStep /= static_cast<double>(v.size() - 1);
    const size_t n = v.size();
    const double seam = std::abs(v[0] - v[n - 1]);
    const double slopeChange = std::abs((v[1] - v[0]) - (v[n - 1] - v[n - 2]));
    EXPECT_LE(seam, 3 * meanStep) << "first " << v[0] << " last " << v[n - 1] << " mean step " << meanStep;
    EXPECT_LE(slopeChange, 3 * meanStep);

    const size_t second = 22050;
    for (size_t at = 0; at + second <= n; at += second / 2) {
        double sum = 0;
        for (size_t i = at; i < at + second; ++i) sum += double(v[i]) * v[i];
        EXPECT_GT(std::sqrt(sum / second), 500.0) << "quiet stretch at " << at / 22050.0 << " s";
    }
}

// The tune is centred on zero (a DC offset of -4 % of full scale made the
// output jump when the music started and kept the mix off centre) and
// starts near zero, so that starting it from silence makes no click.
TEST(TuneTest, IsCentredOnZeroAndStartsFromIt) {
    Sound s = assets::LoadSound("BGM.wav");
    ASSERT_TRUE(s.ok);
    ASSERT_FALSE(s.samples.empty());
    double sum = 0;
    for (int16_t v : s.samples) sum += v;
    const double mean = sum / static_cast<double>(s.samples.size());
    EXPECT_LE(std::abs(mean), 32768 * 0.001) << "DC offset " << mean;
    EXPECT_LE(std::abs(s.samples.front()), 32768 / 100) << "first sample " << s.samples.front();
}

}  // namespace
