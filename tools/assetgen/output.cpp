// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <cstdio>

#include "display/BmpWriter.h"

namespace assetgen {
namespace {

// Low byte first, as BMP and WAVE store numbers: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Canvas& canvas) {
    std::vector<BmpColor> colors;
    // The table keeps the palette's order, because the canvas pixels are indices into it.
    for (const Rgb& c : Palette()) colors.push_back(BmpColor{c.r, c.g, c.b});
    return EncodeIndexedBmp(canvas.Pixels().data(), canvas.Width(), canvas.Height(), colors);
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples) {
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own first eight bytes: a 44-byte header less 8 is 36, plus the
    // samples.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kSampleRate);
    // Bytes a second: 22050 frames of one 2-byte sample make 44100. The next two fields are bytes
    // per frame and bits per sample.
    Put32(out, kSampleRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

bool WriteFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes what is still buffered, so a full disk may show only here. fclose stands
    // first so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace assetgen
