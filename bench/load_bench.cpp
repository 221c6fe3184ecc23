// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file readers on the game's own files: CBmpImage against SDL_LoadBMP,
// CWaveFile against SDL_LoadWAV, and CSound::Load (read, buffer, conversion
// to the device format) for what a one-shot sound costs inside a frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "display/CBmpImage.h"
#include "sound/CSound.h"

namespace {

// Registers paired timings of the game's loaders and SDL's on identical files, so each pair of
// rows can be compared directly. Every benchmark builds its path, and any backend or sound device
// it needs, before the timed loop. The loop then loads the file afresh in each iteration and
// releases the result there too, so the release counts in the time.
void BM_CBmpImage(benchmark::State& state, const char* file) {
    bench::BackendScope backend(bench::Backend::Headless);
    const std::string path = bench::DataFile(file);
    for (auto _ : state) {
        CBmpImage image(path);
        if (!image.GetBits()) state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(image.GetBits());
    }
}

void BM_SdlLoadBmp(benchmark::State& state, const char* file) {
    const std::string path = bench::DataFile(file);
    for (auto _ : state) {
        SDL_Surface* s = SDL_LoadBMP(path.c_str());
        // SkipWithError marks the run as failed but does not leave the loop body, so the lines
        // below still run with a null surface, which SDL_FreeSurface accepts.
        if (!s) state.SkipWithError(SDL_GetError());
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
    }
}

void BM_CWaveFile(benchmark::State& state, const char* file) {
    bench::BackendScope backend(bench::Backend::Headless);
    const std::string path = bench::DataFile(file);
    for (auto _ : state) {
        // Declared inside the loop so that no iteration starts with data left from the one before.
        CWaveFile wave;
        if (FAILED(wave.Read(path))) state.SkipWithError("the sound did not load");
        benchmark::DoNotOptimize(wave.m_pData);
    }
}

void BM_SdlLoadWav(benchmark::State& state, const char* file) {
    const std::string path = bench::DataFile(file);
    for (auto _ : state) {
        SDL_AudioSpec spec;
        // Starts as null so that SDL_FreeWAV gets a valid argument even when the load fails.
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) state.SkipWithError(SDL_GetError());
        benchmark::DoNotOptimize(data);
        SDL_FreeWAV(data);
    }
}

void BM_CSoundLoad(benchmark::State& state, const char* file) {
    bench::BackendScope backend(bench::Backend::Headless);
    // Must come before the first Load; outside the loop, its cost stays out of the figures.
    CreateSoundDevice(nullptr);
    const std::string path = bench::DataFile(file);
    for (auto _ : state) {
        CSound sound;
        sound.Load(path);
        // Failure is detected by the missing buffer, not by a result from Load.
        if (!sound.m_pBuffer) state.SkipWithError("the sound did not load");
    }
}

// The largest and the smallest picture, the background; a short effect and the music.
BENCHMARK_CAPTURE(BM_CBmpImage, back, "back.bmp")->Name("Load/CBmpImage back.bmp 400x1681");
// The string becomes the file argument. Name replaces the default BM_SdlLoadBmp/back, so the back
// token does not show in the results.
BENCHMARK_CAPTURE(BM_SdlLoadBmp, back, "back.bmp")->Name("Load/SDL_LoadBMP back.bmp 400x1681");
BENCHMARK_CAPTURE(BM_CBmpImage, life, "life.bmp")->Name("Load/CBmpImage life.bmp 32x32");
BENCHMARK_CAPTURE(BM_SdlLoadBmp, life, "life.bmp")->Name("Load/SDL_LoadBMP life.bmp 32x32");
BENCHMARK_CAPTURE(BM_CWaveFile, shot, "031.wav")->Name("Load/CWaveFile 031.wav");
BENCHMARK_CAPTURE(BM_SdlLoadWav, shot, "031.wav")->Name("Load/SDL_LoadWAV 031.wav");
BENCHMARK_CAPTURE(BM_CWaveFile, bgm, "BGM.wav")->Name("Load/CWaveFile BGM.wav");
BENCHMARK_CAPTURE(BM_SdlLoadWav, bgm, "BGM.wav")->Name("Load/SDL_LoadWAV BGM.wav");
BENCHMARK_CAPTURE(BM_CSoundLoad, shot, "031.wav")->Name("Load/CSound::Load 031.wav (read + convert)");
BENCHMARK_CAPTURE(BM_CSoundLoad, bgm, "BGM.wav")->Name("Load/CSound::Load BGM.wav (read + convert)");

}  // namespace
