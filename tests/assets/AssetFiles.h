// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generated pictures and sounds as the game reads them: the picture and
// sound tables with their cell layouts, and loaders through CBmpImage and
// CWaveFile.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "display/CBmpImage.h"

namespace assets {

inline std::string DataFile(const std::string& name) { return std::string(PEXA_TEST_DATA_DIR) + "/" + name; }

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
};

// What every cell of a keyed picture must show.
struct CellRule {
    // A point (from the cell's corner) the shape covers; -2 for the cell's
    // middle, -1 for none.
    int anchorX = -1, anchorY = -1;
    bool cornersKey = true;          // the shape sits on the key background
    bool solid = true;               // no one-pixel key holes inside the shape
    double minCover = 0.05, maxCover = 0.95;  // share of the cell that is drawn
};

struct PictureEntry {
    const char* file;
    int width;
    int height;
    bool keyed;
    std::vector<Rect> cells;  // the rectangles the game cuts out (keyed pictures)
    CellRule rule;
};

// All 18 pictures, in the order the game loads them.
const std::vector<PictureEntry>& Pictures();

// An 8-bit picture loaded with the game's reader, with top-down pixel access.
class Picture {
public:
    explicit Picture(const std::string& file);
    const CBmpImage& Image() const { return *m_image; }
    int Width() const { return m_image->GetWidth(); }
    int Height() const { return m_image->GetHeight(); }
    bool Ok() const { return m_image->IsDrawable8Bit(); }
    uint8_t At(int x, int y) const;

private:
    std::unique_ptr<CBmpImage> m_image;
    int m_stride = 0;
};

struct SoundEntry {
    const char* file;
    double minSeconds;
    double maxSeconds;
};
const std::vector<SoundEntry>& Sounds();

// Test listings name the file rather than dumping the entry's bytes.
inline void PrintTo(const PictureEntry& e, std::ostream* os) { *os << e.file; }
inline void PrintTo(const SoundEntry& e, std::ostream* os) { *os << e.file; }

// A sound read with the game's reader: its format and its samples.
struct Sound {
    bool ok = false;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bitsPerSample = 0;
    uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    std::vector<int16_t> samples;
    double Seconds() const { return samplesPerSec ? static_cast<double>(samples.size()) / samplesPerSec : 0.0; }
};
Sound LoadSound(const std::string& file);

}  // namespace assets
