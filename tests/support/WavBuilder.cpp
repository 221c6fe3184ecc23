// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WavBuilder.h"
#include "support/ByteWriter.h"

#include <algorithm>

namespace {

// Assembles RIFF files from a list of chunks and splits files back into such a list. Add appends
// chunks, often with payloads from Fmt, ListInfo or Samples16, and Bytes writes them in order with
// their size fields. Parse goes the other way, so its chunks can be changed and written again by
// Bytes.
void PutId(std::vector<uint8_t>& out, const std::string& id) {
    for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}
// Little-endian; the caller must make sure that four bytes from `at` exist.
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}

}  // namespace

WavBuilder& WavBuilder::Add(const std::string& id, std::vector<uint8_t> payload, int64_t declaredSize,
                            bool pad) {
    chunks.push_back(WavChunk{id, std::move(payload), declaredSize, pad});
    return *this;
}

std::vector<uint8_t> WavBuilder::Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                     size_t extra) {
    std::vector<uint8_t> out;
    // Bytes per sample frame: one channel of 16 bits gives 2, so at 22050 Hz the byte rate below
    // is 44100.
    const uint32_t align = uint32_t(channels) * bits / 8;
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * align);
    Put16(out, align);
    Put16(out, bits);
    out.resize(out.size() + extra, 0);
    return out;
}

std::vector<uint8_t> WavBuilder::ListInfo(const std::string& comment) {
    std::vector<uint8_t> out;
    PutId(out, "INFO");
    PutId(out, "ICMT");
    // The length counts the closing zero but not the pad byte: "ab" gives 3 and one pad byte,
    // "abc" gives 4 and none.
    const size_t len = comment.size() + 1;
    Put32(out, uint32_t(len));
    out.insert(out.end(), comment.begin(), comment.end());
    out.push_back(0);
    if (len & 1) out.push_back(0);
    return out;
}

std::vector<uint8_t> WavBuilder::Samples16(size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) Put16(out, uint16_t(1000 + 37 * i));
    return out;
}

std::vector<uint8_t> WavBuilder::Bytes() const {
    std::vector<uint8_t> body;
    PutId(body, form);
    for (const WavChunk& c : chunks) {
        PutId(body, c.id);
        // The declared size goes out even when it contradicts the payload. Being 64 bits wide, it
        // can hold every 32-bit value and still keep negatives for "use the real size".
        Put32(body, uint32_t(c.declaredSize >= 0 ? c.declaredSize : int64_t(c.payload.size())));
        body.insert(body.end(), c.payload.begin(), c.payload.end());
        // Padding follows the real payload length, whatever size was declared.
        if (c.pad && (c.payload.size() & 1)) body.push_back(0);
    }
    std::vector<uint8_t> out;
    PutId(out, riffId);
    // The body starts with the form id, so its four bytes count: SimpleWav(64) gives 4 + 24 + 136
    // = 164.
    Put32(out, uint32_t(riffSize >= 0 ? riffSize : int64_t(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

WavBuilder WavBuilder::Parse(const std::vector<uint8_t>& file) {
    WavBuilder b;
    if (file.size() < 12) return b;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        WavChunk c;
        c.id.assign(reinterpret_cast<const char*>(&file[pos]), 4);
        const uint32_t size = Get32(file, pos + 4);
        const size_t start = pos + 8;
        // A chunk that claims more than the file holds gets just the bytes that are there.
        const size_t end = std::min<size_t>(file.size(), start + size);
        c.payload.assign(file.begin() + long(start), file.begin() + long(end));
        b.chunks.push_back(std::move(c));
        // Steps by the declared size, plus the pad byte when it is odd: size 5 at start 20 leads
        // to 26.
        pos = start + size + (size & 1);
    }
    return b;
}

int WavBuilder::Find(const std::string& id) const {
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].id == id) return int(i);
    return -1;
}

std::vector<uint8_t> SimpleWav(size_t samples) {
    WavBuilder b;
    b.Add("fmt ", WavBuilder::Fmt(1, 1, 22050, 16));
    b.Add("data", WavBuilder::Samples16(samples));
    return b.Bytes();
}
