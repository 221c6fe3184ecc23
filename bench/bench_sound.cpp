// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sound work of a frame and of the start-up, on the game's own files:
// a one-shot sound loaded and started as the game does at every shot, a
// frame that starts a dozen copies of one sound (a missed shot, a bomb), the
// mixer's output for one frame's worth of audio with those copies and the
// music playing, loading the music, and the resampling of a sound's first
// load alone (22,050 Hz mono into 44,100 Hz stereo).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "platform/audio.h"
#include "platform/pcm_resample.h"
#include "sound/CSound.h"

namespace {

constexpr uint32_t kFrameAudio = 2205;  // 50 ms at 44.1 kHz

void BM_OneShot(benchmark::State& state, const char* file) {
    bench::BackendScope backend(bench::Backend::Headless);
    CreateSoundDevice(nullptr);
    bench::WorkingDir cd(bench::DataDir());
    for (auto _ : state) {
        CSound sound;
        sound.Load(file);
        if (sound.Play(FALSE) != S_OK) state.SkipWithError("the sound did not load");
    }
    ReleaseSoundDevice();
}

// Loads and starts `copies` copies of one sound, as one frame does, then
// mixes that frame's audio.
void BM_CopiesInAFrame(benchmark::State& state, const char* file) {
    bench::BackendScope backend(bench::Backend::Headless);
    CreateSoundDevice(nullptr);
    bench::WorkingDir cd(bench::DataDir());
    plat::Headless* headless = backend.Headless();
    CSound bgm;
    bgm.Load("BGM.wav");
    bgm.Play(TRUE);
    const auto copies = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<CSound>> sounds;
        for (size_t i = 0; i < copies; ++i) {
            sounds.push_back(std::make_unique<CSound>());
            sounds.back()->Load(file);
            sounds.back()->Play(FALSE);
        }
        benchmark::DoNotOptimize(headless->MixAudio(kFrameAudio));
    }
    ReleaseSoundDevice();
}

// The audio thread's share: one frame's worth of output with the music and
// `copies` copies of an explosion sounding.
void BM_MixAFrame(benchmark::State& state) {
    bench::BackendScope backend(bench::Backend::Headless);
    CreateSoundDevice(nullptr);
    bench::WorkingDir cd(bench::DataDir());
    plat::Headless* headless = backend.Headless();
    CSound bgm;
    bgm.Load("BGM.wav");
    bgm.Play(TRUE);
    std::vector<std::unique_ptr<CSound>> sounds;
    for (int64_t i = 0; i < state.range(0); ++i) {
        sounds.push_back(std::make_unique<CSound>());
        sounds.back()->Load("Bomb_e.wav");
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& s : sounds) {
            s->Stop();
            s->Play(FALSE);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(headless->MixAudio(kFrameAudio));
    }
    ReleaseSoundDevice();
}

// The audio thread's work for one period of `state.range(1)` frames with the
// music and `state.range(0)` explosions sounding.
void BM_MixAPeriod(benchmark::State& state) {
    bench::BackendScope backend(bench::Backend::Headless);
    CreateSoundDevice(nullptr);
    bench::WorkingDir cd(bench::DataDir());
    plat::Headless* headless = backend.Headless();
    CSound bgm;
    bgm.Load("BGM.wav");
    bgm.Play(TRUE);
    std::vector<std::unique_ptr<CSound>> sounds;
    for (int64_t i = 0; i < state.range(0); ++i) {
        sounds.push_back(std::make_unique<CSound>());
        sounds.back()->Load("Bomb_e.wav");
        sounds.back()->Play(TRUE);  // sounding all along
    }
    const auto frames = static_cast<uint32_t>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(headless->MixAudio(frames));
    ReleaseSoundDevice();
}

// From a sound started to its first sample written by SDL's disk driver
// (real-time paced: it waits about one period between periods), with the
// device opened asking for `state.range(0)` frames a period (1,024 as the
// program asked once, 512 as it does now) of 16-bit samples (range(1) 0, as
// before) or of 32-bit floats (1, as now: the program's 16-bit mix over
// 32767). The same mixer as the program's, fed by SDL's audio thread. Each
// start comes at a random moment, as a tick's sound does; timed from the
// Play call to the moment the sample is in the file (which the disk driver
// writes through a stdio buffer of 4 KiB: two periods of 512 frames of 16
// bits, one of floats), and to the end of the mixing of the period that
// first holds it (what a sound card's driver would take). Counters: the
// period obtained and those times of the starts, in ms.
void BM_SoundLatency(benchmark::State& state) {
    const std::string file = "/tmp/pexa-bench-latency-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    auto mixer = std::make_shared<plat::Mixer>(plat::DeviceFormat{44100, 2});
    SDL_AudioSpec want{};
    want.freq = 44100;
    const bool floats = state.range(1) != 0;
    want.format = floats ? AUDIO_F32SYS : AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(state.range(0));
    // The audio thread notes when a period it mixes first holds a sample.
    struct Target {
        plat::Mixer* mixer;
        bool floats;
        std::vector<int16_t> mixed;
        std::atomic<bool> armed{false};
        std::atomic<int64_t> mixedAt{0};
    } target{mixer.get(), floats, std::vector<int16_t>(size_t(8192) * 2)};
    want.userdata = &target;
    want.callback = [](void* user, Uint8* stream, int len) {
        auto* t = static_cast<Target*>(user);
        const size_t count = static_cast<size_t>(len) / (t->floats ? sizeof(float) : sizeof(int16_t));
        int16_t* out = t->floats ? t->mixed.data() : reinterpret_cast<int16_t*>(stream);
        t->mixer->Mix(out, static_cast<uint32_t>(count / 2));
        if (t->floats) plat::SamplesToFloat(out, count, reinterpret_cast<float*>(stream));
        if (t->armed && std::any_of(out, out + count, [](int16_t v) { return v != 0; })) {
            t->mixedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            t->armed = false;
        }
    };
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        state.SkipWithError(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    plat::MixerSoundDevice device(mixer, nullptr);
    std::unique_ptr<plat::SoundBuffer> sound;
    const uint32_t frames = 4410;
    device.CreateSoundBuffer(plat::WaveFormat{1, 2, 44100, 44100 * 4, 4, 16, 0}, frames * 4, &sound);
    void* p = nullptr;
    uint32_t n = 0;
    sound->Lock(0, frames * 4, &p, &n, nullptr, nullptr);
    auto* samples = static_cast<int16_t*>(p);
    for (uint32_t i = 0; i < frames * 2; ++i) samples[i] = (i / 100) % 2 ? 8000 : -8000;
    sound->Unlock(p, n, nullptr, 0);
    SDL_PauseAudioDevice(id, 0);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::mt19937 rng(77);
    std::vector<double> ms;       // to the file
    std::vector<double> mixedMs;  // to the period that holds it, mixed
    std::vector<uint8_t> chunk(1 << 17);
    const off_t frameBytes = floats ? 8 : 4;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // Silence in between, and a start at any moment of a period.
        std::this_thread::sleep_for(std::chrono::microseconds(40000 + rng() % 50000));
        struct stat st {};
        ::fstat(fd, &st);
        off_t at = st.st_size / frameBytes * frameBytes;
        target.mixedAt = 0;
        target.armed = true;
        sound->Play(false);
        const auto start = Clock::now();
        bool heard = false;
        while (!heard && Clock::now() - start < std::chrono::seconds(2)) {
            const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
            if (got > 0) {
                // Silence is zero bytes in either format.
                const off_t whole = got / frameBytes * frameBytes;
                heard = std::any_of(chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(whole),
                                    [](uint8_t v) { return v != 0; });
                at += whole;
            }
            if (!heard) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
        const int64_t mixedAt = target.mixedAt;
        mixedMs.push_back(mixedAt == 0 ? elapsed * 1000
                                       : std::chrono::duration<double, std::milli>(
                                             Clock::time_point(Clock::duration(mixedAt)) - start)
                                             .count());
        sound->Stop();
    }
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (fd >= 0) ::close(fd);
    ::unlink(file.c_str());
    std::sort(ms.begin(), ms.end());
    std::sort(mixedMs.begin(), mixedMs.end());
    if (!ms.empty()) {
        state.counters["period"] = have.samples;
        state.counters["file_median_ms"] = ms[ms.size() / 2];
        state.counters["file_p90_ms"] = ms[ms.size() * 9 / 10];
        state.counters["file_max_ms"] = ms.back();
        state.counters["mixed_median_ms"] = mixedMs[mixedMs.size() / 2];
        state.counters["mixed_max_ms"] = mixedMs.back();
    }
}

// What the float device format adds to a period of 512 frames: the mixer's
// 16-bit samples made floats (range(0) 0), and, on a card that takes 16 bits,
// SDL's conversion back (1, both).
void BM_FloatPeriod(benchmark::State& state) {
    const size_t count = 512 * 2;
    std::vector<int16_t> mixed(count);
    for (size_t i = 0; i < count; ++i) mixed[i] = static_cast<int16_t>((i * 7919) % 58000) - 29000;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 2, 44100, AUDIO_S16SYS, 2, 44100) < 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<Uint8> buffer(count * sizeof(float) * static_cast<size_t>(cvt.len_mult));
    const bool back = state.range(0) != 0;
    for (auto _ : state) {
        plat::SamplesToFloat(mixed.data(), count, reinterpret_cast<float*>(buffer.data()));
        if (back) {
            cvt.buf = buffer.data();
            cvt.len = static_cast<int>(count * sizeof(float));
            SDL_ConvertAudio(&cvt);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_Resample(benchmark::State& state, const char* file) {
    bench::WorkingDir cd(bench::DataDir());
    CWaveFile wave;
    if (FAILED(wave.Read(file)) || !wave.m_pwfx) {
        state.SkipWithError("the sound could not be read");
        return;
    }
    const plat::WaveFormat format = *wave.m_pwfx;
    std::vector<int16_t> out;
    for (auto _ : state) {
        plat::ResamplePcm(format, wave.m_pData, wave.m_dwSize, plat::DeviceFormat{44100, 2}, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * wave.m_dwSize);
}

void BM_LoadMusic(benchmark::State& state) {
    bench::BackendScope backend(bench::Backend::Headless);
    CreateSoundDevice(nullptr);
    bench::WorkingDir cd(bench::DataDir());
    for (auto _ : state) {
        CSound sound;
        sound.Load("BGM.wav");
        if (!sound.m_pBuffer) state.SkipWithError("the music did not load");
    }
    ReleaseSoundDevice();
}

BENCHMARK_CAPTURE(BM_OneShot, shot, "031.wav")->Name("Sound/one-shot 031.wav: Load + Play");
BENCHMARK_CAPTURE(BM_OneShot, bomb, "Bomb_e.wav")->Name("Sound/one-shot Bomb_e.wav: Load + Play");
BENCHMARK_CAPTURE(BM_CopiesInAFrame, miss, "012.wav")->Arg(12)->Name("Sound/frame starting copies of 012.wav, mixed");
BENCHMARK_CAPTURE(BM_CopiesInAFrame, bomb, "Bomb_e.wav")->Arg(14)->Name("Sound/frame starting copies of Bomb_e.wav, mixed");
BENCHMARK(BM_MixAFrame)->Arg(0)->Arg(14)->Name("Sound/mix 50 ms: music and copies of Bomb_e.wav");
BENCHMARK(BM_MixAPeriod)->Args({0, 512})->Args({14, 512})->Args({0, 1024})->Args({14, 1024})
    ->Name("Sound/mix one period: music and copies of Bomb_e.wav, frames");
BENCHMARK(BM_SoundLatency)->Args({1024, 0})->Args({512, 0})->Args({512, 1})->Iterations(60)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Name("Sound/from Play to the disk driver's file, period asked, floats");
BENCHMARK(BM_FloatPeriod)->Arg(0)->Arg(1)->Name("Sound/a period of 512 frames as floats, and back to 16 bits by SDL");
BENCHMARK(BM_LoadMusic)->Unit(benchmark::kMillisecond)->Name("Sound/CSound::Load BGM.wav");
BENCHMARK_CAPTURE(BM_Resample, shot, "031.wav")->Name("Sound/ResamplePcm 031.wav");
BENCHMARK_CAPTURE(BM_Resample, bomb, "Bomb_e.wav")->Name("Sound/ResamplePcm Bomb_e.wav");
BENCHMARK_CAPTURE(BM_Resample, bgm, "BGM.wav")->Unit(benchmark::kMillisecond)->Name("Sound/ResamplePcm BGM.wav");

}  // namespace
