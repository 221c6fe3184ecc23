// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generated pictures, loaded with the game's own BMP reader: sizes,
// format, one shared palette, and the colour key used only around the shapes
// in the cells the game cuts out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AssetFiles.h"
#include "support/HeadlessFixture.h"

namespace {

using assets::Picture;
using assets::PictureEntry;
using assets::Rect;

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class PictureTest : public HeadlessFixture, public ::testing::WithParamInterface<PictureEntry> {};

// Every picture loads with the game's reader, with no message, at its size,
// 8-bit with a 40-byte header, 256 colours and nothing after the rows.
TEST_P(PictureTest, LoadsAsUncompressedEightBitAtItsSize) {
    const PictureEntry& entry = GetParam();
    Picture pic(entry.file);
    EXPECT_TRUE(headless->MessageBoxes().empty()) << headless->MessageBoxes().front();
    ASSERT_TRUE(pic.Ok()) << entry.file;
    EXPECT_EQ(pic.Width(), entry.width);
    EXPECT_EQ(pic.Height(), entry.height);
    EXPECT_EQ(pic.Image().GetNumColors(), 256);
    EXPECT_EQ(pic.Image().m_pbmih->biSize, 40u);
    EXPECT_EQ(pic.Image().m_pbmih->biBitCount, 8);
    EXPECT_EQ(pic.Image().m_pbmih->biCompression, 0u);
    EXPECT_EQ(DWORD{pic.Image().m_bmfh.bfOffBits}, 14u + 40u + 1024u);

    std::vector<uint8_t> bytes = FileBytes(assets::DataFile(entry.file));
    const size_t stride = (static_cast<size_t>(entry.width) + 3) & ~size_t{3};
    EXPECT_EQ(bytes.size(), 1078 + stride * entry.height);
    EXPECT_EQ(Le32(bytes, 2), bytes.size());  // bfSize
}

// The display palette comes from back.bmp alone, so every picture carries the
// same 256 colours in the same order.
TEST_P(PictureTest, SharesTheBackgroundPalette) {
    Picture back("back.bmp");
    Picture pic(GetParam().file);
    ASSERT_TRUE(back.Ok() && pic.Ok());
    EXPECT_EQ(std::memcmp(back.Image().GetColorTable(), pic.Image().GetColorTable(), 1024), 0) << GetParam().file;
}

// The key is a colour of its own, and pictures drawn opaque do not use it.
TEST_P(PictureTest, KeyIndexOnlyInKeyedPictures) {
    const PictureEntry& entry = GetParam();
    Picture pic(entry.file);
    ASSERT_TRUE(pic.Ok());
    const BYTE* table = pic.Image().GetColorTable();
    for (int i = 1; i < 256; ++i)
        EXPECT_FALSE(table[4 * i] == table[0] && table[4 * i + 1] == table[1] && table[4 * i + 2] == table[2])
            << "palette entry " << i << " repeats the key colour";
    if (entry.keyed) return;
    long keyPixels = 0;
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) keyPixels += pic.At(x, y) == 0;
    EXPECT_EQ(keyPixels, 0) << entry.file;
}

// In keyed pictures each cell holds a shape: enough of it drawn, on the key
// background, covering the point the game places on it, and with no
// one-pixel key holes inside (they would show the playfield through it).
TEST_P(PictureTest, CellsHoldSolidShapesOnTheKey) {
    const PictureEntry& entry = GetParam();
    if (!entry.keyed) GTEST_SKIP() << "drawn opaque";
    const assets::CellRule& rule = entry.rule;
    Picture pic(entry.file);
    ASSERT_TRUE(pic.Ok());
    for (size_t i = 0; i < entry.cells.size(); ++i) {
        const Rect& r = entry.cells[i];
        SCOPED_TRACE(std::string(entry.file) + " cell " + std::to_string(i));
        long visible = 0, holes = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                if (pic.At(x, y) != 0) {
                    ++visible;
                    continue;
                }
                bool enclosed = x > r.left && x + 1 < r.right && y > r.top && y + 1 < r.bottom &&
                                pic.At(x - 1, y) && pic.At(x + 1, y) && pic.At(x, y - 1) && pic.At(x, y + 1);
                holes += enclosed;
            }
        const double cover = static_cast<double>(visible) / ((r.right - r.left) * (r.bottom - r.top));
        EXPECT_GE(cover, rule.minCover) << "nearly empty";
        EXPECT_LE(cover, rule.maxCover) << "hardly any background";
        if (rule.anchorX == -2) {
            EXPECT_NE(pic.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0) << "hollow middle";
        } else if (rule.anchorX >= 0) {
            EXPECT_NE(pic.At(r.left + rule.anchorX, r.top + rule.anchorY), 0) << "anchor point not covered";
        }
        if (rule.cornersKey) {
            EXPECT_EQ(pic.At(r.left, r.top), 0);
            EXPECT_EQ(pic.At(r.right - 1, r.top), 0);
            EXPECT_EQ(pic.At(r.left, r.bottom - 1), 0);
            EXPECT_EQ(pic.At(r.right - 1, r.bottom - 1), 0);
        }
        if (rule.solid) {
            EXPECT_EQ(holes, 0) << "key pixels inside the shape";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPictures, PictureTest, ::testing::ValuesIn(assets::Pictures()),
                         [](const ::testing::TestParamInfo<PictureEntry>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '_', 'X');
                             return name;
                         });

class LayoutTest : public HeadlessFixture {};

// Pixels of enemy.bmp outside every type's rectangle are never drawn, so
// they must all be key; inside, each craft fills most of its rectangle (the
// rectangle is also its hit box).
TEST_F(LayoutTest, EnemyCraftFillTheirRectanglesAndNothingElse) {
    Picture pic("enemy.bmp");
    ASSERT_TRUE(pic.Ok());
    const std::vector<Rect>& cells = assets::Pictures()[7].cells;
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) {
            bool inside = std::any_of(cells.begin(), cells.end(), [&](const Rect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            if (!inside) {
                ASSERT_EQ(pic.At(x, y), 0) << "at " << x << "," << y;
            }
        }
    for (const Rect& r : cells) {
        long visible = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) visible += pic.At(x, y) != 0;
        EXPECT_GT(visible * 100, 40L * (r.right - r.left) * (r.bottom - r.top)) << "rectangle at x " << r.left;
    }
}

// Each gauge picture is cut by its own rectangle: the one-pixel gaps between
// the columns (and between the two pictures of weapons 1 and 3) hold only the
// fill colour, and no two pictures of one gauge look the same.
TEST_F(LayoutTest, GaugeCellsStayInsideTheirRectanglesAndDiffer) {
    Picture pic("inmag.bmp");
    ASSERT_TRUE(pic.Ok());
    const uint8_t fill = pic.At(100, 2300);  // below the two pictures of weapon 1
    for (int y = 0; y < pic.Height(); ++y) {
        EXPECT_EQ(pic.At(76, y), fill) << "y " << y;
        EXPECT_EQ(pic.At(152, y), fill) << "y " << y;
        EXPECT_EQ(pic.At(228, y), fill) << "y " << y;
    }
    for (int x = 77; x < 152; ++x) EXPECT_EQ(pic.At(x, 76), fill);
    for (int x = 229; x < 304; ++x) EXPECT_EQ(pic.At(x, 76), fill);
    for (int y = 153; y < pic.Height(); ++y) EXPECT_EQ(pic.At(100, y), fill);
    for (int y = 152; y < pic.Height(); ++y) EXPECT_EQ(pic.At(260, y), fill);
    for (int y = 532; y < pic.Height(); ++y) EXPECT_EQ(pic.At(38, y), fill);

    auto cell = [&](Rect r) {
        std::vector<uint8_t> px;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) px.push_back(pic.At(x, y));
        return px;
    };
    std::set<std::vector<uint8_t>> revolver, automatic;
    for (int n = 0; n <= 6; ++n) revolver.insert(cell({0, 76 * n, 76, 76 * n + 76}));
    for (int n = 0; n <= 30; ++n) automatic.insert(cell({153, 76 * n, 228, 76 * n + 76}));
    EXPECT_EQ(revolver.size(), 7u);
    EXPECT_EQ(automatic.size(), 31u);
    EXPECT_NE(cell({77, 0, 152, 76}), cell({77, 77, 152, 153}));
    EXPECT_NE(cell({229, 0, 304, 75}), cell({229, 77, 304, 152}));
}

// number.bmp: ten different digits on the top row, a visible count mark at
// the start of the second row, the rest of that row one plain colour.
TEST_F(LayoutTest, DigitsAndCountMark) {
    Picture pic("number.bmp");
    ASSERT_TRUE(pic.Ok());
    std::set<std::vector<uint8_t>> digits;
    for (int d = 0; d < 10; ++d) {
        std::vector<uint8_t> px;
        for (int y = 0; y < 20; ++y)
            for (int x = 20 * d; x < 20 * d + 20; ++x) px.push_back(pic.At(x, y));
        digits.insert(px);
    }
    EXPECT_EQ(digits.size(), 10u);
    const uint8_t fill = pic.At(100, 30);
    std::set<uint8_t> mark;
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 20; ++x) mark.insert(pic.At(x, y));
    EXPECT_GE(mark.size(), 2u) << "the count mark is blank";
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 200; ++x) ASSERT_EQ(pic.At(x, y), fill);
}

// Weapon pictures are cut at rows 0-54, 55-108, 109-162 and 163-216: four
// different pictures.
TEST_F(LayoutTest, FourDifferentWeaponPictures) {
    Picture pic("gun.bmp");
    ASSERT_TRUE(pic.Ok());
    const int tops[4] = {0, 55, 109, 163};
    std::set<std::vector<uint8_t>> seen;
    for (int top : tops) {
        std::vector<uint8_t> px;
        for (int y = top; y < top + 53; ++y)
            for (int x = 0; x < 128; ++x) px.push_back(pic.At(x, y));
        seen.insert(px);
    }
    EXPECT_EQ(seen.size(), 4u);
}

// The pictures that fill the screen are drawn, not flat fills.
TEST_F(LayoutTest, FullScreenPicturesAreRichInColour) {
    for (const char* file : {"back.bmp", "open.bmp", "rightp.bmp"}) {
        Picture pic(file);
        ASSERT_TRUE(pic.Ok());
        std::set<uint8_t> colours;
        for (int y = 0; y < pic.Height(); ++y)
            for (int x = 0; x < pic.Width(); ++x) colours.insert(pic.At(x, y));
        EXPECT_GE(colours.size(), 32u) << file;
    }
}

}  // namespace
