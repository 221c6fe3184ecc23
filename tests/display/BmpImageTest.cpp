// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CBmpImage: loading steps, messages, and every read kept inside the file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "support/BmpBuilder.h"
#include "support/ByteWriter.h"
#include "support/HeadlessFixture.h"
#include "support/ToolFiles.h"
#include "display/CBmpImage.h"
#include "display/CDD.h"

namespace {

const std::string kHeaderMsg = " BMPHEADER를 읽을 수없습니다.";
const std::string kNotBmpMsg = " BMP 파일이 아닙니다.";
const std::string kReadMsg = " 파일을 읽을 수없습니다.";

class BmpImageTest : public HeadlessFixture {
protected:
    // Loads from a copy sized exactly to the file, so any read past its end
    // is caught by the address sanitizer build.
    std::unique_ptr<CBmpImage> FromBytes(const std::vector<uint8_t>& bytes,
                                         const std::string& name = "pic.bmp") {
        copy = std::make_unique<uint8_t[]>(bytes.size() ? bytes.size() : 1);
        if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
        return std::make_unique<CBmpImage>(name, copy.get(), bytes.size());
    }
    // The image holds no picture: no block, no pixels, no palette, sizes 0.
    static void ExpectEmpty(const CBmpImage& img) {
        EXPECT_EQ(img.GetBits(), nullptr);
        EXPECT_EQ(img.m_pDIB, nullptr);
        EXPECT_EQ(img.m_hDIB, nullptr);
        EXPECT_EQ(img.GetColorTable(), nullptr);
        EXPECT_EQ(img.m_pImagePalette, nullptr);
        EXPECT_FALSE(img.IsDrawable8Bit());
    }
    std::unique_ptr<uint8_t[]> copy;
};

TEST_F(BmpImageTest, Loads8BitPictureWithFullColourTable) {
    BmpBuilder b;
    b.width = 30;
    b.height = 7;
    const auto bytes = b.Bytes();
    auto img = FromBytes(bytes);
    EXPECT_TRUE(headless->MessageBoxes().empty());
    EXPECT_EQ(img->GetWidth(), 30);
    EXPECT_EQ(img->GetHeight(), 7);
    EXPECT_EQ(img->GetNumColors(), 256);
    EXPECT_EQ(img->GetPaletteSize(), 1024);
    EXPECT_TRUE(img->IsDrawable8Bit());
    ASSERT_NE(img->m_pDIB, nullptr);
    EXPECT_EQ(img->m_nDIBSize, bytes.size() - 14);
    EXPECT_EQ(img->m_bmfh.bfType, 0x4D42);
    EXPECT_EQ(img->GetColorTable(), img->m_pDIB + 40);
    // Pixel rows begin 1024 bytes after the info header.
    EXPECT_EQ(img->GetBits(), img->m_pDIB + 40 + 1024);
    // Bottom row first: the first stored row is picture row 6.
    EXPECT_EQ(img->GetBits()[0], b.pixel(0, 6));
    EXPECT_EQ(img->GetBits()[32 * 6 + 29], b.pixel(29, 0));
    // The logical palette and the palette object take red, green, blue from
    // bytes 2, 1, 0 of each entry.
    ASSERT_NE(img->m_pLogPal, nullptr);
    EXPECT_EQ(img->m_pLogPal->palVersion, 0x300);
    EXPECT_EQ(img->m_pLogPal->palNumEntries, 256);
    ASSERT_NE(img->m_pImagePalette, nullptr);
    ASSERT_EQ(img->m_pImagePalette->count, 256);
    for (int i : {0, 1, 100, 255}) {
        uint8_t bgr[3];
        b.color(i, bgr);
        const PALETTEENTRY& e = img->m_pImagePalette->entries[size_t(i)];
        EXPECT_EQ(e.peRed, bgr[2]);
        EXPECT_EQ(e.peGreen, bgr[1]);
        EXPECT_EQ(e.peBlue, bgr[0]);
        EXPECT_EQ(e.peFlags, 0);
    }
}

TEST_F(BmpImageTest, ColourCountRuleFindsThePixelRows) {
    struct Case {
        uint16_t bits;
        uint32_t clrUsed;
        int colors;
    } cases[] = {{8, 16, 16}, {8, 0, 256}, {8, 1, 1}, {4, 0, 16}, {1, 0, 2}, {24, 0, 0},
                 {32, 0, 0},  {24, 2, 2}, {16, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + " clrUsed " + std::to_string(c.clrUsed));
        BmpBuilder b;
        b.bitCount = c.bits;
        b.clrUsed = c.clrUsed;
        auto img = FromBytes(b.Bytes());
        EXPECT_EQ(img->GetNumColors(), c.colors);
        ASSERT_NE(img->GetBits(), nullptr);
        EXPECT_EQ(img->GetBits(), img->m_pDIB + 40 + 4 * c.colors);
        EXPECT_EQ(img->m_pImagePalette != nullptr, c.colors != 0);
        EXPECT_EQ(img->IsDrawable8Bit(), c.bits == 8);
    }
    EXPECT_TRUE(headless->MessageBoxes().empty());
}

TEST_F(BmpImageTest, InfoHeaderSizeOtherThan40MovesOnlyThePixelRows) {
    // A 124-byte header: the colour table is still read at 40, the rows at
    // 124 + 4 * colours.
    BmpBuilder b;
    b.biSize = 124;
    b.extraHeaderBytes = 84;
    auto img = FromBytes(b.Bytes());
    ASSERT_NE(img->GetBits(), nullptr);
    EXPECT_EQ(img->GetColorTable(), img->m_pDIB + 40);
    EXPECT_EQ(img->GetBits(), img->m_pDIB + 124 + 1024);
    EXPECT_EQ(img->GetBits()[0], b.pixel(0, b.height - 1));
}

// An 8-bit picture laid out the way a file with an info header of
// `headerBytes` is: the 12-byte core header (16-bit sizes, 3-byte colour
// entries), or else the first `headerBytes` of the 40-byte header with the
// colour table right behind. Entries 0 to 7 are black, so the fields that a
// 40-byte reading takes from the table (compression, colour count) are 0.
std::vector<uint8_t> ShortHeaderBmp(uint32_t headerBytes, int w, int h) {
    const bool core = headerBytes == 12;
    const size_t entryBytes = core ? 3 : 4;
    const size_t stride = (size_t(w) + 3) & ~size_t{3};
    const uint32_t offBits = uint32_t(14 + headerBytes + 256 * entryBytes);
    std::vector<uint8_t> out;
    Put16(out, 0x4D42);
    Put32(out, uint32_t(offBits + stride * size_t(h)));
    Put32(out, 0);
    Put32(out, offBits);
    if (core) {
        Put32(out, 12);
        Put16(out, uint32_t(w));
        Put16(out, uint32_t(h));
        Put16(out, 1);
        Put16(out, 8);
    } else {
        std::vector<uint8_t> header;
        Put32(header, headerBytes);
        Put32(header, uint32_t(w));
        Put32(header, uint32_t(h));
        Put16(header, 1);
        Put16(header, 8);
        header.resize(40, 0);
        out.insert(out.end(), header.begin(), header.begin() + headerBytes);
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t entry[4] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        if (i < 8) std::memset(entry, 0, sizeof entry);
        out.insert(out.end(), entry, entry + entryBytes);
    }
    for (int y = h - 1; y >= 0; --y)
        for (size_t x = 0; x < stride; ++x) out.push_back(uint8_t(x + 3 * size_t(y)));
    return out;
}

// The background's way through the display at start-up: the picture loaded
// into a surface (which then holds its rows, and the image only its headers
// and colour table), its colour key, and the display palette from its
// colour table; then a lost display, whose flip copies the picture in again.
// A picture whose info header is shorter than 40 bytes is refused by name,
// with the cannot-read message: it never gets as far as the palette or the
// copy, which would otherwise read the colour table or the info header past
// the part of the file the image keeps.
TEST_F(BmpImageTest, ABackgroundWithAShortInfoHeaderIsRefusedBeforeThePalette) {
    auto forged = [](uint32_t biSize, uint32_t clrUsed = 0) {
        BmpBuilder b;
        b.width = 8;
        b.height = 6;
        b.biSize = biSize;  // the 40-byte layout, the field saying less
        b.clrUsed = clrUsed;
        return b.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"the usual 40-byte header", ShortHeaderBmp(40, 8, 6), true},
        {"a 12-byte core header", ShortHeaderBmp(12, 8, 6), false},
        {"a 16-byte header", ShortHeaderBmp(16, 8, 6), false},
        {"a 36-byte header", ShortHeaderBmp(36, 8, 6), false},
        {"biSize 12 on a 40-byte header", forged(12), false},
        {"biSize 39 on a 40-byte header", forged(39), false},
        {"biSize 0", forged(0), false},
        {"biSize 0 with one colour", forged(0, 1), false},
    };
    ScratchDir dir("bmp-short-header");
    WorkingDir cd(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPictureFailures();
        const size_t boxesBefore = headless->MessageBoxes().size();
        dir.Write("back.bmp", c.bytes);
        CDD dd(nullptr);
        ASSERT_TRUE(dd.Create());
        EXPECT_EQ(dd.LoadSurface(0, "back.bmp"), c.loads ? TRUE : FALSE);
        dd.SetColorKey(0, 0, 0);
        CBmpImage* image = dd.m_pImage[0];
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(dd.SetPalette(image), c.loads ? TRUE : FALSE);
        headless->LoseSurfaces();
        dd.Flip();
        if (c.loads) {
            EXPECT_EQ(headless->MessageBoxes().size(), boxesBefore);
            EXPECT_TRUE(image->BitsReleased());
            ASSERT_NE(dd.m_pPalette, nullptr);
            EXPECT_EQ(dd.m_pPalette[200].red, 100);
            EXPECT_EQ(dd.m_pPalette[200].green, 55);
            EXPECT_EQ(dd.m_pPalette[200].blue, 200);
            const RECT rc{0, 0, 8, 6};
            ASSERT_TRUE(dd.Blit(0, 0, 0, &rc));
            EXPECT_EQ(headless->BackBufferPixels()[5 * 640 + 1], 1 + 3 * 5);  // pixel (1, 5)
            continue;
        }
        ASSERT_EQ(headless->MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(headless->MessageBoxes().back(), "back.bmp" + kReadMsg);
        ExpectEmpty(*image);
        EXPECT_EQ(dd.m_pSurface[0], nullptr);
        EXPECT_EQ(dd.m_pPalette, nullptr);
        ASSERT_EQ(PictureFailures().size(), 1u);
        EXPECT_NE(PictureFailures()[0].strReason.find("info header"), std::string::npos)
            << PictureFailures()[0].strReason;
    }
    ClearPictureFailures();
}

TEST_F(BmpImageTest, ShortOrForeignFilesGiveTheirMessagesInOneBox) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, kHeaderMsg},
        {"13 bytes", Truncated(BmpBuilder().Bytes(), 13), kHeaderMsg},
        {"not BM", [] { BmpBuilder b; b.magic = 0x4D43; return b.Bytes(); }(), kNotBmpMsg},
        {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         kNotBmpMsg},
        {"header only", Truncated(BmpBuilder().Bytes(), 14), kReadMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxesBefore = headless->MessageBoxes().size();
        auto img = FromBytes(c.bytes, "x.bmp");
        EXPECT_EQ(std::string(img->m_szError), "x.bmp" + c.message);
        ASSERT_EQ(headless->MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(headless->MessageBoxes().back(), "x.bmp" + c.message);
        ExpectEmpty(*img);
        EXPECT_EQ(img->GetWidth(), 0);
        EXPECT_EQ(img->GetHeight(), 0);
        EXPECT_EQ(img->GetNumColors(), 0);
    }
}

// The files that broke other readers. Each either fails with its message and
// holds nothing, or loads a picture that the display will not copy.
TEST_F(BmpImageTest, BadFilesAreRejectedOrNotDrawable) {
    auto with = [](auto change) {
        BmpBuilder b;
        change(b);
        return b.Bytes();
    };
    const std::vector<uint8_t> good = BmpBuilder().Bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;  // empty: loads, but is not an 8-bit bottom-up picture
    } cases[] = {
        {"info header cut", Truncated(good, 14 + 39), kReadMsg},
        {"colour table cut", Truncated(good, 14 + 40 + 1023), kReadMsg},
        {"last pixel row cut", Truncated(good, good.size() - 1), kReadMsg},
        {"no pixel rows", Truncated(good, 14 + 40 + 1024), kReadMsg},
        {"width 0", with([](BmpBuilder& b) { b.width = 0; }), kNotBmpMsg},
        {"height 0", with([](BmpBuilder& b) { b.height = 0; }), kNotBmpMsg},
        {"width -4", with([](BmpBuilder& b) { b.width = -4; }), kNotBmpMsg},
        {"height INT_MIN", with([](BmpBuilder& b) { b.height = INT_MIN; }), kNotBmpMsg},
        {"width INT_MIN", with([](BmpBuilder& b) { b.width = INT_MIN; }), kNotBmpMsg},
        {"top-down rows", with([](BmpBuilder& b) { b.height = -3; }), kNotBmpMsg},
        {"width INT_MAX", with([](BmpBuilder& b) { b.width = INT_MAX; }), kReadMsg},
        {"height INT_MAX", with([](BmpBuilder& b) { b.height = INT_MAX; }), kReadMsg},
        {"both 65536 (size overflows 32 bits)",
         with([](BmpBuilder& b) { b.width = 65536; b.height = 65536; }), kReadMsg},
        {"INT_MAX x INT_MAX at 32 bits",
         with([](BmpBuilder& b) { b.width = INT_MAX; b.height = INT_MAX; b.bitCount = 32; }), kReadMsg},
        {"bit count 65535", with([](BmpBuilder& b) { b.bitCount = 65535; b.width = INT_MAX; }),
         kReadMsg},
        {"biSize beyond the file", with([](BmpBuilder& b) { b.biSize = 0xFFFFFFF0u; }), kReadMsg},
        {"biSize 4096", with([](BmpBuilder& b) { b.biSize = 4096; }), kReadMsg},
        {"biClrUsed 257", with([](BmpBuilder& b) { b.clrUsed = 257; }), kNotBmpMsg},
        {"biClrUsed 0xFFFFFFFF", with([](BmpBuilder& b) { b.clrUsed = 0xFFFFFFFFu; b.tableEntries = 0; }),
         kNotBmpMsg},
        {"4-bit with 17 colours", with([](BmpBuilder& b) { b.bitCount = 4; b.clrUsed = 17; }), kNotBmpMsg},
        {"1-bit with 3 colours", with([](BmpBuilder& b) { b.bitCount = 1; b.clrUsed = 3; }), kNotBmpMsg},
        {"24-bit with 300 colours", with([](BmpBuilder& b) { b.bitCount = 24; b.clrUsed = 300; }),
         kNotBmpMsg},
        {"1-bit", with([](BmpBuilder& b) { b.bitCount = 1; }), ""},
        {"4-bit", with([](BmpBuilder& b) { b.bitCount = 4; }), ""},
        {"24-bit", with([](BmpBuilder& b) { b.bitCount = 24; }), ""},
        {"32-bit", with([](BmpBuilder& b) { b.bitCount = 32; }), ""},
        {"RLE8", with([](BmpBuilder& b) { b.compression = 1; }), ""},
        {"RLE4", with([](BmpBuilder& b) { b.bitCount = 4; b.compression = 2; }), ""},
        {"bit fields", with([](BmpBuilder& b) { b.bitCount = 16; b.compression = 3; }), ""},
        {"bit count 0", with([](BmpBuilder& b) { b.bitCount = 0; }), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxesBefore = headless->MessageBoxes().size();
        auto img = FromBytes(c.bytes, "bad.bmp");
        if (c.message.empty()) {
            EXPECT_EQ(headless->MessageBoxes().size(), boxesBefore);
            EXPECT_NE(img->GetBits(), nullptr);
            EXPECT_FALSE(img->IsDrawable8Bit());
        } else {
            EXPECT_EQ(std::string(img->m_szError), "bad.bmp" + c.message);
            EXPECT_EQ(headless->MessageBoxes().size(), boxesBefore + 1);
            ExpectEmpty(*img);
            EXPECT_EQ(img->GetWidth(), 0);
            EXPECT_EQ(img->GetHeight(), 0);
            EXPECT_EQ(img->GetNumColors(), 0);
        }
    }
}

// Pictures larger than the largest taken are refused with the cannot-read
// message before their pixels are read; up to the bound they load.
TEST_F(BmpImageTest, PicturesOverTheSizeBoundAreRefused) {
    auto sized = [](int32_t w, int32_t h, uint16_t bits) {
        BmpBuilder b;
        b.width = w;
        b.height = h;
        b.bitCount = bits;
        b.pixel = [](int, int) { return uint8_t(1); };
        return b.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"the game's largest, 304 x 2356", sized(304, 2356, 8), true},
        {"4096 x 4096 (16 MiB of rows)", sized(4096, 4096, 8), true},
        {"4097 wide", sized(4097, 1, 8), false},
        {"4097 high", sized(1, 4097, 8), false},
        {"24-bit 2400 x 2400 (over 16 MiB of rows)", sized(2400, 2400, 24), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxesBefore = headless->MessageBoxes().size();
        auto img = FromBytes(c.bytes, "big.bmp");
        if (c.loads) {
            EXPECT_NE(img->GetBits(), nullptr);
            EXPECT_EQ(headless->MessageBoxes().size(), boxesBefore);
            continue;
        }
        EXPECT_EQ(std::string(img->m_szError), "big.bmp" + kReadMsg);
        EXPECT_EQ(headless->MessageBoxes().size(), boxesBefore + 1);
        EXPECT_NE(img->m_strReason.find("larger than a picture may be"), std::string::npos) << img->m_strReason;
        ExpectEmpty(*img);
    }
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file longer than any picture may be is never read into memory: its
// length is known before the read (a sparse file here, so nothing is
// written to disk).
TEST_F(BmpImageTest, AFileLongerThanThePictureBoundIsNotRead) {
    ScratchDir dir("bmp-long");
    WorkingDir cd(dir.Path());
    const std::vector<uint8_t> good = BmpBuilder().Bytes();
    struct Case {
        const char* what;
        uint64_t length;
        bool loads;
    } cases[] = {
        {"exactly the bound", kBmpMaxFileBytes, true},
        {"one byte over", kBmpMaxFileBytes + 1, false},
        {"4.1 GB", uint64_t{4100} << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("padded.bmp", good);
        ASSERT_EQ(truncate(dir.File("padded.bmp").c_str(), off_t(c.length)), 0);
        const long peakBefore = PeakRssKb();
        CBmpImage img("padded.bmp");
        if (c.loads) {
            EXPECT_TRUE(img.IsDrawable8Bit());
            EXPECT_EQ(img.m_nDIBSize, c.length - 14);
            continue;
        }
        EXPECT_EQ(std::string(img.m_szError), "padded.bmp" + kReadMsg);
        ExpectEmpty(img);
        EXPECT_NE(img.m_strReason.find("larger than a picture may be"), std::string::npos) << img.m_strReason;
        EXPECT_LT(PeakRssKb() - peakBefore, 32 * 1024) << "the file was read into memory";
    }
}

// Every prefix of a good file loads or fails with a message, and a picture
// that loads has all its rows in the bytes given.
TEST_F(BmpImageTest, EveryTruncationIsCaught) {
    BmpBuilder b;
    b.width = 5;
    b.height = 3;
    b.clrUsed = 20;
    const auto bytes = b.Bytes();
    for (size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        auto img = FromBytes(Truncated(bytes, n));
        if (n == bytes.size()) {
            EXPECT_TRUE(img->IsDrawable8Bit());
            EXPECT_EQ(img->m_szError[0], '\0');
        } else {
            ExpectEmpty(*img);
            EXPECT_NE(img->m_szError[0], '\0');
        }
    }
}

TEST_F(BmpImageTest, LongMessagesAreCutAtWholeCharacters) {
    // Names of every length around the cut, in ASCII and in three-byte
    // Korean characters, so the cut falls at every byte of a character.
    for (const char* unit : {"a", "그"}) {
        for (int count = 1; count < 90 / int(std::strlen(unit)); ++count) {
            std::string name;
            for (int i = 0; i < count; ++i) name += unit;
            SCOPED_TRACE(name);
            auto img = FromBytes({'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, name);
            const std::string full = name + kNotBmpMsg;
            const std::string got(img->m_szError);
            ASSERT_LE(got.size(), 79u);
            EXPECT_EQ(full.compare(0, got.size(), got), 0) << "not a prefix";
            if (full.size() <= 79) {
                EXPECT_EQ(got, full);
            } else {
                // Cut at a character boundary, and no whole character that
                // would still fit was dropped.
                ASSERT_LT(got.size(), full.size());
                const auto next = static_cast<unsigned char>(full[got.size()]);
                EXPECT_NE(next & 0xC0, 0x80) << "cut inside a character";
                size_t nextLen = next < 0x80 ? 1 : next >= 0xF0 ? 4 : next >= 0xE0 ? 3 : 2;
                EXPECT_GT(got.size() + nextLen, 79u);
            }
            EXPECT_EQ(headless->MessageBoxes().back(), got);
        }
    }
}

TEST_F(BmpImageTest, FileThatCannotBeOpenedThrowsWithNameAndCause) {
    ScratchDir dir("bmp-open");
    const std::string missing = dir.File("nothere.bmp");
    try {
        CBmpImage img(missing);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.fileName, missing);
        EXPECT_EQ(e.cause, std::strerror(ENOENT));
        EXPECT_NE(e.Message().find(missing), std::string::npos);
    }
    EXPECT_THROW(CBmpImage img(dir.Path()), CFileException);
    EXPECT_TRUE(headless->MessageBoxes().empty());
}

TEST_F(BmpImageTest, FileAndMemoryLoadTheSame) {
    ScratchDir dir("bmp-file");
    BmpBuilder b;
    b.width = 13;
    b.height = 9;
    const auto bytes = b.Bytes();
    dir.Write("p.bmp", bytes);
    CBmpImage fromFile(dir.File("p.bmp"));
    auto fromMemory = FromBytes(bytes);
    ASSERT_TRUE(fromFile.IsDrawable8Bit());
    ASSERT_EQ(fromFile.m_nDIBSize, fromMemory->m_nDIBSize);
    EXPECT_EQ(std::memcmp(fromFile.m_pDIB, fromMemory->m_pDIB, fromFile.m_nDIBSize), 0);
    EXPECT_EQ(fromFile.GetBits() - fromFile.m_pDIB, fromMemory->GetBits() - fromMemory->m_pDIB);

    dir.Write("short.bmp", Truncated(bytes, bytes.size() - 5));
    WorkingDir cd(dir.Path());
    CBmpImage shortFile("short.bmp");
    EXPECT_EQ(std::string(shortFile.m_szError), "short.bmp" + kReadMsg);
    ExpectEmpty(shortFile);
}

// Files written by ImageMagick: an 8-bit palette picture, the same compressed
// with RLE8, and a 24-bit one.
TEST_F(BmpImageTest, ImageMagickFiles) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
    ScratchDir dir("bmp-im");
    const std::string src = "-size 7x30 gradient:red-blue -rotate 90";
    ASSERT_TRUE(RunQuiet("convert " + src + " -type Palette -compress none BMP3:" +
                         ShellQuote(dir.File("p8.bmp"))));
    ASSERT_TRUE(RunQuiet("convert " + src + " -type Palette BMP3:" + ShellQuote(dir.File("rle.bmp"))));
    ASSERT_TRUE(RunQuiet("convert " + src + " -type TrueColor -compress none BMP3:" +
                         ShellQuote(dir.File("t24.bmp"))));

    CBmpImage p8(dir.File("p8.bmp"));
    EXPECT_TRUE(p8.IsDrawable8Bit());
    EXPECT_EQ(p8.GetWidth(), 30);
    EXPECT_EQ(p8.GetHeight(), 7);
    EXPECT_GT(p8.GetNumColors(), 16);
    EXPECT_NE(p8.m_pImagePalette, nullptr);

    CBmpImage rle(dir.File("rle.bmp"));
    EXPECT_FALSE(rle.IsDrawable8Bit());

    CBmpImage t24(dir.File("t24.bmp"));
    EXPECT_EQ(t24.m_szError[0], '\0');
    EXPECT_EQ(t24.GetNumColors(), 0);
    EXPECT_EQ(t24.m_pImagePalette, nullptr);
    EXPECT_EQ(t24.GetBits(), t24.m_pDIB + 40);
    EXPECT_FALSE(t24.IsDrawable8Bit());
    // The compressed file either loads (not drawable) or is too short for its
    // uncompressed rows; both leave nothing to draw.
    EXPECT_EQ(headless->MessageBoxes().size(), rle.m_szError[0] ? 1u : 0u);
}

}  // namespace
