// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sound buffers, the mixer and its limiter: the voices on their own (the sum
// before the limiter), then what comes out, through the headless backend.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/HeadlessFixture.h"
#include "platform/audio.h"

namespace {

using plat::SoundBuffer;
using plat::WaveFormat;

// 16-bit stereo at the mixer's own rate: samples pass through unchanged.
const WaveFormat kNative{1, 2, plat::kHeadlessAudioRate, plat::kHeadlessAudioRate * 4, 4, 16, 0};
const plat::DeviceFormat kDevice{plat::kHeadlessAudioRate, 2};

// Every sample of a block (converting what is left).
std::vector<int16_t> SamplesOf(const plat::SampleBlock& block) {
    const int16_t* p = block.Frames(0, block.Size() / 2);
    return std::vector<int16_t>(p, p + block.Size());
}

// A native buffer whose frame i holds (left(i), right(i)).
template <typename Left, typename Right>
std::unique_ptr<SoundBuffer> Native(plat::SoundDevice& device, int frames, Left left, Right right) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<int16_t>(left(i)));
        s.push_back(static_cast<int16_t>(right(i)));
    }
    std::unique_ptr<SoundBuffer> b;
    EXPECT_EQ(device.CreateSoundBuffer(kNative, static_cast<uint32_t>(s.size() * 2), &b), S_OK);
    if (!b) return b;
    void* p1;
    uint32_t n1;
    void* p2;
    uint32_t n2;
    EXPECT_EQ(b->Lock(0, static_cast<uint32_t>(s.size() * 2), &p1, &n1, &p2, &n2), S_OK);
    EXPECT_EQ(n1, s.size() * 2);
    EXPECT_EQ(n2, 0u);
    std::memcpy(p1, s.data(), s.size() * 2);
    b->Unlock(p1, n1, nullptr, 0);
    return b;
}

std::unique_ptr<SoundBuffer> Filled(plat::SoundDevice& device, const WaveFormat& f, const void* data, size_t bytes) {
    std::unique_ptr<SoundBuffer> b;
    EXPECT_EQ(device.CreateSoundBuffer(f, static_cast<uint32_t>(bytes), &b), S_OK);
    if (!b) return b;
    void* p1;
    uint32_t n1;
    EXPECT_EQ(b->Lock(0, static_cast<uint32_t>(bytes), &p1, &n1, nullptr, nullptr), S_OK);
    std::memcpy(p1, data, bytes);
    b->Unlock(p1, n1, nullptr, 0);
    return b;
}

int Ramp(int i) { return 100 + i; }
int Loud(int) { return 20000; }
int LoudNegative(int) { return -20000; }

std::vector<int16_t> Seq(std::initializer_list<std::pair<int, int>> runs) {
    // {first, count}: first, first+1, ... (count values); first 0 with count means zeros.
    std::vector<int16_t> v;
    for (auto [first, count] : runs) {
        for (int i = 0; i < count; ++i) v.push_back(static_cast<int16_t>(first == 0 ? 0 : first + i));
    }
    return v;
}

// ---------------------------------------------------------------------------
// The voices: positions, looping, stopping, conversion, seen in their sum.

// Bytes that differ from one another and from one seed to the next.
std::vector<uint8_t> NoiseBytes(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    for (uint8_t& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

class VoiceTest : public ::testing::Test {
protected:
    // Left channel of the voices' sum over the next `frames` frames.
    std::vector<int16_t> Left(uint32_t frames) {
        std::vector<float> sum(frames * 2u);
        mixer->MixVoices(sum.data(), frames);
        std::vector<int16_t> left;
        for (uint32_t i = 0; i < frames; ++i) left.push_back(static_cast<int16_t>(std::lround(sum[i * 2])));
        return left;
    }
    std::vector<float> Sum(uint32_t frames) {
        std::vector<float> sum(frames * 2u);
        mixer->MixVoices(sum.data(), frames);
        return sum;
    }

    std::shared_ptr<plat::Mixer> mixer = std::make_shared<plat::Mixer>(kDevice);
    plat::MixerSoundDevice device{mixer, nullptr};
};

// A long sound (the music) is converted as the mixer reaches it, piece by
// piece: wherever it starts, however it loops and after its bytes are
// written again, the voices' sum is the whole sound converted at once.
TEST_F(VoiceTest, LongSoundPlaysAsIfConvertedAtOnce) {
    const WaveFormat stereo22k{1, 2, 22050, 22050 * 4, 4, 16, 0};
    const size_t frames = 70000;  // more than four of the converter's pieces
    auto noise = [&](uint32_t seed) {
        std::vector<int16_t> v(frames * 2);
        for (int16_t& x : v) {
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768) / 4;
        }
        return v;
    };
    auto load = [](SoundBuffer& b, const std::vector<int16_t>& v) {
        void* p1;
        uint32_t n1;
        ASSERT_EQ(b.Lock(0, b.Size(), &p1, &n1, nullptr, nullptr), S_OK);
        std::memcpy(p1, v.data(), n1);
        b.Unlock(p1, n1, nullptr, 0);
    };
    auto converted = [&](const std::vector<int16_t>& v) {
        std::vector<int16_t> out;
        EXPECT_TRUE(plat::ConvertPcm(stereo22k, reinterpret_cast<const uint8_t*>(v.data()), v.size() * 2, kDevice,
                                     &out));
        return out;
    };
    const std::vector<int16_t> first = noise(1);
    const std::vector<int16_t> second = noise(2);
    const std::vector<int16_t> want1 = converted(first);
    const std::vector<int16_t> want2 = converted(second);
    const size_t length = want1.size() / 2;  // device frames
    ASSERT_GT(frames * 4, plat::ConversionCache::kMaxRawBytes);

    struct Case {
        const char* name;
        uint32_t startFrame;  // source frame
        bool looping;
        size_t rewriteAfter;  // device frames played before the bytes are written again (0: never)
    };
    const Case cases[] = {
        {"from the start, through the loop", 0, true, 0},
        {"from the middle, once", 41000, false, 0},
        {"from near the end, looping", 69000, true, 0},
        {"written again half-way", 20000, true, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SoundBuffer> b;
        ASSERT_EQ(device.CreateSoundBuffer(stereo22k, static_cast<uint32_t>(frames * 4), &b), S_OK);
        load(*b, first);
        b->SetCurrentPosition(c.startFrame * 4);
        ASSERT_EQ(b->Play(c.looping), S_OK);
        const std::vector<int16_t>* want = &want1;
        size_t at = size_t{c.startFrame} * 2;  // device frame
        size_t played = 0;
        while (played < 3 * length) {
            if (c.rewriteAfter != 0 && played == c.rewriteAfter) {
                load(*b, second);
                want = &want2;
            }
            const std::vector<float> sum = Sum(512);
            for (size_t i = 0; i < 512; ++i, ++at, ++played) {
                if (at == length) {
                    if (!c.looping) break;
                    at = 0;
                }
                for (size_t ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(sum[i * 2 + ch], (*want)[at * 2 + ch]) << "frame " << at << " after " << played;
            }
            if (at == length && !c.looping) break;
        }
        EXPECT_EQ(b->IsPlaying(), c.looping);
    }
}

TEST_F(VoiceTest, OnceBufferStopsAtItsEndAndRewinds) {
    auto s = Native(device, 10, Ramp, Ramp);
    ASSERT_EQ(s->Play(false), S_OK);
    EXPECT_EQ(Left(15), Seq({{100, 10}, {0, 5}}));
    EXPECT_FALSE(s->IsPlaying());
    ASSERT_EQ(s->Play(false), S_OK);
    EXPECT_EQ(Left(3), Seq({{100, 3}}));
}

TEST_F(VoiceTest, LoopingBufferWrapsAndKeepsPlaying) {
    auto s = Native(device, 10, Ramp, Ramp);
    ASSERT_EQ(s->Play(true), S_OK);
    EXPECT_EQ(Left(25), Seq({{100, 10}, {100, 10}, {100, 5}}));
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(VoiceTest, PlayOnAPlayingBufferOnlyChangesLooping) {
    auto s = Native(device, 10, Ramp, Ramp);
    s->Play(false);
    EXPECT_EQ(Left(4), Seq({{100, 4}}));
    s->Play(true);  // no restart
    EXPECT_EQ(Left(10), Seq({{104, 6}, {100, 4}}));
    s->Play(false);  // the loop ends at the buffer's end
    EXPECT_EQ(Left(8), Seq({{104, 6}, {0, 2}}));
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(VoiceTest, StopKeepsThePositionAndSetCurrentPositionMovesIt) {
    auto s = Native(device, 10, Ramp, Ramp);
    s->Play(false);
    Left(3);
    s->Stop();
    EXPECT_EQ(Left(2), Seq({{0, 2}}));
    s->Play(false);
    EXPECT_EQ(Left(2), Seq({{103, 2}}));
    s->Stop();
    s->SetCurrentPosition(0);
    s->Play(false);
    EXPECT_EQ(Left(2), Seq({{100, 2}}));
    s->SetCurrentPosition(4 * 7);  // bytes: frame 7
    EXPECT_EQ(Left(2), Seq({{107, 2}}));
}

TEST_F(VoiceTest, DestroyingAPlayingBufferSilencesIt) {
    auto s = Native(device, 10, Ramp, Ramp);
    s->Play(true);
    s.reset();
    EXPECT_EQ(Left(3), Seq({{0, 3}}));
}

TEST_F(VoiceTest, NeverUnlockedBufferPlaysSilenceForItsLength) {
    std::unique_ptr<SoundBuffer> s;
    ASSERT_EQ(device.CreateSoundBuffer(kNative, 40, &s), S_OK);
    s->Play(false);
    EXPECT_EQ(Left(12), Seq({{0, 12}}));
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(VoiceTest, EightBitMonoIsConvertedToTheDeviceFormat) {
    // 22050 Hz 8-bit mono, a loud positive level (unsigned 8-bit: 128 is zero).
    const WaveFormat f{1, 1, 22050, 22050, 1, 8, 0};
    std::vector<uint8_t> data(2205, 250);
    auto s = Filled(device, f, data.data(), data.size());
    ASSERT_TRUE(s);
    s->Play(false);
    const auto mixed = Sum(6000);
    int loud = 0;
    int lastLoud = -1;
    for (int i = 0; i < 6000; ++i) {
        if (mixed[i * 2] > 20000 && mixed[i * 2 + 1] > 20000) {
            ++loud;
            lastLoud = i;
        }
    }
    // About 0.1 s at 44100 Hz on both channels, then silence.
    EXPECT_GT(loud, 4000);
    EXPECT_LT(lastLoud, 4500);
    EXPECT_FALSE(s->IsPlaying());
}

// The game starts one copy of a sound per enemy in one frame (a missed shot
// a dozen, a bomb fourteen explosions). Copies of the same samples at the
// same place sound as one voice, a little louder, instead of a dozen summed;
// each copy still plays, stops and ends on its own.
TEST_F(VoiceTest, CopiesStartedTogetherSoundAsOneSlightlyLouderVoice) {
    auto tone = [](int i) { return static_cast<int>(1000 * std::sin(i * 0.05)); };
    std::vector<std::unique_ptr<SoundBuffer>> copies;
    for (int i = 0; i < 12; ++i) copies.push_back(Native(device, 400, tone, tone));
    copies[0]->Play(false);
    const auto one = Sum(100);
    copies[0]->Stop();
    copies[0]->SetCurrentPosition(0);
    for (auto& c : copies) c->Play(false);
    const auto twelve = Sum(100);
    const float gain = plat::Mixer::MergeGain(12);
    EXPECT_NEAR(gain, std::pow(10.0, 1.5 * std::log2(12.0) / 20.0), 1e-4);
    for (size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(twelve[i], gain * one[i], 0.01f) << i;
    for (auto& c : copies) EXPECT_TRUE(c->IsPlaying());

    // One stopped: the other eleven go on as one; one started later, at
    // another place, is summed on its own.
    copies[3]->Stop();
    copies[3]->SetCurrentPosition(0);
    copies[3]->Play(false);
    const auto later = Sum(100);
    for (auto& c : copies) {
        c->Stop();
        c->SetCurrentPosition(0);
    }
    copies[0]->Play(false);
    const auto head = Sum(100);
    const auto at100 = Sum(100);
    for (size_t i = 0; i < later.size(); ++i) {
        ASSERT_NEAR(later[i], plat::Mixer::MergeGain(11) * at100[i] + head[i], 0.02f) << i;
    }

    // All end at their own end.
    for (auto& c : copies) c->Play(false);
    Sum(400);
    for (auto& c : copies) EXPECT_FALSE(c->IsPlaying());
}

TEST_F(VoiceTest, MergedCopiesRiseByOneAndAHalfDecibelsPerDoublingUpToSix) {
    const struct {
        size_t copies;
        double db;
    } cases[] = {{1, 0.0}, {2, 1.5}, {4, 3.0}, {8, 4.5}, {16, 6.0}, {14, 1.5 * std::log2(14.0)}, {64, 6.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(20.0 * std::log10(plat::Mixer::MergeGain(c.copies)), c.db, 1e-3) << c.copies;
    }
}

TEST_F(VoiceTest, RefusesFormatsItCannotPlay) {
    struct Case {
        const char* name;
        WaveFormat format;
        uint32_t bytes;
    };
    const Case cases[] = {
        {"zero size", kNative, 0},
        {"ADPCM", {2, 1, 22050, 11025, 256, 4, 0}, 100},
        {"float", {3, 2, 44100, 352800, 8, 32, 0}, 100},
        {"extensible", {0xFFFE, 2, 44100, 176400, 4, 16, 22}, 100},
        {"24-bit", {1, 2, 44100, 264600, 6, 24, 0}, 120},
        {"no channels", {1, 0, 44100, 0, 0, 16, 0}, 100},
        {"nine channels", {1, 9, 44100, 793800, 18, 16, 0}, 180},
        {"zero rate", {1, 1, 0, 0, 2, 16, 0}, 100},
        {"999 Hz", {1, 1, 999, 999, 1, 8, 0}, 100},
        {"too long once converted", {1, 1, 8000, 8000, 1, 8, 0}, 100u << 20},
        {"too long", {1, 2, 44100, 176400, 4, 16, 0}, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SoundBuffer> b;
        EXPECT_TRUE(FAILED(device.CreateSoundBuffer(c.format, c.bytes, &b))) << c.name;
        EXPECT_FALSE(b) << c.name;
    }
}

TEST_F(VoiceTest, LockChecksItsRange) {
    std::unique_ptr<SoundBuffer> b;
    ASSERT_EQ(device.CreateSoundBuffer(kNative, 400, &b), S_OK);
    EXPECT_EQ(b->Size(), 400u);
    void* p1;
    uint32_t n1;
    void* p2;
    uint32_t n2;
    EXPECT_EQ(b->Lock(0, 401, &p1, &n1, &p2, &n2), E_INVALIDARG);
    EXPECT_EQ(b->Lock(400, 1, &p1, &n1, &p2, &n2), E_INVALIDARG);
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2), E_INVALIDARG);
    // A range past the end wraps to the start.
    ASSERT_EQ(b->Lock(300, 200, &p1, &n1, &p2, &n2), S_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 300);
    b->Unlock(p1, n1, p2, n2);
}

// What a buffer was given is what a later Lock finds, whichever way the
// buffer keeps it: bytes shared with the conversion cache (a sound loaded
// again), bytes of its own, written through the mixer's reused block or
// not (two buffers locked at once, a sound too large for the cache, a
// buffer gone while locked), with silence or a partial frame at the end.
TEST_F(VoiceTest, ALaterLockFindsTheBytesWritten) {
    const WaveFormat mono16{1, 1, 22050, 44100, 2, 16, 0};
    const WaveFormat mono8{1, 1, 22050, 22050, 1, 8, 0};
    auto lockAll = [](SoundBuffer& b) -> uint8_t* {
        void* p = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(b.Lock(0, b.Size(), &p, &n, nullptr, nullptr), S_OK);
        EXPECT_EQ(n, b.Size());
        return static_cast<uint8_t*>(p);
    };
    auto make = [&](const WaveFormat& f, const std::vector<uint8_t>& bytes) {
        std::unique_ptr<SoundBuffer> b;
        EXPECT_EQ(device.CreateSoundBuffer(f, static_cast<uint32_t>(bytes.size()), &b), S_OK);
        return b;
    };
    auto expectHolds = [&](SoundBuffer& b, const std::vector<uint8_t>& bytes) {
        uint8_t* p = lockAll(b);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), p));
        b.Unlock(p, b.Size(), nullptr, 0);
    };

    struct Case {
        const char* name;
        WaveFormat format;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> trailingSilence = NoiseBytes(3000, 1);
    std::fill(trailingSilence.begin() + 2000, trailingSilence.end(), 0);
    std::vector<uint8_t> silentThenPartial = trailingSilence;
    silentThenPartial.push_back(0x7F);  // a half frame after the silence
    std::vector<uint8_t> eightBit = NoiseBytes(1500, 2);
    std::fill(eightBit.begin() + 1000, eightBit.end(), 0x80);
    const Case cases[] = {
        {"plain", mono16, NoiseBytes(4000, 3)},
        {"trailing silence", mono16, trailingSilence},
        {"silence, then half a frame", mono16, silentThenPartial},
        {"8-bit with its silence", mono8, eightBit},
        {"larger than the cache keeps", mono16, NoiseBytes(plat::ConversionCache::kMaxRawBytes + 2, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first buffer converts, the second finds the same bytes kept.
        for (int copy = 0; copy < 2; ++copy) {
            auto b = make(c.format, c.bytes);
            uint8_t* p = lockAll(*b);
            ASSERT_NE(p, nullptr);
            std::memcpy(p, c.bytes.data(), c.bytes.size());
            b->Unlock(p, b->Size(), nullptr, 0);
            expectHolds(*b, c.bytes);
            expectHolds(*b, c.bytes);  // and again after being made anew
        }
    }

    // Two locked at once; one dropped while locked, then another.
    const std::vector<uint8_t> a = NoiseBytes(2000, 5);
    const std::vector<uint8_t> b = NoiseBytes(2000, 6);
    auto first = make(mono16, a);
    auto second = make(mono16, b);
    uint8_t* pa = lockAll(*first);
    uint8_t* pb = lockAll(*second);
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa, pb);
    std::memcpy(pa, a.data(), a.size());
    std::memcpy(pb, b.data(), b.size());
    second->Unlock(pb, second->Size(), nullptr, 0);
    first->Unlock(pa, first->Size(), nullptr, 0);
    expectHolds(*first, a);
    expectHolds(*second, b);
    {
        auto gone = make(mono16, a);
        ASSERT_NE(lockAll(*gone), nullptr);
    }
    const std::vector<uint8_t> c = NoiseBytes(2000, 7);
    auto third = make(mono16, c);
    uint8_t* pc = lockAll(*third);
    ASSERT_NE(pc, nullptr);
    std::memcpy(pc, c.data(), c.size());
    third->Unlock(pc, third->Size(), nullptr, 0);
    expectHolds(*third, c);
    expectHolds(*first, a);
}

// A buffer filled with shared bytes (a sound file's, as the reader keeps
// them) plays what a Lock, a copy and an Unlock of them would; the bytes are
// never written: a later Lock writes into a copy of the buffer's own.
TEST_F(VoiceTest, FilledBuffersShareTheBytesAndALockWritesIntoACopy) {
    const WaveFormat mono16{1, 1, 22050, 44100, 2, 16, 0};
    const WaveFormat mono8{1, 1, 22050, 22050, 1, 8, 0};
    auto make = [&](const WaveFormat& f, size_t bytes) {
        std::unique_ptr<SoundBuffer> b;
        EXPECT_EQ(device.CreateSoundBuffer(f, static_cast<uint32_t>(bytes), &b), S_OK);
        return b;
    };
    // The voices' sum of one buffer played alone from its start.
    auto played = [&](SoundBuffer& b, uint32_t frames) {
        b.SetCurrentPosition(0);
        EXPECT_EQ(b.Play(false), S_OK);
        std::vector<float> sum = Sum(frames);
        b.Stop();
        return sum;
    };
    auto holds = [](SoundBuffer& b) {
        void* p = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(b.Lock(0, b.Size(), &p, &n, nullptr, nullptr), S_OK);
        std::vector<uint8_t> v(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
        b.Unlock(p, n, nullptr, 0);
        return v;
    };

    struct Case {
        const char* name;
        WaveFormat format;
        std::vector<uint8_t> bytes;
        size_t bufferBytes;  // 0: the bytes' size
    };
    std::vector<uint8_t> trailingSilence = NoiseBytes(3000, 11);
    std::fill(trailingSilence.begin() + 2000, trailingSilence.end(), 0);
    std::vector<uint8_t> eightBit = NoiseBytes(1500, 12);
    std::fill(eightBit.begin() + 1000, eightBit.end(), 0x80);
    const Case cases[] = {
        {"plain", mono16, NoiseBytes(4000, 13), 0},
        {"trailing silence", mono16, trailingSilence, 0},
        {"8-bit with its silence", mono8, eightBit, 0},
        {"larger than the cache keeps", mono16, NoiseBytes(plat::ConversionCache::kMaxRawBytes + 2, 14), 0},
        {"shorter than the buffer", mono16, NoiseBytes(1000, 15), 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = c.bufferBytes ? c.bufferBytes : c.bytes.size();
        std::vector<uint8_t> whole(size, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), whole.begin());
        const auto frames = static_cast<uint32_t>(size / c.format.blockAlign * 2 + 100);
        auto reference = make(c.format, size);
        ASSERT_NE(reference, nullptr);
        void* p = nullptr;
        uint32_t n = 0;
        ASSERT_EQ(reference->Lock(0, static_cast<uint32_t>(c.bytes.size()), &p, &n, nullptr, nullptr), S_OK);
        std::memcpy(p, c.bytes.data(), c.bytes.size());
        reference->Unlock(p, n, nullptr, 0);
        const std::vector<float> expected = played(*reference, frames);
        reference.reset();

        const auto shared = std::make_shared<const std::vector<uint8_t>>(c.bytes);
        auto first = make(c.format, size);
        auto second = make(c.format, size);
        ASSERT_TRUE(first && second);
        ASSERT_EQ(first->Fill(shared), S_OK);
        ASSERT_EQ(second->Fill(shared), S_OK);
        EXPECT_EQ(played(*first, frames), expected);
        EXPECT_EQ(played(*second, frames), expected);

        // Written into through a Lock: the shared bytes and the other
        // buffer stay as they were.
        const std::vector<uint8_t> other = NoiseBytes(size, 16);
        ASSERT_EQ(first->Lock(0, static_cast<uint32_t>(size), &p, &n, nullptr, nullptr), S_OK);
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), static_cast<uint8_t*>(p)));
        std::memcpy(p, other.data(), other.size());
        first->Unlock(p, n, nullptr, 0);
        EXPECT_EQ(*shared, c.bytes);
        EXPECT_EQ(holds(*first), other);
        EXPECT_EQ(holds(*second), whole);
        EXPECT_EQ(played(*second, frames), expected);
        EXPECT_NE(played(*first, frames), expected);
    }

    // Not while locked, and never more than the buffer holds.
    auto b = make(mono16, 100);
    void* p = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(b->Lock(0, 100, &p, &n, nullptr, nullptr), S_OK);
    EXPECT_EQ(b->Fill(std::make_shared<const std::vector<uint8_t>>(100, uint8_t{1})), E_FAIL);
    b->Unlock(p, n, nullptr, 0);
    EXPECT_EQ(b->Fill(std::make_shared<const std::vector<uint8_t>>(102, uint8_t{1})), E_INVALIDARG);
    EXPECT_EQ(b->Fill(nullptr), E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Sound memory: all buffers of a mixer together stay within its limit;
// copies of one sound share their converted samples.

TEST(SoundMemoryTest, BuffersStayWithinTheLimitAndCopiesShareTheirSamples) {
    constexpr size_t kSound = 64u << 10;  // bytes of native samples: 64 KiB raw, 64 KiB converted
    auto mixer = std::make_shared<plat::Mixer>(kDevice, 16 * kSound);
    plat::MixerSoundDevice device(mixer, nullptr);
    auto wave = [](int i) { return (i * 7) % 3000 - 1500; };
    std::vector<std::unique_ptr<SoundBuffer>> copies;
    for (;;) {
        std::unique_ptr<SoundBuffer> b;
        const HRESULT hr = device.CreateSoundBuffer(kNative, kSound, &b);
        if (hr == E_OUTOFMEMORY) break;
        ASSERT_EQ(hr, S_OK);
        b.reset();
        copies.push_back(Native(device, kSound / 4, wave, wave));
        ASSERT_LE(mixer->Memory()->Used(), mixer->Memory()->Limit());
        ASSERT_LT(copies.size(), 64u);
    }
    // Eight would fit with a conversion each; shared, a dozen and more do.
    EXPECT_GE(copies.size(), 12u);
    EXPECT_LE(mixer->Memory()->Used(), mixer->Memory()->Limit());
    // A sound of its own beyond what is left is refused.
    std::unique_ptr<SoundBuffer> other;
    EXPECT_EQ(device.CreateSoundBuffer(kNative, 4 * kSound, &other), E_OUTOFMEMORY);
    EXPECT_FALSE(other);
    // The memory comes back with the buffers.
    copies.clear();
    EXPECT_LE(mixer->Memory()->Used(), 2 * kSound);  // what the cache keeps
    EXPECT_EQ(device.CreateSoundBuffer(kNative, 4 * kSound, &other), S_OK);
    other.reset();
}

// ---------------------------------------------------------------------------
// The limiter on its own.

TEST(LimiterTest, NoSampleLeavesTheCeilingAndNoPeakIsFlat) {
    struct Case {
        const char* what;
        float (*signal)(int);
    } cases[] = {
        {"constant far above", [](int) { return 90000.0f; }},
        {"square far above", [](int i) { return (i / 50) % 2 ? 70000.0f : -70000.0f; }},
        {"slow sine just above", [](int i) { return 33000.0f * std::sin(i * 0.002f); }},
        {"bursts", [](int i) { return (i % 4000) < 300 ? 60000.0f * std::sin(i * 0.7f) : 3000.0f * std::sin(i * 0.01f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Limiter limiter(kDevice);
        std::vector<float> in;
        for (int i = 0; i < 20000; ++i) in.insert(in.end(), {c.signal(i), -0.5f * c.signal(i)});
        std::vector<int16_t> out(in.size());
        limiter.Process(in.data(), out.data(), 20000);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_LE(std::abs(out[i]), plat::Limiter::kCeiling) << i;
            if (i >= 2) {
                const bool atCeiling = std::abs(out[i]) >= plat::Limiter::kCeiling - 1;
                ASSERT_FALSE(atCeiling && out[i] == out[i - 2]) << "flat peak at " << i / 2;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// What comes out, through the headless backend.

class MixerTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_EQ(plat::Audio().CreateSoundDevice(&device), S_OK);
    }
    std::unique_ptr<plat::SoundDevice> device;
};

// What comes out is the sum, a few milliseconds later.
TEST_F(MixerTest, QuietSumsComeOutUnchangedAfterTheLookAhead) {
    const uint32_t latency = plat::Mixer(kDevice).LatencyFrames();
    EXPECT_GE(latency, uint32_t{plat::kHeadlessAudioRate} / 1000);       // at least 1 ms
    EXPECT_LE(latency, uint32_t{plat::kHeadlessAudioRate} * 10 / 1000);  // at most 10 ms
    auto a = Native(*device, 300, Ramp, [](int i) { return -3 * i; });
    auto b = Native(*device, 200, [](int i) { return 7 - i; }, [](int) { return 5; });
    a->Play(false);
    b->Play(false);
    const auto out = headless->MixAudio(latency + 400);
    for (uint32_t i = 0; i < latency + 400; ++i) {
        const int t = static_cast<int>(i) - static_cast<int>(latency);
        int left = 0;
        int right = 0;
        if (t >= 0 && t < 300) left += 100 + t, right += -3 * t;
        if (t >= 0 && t < 200) left += 7 - t, right += 5;
        ASSERT_EQ(out[i * 2], left) << i;
        ASSERT_EQ(out[i * 2 + 1], right) << i;
    }
}

// A loud moment is turned down ahead of time: the gain falls in a straight
// line over the look-ahead, holds the peak at the ceiling (-1 dBFS), and
// comes back slowly; nothing is clipped and the channels keep their balance.
TEST_F(MixerTest, LoudSumsAreTurnedDownSmoothlyBelowTheCeiling) {
    const uint32_t latency = plat::Mixer(kDevice).LatencyFrames();
    constexpr int kBed = 8000;
    constexpr int kLoudFrames = 4410;  // 0.1 s
    auto bed = Native(*device, 1000, [](int) { return kBed; }, [](int) { return -kBed / 2; });
    auto loud = Native(*device, kLoudFrames, [](int) { return 16000; }, [](int) { return -8000; });
    auto louder = Native(*device, kLoudFrames, [](int) { return 15999; }, [](int) { return -8000; });
    bed->Play(true);
    headless->MixAudio(2000);
    loud->Play(false);
    louder->Play(false);
    const uint32_t frames = latency + kLoudFrames + plat::kHeadlessAudioRate;  // and a second after
    const auto out = headless->MixAudio(frames);
    std::vector<double> gain;
    for (uint32_t i = 0; i < frames; ++i) {
        const int t = static_cast<int>(i) - static_cast<int>(latency);  // the voices' frame
        const double in = kBed + (t >= 0 && t < kLoudFrames ? 31999 : 0);
        ASSERT_LE(std::abs(out[i * 2]), plat::Limiter::kCeiling) << i;
        gain.push_back(out[i * 2] / in);
        // The right channel keeps its proportion to the left.
        ASSERT_NEAR(out[i * 2 + 1], -out[i * 2] / 2.0, 1.0) << i;
    }
    const double held = plat::Limiter::kCeiling / (kBed + 31999.0);
    // Before the loud part arrives the gain has already come down, a little
    // each frame; at its arrival it is down to what holds it at the ceiling.
    EXPECT_NEAR(gain[0], 1.0, 2e-3);
    EXPECT_NEAR(gain[latency], held, 2e-3);
    EXPECT_NEAR(out[latency * 2], plat::Limiter::kCeiling, 1);
    for (size_t i = 1; i < gain.size(); ++i) {
        ASSERT_LE(std::abs(gain[i] - gain[i - 1]), 2.0 / latency) << "gain jumps at " << i;
    }
    // No flat tops at the ceiling.
    for (uint32_t i = 1; i < frames; ++i) {
        ASSERT_FALSE(out[i * 2] >= plat::Limiter::kCeiling - 1 && out[i * 2] == out[i * 2 - 2]) << i;
    }
    // After the loud part the gain comes back, not at once, and within half a
    // second it is 1 again.
    const size_t end = latency + kLoudFrames;
    EXPECT_LT(gain[end + 100], 0.9);
    EXPECT_NEAR(gain[end + plat::kHeadlessAudioRate / 2], 1.0, 1e-4);
}

TEST_F(MixerTest, SumsNeverWrapEvenFarBeyondTheRange) {
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    for (int i = 0; i < 40; ++i) {
        voices.push_back(Native(*device, 64, [i](int) { return Loud(0) + i; }, [i](int) { return LoudNegative(0) - i; }));
    }
    for (auto& v : voices) v->Play(true);
    const uint32_t latency = plat::Mixer(kDevice).LatencyFrames();
    const auto out = headless->MixAudio(latency + 2000);
    for (size_t i = latency * 2; i < out.size(); i += 2) {
        ASSERT_GT(out[i], 29000) << i;
        ASSERT_LT(out[i + 1], -29000) << i;
    }
}

// Twelve copies of a loud sound started in one frame, as a missed shot
// starts them: the peak stays at -1 dBFS, not at full scale.
TEST_F(MixerTest, TwelveLoudCopiesInOneFrameStayUnderTheCeiling) {
    auto shot = [](int i) { return static_cast<int>(28000 * std::sin(i * 0.3) * std::exp(-i / 800.0)); };
    std::vector<std::unique_ptr<SoundBuffer>> copies;
    for (int i = 0; i < 12; ++i) copies.push_back(Native(*device, 4000, shot, shot));
    for (auto& c : copies) c->Play(false);
    const auto out = headless->MixAudio(6000);
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, plat::Limiter::kCeiling);
    EXPECT_GT(peak, plat::Limiter::kCeiling - 100);
    EXPECT_LE(20.0 * std::log10(peak / 32768.0), -1.0);
    EXPECT_EQ(headless->PlayedSounds().size(), 12u);
}

TEST_F(MixerTest, PlayedSoundsRecordsEveryPlay) {
    auto a = Native(*device, 4, Ramp, Ramp);
    auto b = Native(*device, 4, Ramp, Ramp);
    a->Play(false);
    b->Play(true);
    a->Play(false);
    const auto& played = headless->PlayedSounds();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].buffer, a.get());
    EXPECT_FALSE(played[0].looping);
    EXPECT_EQ(played[1].buffer, b.get());
    EXPECT_TRUE(played[1].looping);
    headless->ClearPlayedSounds();
    EXPECT_TRUE(headless->PlayedSounds().empty());
}

TEST_F(MixerTest, BuffersOutliveTheDeviceAndTheBackend) {
    auto s = Native(*device, 4, Ramp, Ramp);
    device.reset();
    EXPECT_EQ(s->Play(true), S_OK);
    plat::Reset();
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s.reset();
    plat::InstallHeadless();
}

// ---------------------------------------------------------------------------
// Conversions

// The game loads each one-shot sound afresh from its file at every shot; the
// conversion to the device format is made once and then answered from the
// cache -- but only for the very same format and bytes.
TEST(ConversionCacheTest, SameBytesConvertOnceAndAnythingElseConvertsAfresh) {
    const WaveFormat mono22k{1, 1, 22050, 44100, 2, 16, 0};
    std::vector<int16_t> pcm(2000);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(static_cast<int>((i * 37) % 20000) - 10000);
    auto bytes = [](const std::vector<int16_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); };
    const size_t size = pcm.size() * 2;
    auto memory = std::make_shared<plat::SoundMemory>(size_t{64} << 20);

    std::vector<int16_t> direct;
    ASSERT_TRUE(plat::ConvertPcm(mono22k, bytes(pcm), size, kDevice, &direct));
    EXPECT_EQ(direct.size(), plat::ConvertedSamples(mono22k, size, kDevice));
    auto cache = std::make_unique<plat::ConversionCache>(memory);
    auto first = cache->Convert(mono22k, bytes(pcm), size, kDevice, nullptr);
    auto second = cache->Convert(mono22k, bytes(pcm), size, kDevice, nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(SamplesOf(*first), direct);
    EXPECT_EQ(second, first);  // one block, shared
    EXPECT_EQ(cache->Hits(), 1u);

    // One sample different, or another rate: converted afresh, correctly.
    std::vector<int16_t> other = pcm;
    other.back() = 1234;
    std::vector<int16_t> want;
    auto got = cache->Convert(mono22k, bytes(other), size, kDevice, nullptr);
    ASSERT_TRUE(plat::ConvertPcm(mono22k, bytes(other), size, kDevice, &want));
    EXPECT_EQ(SamplesOf(*got), want);
    WaveFormat mono11k = mono22k;
    mono11k.samplesPerSec = 11025;
    got = cache->Convert(mono11k, bytes(pcm), size, kDevice, nullptr);
    ASSERT_TRUE(plat::ConvertPcm(mono11k, bytes(pcm), size, kDevice, &want));
    EXPECT_EQ(SamplesOf(*got), want);
    EXPECT_EQ(cache->Hits(), 1u);

    // Past its size the cache forgets the oldest entries and still answers right.
    for (int n = 0; n < static_cast<int>(plat::ConversionCache::kEntries) + 4; ++n) {
        std::vector<int16_t> v(pcm.size(), static_cast<int16_t>(n * 100));
        ASSERT_TRUE(cache->Convert(mono22k, bytes(v), size, kDevice, nullptr));
    }
    got = cache->Convert(mono22k, bytes(pcm), size, kDevice, nullptr);
    EXPECT_EQ(SamplesOf(*got), direct);
    EXPECT_EQ(cache->Hits(), 1u);

    // A long sound (the music) is converted every time and not kept.
    std::vector<int16_t> tune(plat::ConversionCache::kMaxRawBytes / 2 + 2, 300);
    ASSERT_TRUE(cache->Convert(mono22k, bytes(tune), tune.size() * 2, kDevice, nullptr));
    ASSERT_TRUE(cache->Convert(mono22k, bytes(tune), tune.size() * 2, kDevice, nullptr));
    EXPECT_EQ(cache->Hits(), 1u);
    ASSERT_TRUE(cache->Convert(mono22k, bytes(pcm), size, kDevice, nullptr));  // still kept
    EXPECT_EQ(cache->Hits(), 2u);

    // Everything it holds is charged to the sound memory, and given back.
    EXPECT_GT(memory->Used(), 0u);
    got.reset();
    first.reset();
    second.reset();
    cache.reset();
    EXPECT_EQ(memory->Used(), 0u);
}

// The music is resampled in pieces: the result is the same as in one go, for
// every length around the piece size and for the tail the resampler holds.
TEST(ConversionTest, PiecesJoinWithoutASeam) {
    const WaveFormat mono22k{1, 1, 22050, 44100, 2, 16, 0};
    for (size_t samples : {size_t{1}, size_t{100}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{200000}}) {
        SCOPED_TRACE(samples);
        std::vector<int16_t> pcm(samples);
        for (size_t i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(9000 * std::sin(i * 0.01));
        std::vector<int16_t> out;
        ASSERT_TRUE(plat::ConvertPcm(mono22k, reinterpret_cast<const uint8_t*>(pcm.data()), samples * 2, kDevice, &out));
        ASSERT_EQ(out.size(), samples * 4);
        // Upsampled by two: every other output frame is close to the input,
        // with no jump anywhere (a lost or repeated piece would show) up to
        // where the samples stop.
        for (size_t i = 1; i + 20 < out.size() / 2; ++i) {
            ASSERT_LE(std::abs(out[i * 2] - out[i * 2 - 2]), 100) << i;
            ASSERT_EQ(out[i * 2], out[i * 2 + 1]) << i;
        }
        if (samples > 100) {
            for (size_t i = 50; i + 50 < samples; i += 97) ASSERT_NEAR(out[i * 4], pcm[i], 60) << i;
        }
    }
}

}  // namespace

namespace {

// The player's volumes scale the output (music: the looping voices) and the
// pause keeps every voice where it is; the game's buffers see none of it.
TEST_F(MixerTest, VolumesScaleMusicAndEffectsAndMuteSilences) {
    const uint32_t latency = plat::Mixer(kDevice).LatencyFrames();
    auto music = Native(*device, 4000, [](int) { return 1000; }, [](int) { return 1000; });
    auto effect = Native(*device, 4000, [](int) { return 2000; }, [](int) { return 2000; });
    music->Play(true);
    effect->Play(false);
    plat::Audio().SetVolumes(50, 100, 20, false);  // music 50 %, effects 10 %
    auto out = headless->MixAudio(latency + 100);
    EXPECT_EQ(out[(latency + 50) * 2], 500 + 200);
    plat::Audio().SetVolumes(50, 100, 20, true);
    out = headless->MixAudio(latency + 100);
    EXPECT_EQ(out[(latency + 50) * 2], 0);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(effect->IsPlaying());
}

TEST_F(MixerTest, PausedSoundsKeepTheirPlaceAndGoOnFromIt) {
    const uint32_t latency = plat::Mixer(kDevice).LatencyFrames();
    auto a = Native(*device, 1000, Ramp, Ramp);
    a->Play(false);
    auto before = headless->MixAudio(latency + 100);  // frames 0..99 of the ramp
    EXPECT_EQ(before[(latency + 99) * 2], Ramp(99));
    plat::Audio().SetPaused(true);
    const auto paused = headless->MixAudio(5000);
    // What was still in the look-ahead comes out, then silence.
    EXPECT_TRUE(std::all_of(paused.begin() + latency * 2, paused.end(), [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(a->IsPlaying());
    plat::Audio().SetPaused(false);
    // The voices run ahead of the output by the look-ahead: the ramp goes on
    // from where the voice stood at the pause.
    const auto after = headless->MixAudio(latency + 10);
    EXPECT_NEAR(after[latency * 2], Ramp(static_cast<int>(latency) + 100), 1);
    EXPECT_EQ(after[latency * 2 + 2] - after[latency * 2], 1);
}

}  // namespace

namespace {

// A sample of a level while paused: the effect played last (or the music,
// from where it stands) for a moment at its level; the game's voices keep
// their places.
TEST_F(MixerTest, ASampleOfALevelIsHeardWhilePausedForAMoment) {
    const uint32_t latency = plat::Mixer(kDevice).LatencyFrames();
    const uint32_t length = kDevice.rate * plat::Mixer::kSampleMs / 1000;
    auto music = Native(*device, 40000, [](int) { return 1000; }, [](int) { return 1000; });
    auto effect = Native(*device, 40000, [](int) { return 3000; }, [](int) { return 3000; });
    // Before anything has played, nothing stands for a sound yet but the
    // buffers: the shortest for the effects.
    auto shortOne = Native(*device, 8000, [](int) { return 2000; }, [](int) { return 2000; });
    plat::Audio().SetPaused(true);
    plat::Audio().PlaySample(false);
    auto out = headless->MixAudio(latency + 100);
    EXPECT_EQ(out[(latency + 50) * 2], 2000);

    music->Play(true);
    effect->Play(false);
    plat::Audio().SetVolumes(50, 100, 20, false);  // music 50 %, effects 10 %
    headless->MixAudio(length + latency);          // paused: nothing moves
    plat::Audio().PlaySample(false);
    out = headless->MixAudio(latency + length + 200);
    EXPECT_EQ(out[(latency + 10) * 2], 300);
    EXPECT_EQ(out[(latency + length - 10) * 2], 300);
    EXPECT_EQ(out[(latency + length + 100) * 2], 0);  // a moment only
    plat::Audio().PlaySample(true);
    out = headless->MixAudio(latency + 100);
    EXPECT_EQ(out[(latency + 50) * 2], 500);
    plat::Audio().SetVolumes(50, 100, 20, true);
    plat::Audio().PlaySample(false);
    out = headless->MixAudio(latency + 100);
    EXPECT_EQ(out[(latency + 50) * 2], 0);  // muted
    // Going on, the game's sounds start where they stood.
    plat::Audio().SetVolumes(100, 100, 100, false);
    plat::Audio().SetPaused(false);
    out = headless->MixAudio(latency + 100);
    EXPECT_EQ(out[(latency + 50) * 2], 1000 + 3000);
}

}  // namespace
