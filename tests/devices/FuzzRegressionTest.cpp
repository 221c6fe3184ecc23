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
// a 64 MiB buffer (the stated size, capped), and all of it, silence included,
// went through the resampler: seconds of work and over a gigabyte of memory
// for each load. The buffer still has the stated size and plays the file's
// samples, then silence to its end, but the silence is no longer converted.
TEST_F(WavRegressionTest, ForgedDataSizePlaysTheSamplesThenSilenceToTheStatedEnd) {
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
    EXPECT_EQ(snd.m_pBuffer->Size(), kStatedBytes);
    ASSERT_EQ(snd.Play(FALSE), S_OK);

    const uint64_t total = uint64_t{kStatedBytes / 2} * plat::kHeadlessAudioRate / kRate;
    const uint64_t sampleFrames = uint64_t{200} * plat::kHeadlessAudioRate / kRate;
    const std::vector<int16_t> head = headless->MixAudio(uint32_t(sampleFrames));
    int loud = 0;
    for (int16_t s : head) loud += s != 0;
    EXPECT_GT(loud, int(sampleFrames));  // most of both channels
    // Then silence, still playing, up to the stated end and not beyond.
    const uint64_t rest = total - sampleFrames - 2000;
    const std::vector<int16_t> quiet = headless->MixAudio(uint32_t(rest));
    size_t lastSound = 0;
    for (size_t i = 0; i < quiet.size(); ++i)
        if (quiet[i] != 0) lastSound = i;
    EXPECT_LT(lastSound, size_t{2000} * 2);  // the resampler's tail only
    EXPECT_TRUE(snd.m_pBuffer->IsPlaying());
    headless->MixAudio(4000);
    EXPECT_FALSE(snd.m_pBuffer->IsPlaying());
}

}  // namespace
