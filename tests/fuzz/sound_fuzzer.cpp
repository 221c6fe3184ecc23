// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the sound loader past the reader: CWaveFile::ReadMemory on the
// input's bytes, then what CSound::Load does with the reader (a static buffer
// on the headless sound device, filled and converted to the device's
// format), and the sound played once and looping through the mixer and its
// limiter, twice over at once. Slower than wav_fuzzer (the reader alone):
// every accepted input is resampled.
#include <cstddef>
#include <cstdint>

#include "FuzzBackend.h"
#include "sound/CSound.h"

namespace {

struct Device {
    Device() {
        headless = InstallQuietHeadless();
        CreateSoundDevice(nullptr);
    }
    plat::Headless* headless = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Device device;

    CWaveFile wave;
    if (FAILED(wave.ReadMemory(data, size))) {
        wave.Free();
        return 0;
    }
    CSound sound;
    sound.CreateBuffer(&wave);
    CSound copy;  // the same samples: shared, and merged while in step
    copy.CreateBuffer(&wave);
    wave.Free();
    if (!sound.m_pBuffer) return 0;

    // Once through the mixer, then looping across the end, then stopped.
    plat::Headless& headless = *device.headless;
    sound.Play(0);
    copy.Play(0);
    headless.MixAudio(257);
    sound.m_pBuffer->SetCurrentPosition(sound.m_pBuffer->Size() / 2);
    sound.Play(1);
    headless.MixAudio(1031);
    sound.Stop();
    copy.Stop();
    headless.MixAudio(16);
    return 0;
}
