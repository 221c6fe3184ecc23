// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CWaveFile's RIFF reading and CSound over the headless sound device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/HeadlessFixture.h"
#include "support/ToolFiles.h"
#include "support/WavBuilder.h"
#include "platform/audio.h"
#include "sound/CSound.h"

namespace {

class WaveFileTest : public HeadlessFixture {
protected:
    // Reads from a copy sized exactly to the file, so that a read past its
    // end is caught by the address sanitizer build.
    HRESULT ReadBytes(CWaveFile& wave, const std::vector<uint8_t>& bytes) {
        copy = std::make_unique<uint8_t[]>(bytes.size() ? bytes.size() : 1);
        if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
        return wave.ReadMemory(copy.get(), bytes.size());
    }
    std::unique_ptr<uint8_t[]> copy;
};

WavBuilder Standard(size_t samples = 64) {
    WavBuilder b;
    b.Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16));
    b.Add("data", WavBuilder::Samples16(samples));
    return b;
}

TEST_F(WaveFileTest, ReadsFormatAndSamples) {
    CWaveFile wave;
    EXPECT_EQ(wave.m_pwfx, nullptr);
    EXPECT_EQ(wave.m_pData, nullptr);
    EXPECT_EQ(wave.m_dwSize, 0u);
    const auto samples = WavBuilder::Samples16(100);
    WavBuilder b;
    b.Add("fmt ", WavBuilder::Fmt(1, 2, 44100, 16));
    b.Add("data", samples);
    ASSERT_EQ(ReadBytes(wave, b.Bytes()), S_OK);
    ASSERT_NE(wave.m_pwfx, nullptr);
    EXPECT_EQ(wave.m_pwfx->formatTag, 1);
    EXPECT_EQ(wave.m_pwfx->channels, 2);
    EXPECT_EQ(wave.m_pwfx->samplesPerSec, 44100u);
    EXPECT_EQ(wave.m_pwfx->avgBytesPerSec, 44100u * 4);
    EXPECT_EQ(wave.m_pwfx->blockAlign, 4);
    EXPECT_EQ(wave.m_pwfx->bitsPerSample, 16);
    EXPECT_EQ(wave.m_pwfx->cbSize, 0);
    ASSERT_EQ(wave.m_dwSize, samples.size());
    EXPECT_EQ(std::memcmp(wave.m_pData, samples.data(), samples.size()), 0);
    wave.Free();
    EXPECT_EQ(wave.m_pwfx, nullptr);
    EXPECT_EQ(wave.m_pData, nullptr);
}

// Chunks are found by searching: other chunks may stand anywhere, odd sizes
// carry a pad byte, "fmt " may be longer than 16 bytes.
TEST_F(WaveFileTest, ChunkSearchSkipsOtherChunks) {
    const auto fmt = WavBuilder::Fmt(1, 1, 22050, 16);
    const auto samples = WavBuilder::Samples16(33);
    const std::vector<uint8_t> odd = {1, 2, 3};
    struct Case {
        const char* what;
        WavBuilder file;
        size_t trailing = 0;  // bytes of junk after the RIFF chunk
    } cases[] = {
        {"LIST before fmt", WavBuilder().Add("LIST", WavBuilder::ListInfo("hi")).Add("fmt ", fmt).Add("data", samples)},
        {"LIST between", WavBuilder().Add("fmt ", fmt).Add("LIST", WavBuilder::ListInfo("x")).Add("data", samples)},
        {"LIST after data", WavBuilder().Add("fmt ", fmt).Add("data", samples).Add("LIST", WavBuilder::ListInfo(""))},
        {"odd chunks with pad bytes", WavBuilder().Add("junk", odd).Add("fmt ", fmt).Add("abcd", odd).Add("data", samples)},
        {"18-byte fmt", WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16, 2)).Add("data", samples)},
        {"odd 17-byte fmt", WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16, 1)).Add("data", samples)},
        {"40-byte fmt", WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16, 24)).Add("data", samples)},
        {"empty chunk first", WavBuilder().Add("fact", {}).Add("fmt ", fmt).Add("data", samples)},
        {"trailing bytes after the RIFF chunk", WavBuilder().Add("fmt ", fmt).Add("data", samples), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWaveFile wave;
        auto bytes = c.file.Bytes();
        bytes.insert(bytes.end(), c.trailing, 0xEE);
        ASSERT_EQ(ReadBytes(wave, bytes), S_OK);
        EXPECT_EQ(wave.m_pwfx->channels, 1);
        EXPECT_EQ(wave.m_pwfx->cbSize, 0);
        ASSERT_EQ(wave.m_dwSize, samples.size());
        EXPECT_EQ(std::memcmp(wave.m_pData, samples.data(), samples.size()), 0);
    }
}

// The files that broke other readers: each gives E_FAIL and leaves nothing.
TEST_F(WaveFileTest, BadFilesFail) {
    const auto fmt = WavBuilder::Fmt(1, 1, 22050, 16);
    const auto samples = WavBuilder::Samples16(16);
    auto fmtWith = [&](auto change) {
        auto f = fmt;
        change(f);
        return WavBuilder().Add("fmt ", f).Add("data", samples).Bytes();
    };
    auto riffWith = [&](auto change) {
        WavBuilder b = Standard(16);
        change(b);
        return b.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"RIFF header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0}},
        {"not RIFF", riffWith([](WavBuilder& b) { b.riffId = "RIFX"; })},
        {"not WAVE", riffWith([](WavBuilder& b) { b.form = "AVI "; })},
        {"RIFF size beyond the file", riffWith([](WavBuilder& b) { b.riffSize = 100000; })},
        {"RIFF size 0xFFFFFFFF", riffWith([](WavBuilder& b) { b.riffSize = 0xFFFFFFFF; })},
        {"RIFF size 3", riffWith([](WavBuilder& b) { b.riffSize = 3; })},
        {"RIFF size ends inside fmt", riffWith([](WavBuilder& b) { b.riffSize = 20; })},
        {"no fmt", WavBuilder().Add("data", samples).Bytes()},
        {"no data", WavBuilder().Add("fmt ", fmt).Bytes()},
        {"no data, LIST after fmt", WavBuilder().Add("fmt ", fmt).Add("LIST", WavBuilder::ListInfo("x")).Bytes()},
        {"data before fmt", WavBuilder().Add("data", samples).Add("fmt ", fmt).Bytes()},
        {"fmt size beyond the file", riffWith([](WavBuilder& b) { b.chunks[0].declaredSize = 0x7FFFFFF0; })},
        {"fmt runs past the RIFF chunk", riffWith([](WavBuilder& b) {
             b.chunks[0].declaredSize = 16 + 8 + 32 + 2;
         })},
        {"odd chunk without its pad byte", WavBuilder()
                                               .Add("junk", {1, 2, 3}, -1, false)
                                               .Add("fmt ", fmt)
                                               .Add("data", samples)
                                               .Bytes()},
        {"odd fmt without its pad byte",
         WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16, 1), -1, false).Add("data", samples).Bytes()},
        {"skipped chunk size 0xFFFFFFFF", WavBuilder()
                                              .Add("junk", {1, 2, 3, 4}, 0xFFFFFFFF)
                                              .Add("fmt ", fmt)
                                              .Add("data", samples)
                                              .Bytes()},
        {"skipped chunk size 0xFFFFFFF7", WavBuilder()
                                              .Add("fmt ", fmt)
                                              .Add("junk", {1, 2, 3, 4}, 0xFFFFFFF7)
                                              .Add("data", samples)
                                              .Bytes()},
        {"LIST of size 2", WavBuilder().Add("LIST", {0, 0}).Add("fmt ", fmt).Bytes()},
        {"zero channels", fmtWith([](std::vector<uint8_t>& f) { f[2] = f[3] = 0; })},
        {"zero block align", fmtWith([](std::vector<uint8_t>& f) { f[12] = f[13] = 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWaveFile wave;
        EXPECT_EQ(ReadBytes(wave, c.bytes), E_FAIL);
        EXPECT_EQ(wave.m_pwfx, nullptr);
        EXPECT_EQ(wave.m_pData, nullptr);
    }
    for (size_t size = 0; size < 16; ++size) {
        SCOPED_TRACE("fmt of " + std::to_string(size) + " bytes");
        auto f = fmt;
        f.resize(size);
        CWaveFile wave;
        EXPECT_EQ(ReadBytes(wave, WavBuilder().Add("fmt ", f).Add("data", samples).Bytes()), E_FAIL);
        EXPECT_EQ(wave.m_pwfx, nullptr);
    }
}

// The reader takes whatever format the file states; the device decides.
TEST_F(WaveFileTest, FormatTagIsNotExamined) {
    for (uint16_t tag : {0, 2, 3, 0x55, 0xFFFE, 0xFFFF}) {
        SCOPED_TRACE(tag);
        CWaveFile wave;
        WavBuilder b;
        b.Add("fmt ", WavBuilder::Fmt(tag, 1, 8000, 16));
        b.Add("data", WavBuilder::Samples16(4));
        ASSERT_EQ(ReadBytes(wave, b.Bytes()), S_OK);
        EXPECT_EQ(wave.m_pwfx->formatTag, tag);
    }
}

// A data chunk stated longer than the file keeps the bytes that are there,
// and nothing more: a file of a few bytes that states 4 GB used to get a
// 64 MiB block of silence (and its conversion) at every load.
TEST_F(WaveFileTest, ShortDataChunkKeepsWhatIsThere) {
    const std::vector<uint8_t> have = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    struct Case {
        const char* what;
        uint16_t bits;
        int64_t stated;
    } cases[] = {
        {"16-bit, 1000 stated", 16, 1000},
        {"8-bit, 1000 stated", 8, 1000},
        {"16-bit, 0xFFFFFFF0 stated", 16, 0xFFFFFFF0},
        {"8-bit, 7 stated", 8, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WavBuilder b;
        b.Add("fmt ", WavBuilder::Fmt(1, 1, 22050, c.bits));
        b.Add("data", have, c.stated);
        CWaveFile wave;
        ASSERT_EQ(ReadBytes(wave, b.Bytes()), S_OK);
        ASSERT_EQ(wave.m_dwSize, have.size());
        EXPECT_EQ(std::memcmp(wave.m_pData, have.data(), have.size()), 0);
    }
}

// Every prefix of a file, and every single-byte change of its headers,
// reads or fails without a read outside the bytes.
TEST_F(WaveFileTest, TruncatedAndCorruptedFilesNeverReadOutside) {
    WavBuilder b;
    b.Add("LIST", WavBuilder::ListInfo("abc"));
    b.Add("fmt ", WavBuilder::Fmt(1, 2, 22050, 16, 2));
    b.Add("data", WavBuilder::Samples16(10));
    const auto bytes = b.Bytes();
    for (size_t n = 0; n <= bytes.size(); ++n) {
        CWaveFile wave;
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        const HRESULT hr = ReadBytes(wave, cut);
        EXPECT_TRUE(hr == S_OK || hr == E_FAIL);
        if (hr == S_OK) {
            EXPECT_LE(wave.m_dwSize, 40u);
        }
    }
    for (size_t at = 0; at < 80 && at < bytes.size(); ++at) {
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            auto bad = bytes;
            bad[at] = v;
            CWaveFile wave;
            const HRESULT hr = ReadBytes(wave, bad);
            EXPECT_TRUE(hr == S_OK || hr == E_FAIL);
        }
    }
}

TEST_F(WaveFileTest, ReadsFilesByName) {
    ScratchDir dir("wav-read");
    dir.Write("a.wav", Standard(20).Bytes());
    CWaveFile wave;
    ASSERT_EQ(wave.Read(dir.File("a.wav")), S_OK);
    EXPECT_EQ(wave.m_dwSize, 40u);
    EXPECT_EQ(wave.Read(dir.File("missing.wav")), E_FAIL);
    EXPECT_EQ(wave.m_pwfx, nullptr);
    EXPECT_EQ(wave.m_pData, nullptr);
    EXPECT_EQ(wave.Read(dir.Path()), E_FAIL);
}

// ---------------------------------------------------------------------------
// CSound

class SoundTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        dir = std::make_unique<ScratchDir>("sound");
        cd = std::make_unique<WorkingDir>(dir->Path());
        plays.clear();
    }
    void TearDown() override {
        cd.reset();
        dir.reset();
        HeadlessFixture::TearDown();
    }
    // Peak absolute sample of the next `frames` mixed frames. What the voices
    // play comes out `latency` frames later (the limiter looks ahead).
    int Peak(uint32_t frames) {
        int peak = 0;
        for (int16_t s : headless->MixAudio(frames)) peak = std::max(peak, std::abs(int(s)));
        return peak;
    }

    struct Play {
        std::string name;
        BOOL looping;
    };
    static std::vector<Play> plays;
    struct Observer : CSoundObserver {
        void OnSoundPlayed(const std::string& name, BOOL looping) override { plays.push_back({name, looping}); }
    };
    static Observer observer;

    const uint32_t latency = plat::Mixer(plat::DeviceFormat{}).LatencyFrames();
    std::unique_ptr<ScratchDir> dir;
    std::unique_ptr<WorkingDir> cd;
};
std::vector<SoundTest::Play> SoundTest::plays;
SoundTest::Observer SoundTest::observer;

TEST_F(SoundTest, DeviceCreationAndRelease) {
    EXPECT_EQ(g_pDirectSound, nullptr);
    EXPECT_EQ(CreateSoundDevice(nullptr), S_OK);
    EXPECT_NE(g_pDirectSound, nullptr);
    ReleaseSoundDevice();
    EXPECT_EQ(g_pDirectSound, nullptr);
    ReleaseSoundDevice();

    faults->soundCreate = true;
    EXPECT_EQ(CreateSoundDevice(nullptr), E_FAIL);
    EXPECT_EQ(g_pDirectSound, nullptr);

    // A refused cooperative level fails, but the device stays.
    faults->soundCreate = false;
    faults->soundCooperative = true;
    EXPECT_EQ(CreateSoundDevice(nullptr), E_FAIL);
    EXPECT_NE(g_pDirectSound, nullptr);
}

TEST_F(SoundTest, LoadedSoundPlaysStopsAndPlaysAgain) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    dir->Write("a.wav", Standard(2205).Bytes());  // 0.1 s
    CSound snd;
    EXPECT_EQ(snd.m_pBuffer, nullptr);
    EXPECT_EQ(snd.m_bPlaying, 0);
    EXPECT_EQ(snd.m_nAge, 0);
    snd.Load("a.wav");
    EXPECT_EQ(snd.m_strFileName, "a.wav");
    ASSERT_NE(snd.m_pBuffer, nullptr);
    EXPECT_EQ(snd.m_pBuffer->Size(), 4410u);

    EXPECT_EQ(snd.Stop(), S_OK);  // never played: nothing happens
    EXPECT_EQ(Peak(100), 0);
    EXPECT_EQ(snd.Play(FALSE), S_OK);
    EXPECT_EQ(snd.m_bPlaying, 1);
    ASSERT_EQ(headless->PlayedSounds().size(), 1u);
    EXPECT_EQ(headless->PlayedSounds()[0].buffer, snd.m_pBuffer.get());
    EXPECT_FALSE(headless->PlayedSounds()[0].looping);
    EXPECT_GT(Peak(1000), 0);
    EXPECT_EQ(snd.Stop(), S_OK);
    EXPECT_EQ(snd.m_bPlaying, 0);
    EXPECT_FALSE(snd.m_pBuffer->IsPlaying());
    Peak(latency);
    EXPECT_EQ(Peak(1000), 0);

    // Played once to its end it falls silent, though still marked playing.
    EXPECT_EQ(snd.Play(FALSE), S_OK);
    EXPECT_GT(Peak(4410), 0);
    Peak(1000);
    EXPECT_EQ(Peak(1000), 0);
    EXPECT_EQ(snd.m_bPlaying, 1);
    // A looping one keeps sounding.
    EXPECT_EQ(snd.Play(TRUE), S_OK);
    Peak(4410 * 3);
    EXPECT_GT(Peak(4410), 0);
    EXPECT_TRUE(headless->PlayedSounds().back().looping);
}

TEST_F(SoundTest, PlayReportsEveryCallFirst) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    dir->Write("ok.wav", Standard().Bytes());
    CSound good;
    good.m_pObserver = &observer;
    good.Load("ok.wav");
    CSound missing;
    missing.m_pObserver = &observer;
    missing.Load("nothere.wav");
    CSound never;  // never loaded: no name
    never.m_pObserver = &observer;
    CSound unheard;  // nobody listens
    unheard.Load("ok.wav");
    EXPECT_EQ(unheard.Play(FALSE), S_OK);
    EXPECT_EQ(good.Play(TRUE), S_OK);
    EXPECT_EQ(missing.Play(FALSE), E_FAIL);
    EXPECT_EQ(never.Play(7), E_FAIL);
    EXPECT_EQ(good.Play(FALSE), S_OK);
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays[0].name, "ok.wav");
    EXPECT_EQ(plays[0].looping, TRUE);
    EXPECT_EQ(plays[1].name, "nothere.wav");
    EXPECT_EQ(plays[1].looping, FALSE);
    EXPECT_EQ(plays[2].name, "");
    EXPECT_EQ(plays[2].looping, 7);
    EXPECT_EQ(plays[3].looping, FALSE);
    good.m_pObserver = nullptr;
    good.Play(TRUE);
    EXPECT_EQ(plays.size(), 4u);
}

// Whatever goes wrong, the sound is silent: no buffer, Play and Stop fail,
// and the name is kept.
TEST_F(SoundTest, FailuresGiveASilentSound) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: no file at all
        bool device;
        bool bufferFault;
    } cases[] = {
        {"no file", {}, true, false},
        {"no device", Standard().Bytes(), false, false},
        {"buffer refused", Standard().Bytes(), true, true},
        {"not a WAV", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, true, false},
        {"no data", WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16)).Bytes(), true, false},
        {"empty data", WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16)).Add("data", {}).Bytes(), true,
         false},
        {"MP3 format tag",
         WavBuilder().Add("fmt ", WavBuilder::Fmt(0x55, 1, 22050, 16)).Add("data", WavBuilder::Samples16(9)).Bytes(),
         true, false},
        {"24-bit samples",
         WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 24)).Add("data", WavBuilder::Samples16(9)).Bytes(),
         true, false},
        {"rate 0",
         WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 0, 16)).Add("data", WavBuilder::Samples16(9)).Bytes(), true,
         false},
        {"300 channels",
         WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 300, 8000, 16)).Add("data", WavBuilder::Samples16(900)).Bytes(),
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseSoundDevice();
        if (c.device) {
            ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
        }
        faults->soundBuffer = c.bufferFault;
        if (!c.bytes.empty()) dir->Write("s.wav", c.bytes);
        else std::remove(dir->File("s.wav").c_str());
        CSound snd;
        snd.Load("s.wav");
        EXPECT_EQ(snd.m_strFileName, "s.wav");
        EXPECT_EQ(snd.m_pBuffer, nullptr);
        EXPECT_EQ(snd.Play(TRUE), E_FAIL);
        EXPECT_EQ(snd.m_bPlaying, 0);
        EXPECT_EQ(snd.Stop(), E_FAIL);
    }
    EXPECT_TRUE(headless->PlayedSounds().empty());
    EXPECT_EQ(Peak(1000), 0);
}

TEST_F(SoundTest, ManySoundsAtOnceAndDeletingStopsOne) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    dir->Write("a.wav", Standard(22050).Bytes());
    auto first = std::make_unique<CSound>();
    auto second = std::make_unique<CSound>();
    first->Load("a.wav");
    second->Load("a.wav");
    ASSERT_NE(first->m_pBuffer, nullptr);
    ASSERT_NE(second->m_pBuffer, nullptr);
    EXPECT_NE(first->m_pBuffer.get(), second->m_pBuffer.get());
    first->Play(FALSE);
    const int one = Peak(latency + 100);
    first->Stop();
    Peak(latency);
    first->Play(FALSE);
    second->Play(FALSE);
    const int two = Peak(latency + 100);
    EXPECT_GT(two, one);  // the same samples started together: one voice, a little louder
    first.reset();
    second.reset();
    Peak(latency);
    EXPECT_EQ(Peak(100), 0);
    // The buffers may outlive the device.
    auto late = std::make_unique<CSound>();
    late->Load("a.wav");
    ReleaseSoundDevice();
    EXPECT_EQ(late->Play(FALSE), S_OK);
    late.reset();
}

// WAV files written by sox, as they are and edited: LIST chunks before
// "fmt " and between "fmt " and "data", an 18-byte "fmt ".
TEST_F(SoundTest, SoxFiles) {
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    ASSERT_TRUE(RunQuiet("sox -n -r 22050 -b 16 -c 1 m16.wav synth 0.05 sine 440"));
    ASSERT_TRUE(RunQuiet("sox -n -r 44100 -b 16 -c 2 s16.wav synth 0.05 sine 440"));
    ASSERT_TRUE(RunQuiet("sox -n -r 11025 -b 8 -e unsigned-integer -c 1 u8.wav synth 0.05 sine 440"));
    ASSERT_TRUE(RunQuiet("sox -n -r 22050 -b 32 -e floating-point -c 1 f32.wav synth 0.05 sine 440"));

    const WavBuilder mono = WavBuilder::Parse(dir->Read("m16.wav"));
    const int fmtAt = mono.Find("fmt ");
    const int dataAt = mono.Find("data");
    ASSERT_GE(fmtAt, 0);
    ASSERT_GT(dataAt, fmtAt);
    const std::vector<uint8_t> samples = mono.chunks[size_t(dataAt)].payload;

    WavBuilder before = mono;
    before.chunks.insert(before.chunks.begin() + fmtAt, WavChunk{"LIST", WavBuilder::ListInfo("made by sox")});
    dir->Write("list_before.wav", before.Bytes());
    WavBuilder between = mono;
    between.chunks.insert(between.chunks.begin() + dataAt,
                          WavChunk{"LIST", WavBuilder::ListInfo("a comment of odd size")});
    dir->Write("list_between.wav", between.Bytes());
    WavBuilder fmt18 = mono;
    fmt18.chunks[size_t(fmtAt)].payload.resize(18, 0);
    dir->Write("fmt18.wav", fmt18.Bytes());

    for (const char* name : {"m16.wav", "list_before.wav", "list_between.wav", "fmt18.wav"}) {
        SCOPED_TRACE(name);
        CWaveFile wave;
        ASSERT_EQ(wave.Read(name), S_OK);
        EXPECT_EQ(wave.m_pwfx->channels, 1);
        EXPECT_EQ(wave.m_pwfx->samplesPerSec, 22050u);
        EXPECT_EQ(wave.m_pwfx->cbSize, 0);
        ASSERT_EQ(wave.m_dwSize, samples.size());
        EXPECT_EQ(std::memcmp(wave.m_pData, samples.data(), samples.size()), 0);
        CSound snd;
        snd.Load(name);
        ASSERT_NE(snd.m_pBuffer, nullptr);
        snd.Play(FALSE);
        EXPECT_GT(Peak(latency + 200), 1000);
        snd.Stop();
        Peak(latency);
    }
    for (const char* name : {"s16.wav", "u8.wav"}) {
        SCOPED_TRACE(name);
        CSound snd;
        snd.Load(name);
        ASSERT_NE(snd.m_pBuffer, nullptr);
        snd.Play(FALSE);
        EXPECT_GT(Peak(latency + 200), 1000);
        snd.Stop();
        Peak(latency);
    }
    // sox's float file has an 18-byte "fmt " and a "fact" chunk before the
    // data: it reads, but the device takes only 8- and 16-bit PCM.
    CWaveFile wave;
    ASSERT_EQ(wave.Read("f32.wav"), S_OK);
    EXPECT_EQ(wave.m_pwfx->formatTag, 3);
    EXPECT_EQ(wave.m_pwfx->bitsPerSample, 32);
    CSound f32;
    f32.Load("f32.wav");
    EXPECT_EQ(f32.m_pBuffer, nullptr);
}

// How many lines of `text` name `name`.
int LinesNaming(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += line.find(name) != std::string::npos;
    return lines;
}

// A named pipe in place of a sound file: nobody will ever write into it, and
// opening it for reading used to wait for a writer for ever. It is refused at
// once, with one line naming it, and the sound is silent.
TEST_F(SoundTest, NamedPipeInPlaceOfASoundIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    const std::string path = dir->File("pipe.wav");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Should a load wait for a writer, this opens the other end (after long
    // enough that a load that does not wait is surely over), so that the
    // test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool rescued = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
        rescued = true;
        lock.unlock();
        for (int i = 0; i < 100; ++i) {
            std::unique_lock<std::mutex> again(mutex);
            if (done) return;
            again.unlock();
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    ::testing::internal::CaptureStderr();
    CSound snd;
    snd.Load("pipe.wav");
    CWaveFile wave;
    const HRESULT read = wave.Read("pipe.wav");
    const std::string err = ::testing::internal::GetCapturedStderr();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    cv.notify_all();
    guard.join();
    EXPECT_FALSE(rescued) << "the load waited for a writer";
    EXPECT_EQ(snd.m_pBuffer, nullptr);
    EXPECT_EQ(snd.Play(FALSE), E_FAIL);
    EXPECT_EQ(read, E_FAIL);
    EXPECT_EQ(wave.m_pData, nullptr);
    EXPECT_EQ(LinesNaming(err, "pipe.wav"), 1) << err;
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}

// A file of a few bytes whose data chunk states 4 GB: the sound holds the
// bytes that are there, not 64 MiB of silence.
TEST_F(SoundTest, ForgedDataSizeCostsOnlyTheBytesThere) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    const std::vector<uint8_t> samples = WavBuilder::Samples16(100);
    dir->Write("forged.wav",
               WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16)).Add("data", samples, 0xFFFFFFF0).Bytes());
    CSound snd;
    snd.Load("forged.wav");
    ASSERT_NE(snd.m_pBuffer, nullptr);
    EXPECT_EQ(snd.m_pBuffer->Size(), samples.size());
    ASSERT_EQ(snd.Play(FALSE), S_OK);
    EXPECT_GT(Peak(latency + 200), 0);
    EXPECT_FALSE(snd.m_pBuffer->IsPlaying());  // 100 samples at 22050 Hz: 200 frames
}

// Thirteen files of 700 KB at 1 kHz came to 2.4 GB once resampled to the
// device's 44.1 kHz stereo (124 MB each). All sounds together stay within
// the device's sound memory of 256 MiB: two of them fit, the others stay
// silent, each named once on standard error, and the memory comes back when
// a sound goes.
TEST_F(SoundTest, SoundMemoryIsBoundedWhateverTheFiles) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    std::vector<uint8_t> data(700000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0x80 + ((i & 4) ? 50 : -50));
    const std::vector<uint8_t> file = WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 1000, 8)).Add("data", data).Bytes();
    auto name = [](int i) { return "slow" + std::to_string(i) + ".wav"; };
    for (int i = 0; i < 13; ++i) dir->Write(name(i), file);

    ::testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<CSound>> sounds;
    for (int i = 0; i < 13; ++i) {
        sounds.push_back(std::make_unique<CSound>());
        sounds.back()->Load(name(i));
    }
    sounds.push_back(std::make_unique<CSound>());
    sounds.back()->Load(name(12));  // refused again: no second line
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(name(i));
        if (i < 2) {
            EXPECT_NE(sounds[size_t(i)]->m_pBuffer, nullptr);
            EXPECT_EQ(LinesNaming(err, name(i)), 0);
        } else {
            EXPECT_EQ(sounds[size_t(i)]->m_pBuffer, nullptr);
            EXPECT_EQ(sounds[size_t(i)]->Play(FALSE), E_FAIL);
            EXPECT_EQ(LinesNaming(err, name(i)), 1) << err;
        }
    }
    ASSERT_EQ(sounds[0]->Play(FALSE), S_OK);
    EXPECT_GT(Peak(latency + 1000), 10000);
    sounds.clear();
    CSound again;
    again.Load(name(12));
    EXPECT_NE(again.m_pBuffer, nullptr);
}

// A one-shot sound is read from its file at every play. An unchanged file is
// taken apart once and the same samples are used again; a changed or
// removed file is read again, and a file changed a moment ago is not kept.
TEST_F(SoundTest, UnchangedFileIsTakenApartOnceAndAChangedOneAgain) {
    ASSERT_EQ(CreateSoundDevice(nullptr), S_OK);
    auto file = [](int16_t first) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 400; ++i) {
            const auto v = static_cast<uint16_t>(first + i * 13);
            bytes.push_back(uint8_t(v & 0xFF));
            bytes.push_back(uint8_t(v >> 8));
        }
        return bytes;
    };
    auto write = [&](const std::vector<uint8_t>& samples, time_t age) {
        dir->Write("shot.wav", WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16)).Add("data", samples).Bytes());
        if (age == 0) return;
        const timespec when{std::time(nullptr) - age, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, "shot.wav", times, 0), 0);
    };
    auto read = [](std::vector<uint8_t>* out) {
        CWaveFile wave;
        if (FAILED(wave.Read("shot.wav"))) return false;
        out->assign(wave.m_pData, wave.m_pData + wave.m_dwSize);
        return true;
    };
    const auto a = file(100);
    const auto b = file(-3000);
    std::vector<uint8_t> got;

    write(a, 3600);
    const size_t hits = CWaveFile::CacheHits();
    CSound first;
    first.Load("shot.wav");
    CSound second;
    second.Load("shot.wav");
    ASSERT_NE(second.m_pBuffer, nullptr);
    EXPECT_EQ(CWaveFile::CacheHits(), hits + 1);
    ASSERT_TRUE(read(&got));
    EXPECT_EQ(got, a);
    EXPECT_EQ(CWaveFile::CacheHits(), hits + 2);
    EXPECT_EQ(second.Play(FALSE), S_OK);
    EXPECT_GT(Peak(latency + 100), 0);

    // Changed: other samples of the same size, another time.
    write(b, 3599);
    ASSERT_TRUE(read(&got));
    EXPECT_EQ(got, b);
    EXPECT_EQ(CWaveFile::CacheHits(), hits + 2);
    // Rewritten in place, same size, its time in the same second as before:
    // the new bytes (silence) are played, and then the old ones again.
    const std::vector<uint8_t> silent(a.size(), 0);
    auto rewrite = [&](const std::vector<uint8_t>& samples, long nanoseconds) {
        const std::vector<uint8_t> bytes =
            WavBuilder().Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16)).Add("data", samples).Bytes();
        FILE* f = std::fopen("shot.wav", "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(std::fclose(f), 0);
        const timespec when{std::time(nullptr) - 3000, nanoseconds};
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, "shot.wav", times, 0), 0);
    };
    const struct {
        const std::vector<uint8_t>* samples;
        long nanoseconds;
        bool heard;
    } rewrites[] = {{&a, 0, true}, {&silent, 500000000, false}, {&a, 0, true}, {&silent, 1, false}};
    for (const auto& r : rewrites) {
        SCOPED_TRACE(r.nanoseconds);
        rewrite(*r.samples, r.nanoseconds);
        const size_t before = CWaveFile::CacheHits();
        for (int load = 0; load < 2; ++load) {
            // Read afresh, then taken apart from what was kept.
            CSound shot;
            shot.Load("shot.wav");
            ASSERT_NE(shot.m_pBuffer, nullptr);
            Peak(latency + 1000);
            ASSERT_EQ(shot.Play(FALSE), S_OK);
            EXPECT_EQ(Peak(latency + 100) > 0, r.heard);
            EXPECT_EQ(CWaveFile::CacheHits(), before + size_t(load));
        }
    }
    const size_t rewritten = CWaveFile::CacheHits() - (hits + 2);
    // Removed: no sound.
    ASSERT_EQ(std::remove("shot.wav"), 0);
    CSound gone;
    gone.Load("shot.wav");
    EXPECT_EQ(gone.m_pBuffer, nullptr);
    // Written just now, twice, same size: read afresh each time.
    write(a, 0);
    ASSERT_TRUE(read(&got));
    EXPECT_EQ(got, a);
    write(b, 0);
    ASSERT_TRUE(read(&got));
    EXPECT_EQ(got, b);
    EXPECT_EQ(CWaveFile::CacheHits(), hits + 2 + rewritten);
}

}  // namespace
