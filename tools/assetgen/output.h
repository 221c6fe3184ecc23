// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the finished pictures and sounds: 8-bit BMP with the shared colour
// table, and 16-bit mono PCM WAVE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

constexpr int kSampleRate = 22050;

// The bytes of an 8-bit, 256-colour, uncompressed, bottom-up BMP with the
// shared colour table, written by the game's own BMP writer.
std::vector<uint8_t> EncodeBmp(const Canvas& canvas);
// The bytes of a RIFF WAVE file holding exactly "fmt " (16 bytes) and "data".
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples);

// Writes bytes to dir/name; returns false (with errno intact) on failure.
bool WriteFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace assetgen
