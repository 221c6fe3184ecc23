// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sound work of a frame and of the start-up, on the game's own files:
// a one-shot sound loaded and started as the game does at every shot, a
// frame that starts a dozen copies of one sound (a missed shot, a bomb), the
// mixer's output for one frame's worth of audio with those copies and the
// music playing, loading the music, and the resampling of a sound's first
// load alone (22,050 Hz mono into 44,100 Hz stereo).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchSupport.h"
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
BENCHMARK(BM_LoadMusic)->Unit(benchmark::kMillisecond)->Name("Sound/CSound::Load BGM.wav");
BENCHMARK_CAPTURE(BM_Resample, shot, "031.wav")->Name("Sound/ResamplePcm 031.wav");
BENCHMARK_CAPTURE(BM_Resample, bomb, "Bomb_e.wav")->Name("Sound/ResamplePcm Bomb_e.wav");
BENCHMARK_CAPTURE(BM_Resample, bgm, "BGM.wav")->Unit(benchmark::kMillisecond)->Name("Sound/ResamplePcm BGM.wav");

}  // namespace
