// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots: an 8-bit BMP with the palette that ImageMagick reads back as
// the same picture, under the next free name, never overwriting a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/Screenshot.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<plat::PaletteEntry> TestPalette() {
    std::vector<plat::PaletteEntry> pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return pal;
}

TEST(Screenshot, IsAnEightBitBmpWithThePaletteAndTheRowsTheRightWayUp) {
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    ScratchDir dir("shot-format");
    // 5 x 3 (rows padded to 8 bytes); pixel (x, y) has index 10 * y + x.
    std::vector<uint8_t> pixels(15);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) pixels[size_t(y * 5 + x)] = uint8_t(10 * y + x);
    std::vector<uint8_t> bytes = EncodeBmp8(pixels.data(), 5, 3, TestPalette());
    ASSERT_EQ(bytes.size(), 14u + 40u + 1024u + 8u * 3u);
    dir.Write("p.bmp", bytes);

    ProgramResult info = RunProgram({"identify", "-format", "%m %w %h %z %k", dir.File("p.bmp")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "BMP3 5 3 8 15");  // BMP3: the 40-byte info header
    // Pixel (4, 2) is index 24: red 24, green 231, blue 12.
    ProgramResult px = RunProgram(
        {"convert", dir.File("p.bmp"), "-format", "%[fx:int(255*p{4,2}.r)] %[fx:int(255*p{4,2}.g)] %[fx:int(255*p{4,2}.b)]", "info:"});
    ASSERT_EQ(px.status, 0) << px.err;
    EXPECT_EQ(px.out, "24 231 12");
}

TEST(Screenshot, TakesTheNextFreeNameAndNeverOverwrites) {
    ScratchDir dir("shot-names");
    const std::vector<uint8_t> bytes = {'B', 'M', 1, 2, 3};
    // Names already taken: a file (kept as it is) and a folder.
    {
        std::ofstream(dir.File("pexa-0000.bmp")) << "keep me";
    }
    fs::create_directory(dir.File("pexa-0001.bmp"));
    std::string error;
    EXPECT_EQ(SaveScreenshotBmp(dir.Path(), bytes, &error), dir.File("pexa-0002.bmp")) << error;
    EXPECT_EQ(SaveScreenshotBmp(dir.Path(), bytes, &error), dir.File("pexa-0003.bmp")) << error;
    EXPECT_EQ(ReadText(dir.File("pexa-0000.bmp")), "keep me");
    EXPECT_EQ(dir.Read("pexa-0003.bmp"), bytes);
    // A gap is filled first.
    fs::remove(dir.File("pexa-0000.bmp"));
    EXPECT_EQ(SaveScreenshotBmp(dir.Path(), bytes, &error), dir.File("pexa-0000.bmp")) << error;
    // The file is written under a hidden name and then given its own: nothing
    // else is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pexa-0000.bmp", "pexa-0001.bmp", "pexa-0002.bmp", "pexa-0003.bmp"}));
}

// The pictures folder may not be there yet: it is made, parents and all.
TEST(Screenshot, AMissingFolderIsMade) {
    ScratchDir dir("shots-made");
    std::string error;
    EXPECT_EQ(SaveScreenshotBmp(dir.File("Pictures/pexa"), {1, 2}, &error), dir.File("Pictures/pexa/pexa-0000.bmp"))
        << error;
    EXPECT_EQ(dir.Read("Pictures/pexa/pexa-0000.bmp"), (std::vector<uint8_t>{1, 2}));
}

TEST(Screenshot, AFolderThatCannotBeWrittenIsAnErrorNotAFile) {
    // A folder under a plain file can be neither made nor written.
    ScratchDir dir("shots-blocked");
    dir.Write("file", {0});
    std::string error;
    EXPECT_EQ(SaveScreenshotBmp(dir.File("file/pexa"), {1, 2}, &error), "");
    EXPECT_NE(error.find(dir.File("file")), std::string::npos) << error;
}

// What F12 says on screen: the file's name, or why not in a few words that
// fit the notice corner, for each way SaveScreenshot fails.
TEST(Screenshot, TheNoticeNamesTheFileOrSaysWhyNot) {
    ScratchDir dir("shots-notice");
    dir.Write("file", {0});
    std::string error;
    const std::string path = SaveScreenshotBmp(dir.File("Pictures/pexa"), {1}, &error);
    EXPECT_EQ(ScreenshotNotice(path, error), "Saved pexa-0000.bmp");

    std::vector<std::pair<std::string, std::string>> failures;  // error, notice
    ASSERT_EQ(SaveScreenshotBmp(dir.File("file/pexa"), {1}, &error), "");
    failures.push_back({error, "No screenshot: Not a directory"});
    fs::create_directories(dir.File("full"));
    for (int n = 0; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "full/pexa-%04d.bmp", n);
        std::ofstream(dir.File(name));
    }
    ASSERT_EQ(SaveScreenshotBmp(dir.File("full"), {1}, &error), "");
    failures.push_back({error, "No screenshot: every name is taken"});
    failures.push_back({"nothing shown yet", "No screenshot: nothing shown yet"});
    for (const auto& [why, notice] : failures) {
        EXPECT_EQ(ScreenshotNotice("", why), notice) << why;
        EXPECT_LE(notice.size(), 50u) << notice;  // the corner's width at twice the font's size
    }
}

}  // namespace
