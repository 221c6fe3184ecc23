// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Builds RIFF WAVE files in memory chunk by chunk, well-formed or with forged
// sizes, and takes real files apart into their chunks for editing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavChunk {
    std::string id;                // four characters
    std::vector<uint8_t> payload;  // the bytes written after the header
    int64_t declaredSize = -1;     // the size field; -1: the payload's size
    bool pad = true;               // write the pad byte after an odd payload
};

struct WavBuilder {
    std::string riffId = "RIFF";
    std::string form = "WAVE";
    int64_t riffSize = -1;  // -1: the size of what follows the size field
    std::vector<WavChunk> chunks;

    WavBuilder& Add(const std::string& id, std::vector<uint8_t> payload, int64_t declaredSize = -1,
                    bool pad = true);
    // A "fmt " chunk payload: 16 bytes, plus `extra` further bytes.
    static std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                    size_t extra = 0);
    // A LIST INFO chunk payload with one comment.
    static std::vector<uint8_t> ListInfo(const std::string& comment);
    // `count` 16-bit samples of a ramp that is never 0.
    static std::vector<uint8_t> Samples16(size_t count);

    std::vector<uint8_t> Bytes() const;

    // The chunks inside a real file's RIFF WAVE chunk (empty on a bad file).
    static WavBuilder Parse(const std::vector<uint8_t>& file);
    // Index of the first chunk with this id, or -1.
    int Find(const std::string& id) const;
};

// A well-formed 16-bit mono file of `samples` samples at 22050 Hz.
std::vector<uint8_t> SimpleWav(size_t samples = 64);
