// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the RIFF WAVE reader alone: CWaveFile::ReadMemory on the input's
// bytes, and what a successful read promises (a format block with its extra
// size 0, a data block no larger than the input). Fast, so that it goes deep;
// sound_fuzzer takes the samples on through the device and the mixer.
#include <cstddef>
#include <cstdint>

#include "sound/CSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CWaveFile wave;
    if (FAILED(wave.ReadMemory(data, size))) {
        if (wave.m_pwfx || wave.m_pData || wave.m_dwSize) __builtin_trap();
        return 0;
    }
    if (!wave.m_pwfx || !wave.m_pData || wave.m_pwfx->cbSize != 0 || wave.m_dwSize > size) __builtin_trap();
    if (wave.m_pwfx->channels == 0 || wave.m_pwfx->blockAlign == 0) __builtin_trap();
    // Every byte handed back is readable (the address sanitizer checks).
    volatile uint8_t sum = 0;
    for (DWORD i = 0; i < wave.m_dwSize; i += 64) sum = sum + wave.m_pData[i];
    if (wave.m_dwSize) sum = sum + wave.m_pData[wave.m_dwSize - 1];
    wave.Free();
    return 0;
}
