// Sound buffers and the mixer, through the headless backend.
#include <cmath>
#include <cstring>

#include "support/HeadlessFixture.h"
#include "platform/audio.h"

namespace {

using plat::SoundBuffer;
using plat::WaveFormat;

// 16-bit stereo at the mixer's own rate: samples pass through unchanged.
const WaveFormat kNative{1, 2, plat::kHeadlessAudioRate, plat::kHeadlessAudioRate * 4, 4, 16, 0};

class MixerTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_EQ(plat::Audio().CreateSoundDevice(&device), S_OK);
    }

    // A native buffer whose frame i holds (left(i), right(i)).
    std::unique_ptr<SoundBuffer> Native(int frames, int16_t (*left)(int), int16_t (*right)(int)) {
        std::vector<int16_t> s;
        for (int i = 0; i < frames; ++i) {
            s.push_back(left(i));
            s.push_back(right(i));
        }
        return Filled(kNative, s.data(), s.size() * 2);
    }

    std::unique_ptr<SoundBuffer> Filled(const WaveFormat& f, const void* data, size_t bytes) {
        std::unique_ptr<SoundBuffer> b;
        EXPECT_EQ(device->CreateSoundBuffer(f, static_cast<uint32_t>(bytes), &b), S_OK);
        if (!b) return b;
        void* p1;
        uint32_t n1;
        void* p2;
        uint32_t n2;
        EXPECT_EQ(b->Lock(0, static_cast<uint32_t>(bytes), &p1, &n1, &p2, &n2), S_OK);
        EXPECT_EQ(n1, bytes);
        EXPECT_EQ(n2, 0u);
        std::memcpy(p1, data, bytes);
        b->Unlock(p1, n1, nullptr, 0);
        return b;
    }

    // Left channel of the next `frames` mixed frames.
    std::vector<int16_t> Left(uint32_t frames) {
        const auto mixed = headless->MixAudio(frames);
        std::vector<int16_t> left;
        for (uint32_t i = 0; i < frames; ++i) left.push_back(mixed[i * 2]);
        return left;
    }

    std::unique_ptr<plat::SoundDevice> device;
};

int16_t Ramp(int i) { return static_cast<int16_t>(100 + i); }
int16_t Loud(int) { return 20000; }
int16_t LoudNegative(int) { return -20000; }
int16_t Small(int) { return 5; }

std::vector<int16_t> Seq(std::initializer_list<std::pair<int, int>> runs) {
    // {first, count}: first, first+1, ... (count values); first 0 with count means zeros.
    std::vector<int16_t> v;
    for (auto [first, count] : runs) {
        for (int i = 0; i < count; ++i) v.push_back(static_cast<int16_t>(first == 0 ? 0 : first + i));
    }
    return v;
}

TEST_F(MixerTest, LoudSumsAreTurnedDownNotClippedAndQuietOnesPassExactly) {
    auto a = Native(8, Loud, LoudNegative);
    auto b = Native(8, Loud, LoudNegative);
    auto c = Native(8, Small, Small);
    c->Play(false);
    EXPECT_EQ(Left(2), (std::vector<int16_t>{5, 5}));  // within range: unchanged
    c->SetCurrentPosition(0);
    a->Play(false);
    b->Play(false);
    c->Play(false);
    // 20000 + 20000 + 5 would clip: the frame's peak is brought to full scale
    // and the other channel keeps its proportion instead of flattening.
    const auto mixed = headless->MixAudio(4);
    const int right = static_cast<int>(std::lround(-39995.0 * 32767.0 / 40005.0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mixed[i * 2], 32767);
        EXPECT_NEAR(mixed[i * 2 + 1], right, 1);
    }
    b->Stop();
    a->Stop();
    c->SetCurrentPosition(0);
    c->Play(true);
    const auto after = headless->MixAudio(4);
    EXPECT_LT(after[0], 5);  // still turned down just after the loud moment
    const auto later = headless->MixAudio(plat::kHeadlessAudioRate / 2);
    EXPECT_EQ(later[later.size() - 2], 5);  // back to unity within half a second
}

TEST_F(MixerTest, SumsNeverWrapEvenFarBeyondTheRange) {
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(Native(64, Loud, LoudNegative));
    for (auto& v : voices) v->Play(true);
    for (int16_t s : headless->MixAudio(64)) EXPECT_GE(s < 0 ? -static_cast<int>(s) : s, 32000);
}

TEST_F(MixerTest, OnceBufferStopsAtItsEndAndRewinds) {
    auto s = Native(10, Ramp, Ramp);
    ASSERT_EQ(s->Play(false), S_OK);
    EXPECT_EQ(Left(15), Seq({{100, 10}, {0, 5}}));
    EXPECT_FALSE(s->IsPlaying());
    ASSERT_EQ(s->Play(false), S_OK);
    EXPECT_EQ(Left(3), Seq({{100, 3}}));
}

TEST_F(MixerTest, LoopingBufferWrapsAndKeepsPlaying) {
    auto s = Native(10, Ramp, Ramp);
    ASSERT_EQ(s->Play(true), S_OK);
    EXPECT_EQ(Left(25), Seq({{100, 10}, {100, 10}, {100, 5}}));
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(MixerTest, PlayOnAPlayingBufferOnlyChangesLooping) {
    auto s = Native(10, Ramp, Ramp);
    s->Play(false);
    EXPECT_EQ(Left(4), Seq({{100, 4}}));
    s->Play(true);  // no restart
    EXPECT_EQ(Left(10), Seq({{104, 6}, {100, 4}}));
    s->Play(false);  // the loop ends at the buffer's end
    EXPECT_EQ(Left(8), Seq({{104, 6}, {0, 2}}));
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(MixerTest, StopKeepsThePositionAndSetCurrentPositionMovesIt) {
    auto s = Native(10, Ramp, Ramp);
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

TEST_F(MixerTest, DestroyingAPlayingBufferSilencesIt) {
    auto s = Native(10, Ramp, Ramp);
    s->Play(true);
    s.reset();
    EXPECT_EQ(Left(3), Seq({{0, 3}}));
}

TEST_F(MixerTest, NeverUnlockedBufferPlaysSilenceForItsLength) {
    std::unique_ptr<SoundBuffer> s;
    ASSERT_EQ(device->CreateSoundBuffer(kNative, 40, &s), S_OK);
    s->Play(false);
    EXPECT_EQ(Left(12), Seq({{0, 12}}));
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(MixerTest, EightBitMonoIsConvertedToTheDeviceFormat) {
    // 22050 Hz 8-bit mono, a loud positive level (unsigned 8-bit: 128 is zero).
    const WaveFormat f{1, 1, 22050, 22050, 1, 8, 0};
    std::vector<uint8_t> data(2205, 250);
    auto s = Filled(f, data.data(), data.size());
    ASSERT_TRUE(s);
    s->Play(false);
    const auto mixed = headless->MixAudio(6000);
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

TEST_F(MixerTest, RefusesFormatsItCannotPlay) {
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
        EXPECT_TRUE(FAILED(device->CreateSoundBuffer(c.format, c.bytes, &b))) << c.name;
        EXPECT_FALSE(b) << c.name;
    }
}

TEST_F(MixerTest, LockChecksItsRange) {
    std::unique_ptr<SoundBuffer> b;
    ASSERT_EQ(device->CreateSoundBuffer(kNative, 400, &b), S_OK);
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

TEST_F(MixerTest, PlayedSoundsRecordsEveryPlay) {
    auto a = Native(4, Ramp, Ramp);
    auto b = Native(4, Ramp, Ramp);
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
    auto s = Native(4, Ramp, Ramp);
    device.reset();
    EXPECT_EQ(s->Play(true), S_OK);
    plat::Reset();
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s.reset();
    plat::InstallHeadless();
}


// The game loads each one-shot sound afresh from its file at every shot; the
// conversion to the device format is made once and then answered from the
// cache -- but only for the very same format and bytes.
TEST(ConversionCacheTest, SameBytesConvertOnceAndAnythingElseConvertsAfresh) {
    const WaveFormat mono22k{1, 1, 22050, 44100, 2, 16, 0};
    const plat::DeviceFormat device{44100, 2};
    std::vector<int16_t> pcm(2000);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(static_cast<int>((i * 37) % 20000) - 10000);
    auto bytes = [](const std::vector<int16_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); };
    const size_t size = pcm.size() * 2;

    std::vector<int16_t> direct;
    ASSERT_TRUE(plat::ConvertPcm(mono22k, bytes(pcm), size, device, &direct));
    plat::ConversionCache cache;
    std::vector<int16_t> first, second;
    ASSERT_TRUE(cache.Convert(mono22k, bytes(pcm), size, device, &first));
    ASSERT_TRUE(cache.Convert(mono22k, bytes(pcm), size, device, &second));
    EXPECT_EQ(first, direct);
    EXPECT_EQ(second, direct);
    EXPECT_EQ(cache.Hits(), 1u);

    // One sample different, or another rate: converted afresh, correctly.
    std::vector<int16_t> other = pcm;
    other.back() = 1234;
    std::vector<int16_t> got, want;
    ASSERT_TRUE(cache.Convert(mono22k, bytes(other), size, device, &got));
    ASSERT_TRUE(plat::ConvertPcm(mono22k, bytes(other), size, device, &want));
    EXPECT_EQ(got, want);
    WaveFormat mono11k = mono22k;
    mono11k.samplesPerSec = 11025;
    ASSERT_TRUE(cache.Convert(mono11k, bytes(pcm), size, device, &got));
    ASSERT_TRUE(plat::ConvertPcm(mono11k, bytes(pcm), size, device, &want));
    EXPECT_EQ(got, want);
    EXPECT_EQ(cache.Hits(), 1u);

    // Past its size the cache forgets the oldest entries and still answers right.
    for (int n = 0; n < static_cast<int>(plat::ConversionCache::kEntries) + 4; ++n) {
        std::vector<int16_t> v(pcm.size(), static_cast<int16_t>(n * 100));
        ASSERT_TRUE(cache.Convert(mono22k, bytes(v), size, device, &got));
    }
    ASSERT_TRUE(cache.Convert(mono22k, bytes(pcm), size, device, &got));
    EXPECT_EQ(got, direct);
    EXPECT_EQ(cache.Hits(), 1u);

    // A long sound (the music) is converted every time and not kept.
    std::vector<int16_t> tune(plat::ConversionCache::kMaxRawBytes / 2 + 2, 300);
    ASSERT_TRUE(cache.Convert(mono22k, bytes(tune), tune.size() * 2, device, &got));
    ASSERT_TRUE(cache.Convert(mono22k, bytes(tune), tune.size() * 2, device, &got));
    EXPECT_EQ(cache.Hits(), 1u);
    ASSERT_TRUE(cache.Convert(mono22k, bytes(pcm), size, device, &got));  // still kept
    EXPECT_EQ(cache.Hits(), 2u);
}

}  // namespace
