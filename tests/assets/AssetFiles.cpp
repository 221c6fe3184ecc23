// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssetFiles.h"

#include <cstring>

#include "sound/CSound.h"

namespace assets {

// The order matters: LayoutTest takes the enemy cells by index, as entry 7. A row added, removed
// or renamed here also changes the files GeneratorTest expects.
const std::vector<PictureEntry>& Pictures() {
    static const std::vector<PictureEntry> table = [] {
        std::vector<Rect> chara, target, enemy, pokbalP, splint, item, fire;
        for (int w = 0; w < 4; ++w)
            for (int p = 0; p < 8; ++p) chara.push_back({24 * p, 32 * w, 24 * p + 24, 32 * w + 32});
        // Two cells per column, with row 24 left out between them. For w = 1 they are
        // (24,0)-(48,24) and (24,25)-(48,48), so the lower one is only 23 rows high.
        for (int w = 0; w < 4; ++w) {
            target.push_back({24 * w, 0, 24 * w + 24, 24});
            target.push_back({24 * w, 25, 24 * w + 24, 48});
        }
        enemy = {{0, 0, 24, 24},    {25, 0, 48, 32},    {49, 0, 91, 42},    {92, 0, 116, 32},  {117, 0, 141, 32},
                 {142, 0, 166, 32}, {167, 0, 183, 16},  {184, 0, 215, 47},  {215, 0, 246, 47}, {246, 0, 277, 47}};
        // Column 64 * n is skipped, so each cell is 63 wide: n = 0 covers x 1 to 63, and n = 8
        // covers 513 to 575, the last column of the 576.
        for (int n = 0; n < 9; ++n) pokbalP.push_back({64 * n + 1, 0, 64 * n + 64, 64});
        splint = {{0, 0, 24, 24}, {25, 0, 48, 24}, {0, 25, 24, 48}, {25, 25, 48, 48}};
        for (int k = 0; k < 5; ++k) item.push_back({0, 12 * k, 24, 12 * k + 12});
        for (int n = 0; n < 3; ++n) fire.push_back({0, 480 * n, 400, 480 * n + 480});
        // Anchors: the gunman's centre (12, 16) in his pose; the crosshair's
        // aim point (12, 12); explosions are drawn at the exploding object's
        // top-left corner, so they cover its centre; splinters at the
        // crosshair's corner, so they cover the aim point.
        CellRule gunman{12, 16, true, true, 0.15, 0.9};
        // Not solid, so one-pixel key holes are allowed, as they are for the splinters. Of the 576
        // pixels in an upper cell, 29 to 345 may be drawn.
        CellRule crosshair{12, 12, true, false, 0.05, 0.6};
        CellRule craft{-2, -2, true, true, 0.4, 1.0};
        CellRule blast{12, 12, true, true, 0.05, 0.95};
        CellRule playerBlast{12, 16, true, true, 0.05, 0.95};
        CellRule splinter{12, 12, true, false, 0.03, 0.8};
        // The anchor -2 tests the middle of each cell, which suits cells of different sizes: for
        // the 9 x 9 missile it is (4, 4).
        CellRule solid{-2, -2, true, true, 0.2, 0.95};
        CellRule lettering{-1, -1, true, true, 0.05, 0.8};
        // Flames may reach the corners and have holes, so only their share of the cell is checked.
        CellRule flames{-1, -1, false, false, 0.1, 0.85};
        return std::vector<PictureEntry>{
            {"back.bmp", 400, 1681, false, {}, {}},
            {"open.bmp", 640, 480, false, {}, {}},
            {"leftp.bmp", 48, 480, false, {}, {}},
            {"rightp.bmp", 192, 480, false, {}, {}},
            {"chara.bmp", 192, 128, true, chara, gunman},
            {"target.bmp", 96, 48, true, target, crosshair},
            {"gun.bmp", 128, 216, false, {}, {}},
            {"enemy.bmp", 277, 47, true, enemy, craft},
            {"pokbal_e.bmp", 128, 64, true, {{0, 0, 64, 64}, {65, 0, 128, 64}}, blast},
            {"pokbal_p.bmp", 576, 64, true, pokbalP, playerBlast},
            {"splint.bmp", 48, 48, true, splint, splinter},
            {"inmag.bmp", 304, 2356, false, {}, {}},
            {"item.bmp", 24, 60, true, item, solid},
            {"missile.bmp", 123, 96, true, {{0, 0, 9, 9}, {10, 0, 27, 17}, {27, 0, 123, 96}}, solid},
            {"life.bmp", 32, 32, true, {{0, 0, 32, 32}}, solid},
            {"over.bmp", 512, 64, true, {{0, 0, 512, 64}}, lettering},
            {"number.bmp", 200, 40, false, {}, {}},
            {"fire.bmp", 400, 1440, true, fire, flames},
        };
    }();
    return table;
}

Picture::Picture(const std::string& file) : m_image(std::make_unique<CBmpImage>(DataFile(file))) {
    // Rows in a BMP are padded to a multiple of 4 bytes: a width of 277 gives a stride of 280,
    // while 400 stays 400.
    m_stride = (m_image->GetWidth() + 3) & ~3;
}

// The rows are stored bottom-up, so y = 0 in back.bmp reads stored row 1680. Neither the
// coordinates nor the bits are checked here; test Ok() first.
uint8_t Picture::At(int x, int y) const {
    const BYTE* bits = m_image->GetBits();
    return bits[static_cast<size_t>(Height() - 1 - y) * m_stride + x];
}

const std::vector<SoundEntry>& Sounds() {
    // Weapon sounds end before their slot is emptied (16 frames of 50 ms,
    // 0.8 s); the enemy explosion before its 1.1 s; the gunman's explosion
    // outlasts the nine frames in which it is played again and again (a
    // shorter one would restart each frame); the tune runs 20 to 40 s.
    static const std::vector<SoundEntry> table = {
        {"011.wav", 0.05, 0.8}, {"012.wav", 0.05, 0.8},  {"013.wav", 0.02, 0.8},  {"021.wav", 0.05, 0.8},
        {"022.wav", 0.05, 0.8}, {"023.wav", 0.05, 0.8},  {"031.wav", 0.03, 0.8},  {"032.wav", 0.03, 0.8},
        {"033.wav", 0.02, 0.8}, {"041.wav", 0.3, 0.8},   {"Bomb_e.wav", 0.3, 1.1}, {"Bomb_p.wav", 0.5, 4.0},
        {"BGM.wav", 20.0, 40.0},
    };
    return table;
}

// On a failed read the result keeps ok false and no samples. The format fields are copied as they
// stand, for the caller to judge.
Sound LoadSound(const std::string& file) {
    Sound s;
    CWaveFile wave;
    if (wave.Read(DataFile(file)) != 0 || !wave.m_pwfx) return s;
    s.formatTag = wave.m_pwfx->formatTag;
    s.channels = wave.m_pwfx->channels;
    s.samplesPerSec = wave.m_pwfx->samplesPerSec;
    s.avgBytesPerSec = wave.m_pwfx->avgBytesPerSec;
    s.blockAlign = wave.m_pwfx->blockAlign;
    s.bitsPerSample = wave.m_pwfx->bitsPerSample;
    // The data is taken as 16-bit samples whatever bitsPerSample says, and an odd last byte is
    // dropped: 101 bytes give 50 samples.
    s.samples.resize(wave.m_dwSize / 2);
    if (!s.samples.empty()) std::memcpy(s.samples.data(), wave.m_pData, s.samples.size() * 2);
    s.ok = true;
    return s;
}

}  // namespace assets
