// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generator itself: the same bytes on every run, all 31 files and the
// MANIFEST naming exactly them, the build's data folder up to date, files
// named alone the same as in a whole run (the page makes them so, a share in
// each worker), and failures reported as failures.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AssetFiles.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kGenerator = std::string(PEXA_BINARY_DIR) + "/pexa_assetgen";

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Expected() {
    std::set<std::string> names;
    for (const auto& p : assets::Pictures()) names.insert(p.file);
    for (const auto& s : assets::Sounds()) names.insert(s.file);
    return names;
}

// The names in a MANIFEST, with a check that each is one plain line.
std::multiset<std::string> ManifestNames(const std::vector<uint8_t>& bytes) {
    std::multiset<std::string> names;
    std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << "the MANIFEST does not end its last line";
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        names.insert(text.substr(start, nl - start));
    return names;
}

TEST(GeneratorTest, TwoRunsWriteIdenticalFiles) {
    ScratchDir a("assetgen-a"), b("assetgen-b");
    ProgramResult ra = RunProgram({kGenerator, a.Path()}, "", {}, 120);
    ProgramResult rb = RunProgram({kGenerator, b.Path()}, "", {}, 120);
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    std::set<std::string> written = Expected();
    written.insert("MANIFEST");
    EXPECT_EQ(Names(a.Path()), written);
    EXPECT_EQ(Names(b.Path()), written);
    // The install copies what the MANIFEST names: every file the game reads, once.
    const std::set<std::string> expected = Expected();
    EXPECT_EQ(ManifestNames(a.Read("MANIFEST")), std::multiset<std::string>(expected.begin(), expected.end()));
    for (const std::string& name : written) {
        std::vector<uint8_t> first = a.Read(name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == b.Read(name)) << name << " differs between runs";
        // The folder the game and the other tests use holds this generator's output.
        EXPECT_TRUE(first == Bytes(assets::DataFile(name))) << name << " in the data folder is stale";
    }
}

// Named files alone, in any order: each the same bytes as in the whole run,
// nothing else written, no MANIFEST (and an earlier one left as it was).
TEST(GeneratorTest, NamedFilesAloneAreTheSame) {
    ScratchDir dir("assetgen-named");
    const std::vector<std::string> cases[] = {{"BGM.wav"}, {"open.bmp", "011.wav"}, {"Bomb_p.wav", "back.bmp", "life.bmp"}};
    for (const auto& names : cases) {
        for (const std::string& old : Names(dir.Path())) fs::remove(dir.File(old));
        std::vector<std::string> args = {kGenerator, dir.Path()};
        args.insert(args.end(), names.begin(), names.end());
        ProgramResult r = RunProgram(args, "", {}, 120);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>(names.begin(), names.end()));
        for (const std::string& name : names)
            EXPECT_TRUE(dir.Read(name) == Bytes(assets::DataFile(name))) << name << " made alone differs";
    }
    // A name that is not one of the files: refused before anything is made.
    const std::string before = "earlier\n";
    {
        std::ofstream(dir.File("MANIFEST")) << before;
    }
    ProgramResult unknown = RunProgram({kGenerator, dir.Path(), "open.bmp", "nothing.bmp"}, "", {}, 30);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("nothing.bmp"), std::string::npos) << unknown.err;
    EXPECT_FALSE(Names(dir.Path()).count("open.bmp")) << "a file made before the unknown name was refused";
    const std::vector<uint8_t> kept = dir.Read("MANIFEST");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), before);
}

TEST(GeneratorTest, ReportsWhatItCannotDo) {
    ProgramResult noArgs = RunProgram({kGenerator}, "", {}, 30);
    EXPECT_EQ(noArgs.status, 2);
    EXPECT_NE(noArgs.err.find("usage"), std::string::npos);

    ScratchDir scratch("assetgen-missing");
    ProgramResult missing = RunProgram({kGenerator, scratch.File("no/such/folder")}, "", {}, 120);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot write"), std::string::npos) << missing.err;
}

// A run that cannot write one file leaves no MANIFEST, not even an earlier
// one, so an install from that folder stops instead of copying a partial set.
TEST(GeneratorTest, AFailedRunLeavesNoManifest) {
    ScratchDir dir("assetgen-partial");
    ASSERT_EQ(RunProgram({kGenerator, dir.Path()}, "", {}, 120).status, 0);
    ASSERT_TRUE(Names(dir.Path()).count("MANIFEST"));
    // A folder in the place of one picture: that file cannot be written.
    fs::remove(dir.File("fire.bmp"));
    fs::create_directory(dir.File("fire.bmp"));
    ProgramResult r = RunProgram({kGenerator, dir.Path()}, "", {}, 120);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("fire.bmp"), std::string::npos) << r.err;
    EXPECT_FALSE(Names(dir.Path()).count("MANIFEST"));
}

}  // namespace
