// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs the fuzz targets (tests/fuzz) found trouble with, kept as ordinary
// tests through the same paths the game takes: files read by name from the
// working directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HeadlessFixture.h"
#include "support/ToolFiles.h"
#include "support/WavBuilder.h"
#include "sound/CSound.h"

namespace {

class WavRegressionTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
        dir = std::make_unique<ScratchDir>("fuzz-regression");
        cd = std::make_unique<WorkingDir>(dir->Path());
    }
    void TearDown() override {
        cd.reset();
        dir.reset();
        HeadlessFixture::TearDown();
    }
    std::unique_ptr<ScratchDir> dir;
    std::unique_ptr<WorkingDir> cd;
};

std::vector<uint8_t> Tone8(uint32_t rate, size_t samples) {
    std::vector<uint8_t> data(samples);
    for (size_t i = 0; i < samples; ++i) data[i] = uint8_t(0x80 + ((i & 8) ? 40 : -40));
    return WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, rate, 8)).Add("data", data).Bytes();
}

// wav_fuzzer: a 400-byte file at a sample rate of a few hertz was resampled to
// the device's 44100 Hz, 44100 output frames for each byte: about 70 MB and
// seconds of work for one inaudible sound (and up to the 1 GiB conversion
// limit for a 6 KB file). Such rates now give a silent sound at once; the
// lowest rate taken is 1000 Hz.
TEST_F(WavRegressionTest, TinySampleRatesGiveASilentSound) {
    const struct {
        uint32_t rate;
        bool loads;
    } cases[] = {{1, false}, {2, false}, {7, false}, {999, false}, {1000, true}, {8000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        dir->Write("low.wav", Tone8(c.rate, 400));
        CSound snd;
        snd.Load("low.wav");
        if (!c.loads) {
            EXPECT_EQ(snd.m_pBuffer, nullptr);
            EXPECT_EQ(snd.Play(FALSE), E_FAIL);
            continue;
        }
        ASSERT_NE(snd.m_pBuffer, nullptr);
        EXPECT_EQ(snd.Play(FALSE), S_OK);
        // 400 frames at the source rate last 400 / rate seconds at the device.
        const uint64_t frames = uint64_t{400} * plat::kHeadlessAudioRate / c.rate;
        const std::vector<int16_t> mixed = headless->MixAudio(uint32_t(frames / 2));
        bool sound = false;
        for (int16_t s : mixed) sound = sound || s != 0;
        EXPECT_TRUE(sound);
    }
}

// wav_fuzzer: a file of a few hundred bytes whose data chunk states 4 GB got
// a 64 MiB buffer (the stated size, capped) with a silent tail: 140 ms and
// 128 MB for each load. The sound now holds the samples that are there and
// ends with them.
TEST_F(WavRegressionTest, ForgedDataSizePlaysTheSamplesThereAndEndsWithThem) {
    constexpr uint32_t kRate = 8000;
    constexpr uint32_t kStatedBytes = 80000;  // 40000 16-bit samples: 5 s
    const std::vector<uint8_t> samples = WavBuilder::Samples16(200);
    WavBuilder b;
    b.Add("fmt ", WavBuilder::Fmt(1, 1, kRate, 16));
    b.Add("data", samples, kStatedBytes);
    dir->Write("forged.wav", b.Bytes());

    CSound snd;
    snd.Load("forged.wav");
    ASSERT_NE(snd.m_pBuffer, nullptr);
    EXPECT_EQ(snd.m_pBuffer->Size(), samples.size());
    ASSERT_EQ(snd.Play(FALSE), S_OK);

    const uint64_t sampleFrames = uint64_t{200} * plat::kHeadlessAudioRate / kRate;
    const std::vector<int16_t> head = headless->MixAudio(uint32_t(sampleFrames + 2000));
    int loud = 0;
    for (int16_t s : head) loud += s != 0;
    EXPECT_GT(loud, int(sampleFrames));  // most of both channels
    EXPECT_FALSE(snd.m_pBuffer->IsPlaying());
}

}  // namespace
