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

// ResamplePcm in pieces of source frames, in any order: each piece writes
// its own span of the output, the same samples as the whole conversion.
// The source bytes must stay as they are while pieces are made.
class PcmResampler {
public:
    // Source frames a piece.
    static constexpr int64_t kPiece = 16384;

    // False for what ResamplePcm refuses.
    bool Begin(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device);
    size_t OutFrames() const { return outFrames_; }
    size_t Pieces() const { return pieces_; }
    // The first output frame of piece k (OutFrames() for k = Pieces()).
    size_t PieceStart(size_t k) const;
    // Writes the output frames of piece k into `out`, which holds
    // OutFrames() frames of the device format.
    void Convert(size_t k, int16_t* out);

private:
    void Coefficients(double frac, float* c) const;
    void Window(int64_t from, int64_t to);
    void Store(int16_t* out, size_t frame, size_t plane, float v) const;
    void FrameAt(int16_t* out, size_t j, int64_t base, uint64_t phase);

    WaveFormat format_{};
    DeviceFormat device_{};
    const uint8_t* data_ = nullptr;
    size_t frameBytes_ = 1;
    size_t frames_ = 0;
    uint64_t inRate_ = 1;
    uint64_t outRate_ = 1;
    size_t channels_ = 1;
    size_t outFrames_ = 0;
    size_t planeCount_ = 1;
    size_t pieces_ = 0;
    uint64_t phases_ = 1;
    double scale_ = 1.0;
    double halfWidth_ = 0.0;
    int reach_ = 0;
    int taps_ = 0;
    bool tabled_ = true;
    bool wholeFactor_ = false;
    uint64_t inSteps_ = 1;
    int64_t baseStep_ = 0;
    uint64_t phaseStep_ = 0;
    std::vector<float> table_;
    std::vector<int16_t> values_;
    std::vector<std::vector<float>> planes_;
    int64_t winFrom_ = 0;
};

}  // namespace plat
