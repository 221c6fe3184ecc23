// The generator itself: the same bytes on every run, all 31 files, the build's
// data folder up to date, and failures reported as failures.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AssetFiles.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace {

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

TEST(GeneratorTest, TwoRunsWriteIdenticalFiles) {
    ScratchDir a("assetgen-a"), b("assetgen-b");
    ProgramResult ra = RunProgram({kGenerator, a.Path()}, "", {}, 120);
    ProgramResult rb = RunProgram({kGenerator, b.Path()}, "", {}, 120);
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    EXPECT_EQ(Names(a.Path()), Expected());
    EXPECT_EQ(Names(b.Path()), Expected());
    for (const std::string& name : Expected()) {
        std::vector<uint8_t> first = a.Read(name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == b.Read(name)) << name << " differs between runs";
        // The folder the game and the other tests use holds this generator's output.
        EXPECT_TRUE(first == Bytes(assets::DataFile(name))) << name << " in the data folder is stale";
    }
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

}  // namespace
