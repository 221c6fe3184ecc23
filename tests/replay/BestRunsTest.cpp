// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best runs: their order, the two tables, the file written whole and
// read back, a damaged file read as far as it can be and kept; the
// taken-over mark of a recording.
#include "replay/BestRuns.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/ScopedEnv.h"
#include "support/ToolFiles.h"

namespace fs = std::filesystem;

namespace {

BestRun Game(const std::string& replay, long ticks, long bossTicks = 0, const char* date = "2027-01-05T01:30:00",
             long firstTick = 3) {
    return BestRun{replay, firstTick, date, ticks, bossTicks};
}

std::vector<std::string> Names(const std::vector<BestRun>& table) {
    std::vector<std::string> names;
    for (const BestRun& r : table) names.push_back(r.replay);
    return names;
}

}  // namespace

// Each case adds its games in order to empty tables; the names are the
// order the table must end in.
TEST(BestRuns, TheBossFirstBySpeedThenTheLongestSurvival) {
    struct Case {
        const char* what;
        std::vector<BestRun> games;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"a longer survival ranks higher", {Game("a", 300), Game("b", 900), Game("c", 600)}, {"b", "c", "a"}},
        {"any boss game above any survival", {Game("long", 5000), Game("boss", 1300, 1250)}, {"boss", "long"}},
        {"of two boss games the sooner kill",
         {Game("slow", 1290, 1280), Game("fast", 1400, 1240), Game("none", 9000)},
         {"fast", "slow", "none"}},
        {"the game length does not rank boss games", {Game("x", 1500, 1250), Game("y", 1265, 1260)}, {"x", "y"}},
        {"a tie keeps the earlier game first",
         {Game("later", 500, 0, "2027-02-01T00:00:00"), Game("earlier", 500, 0, "2027-01-01T00:00:00")},
         {"earlier", "later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BestRunTables t;
        for (const BestRun& g : c.games) AddBestRun(&t, g, false);
        EXPECT_EQ(Names(t.classic), c.order);
        EXPECT_TRUE(t.other.empty());
    }
}

TEST(BestRuns, TenAtMostEachTableOnItsOwnTheSameGameOnce) {
    BestRunTables t;
    for (int i = 1; i <= 12; ++i) AddBestRun(&t, Game("g" + std::to_string(i), 100 * i), false);
    ASSERT_EQ(t.classic.size(), 10u);
    EXPECT_EQ(t.classic.front().replay, "g12");
    EXPECT_EQ(t.classic.back().replay, "g3");
    // Below the tenth: not taken.
    EXPECT_EQ(AddBestRun(&t, Game("short", 150), false), -1);
    EXPECT_EQ(AddBestRun(&t, Game("boss", 1300, 1260), false), 0);
    EXPECT_EQ(t.classic.back().replay, "g4");
    // The other table fills apart from the first.
    EXPECT_EQ(AddBestRun(&t, Game("rules", 50), true), 0);
    EXPECT_EQ(Names(t.other), std::vector<std::string>{"rules"});
    EXPECT_EQ(t.classic.size(), 10u);
    // A game already in (its replay and first tick) is not added twice.
    EXPECT_EQ(AddBestRun(&t, Game("rules", 50), true), -1);
    EXPECT_EQ(t.other.size(), 1u);
    const std::vector<std::string> replays = BestRunReplays(t);
    EXPECT_EQ(replays.size(), 11u);
    EXPECT_TRUE(std::count(replays.begin(), replays.end(), "rules"));
}

class BestRunsFile : public ::testing::Test {
protected:
    ScratchDir dir{"best-runs"};
    std::string path = dir.File("data/pexa/best-runs.txt");
};

TEST_F(BestRunsFile, WrittenWholeUnderAnotherNameAndReadBack) {
    BestRunTables t;
    AddBestRun(&t, Game("pexa-2027-01-05-013000.demo", 1300, 1250, "2027-01-05T01:31:05", 2), false);
    AddBestRun(&t, Game("pexa-2027-01-05-020000.demo", 640), false);
    AddBestRun(&t, Game("/home/p/mine.demo", 700, 0, "2027-01-06T10:00:00", 800), true);
    std::string error;
    ASSERT_TRUE(SaveBestRuns(path, t, &error)) << error;
    int damaged = -1;
    EXPECT_EQ(LoadBestRuns(path, &damaged), t);
    EXPECT_EQ(damaged, 0);
    EXPECT_NE(ReadText(path).find("classic pexa-2027-01-05-013000.demo 2 2027-01-05T01:31:05 1300 1250 boss\n"),
              std::string::npos);

    // A new table replaces the file by a rename: another file (inode) under
    // the name, nothing left beside it, and a reader that had the old one
    // open still reads the old tables whole.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string old = ReadText(path);
    FILE* reader = std::fopen(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    AddBestRun(&t, Game("pexa-2027-01-07-000000.demo", 2000), false);
    ASSERT_TRUE(SaveBestRuns(path, t, &error)) << error;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    std::string seen(old.size() + 10, '\0');
    seen.resize(std::fread(seen.data(), 1, seen.size(), reader));
    std::fclose(reader);
    EXPECT_EQ(seen, old);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"best-runs.txt"});
    EXPECT_EQ(LoadBestRuns(path), t);
}

TEST_F(BestRunsFile, AMissingFileIsEmptyTables) {
    int damaged = -1;
    EXPECT_EQ(LoadBestRuns(path, &damaged), BestRunTables{});
    EXPECT_EQ(damaged, 0);
    // A folder where the file should be reads as nothing, and cannot be
    // written over.
    fs::create_directories(path);
    EXPECT_EQ(LoadBestRuns(path), BestRunTables{});
    std::string error;
    EXPECT_FALSE(SaveBestRuns(path, BestRunTables{}, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

// The lines that can be read are taken, those that cannot are counted; the
// next write keeps the damaged file whole beside the new one.
TEST_F(BestRunsFile, ADamagedFileIsReadAsFarAsItCanBeAndKept) {
    const std::string good1 = "classic pexa-2027-01-05-013000.demo 2 2027-01-05T01:31:05 1300 1250 boss";
    const std::string good2 = "other pexa-2027-01-05-020000.demo 7 2027-01-05T02:01:00 900 0 over";
    const std::vector<std::string> bad = {
        "classic pexa-2027-01-05-013000.demo 2 2027-01-05T01:31:05 1300",           // cut short
        "best pexa-2027-01-05-013000.demo 2 2027-01-05T01:31:05 1300 0 over",       // no such table
        "classic pexa-x.demo 0 2027-01-05T01:31:05 1300 0 over",                    // tick 0
        "classic pexa-x.demo 2 yesterday 1300 0 over",                              // no date
        "classic pexa-x.demo 2 2027-01-05T01:31:05 1300 1400 boss",                 // boss after the end
        "classic pexa-x.demo 2 2027-01-05T01:31:05 1300 0 boss",                    // result not the time's
        "classic pexa-x.demo 2 2027-01-05T01:31:05 99999999999999999999 0 over",    // too large
        "classic ../up.demo 2 2027-01-05T01:31:05 1300 0 over",                     // not a name
        "classic pexa-x.demo 2 2027-01-05T01:31:05 1300 0 over extra",              // one field more
        std::string("classic pexa-") + '\0' + "x.demo 2 2027-01-05T01:31:05 1300 0 over",  // a zero byte
    };
    std::string text = "# comment\n\n" + good1 + "\r\n";
    for (const std::string& line : bad) text += line + "\n";
    text += good2 + "\n\xff\xfe garbage";
    fs::create_directories(fs::path(path).parent_path());
    WriteText(path, text);

    int damaged = 0;
    std::string why;
    const BestRunTables t = LoadBestRuns(path, &damaged, &why);
    EXPECT_EQ(damaged, int(bad.size()) + 1);
    EXPECT_EQ(why.rfind("line 4: ", 0), 0u) << why;
    ASSERT_EQ(t.classic.size(), 1u);
    EXPECT_EQ(t.classic[0], Game("pexa-2027-01-05-013000.demo", 1300, 1250, "2027-01-05T01:31:05", 2));
    ASSERT_EQ(t.other.size(), 1u);
    EXPECT_EQ(t.other[0].firstTick, 7);

    BestRunTables more = t;
    AddBestRun(&more, Game("pexa-2027-01-08-000000.demo", 2000), false);
    std::string error;
    ASSERT_TRUE(SaveBestRuns(path, more, &error)) << error;
    EXPECT_EQ(ReadText(path + ".damaged"), text);
    damaged = -1;
    EXPECT_EQ(LoadBestRuns(path, &damaged), more);
    EXPECT_EQ(damaged, 0);
    // Written clean, the next write keeps no copy again.
    fs::remove(path + ".damaged");
    ASSERT_TRUE(SaveBestRuns(path, more, &error)) << error;
    EXPECT_FALSE(fs::exists(path + ".damaged"));
}

TEST_F(BestRunsFile, AnyBytesAtAllAreNoCrash) {
    fs::create_directories(fs::path(path).parent_path());
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
        if (i % 97 == 0) noise += "\nclassic a 1 2027-01-05T01:31:05 5 0 over\n";
    }
    WriteText(path, noise);
    int damaged = 0;
    const BestRunTables t = LoadBestRuns(path, &damaged);
    EXPECT_GT(damaged, 0);
    EXPECT_LE(t.classic.size(), 10u);
    EXPECT_LE(t.other.size(), 10u);
}

TEST(BestRuns, TheFileIsInTheDataFolder) {
    ScopedEnv env;
    env.Set("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(DefaultBestRunsPath(), "/x/data/pexa/best-runs.txt");
    env.Unset("XDG_DATA_HOME");
    env.Set("HOME", "/x/home");
    EXPECT_EQ(DefaultBestRunsPath(), "/x/home/.local/share/pexa/best-runs.txt");
}

TEST(BestRuns, TheTakenOverMarkOfARecordingsHeader) {
    ScratchDir dir("taken-over");
    const struct {
        const char* text;
        long tick;
    } cases[] = {
        {"pexa-demo 1\nseed 5\n0 0 0\n", -1},
        {"pexa-demo 1\nseed 5\n# taken_over 120\n0 0 0\n", 120},
        {"pexa-demo 1\nseed 5\ntaken_over 7\n0 0 0\n", 7},
        {"pexa-demo 1\nseed 5\n#taken_over: 9\n0 0 0\n", 9},
        {"pexa-demo 1\nseed 5\n# taken_over\n0 0 0\n", 0},
        {"pexa-demo 1\nseed 5\ntaken_over=33\r\n0 0 0\n", 33},
        {"pexa-demo 1\nseed 5\n# taken_overs 3\n0 0 0\n", -1},      // another word
        {"pexa-demo 1\nseed 5\n0 0 0\n# taken_over 3\n", -1},       // after the header
        {"pexa-demo 1\nseed 5\noption restart\n# taken_over 40\n", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(dir.File("r.demo"), c.text);
        EXPECT_EQ(TakenOverTick(dir.File("r.demo")), c.tick);
    }
    EXPECT_EQ(TakenOverTick(dir.File("missing.demo")), -1);
}
