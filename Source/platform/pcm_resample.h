// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// PCM conversion without SDL, done once per sound for every backend's mixer:
// 8-bit unsigned or 16-bit signed little-endian samples of 1 to 8 channels, at any rate, to the
// mixer's signed 16-bit device format. Band-limited (windowed-sinc)
// resampling; the output has as many frames as SDL's conversion keeps
// (source frames * device rate / source rate, rounded down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace plat {

// False for a format or device that is not PCM of 8 or 16 bits, 1 to 8
// channels, a rate of at least 1 Hz. A trailing partial frame is dropped.
bool ResamplePcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                 std::vector<int16_t>* out);

}  // namespace plat
