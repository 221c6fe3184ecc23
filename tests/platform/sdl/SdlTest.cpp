// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend on SDL's own test drivers: offscreen video (frames saved as
// BMP files), disk audio (the mixed output written as raw PCM), and the event
// queue carrying posted messages, timer ticks and translated SDL events.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "input/KeyTable.h"
#include "platform/audio.h"
#include "platform/keytable.h"
#include "timer/CMMTimer.h"
#include "platform/platform.h"
#include "support/InputHelpers.h"
#include "support/SdlTestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace sdl_events;

// What the Watchdog posts when a wait runs out, so that a blocking GetMessage returns and the test
// fails instead of hanging. It has to differ from the messages the tests post themselves: WM_USER,
// WM_USER + 3 and WM_USER + 77.
constexpr UINT kDeadline = WM_USER + 999;

// Base of the backend tests. SetUp prepares only the folder and the environment; each test or
// derived fixture calls Start when its own variables are set. gtest runs TearDown before it
// destroys the fixture, so the devices and surfaces that derived fixtures hold are released after
// plat::Reset and have to survive the backend.
class SdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(workDir.Make("pexa-sdl"));
        dir = workDir.Path();
        // Frames go through the driver's own framebuffer, where they are saved.
        UseSdlTestDrivers(env);
    }
    // The working directory goes back and the folder goes with workDir.
    void TearDown() override { plat::Reset(); }

    // A failing ASSERT in here ends only Start, not the test that called it. Variables that choose
    // a driver are set before this call.
    void Start(bool fullscreen = false, plat::Scaling scale = plat::Scaling::Integer) {
        auto services = plat::CreateSdlServices(plat::SdlOptions{fullscreen, scale});
        ASSERT_TRUE(services);
        plat::Install(std::move(*services));
    }

    // The next message, or kDeadline after `ms`.
    static plat::Message Next(int ms = 5000) {
        // Lives until the return, so it covers the one GetMessage below. The result of GetMessage
        // is dropped: a WM_QUIT comes back as an ordinary message here, and tests that care about
        // the false result call GetMessage themselves.
        Watchdog watchdog{std::chrono::milliseconds(ms), kDeadline};
        plat::Message m;
        plat::Window().GetMessage(&m);
        return m;
    }

    // Takes messages up to and including a marker posted now.
    static void Drain() {
        // The marker queues behind what is already there. Tests that push SDL events call Drain
        // before they read a device, because the events have to be taken from the queue before
        // they show in the device state.
        plat::Window().PostMessage(nullptr, WM_USER + 77, 0, 0);
        // The bound keeps a source that posts without end from holding the test here; the deadline
        // message ends the loop as well.
        for (int i = 0; i < 1000; ++i) {
            const auto m = Next();
            if (m.message == WM_USER + 77 || m.message == kDeadline) return;
        }
    }

    // Declared first and so destroyed last: the variables are put back after the folder has gone.
    ScopedEnv env;
    TempWorkDir workDir;
    fs::path dir;
};

// ---------------------------------------------------------------------------
// Display

// The frames the offscreen driver saved, oldest first.
std::vector<fs::path> SavedFrames(const fs::path& dir) {
    // directory_iterator promises no order, hence the sort by path. "Oldest first" holds as long
    // as the driver's file names sort in the order they were written; the tests rely on it when
    // they take back() as the latest frame.
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".bmp") frames.push_back(entry.path());
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The comparison lets gtest's EXPECT_EQ and ASSERT_EQ work on whole pixels.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A saved frame as RGB rows.
std::vector<Rgb> LoadFrame(const fs::path& file, int* w, int* h) {
    // On failure the result is empty and *w and *h stay as they were, so callers set both to 0
    // first and check the size or the vector before indexing.
    std::vector<Rgb> out;
    SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
    if (loaded == nullptr) return out;
    // The BMP may load in another pixel layout. RGB24 is three bytes in the order red, green, blue
    // in memory on either endianness, which the loop below counts on.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return out;
    *w = rgb->w;
    *h = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are pitch bytes apart, which can be more than w * 3. The padding is left out, so
        // pixel (x, y) of the result is at y * w + x.
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        for (int x = 0; x < rgb->w; ++x) out.push_back(Rgb{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
    }
    SDL_FreeSurface(rgb);
    return out;
}

class SdlDisplayTest : public SdlTest {
protected:
    // The base goes first because it makes dir. The saved frames land in the current directory, so
    // that moves to dir, where SavedFrames looks.
    void SetUp() override {
        SdlTest::SetUp();
        env.Set("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1");
        fs::current_path(dir);
    }

    // Opens the window and the flipping chain with a palette where entry i
    // is (i, 255 - i, i * 7).
    void OpenChain(bool fullscreen, plat::Scaling scale = plat::Scaling::Integer) {
        // The order matters: the window has to be open before CreatePrimarySurface, which
        // otherwise fails, and the back buffer and the palette are reached through the primary
        // surface. As these ASSERTs end only OpenChain, a failure here can leave back null for the
        // test that goes on.
        Start(fullscreen, scale);
        ASSERT_TRUE(plat::Window().OpenWindow("pexa test", fullscreen));
        ASSERT_EQ(plat::Video().CreateDisplay(&display), S_OK);
        ASSERT_EQ(display->SetDisplayMode(640, 480, 8), S_OK);
        ASSERT_EQ(display->CreatePrimarySurface(&primary), S_OK);
        ASSERT_EQ(primary->GetBackBuffer(&back), S_OK);
        for (int i = 0; i < 256; ++i) {
            // Red alone makes the 256 entries distinct, so a wrong index always shows as a wrong
            // colour. Blue wraps at 256: entry 40 is (40, 215, 24), since 280 - 256 = 24.
            palette[i] = plat::PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        }
        ASSERT_EQ(primary->SetPalette(palette), S_OK);
    }

    // Takes a plain function pointer, so a lambda passed here can't capture. The surface is 8-bit:
    // one palette index per byte, with rows pitch bytes apart rather than 640.
    void Draw(uint8_t (*index)(int x, int y)) {
        plat::LockedRect r;
        ASSERT_EQ(back->Lock(&r), S_OK);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) r.bits[y * r.pitch + x] = index(x, y);
        }
        back->Unlock();
    }

    // Reads the fixture's own copy of the palette. It matches the screen only after that copy went
    // through SetPalette and a later Flip.
    Rgb Colour(uint8_t i) const { return Rgb{palette[i].red, palette[i].green, palette[i].blue}; }

    std::unique_ptr<plat::Display> display;
    std::unique_ptr<plat::PrimarySurface> primary;
    // A plain pointer obtained from primary and not released by the fixture; it is used only while
    // primary exists.
    plat::Surface* back = nullptr;
    plat::PaletteEntry palette[256];
};

// 16 columns of 40 pixels by 16 rows of 30, so that each of the 256 indices appears. Pixel (100,
// 70) gives 2 + 16 * 2 = 34, and the last one, (639, 479), gives 15 + 16 * 15 = 255.
uint8_t Bands(int x, int y) { return static_cast<uint8_t>((x / 40) + 16 * (y / 30)); }
// Direct neighbours across and down always differ, so a filter that mixes pixels would make
// colours that belong to neither index.
uint8_t Checker(int x, int y) { return ((x + y) & 1) ? 200 : 10; }

TEST_F(SdlDisplayTest, FlipShowsTheBackBufferThroughThePalette) {
    OpenChain(false);
    Draw(Bands);
    ASSERT_EQ(primary->Flip(), S_OK);
    const auto frames = SavedFrames(dir);
    ASSERT_FALSE(frames.empty());
    int w = 0;
    int h = 0;
    const auto rgb = LoadFrame(frames.back(), &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // In a window the frame has the size of the surface, so each pixel can be compared one to one,
    // without scaling.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(rgb[y * 640 + x], Colour(Bands(x, y))) << x << "," << y;
        }
    }
    // The presented frame holds palette indices, not colours, so it is compared with Bands itself:
    // 255 at the last pixel.
    std::vector<uint8_t> shown;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&shown, nullptr));
    EXPECT_EQ(shown[479 * 640 + 639], Bands(639, 479));
}

TEST_F(SdlDisplayTest, NewPaletteTakesEffectAtTheNextFlip) {
    OpenChain(false);
    Draw([](int, int) -> uint8_t { return 5; });
    ASSERT_EQ(primary->Flip(), S_OK);
    palette[5] = plat::PaletteEntry{1, 2, 3, 0};
    ASSERT_EQ(primary->SetPalette(palette), S_OK);
    // Filled again so that the result doesn't depend on what the first flip left in the back
    // buffer.
    Draw([](int, int) -> uint8_t { return 5; });
    ASSERT_EQ(primary->Flip(), S_OK);
    int w = 0;
    int h = 0;
    const auto rgb = LoadFrame(SavedFrames(dir).back(), &w, &h);
    ASSERT_FALSE(rgb.empty());
    // With the old palette this pixel would still be (5, 250, 35).
    EXPECT_EQ(rgb[240 * 640 + 320], (Rgb{1, 2, 3}));
}

// Full screen on the offscreen driver's 1024 x 768 desktop, scaled to fit
// 4:3: by 1.6 with whole source pixels (no blending).
TEST_F(SdlDisplayTest, FullScreenScalesWithNearestPixels) {
    OpenChain(true, plat::Scaling::Aspect);
    EXPECT_TRUE(plat::Window().IsFullscreen());
    Draw(Checker);
    ASSERT_EQ(primary->Flip(), S_OK);
    int w = 0;
    int h = 0;
    const auto rgb = LoadFrame(SavedFrames(dir).back(), &w, &h);
    ASSERT_FALSE(rgb.empty());
    ASSERT_GT(w, 640);
    // Compares w : h with 4 : 3 without a division: 1024 * 3 and 768 * 4 are both 3072.
    EXPECT_EQ(w * 3, h * 4);
    // At a scale of 1.6 a source pixel covers one or two output pixels in each direction. Only
    // (10, 245, 70) and (200, 55, 120) may appear; a blended edge would give something between
    // them.
    for (const Rgb& p : rgb) {
        ASSERT_TRUE(p == Colour(10) || p == Colour(200)) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
}

TEST_F(SdlDisplayTest, NoPrimarySurfaceBeforeTheWindowIsOpen) {
    Start();
    // The display itself can be made without a window; only the primary surface needs one.
    ASSERT_EQ(plat::Video().CreateDisplay(&display), S_OK);
    EXPECT_TRUE(FAILED(display->CreatePrimarySurface(&primary)));
}

TEST_F(SdlDisplayTest, FlipFailsOnceTheBackendIsGone) {
    OpenChain(false);
    // primary outlives the backend here, and its Flip has to report failure rather than use what
    // is gone. TearDown calls Reset a second time, so Reset has to accept having nothing
    // installed.
    plat::Reset();
    EXPECT_TRUE(FAILED(primary->Flip()));
}

// ---------------------------------------------------------------------------
// Sound on the disk driver

class SdlSoundTest : public SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        output = dir / "audio.raw";
        // Both variables are set before Start and before the sound device is made, so that the
        // device opens on the disk driver and writes to a file in the test's own folder.
        env.Set("SDL_AUDIODRIVER", "disk");
        env.Set("SDL_DISKAUDIOFILE", output.string());
        Start();
        ASSERT_EQ(plat::Audio().CreateSoundDevice(&device), S_OK);
    }

    // A square wave of +-8000 at 44100 Hz, 16-bit stereo.
    std::unique_ptr<plat::SoundBuffer> Square(int frames) {
        // A frame is two channels of two bytes, so 4 bytes, and a second is 44100 * 4 bytes.
        // EXPECT is used in this helper because ASSERT needs a function that returns void.
        const plat::WaveFormat f{1, 2, 44100, 44100 * 4, 4, 16, 0};
        std::unique_ptr<plat::SoundBuffer> b;
        EXPECT_EQ(device->CreateSoundBuffer(f, static_cast<uint32_t>(frames * 4), &b), S_OK);
        void* p;
        uint32_t n;
        // The lock covers the whole buffer from offset 0, so it doesn't wrap round the end and no
        // second part is asked for.
        EXPECT_EQ(b->Lock(0, frames * 4, &p, &n, nullptr, nullptr), S_OK);
        auto* s = static_cast<int16_t*>(p);
        // i counts samples, not frames: the sign changes every 100 samples, which is 50 stereo
        // frames. No sample is 0, so the tests can take a zero in the output as silence.
        for (int i = 0; i < frames * 2; ++i) s[i] = (i / 100) % 2 ? 8000 : -8000;
        b->Unlock(p, n, nullptr, 0);
        return b;
    }

    // The device takes stereo 32-bit floats.
    static constexpr uintmax_t kFrameBytes = 2 * sizeof(float);

    // Samples written so far (after the device is closed, all of them), as
    // the mixer's 16-bit values: each float must be one of them exactly.
    std::vector<int16_t> Written() {
        std::ifstream in(output, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The integer division drops an incomplete float at the end of the file. The bytes are
        // then copied with memcpy, as a char buffer can't be read through a float pointer
        // portably.
        std::vector<float> floats(bytes.size() / sizeof(float));
        std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        std::vector<int16_t> samples;
        for (float f : floats) {
            // Undoes a division by 32767 and rounds away the float error. The check below divides
            // again and wants the identical float, so a value that was altered on its way, and not
            // only rounded, is caught.
            const auto v = static_cast<int16_t>(std::lround(f * 32767.0f));
            EXPECT_EQ(f, static_cast<float>(v) / 32767.0f) << "not a 16-bit sample: " << f;
            samples.push_back(v);
        }
        return samples;
    }

    // Polls every 5 ms. The condition is tested before the clock, so one that already holds
    // succeeds whatever the limit. The steady clock keeps changes of the system time out of it.
    static bool WaitUntil(const std::function<bool()>& done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    fs::path output;
    // Tests reset this before they call Written: closing the device completes the file.
    std::unique_ptr<plat::SoundDevice> device;
};

TEST_F(SdlSoundTest, PlayedSoundReachesTheDevice) {
    // 4410 frames are 100 ms.
    auto sound = Square(4410);
    ASSERT_EQ(sound->Play(false), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }, 5000));
    // Its last frames leave the limiter's look-ahead in the periods after.
    const uintmax_t ended = fs::file_size(output);
    const uintmax_t period = plat::Audio().PeriodFrames();
    ASSERT_TRUE(WaitUntil([&] { return fs::file_size(output) >= ended + 2 * period * kFrameBytes; }, 5000));
    device.reset();  // closes the device: the file is complete
    const auto samples = Written();
    size_t loud = 0;
    // The count is exact: 4410 frames times 2 channels are 8820 samples. A lost, repeated or
    // rescaled sample changes it, while the silence before and after doesn't count.
    for (int16_t s : samples) loud += (s == 8000 || s == -8000);
    EXPECT_EQ(loud, 4410u * 2);
}

TEST_F(SdlSoundTest, LoopingSoundKeepsSounding) {
    auto sound = Square(441);  // 10 ms
    ASSERT_EQ(sound->Play(true), S_OK);
    // Well past many rounds of the loop.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(output) && fs::file_size(output) > 44100 * kFrameBytes / 2; }, 5000));
    EXPECT_TRUE(sound->IsPlaying());
    device.reset();
    const auto samples = Written();
    // The first sample that isn't silence. If nothing sounded this is samples.size(), and the
    // ASSERT below fails.
    const size_t first = [&] {
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != 0) return i;
        }
        return samples.size();
    }();
    // 44100 samples are 22050 stereo frames, or half a second: 50 rounds of the 441-frame loop.
    ASSERT_LT(first + 44100, samples.size());
    // The wave has no zeros, so a gap where the end of the loop meets its start would show here.
    for (size_t i = first; i < samples.size(); ++i) ASSERT_NE(samples[i], 0) << "sample " << i;
}

TEST_F(SdlSoundTest, TwoSoundsAreSummed) {
    // One second each, while the wait below ends after about a quarter of a second of output, so
    // both are still playing when the device closes.
    auto a = Square(44100);
    auto b = Square(44100);
    a->Play(false);
    b->Play(false);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(output) && fs::file_size(output) > 44100 * kFrameBytes / 4; }, 5000));
    device.reset();
    size_t doubled = 0;
    // Where the two waves agree in sign they add up to 16000 or -16000; where they oppose they
    // cancel to 0. The second Play may land in a later period than the first, so the test asks for
    // many doubled samples, not an exact number.
    for (int16_t s : Written()) doubled += (s == 16000 || s == -16000);
    EXPECT_GT(doubled, 1000u);
}

// The device mixes a short period at a time, and a sound started between
// two periods is in the next one the device takes: past the frames written
// when it started, at most the period being mixed then (not yet written),
// the next one and the limiter's look-ahead come before its first sample.
TEST_F(SdlSoundTest, ASoundStartedIsInTheNextPeriodPulled) {
    const uint32_t period = plat::Audio().PeriodFrames();
    ASSERT_GT(period, 0u);
    EXPECT_LE(period, 512u);
    // Filled before the wait, so that little time passes between reading the file size and Play.
    auto sound = Square(4410);
    // Under way first, so that the start falls between two periods.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(output) && fs::file_size(output) >= 8 * period * kFrameBytes; }, 5000));
    // In frames, as are the bounds below; file sizes are in bytes and indices into samples count
    // both channels.
    const uint64_t writtenBefore = fs::file_size(output) / kFrameBytes;
    ASSERT_EQ(sound->Play(false), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }, 5000));
    device.reset();
    const auto samples = Written();
    // Starts as a value no real frame index reaches: if all is silent, first stays at twice the
    // number of frames and the ASSERT below fails.
    size_t first = samples.size();
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            // From a sample index to a frame index: samples 2 and 3 are both frame 1.
            first = i / 2;
            break;
        }
    }
    ASSERT_LT(first, samples.size() / 2) << "the sound never came";
    // The sound can't show up in frames that were already in the file when it was started.
    EXPECT_GE(first, writtenBefore);
    // With a period of 512 the two periods allow 1024 frames, about 23 ms, and the look-ahead adds
    // its own length in frames. The + 1 makes up for the integer division, which rounds down.
    EXPECT_LT(first, writtenBefore + 2 * period + 44100 * plat::Limiter::kLookAheadMs / 1000 + 1);
}

// On a card that takes 16-bit samples SDL converts the device's floats back:
// every sample the mixer can make comes out as it was mixed.
TEST(SdlSoundFormat, SdlConvertsTheFloatsBackToTheMixedSamples) {
    std::vector<int16_t> mixed;
    // The loop variable is an int because an int16_t could never get past 32767 to end the loop.
    // -32768 is left out: divided by 32767 it would fall below -1.
    for (int v = -32767; v <= 32767; ++v) mixed.push_back(static_cast<int16_t>(v));
    SDL_AudioCVT cvt;
    // A negative result means an error. Rate and channel count are the same on both sides, so only
    // the sample format changes and each sample is converted by itself.
    ASSERT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 2, 44100, AUDIO_S16SYS, 2, 44100), 0) << SDL_GetError();
    cvt.len = static_cast<int>(mixed.size() * sizeof(float));
    // SDL converts in place, and len_mult tells how much larger than the input the buffer has to
    // be for the steps in between.
    std::vector<Uint8> buffer(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
    plat::SamplesToFloat(mixed.data(), mixed.size(), reinterpret_cast<float*>(buffer.data()));
    cvt.buf = buffer.data();
    ASSERT_EQ(SDL_ConvertAudio(&cvt), 0) << SDL_GetError();
    // From four bytes a sample to two; the result starts at the beginning of the same buffer.
    ASSERT_EQ(static_cast<size_t>(cvt.len_cvt), mixed.size() * 2);
    const auto* back = reinterpret_cast<const int16_t*>(buffer.data());
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(back[i], mixed[i]);
}

// A run that reads no game controllers does not start SDL's subsystem for them.
TEST_F(SdlTest, ControllersAreStartedOnlyWhenAsked) {
    // SDL_WasInit reports the state of the whole process, so each round ends with a Reset;
    // otherwise one round could see what another had started.
    for (const bool gamepads : {false, true}) {
        SCOPED_TRACE(gamepads);
        plat::SdlOptions options;
        options.fullscreen = false;
        options.gamepads = gamepads;
        auto services = plat::CreateSdlServices(options);
        ASSERT_TRUE(services);
        plat::Install(std::move(*services));
        EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0, gamepads);
        plat::Reset();
    }
}

TEST_F(SdlTest, NoAudioDeviceMeansNoSoundDevice) {
    env.Set("SDL_AUDIODRIVER", "no-such-driver");
    // Start still has to succeed: a driver that can't be opened shows only when the sound device
    // is created, so a run without audio gets its other services.
    Start();
    std::unique_ptr<plat::SoundDevice> device;
    EXPECT_EQ(plat::Audio().CreateSoundDevice(&device), E_FAIL);
    EXPECT_FALSE(device);
}

// ---------------------------------------------------------------------------
// Messages and timer

TEST_F(SdlTest, PostedMessagesComeOutInOrderAndQuitEndsTheLoop) {
    Start();
    auto& b = plat::Window();
    // lParam carries the running number that the loop below compares, so a lost, doubled or
    // swapped message fails at the point where it happens.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(b.PostMessage(nullptr, WM_USER, 0, i));
    b.PostQuit(4);
    for (int i = 0; i < 100; ++i) {
        const auto m = Next();
        ASSERT_EQ(m.message, WM_USER);
        ASSERT_EQ(m.lParam, i);
    }
    plat::Message m;
    // GetMessage is called directly because its false result is part of the check. The quit comes
    // after the hundred messages posted before it, with the exit code in wParam.
    EXPECT_FALSE(b.GetMessage(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(SdlTest, ThreadsPostWhileTheMainThreadReads) {
    Start();
    constexpr int kThreads = 4;
    constexpr int kEach = 3000;
    std::vector<std::jthread> posters;  // joined however the test ends
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t] {
            // A refused post is tried again with the same i, so a full queue slows a thread down
            // but leaves no hole in its numbers.
            for (int i = 0; i < kEach; ++i) {
                while (!plat::Window().PostMessage(nullptr, WM_USER, static_cast<WPARAM>(t), i)) std::this_thread::yield();
            }
        });
    }
    // The next number due from each thread, indexed by the wParam it posts. Order is required
    // within a thread only; messages of different threads may mix freely.
    std::vector<int> next(kThreads, 0);
    int received = 0;
    // One watchdog for all 12000 messages, instead of a new one for each as Next would make.
    Watchdog watchdog{std::chrono::seconds(60), kDeadline};
    while (received < kThreads * kEach) {
        plat::Message m;
        plat::Window().GetMessage(&m);
        ASSERT_NE(m.message, kDeadline) << "after " << received;
        ASSERT_EQ(m.message, WM_USER);
        ASSERT_EQ(m.lParam, next[m.wParam]++);
        ++received;
    }
    for (auto& p : posters) p.join();
}

// Atomic because the timer callback counts while the test reads. It is shared by the timer tests,
// so a test that checks the numbers sets it to 0 before it creates its timer.
std::atomic<int> g_ticks{0};

// Numbers each tick in wParam, starting at 1 after a reset, and passes the user value on as the
// window handle, so the test can see that both the order and the user data survive.
void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    plat::Window().PostMessage(reinterpret_cast<HWND>(user), WM_GAME_TICK, static_cast<WPARAM>(++g_ticks), 0);
}

TEST_F(SdlTest, TimerTicksArriveInOrderUntilKilled) {
    Start();
    auto& window = plat::Window();
    auto& timer = plat::Timer();
    g_ticks = 0;
    // An invented handle, only carried through and compared.
    const auto view = reinterpret_cast<HWND>(0x55);
    const UINT id = timer.TimeSetEvent(10, 1, CountTick, reinterpret_cast<DWORD_PTR>(view), plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    for (WPARAM want = 1; want <= 20; ++want) {
        const auto m = Next();
        ASSERT_EQ(m.message, WM_GAME_TICK);
        ASSERT_EQ(m.hwnd, view);
        ASSERT_EQ(m.wParam, want);
    }
    EXPECT_EQ(timer.TimeKillEvent(id), plat::kTimerNoError);
    // Read after the kill has returned: from then on no callback may run, so this number has to be
    // final.
    const int fired = g_ticks.load();
    // Clears ticks that were posted before the kill but not yet read. Otherwise the last Next
    // below could return one of them instead of the test's own message.
    Drain();
    // Ten periods of 10 ms, time enough for a timer that is still alive to count further.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(g_ticks.load(), fired);
    window.PostMessage(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(Next().message, WM_USER);
    EXPECT_EQ(timer.TimeKillEvent(id), plat::kTimerError);
}

TEST_F(SdlTest, KillReturnsWithoutWaitingOutThePeriod) {
    Start();
    auto& b = plat::Timer();
    const UINT id = b.TimeSetEvent(600000, 1, CountTick, 0, plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.TimeKillEvent(id), plat::kTimerNoError);
    // A kill that slept to the next deadline would take ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Kills the event from inside its own callback. A kill that waited for the running callback to
// finish would wait for itself here. The result travels in wParam, because the check has to happen
// on the test's thread.
void KillSelf(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    const UINT result = plat::Timer().TimeKillEvent(id);
    plat::Window().PostMessage(nullptr, WM_USER + 3, result, static_cast<LPARAM>(id));
}

TEST_F(SdlTest, CallbackMayKillItsOwnEvent) {
    Start();
    const UINT id = plat::Timer().TimeSetEvent(5, 1, KillSelf, 0, plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    const auto m = Next();
    ASSERT_EQ(m.message, WM_USER + 3);
    EXPECT_EQ(m.wParam, plat::kTimerNoError);
    // Only one tick: the event is gone.
    plat::Window().PostMessage(nullptr, WM_USER, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Next().message, WM_USER);
    // A new event after the self-kill works (and reaps the old thread).
    const UINT again = plat::Timer().TimeSetEvent(5, 1, KillSelf, 0, plat::kTimeOneShot);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(Next().message, WM_USER + 3);
}

TEST_F(SdlTest, OneShotFiresOnce) {
    Start();
    g_ticks = 0;
    const UINT id = plat::Timer().TimeSetEvent(5, 1, CountTick, 0, plat::kTimeOneShot);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Next().message, WM_GAME_TICK);
    // Ten times the delay, so a second firing would have shown in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_ticks.load(), 1);
    // An event that has fired once is gone by itself, so killing it is an error, as with an id
    // that was killed before.
    EXPECT_EQ(plat::Timer().TimeKillEvent(id), plat::kTimerError);
}

TEST_F(SdlTest, ResetWithRunningTimersJoinsThem) {
    Start();
    for (int i = 0; i < 4; ++i) ASSERT_NE(plat::Timer().TimeSetEvent(1, 1, CountTick, 0, plat::kTimePeriodic), 0u);
    // Lets the 1 ms timers get going, so that Reset meets callbacks that may be running and
    // posting at that moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    plat::Reset();  // must neither hang nor let a callback reach a dead backend
    EXPECT_FALSE(plat::Installed().timer);
}

TEST_F(SdlTest, TimerCapsAndPeriods) {
    Start();
    auto& b = plat::Timer();
    plat::TimerCaps caps{};
    ASSERT_EQ(b.TimeGetDevCaps(&caps, sizeof caps), plat::kTimerNoError);
    EXPECT_EQ(caps.periodMin, 1u);
    EXPECT_GE(caps.periodMax, 1000u);
    // Begin and end come in pairs: the first end matches the begin, the second has none left and
    // fails. A period of 0 is refused, and so is a delay of 0, for which TimeSetEvent returns the
    // id 0.
    EXPECT_EQ(b.TimeBeginPeriod(10), plat::kTimerNoError);
    EXPECT_EQ(b.TimeEndPeriod(10), plat::kTimerNoError);
    EXPECT_EQ(b.TimeEndPeriod(10), plat::kTimerError);
    EXPECT_EQ(b.TimeBeginPeriod(0), plat::kTimerError);
    EXPECT_EQ(b.TimeSetEvent(0, 1, CountTick, 0, plat::kTimePeriodic), 0u);
}

// ---------------------------------------------------------------------------
// SDL events as messages and input

class SdlInputTest : public SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        Start();
        plat::Window().SetMainWindow(mainWindow);
        // The helper's own ASSERTs would end only the helper; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(&keyboard, &mouse));
    }

    // An invented handle, used to check that translated events are addressed to the main window.
    HWND mainWindow = reinterpret_cast<HWND>(0x77);
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
};

TEST_F(SdlInputTest, KeyPressesBecomeKeyDownMessagesForTheMainWindow) {
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT, 1);  // auto-repeat: no message
    PushKey(SDL_SCANCODE_RETURN, false);
    PushKey(SDL_SCANCODE_F12, true, KMOD_LSHIFT | KMOD_RCTRL);
    auto m = Next();
    EXPECT_EQ(m.hwnd, mainWindow);
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, DIK_RETURN);
    EXPECT_EQ(m.lParam, plat::kModAlt);
    // The second message is already F12: neither the auto-repeat nor the release of Return has
    // produced one.
    m = Next();
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, DIK_F12);
    // Left and right modifier keys are folded together: left Shift and right Ctrl arrive as plain
    // Shift and Ctrl bits.
    EXPECT_EQ(m.lParam, plat::kModShift | plat::kModCtrl);
}

TEST_F(SdlInputTest, AltEnterIsTheWindowsAndNotTheGamesEnter) {
    uint8_t state[256];
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Focus is learned from the event, so that has to be taken from the queue before Acquire can
    // succeed.
    Drain();
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    const auto m = Next();  // the window still hears it (full screen switch)
    EXPECT_EQ(m.wParam, DIK_RETURN);
    EXPECT_EQ(m.lParam, plat::kModAlt);
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[DIK_RETURN], 0);  // the title screen does not start
    // The key has to go up and down again without Alt before it counts as held for the game.
    PushKey(SDL_SCANCODE_RETURN, false);
    PushKey(SDL_SCANCODE_RETURN, true);
    Drain();
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[DIK_RETURN], 0x80);
}

TEST_F(SdlInputTest, QuitEventAsksTheMainWindowToClose) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    const auto m = Next();
    EXPECT_EQ(m.hwnd, mainWindow);
    EXPECT_EQ(m.message, WM_CLOSE);
}

TEST_F(SdlInputTest, InterruptFromTheTerminalAsksTheMainWindowToClose) {
    // raise returns after the handler has run. This needs the backend started in SetUp: without
    // SDL's handler the signal would end the test process.
    std::raise(SIGINT);  // SDL's handler turns it into SDL_QUIT
    const auto m = Next();
    EXPECT_EQ(m.hwnd, mainWindow);
    EXPECT_EQ(m.message, WM_CLOSE);
}

TEST_F(SdlInputTest, KeyboardStateFollowsEventsAndFocus) {
    uint8_t state[256];
    EXPECT_EQ(keyboard->Acquire(), E_ACCESSDENIED);  // the window has no focus yet
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDL_SCANCODE_KP_1, true);
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_1, true);
    PushKey(SDL_SCANCODE_1, false);
    Drain();
    // Acquire comes after the key events, yet the keys still held read as down. The main-row 1,
    // pressed and released before it, doesn't; a tap after Acquire is reported once, see
    // TapsBetweenReadsAreSeenOnce.
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[DIK_NUMPAD1], 0x80);
    EXPECT_EQ(state[DIK_UP], 0x80);
    EXPECT_EQ(state[0x02], 0);  // main-row 1, released

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    // One read tells that every key went up, then the device is lost.
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[DIK_UP], 0);
    EXPECT_EQ(keyboard->GetDeviceState(256, state), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->Acquire(), E_ACCESSDENIED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    // Keys held when the focus went are not brought back with it; they need a new press.
    EXPECT_EQ(state[DIK_NUMPAD1], 0);
}

TEST_F(SdlInputTest, MouseGathersMotionOnlyWhileAcquiredAndFocused) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMotion(100, 100);  // before the acquire: dropped
    Drain();
    ASSERT_EQ(mouse->Acquire(), S_OK);
    PushMotion(3, 4);
    PushMotion(-1, 2);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_RIGHT, false);
    Drain();
    plat::MouseState m{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    // Motion adds up between reads: 3 - 1 = 2 and 4 + 2 = 6.
    EXPECT_EQ(m.lX, 2);
    EXPECT_EQ(m.lY, 6);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0x80);  // clicked since the last read
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    // Reading takes the gathered motion away, while a held button stays down.
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0x80);  // still held
    EXPECT_EQ(m.rgbButtons[1], 0);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushMotion(50, 50);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    // The focus is back by now, but losing it once ended the acquisition, and only a new Acquire
    // restores it. Unlike the keyboard, the mouse gives no last good read first.
    EXPECT_EQ(mouse->GetDeviceState(sizeof m, &m), DIERR_INPUTLOST);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0);  // released while away
}

// A tap or click shorter than a tick (press and release between two reads)
// reads as down once, then up.
TEST_F(SdlInputTest, TapsBetweenReadsAreSeenOnce) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_LEFT, false);
    Drain();
    uint8_t state[256];
    plat::MouseState m{};
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[DIK_RETURN], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    // The first read used up the remembered press, so this one shows the key as it is now: up.
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[DIK_RETURN], 0);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.rgbButtons[0], 0);
}

TEST_F(SdlInputTest, ClicksBeforeTheMouseIsAcquiredAreNotReported) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_LEFT, false);
    Drain();
    // Acquire starts with a clean slate for clicks: one completed earlier is not kept for the
    // first read, unlike one made while the mouse is acquired.
    ASSERT_EQ(mouse->Acquire(), S_OK);
    plat::MouseState m{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.rgbButtons[0], 0);
}

TEST_F(SdlTest, MessageBoxWithoutADisplayGoesToStderr) {
    // With the dummy driver and neither display variable set, SDL has nowhere to show a box, which
    // leads to the fallback under test. These are set before Start.
    env.Set("SDL_VIDEODRIVER", "dummy");
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    // Nor a dialog program: SDL runs zenity where it finds one, and counts a
    // zenity that cannot show anything as a box shown.
    env.Set("PATH", "/nonexistent");
    Start();
    ::testing::internal::CaptureStderr();
    plat::Dialogs().MessageBox("Failed Create CDD", "pexa");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The text comes first in the call but the title comes first in the output.
    EXPECT_NE(err.find("pexa: Failed Create CDD"), std::string::npos) << err;
}

// ---------------------------------------------------------------------------
// Key table

TEST(KeyTableTest, GameKeysHaveTheirCodes) {
    // The codes are written as numbers, not as DIK names, so a wrong constant in a header would
    // show too. Keys that share a base code differ by 0x80: Return 0x1C and keypad Enter 0x9C,
    // left Alt 0x38 and right Alt 0xB8, keypad period 0x53 and Delete 0xD3.
    const std::pair<SDL_Scancode, uint8_t> keys[] = {
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_LEFT, 0xCB},   {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_KP_1, 0x4F},   {SDL_SCANCODE_KP_2, 0x50},   {SDL_SCANCODE_KP_3, 0x51},
        {SDL_SCANCODE_KP_4, 0x4B},   {SDL_SCANCODE_F11, 0x57},    {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    };
    for (auto [sc, code] : keys) EXPECT_EQ(plat::KeyFromUsage(sc), code) << SDL_GetScancodeName(sc);
    // Both ends just outside the valid range give 0, the value for "no code", instead of reading
    // past the table.
    EXPECT_EQ(plat::KeyFromUsage(-1), 0);
    EXPECT_EQ(plat::KeyFromUsage(SDL_NUM_SCANCODES), 0);
}

TEST(KeyTableTest, NoTwoKeysShareACode) {
    // Maps each code to the scancode that gave it. The size check at the end matters as well: a
    // table full of zeros would pass the loop without a single comparison.
    std::map<uint8_t, int> owner;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const uint8_t code = plat::KeyFromUsage(sc);
        if (code == 0 || sc == SDL_SCANCODE_NONUSHASH) continue;  // the same key as backslash
        // gtest evaluates the streamed text only on failure, when the code is already in the map,
        // so owner[code] there adds no entry.
        EXPECT_EQ(owner.count(code), 0u) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)) << " and "
                                         << SDL_GetScancodeName(static_cast<SDL_Scancode>(owner[code]));
        owner[code] = sc;
    }
    // Letters, digits, F1 to F12 and the keypad are all there.
    EXPECT_GE(owner.size(), 100u);
}

}  // namespace
