// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The replays folder's names and its rotation.
#include "replay/ReplayFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own in the build tree, removed after the test.
class ReplayFolderTest : public ::testing::Test {
protected:
    // The folder name joins the running test's name and the process id, so tests running side by
    // side in separate processes don't share files. Clearing it first drops what an earlier run
    // with the same id may have left.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::string(PEXA_BINARY_DIR) + "/test-home/replay-folder-" + info->name() + "-" +
                std::to_string(::getpid());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // The stream is a temporary, so the file is closed by the end of the statement and is complete
    // before the code under test looks at the folder.
    void Touch(const std::string& name) { std::ofstream(m_dir + "/" + name) << "x\n"; }
    // A set, because directory_iterator gives entries in no fixed order; tests can then compare
    // whole folder contents at once.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) names.insert(e.path().filename().string());
        return names;
    }
    std::string m_dir;
};

// Takes calendar values as people write them; std::tm counts years from 1900 and months from 0, so
// 2027 and 1 are stored as 127 and 0.
std::tm At(int year, int mon, int day, int h, int m, int s) {
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

// The ith of a run of replays, one a second from a fixed moment, oldest first.
std::string Nth(int i) { return ReplayName(At(2027, 1, 5, 1, i / 60, i % 60), 1); }

}  // namespace

TEST(ReplayNames, DateTimeAndNumber) {
    EXPECT_EQ(ReplayName(At(2027, 1, 5, 1, 30, 0), 1), "pexa-2027-01-05-013000.demo");
    EXPECT_EQ(ReplayName(At(2027, 12, 31, 23, 59, 9), 2), "pexa-2027-12-31-235909-2.demo");
    for (const char* name : {"pexa-2027-01-05-013000.demo", "pexa-2027-01-05-013000-2.demo",
                             "pexa-2027-01-05-013000-12.demo"})
        EXPECT_TRUE(IsReplayName(name)) << name;
    // These include near misses: a number 1 spelled out, a number with a leading zero, a
    // five-digit time, a dash with no number, and text before or after an otherwise good name.
    for (const char* name :
         {"pexa-2027-01-05-013000.demo.keep", "pexa-2027-01-05-013000-1.demo", "pexa-2027-01-05-013000-02.demo",
          "pexa-2027-01-05-01300.demo", "pexa-2027-01-05-013000-.demo", "mine.demo", "pexa-2027-01-05-013000.dem",
          "pexa-2027-1a-05-013000.demo", "xpexa-2027-01-05-013000.demo"})
        EXPECT_FALSE(IsReplayName(name)) << name;
    // The order is the time's, then the number's: -10 after -2.
    const std::vector<std::string> sorted = SortReplayNames(
        {"pexa-2027-01-05-013001.demo", "pexa-2027-01-05-013000-10.demo", "notes.txt",
         "pexa-2027-01-05-013000-2.demo", "pexa-2026-12-31-235959.demo", "pexa-2027-01-05-013000.demo"});
    // Plain text order would fail here: '-' sorts before '.', which puts -10 and -2 ahead of the
    // unnumbered name, and -10 ahead of -2. notes.txt is dropped, as it is no replay name.
    EXPECT_EQ(sorted, (std::vector<std::string>{"pexa-2026-12-31-235959.demo", "pexa-2027-01-05-013000.demo",
                                                "pexa-2027-01-05-013000-2.demo", "pexa-2027-01-05-013000-10.demo",
                                                "pexa-2027-01-05-013001.demo"}));
}

TEST_F(ReplayFolderTest, CreatesTheFolderAndAFreshNameEachTime) {
    const std::string dir = m_dir + "/a/b/replays";
    const std::time_t now = 1'800'000'000;
    std::tm t {};
    // The expected names are built from local time, so the test holds in whatever time zone it
    // runs.
    localtime_r(&now, &t);
    std::string first, second, third, error;
    // All three calls get the same second. Each leaves its file behind, so the next finds that
    // name taken and moves on to number 2, then 3.
    ASSERT_TRUE(CreateReplayFile(dir, now, &first, &error)) << error;
    ASSERT_TRUE(CreateReplayFile(dir, now, &second, &error)) << error;
    ASSERT_TRUE(CreateReplayFile(dir, now, &third, &error)) << error;
    EXPECT_EQ(first, dir + "/" + ReplayName(t, 1));
    EXPECT_EQ(second, dir + "/" + ReplayName(t, 2));
    EXPECT_EQ(third, dir + "/" + ReplayName(t, 3));
    EXPECT_EQ(fs::file_size(first), 0u);
}

TEST_F(ReplayFolderTest, AFolderThatCannotBeMadeOrWrittenIsRefusedWithAReason) {
    // A regular file stands where a parent folder is needed, so creation fails even for root.
    Touch("plain");
    std::string path, error;
    EXPECT_FALSE(CreateReplayFile(m_dir + "/plain/replays", 0, &path, &error));
    EXPECT_NE(error.find("replays folder"), std::string::npos) << error;
    // Root ignores permission bits and could write into the 0500 folder, so this part runs only
    // for other users.
    if (::geteuid() != 0) {
        fs::create_directories(m_dir + "/shut");
        ::chmod((m_dir + "/shut").c_str(), 0500);
        // Emptied so that the text checked below can't be left over from the first refusal.
        error.clear();
        EXPECT_FALSE(CreateReplayFile(m_dir + "/shut", 0, &path, &error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        ::chmod((m_dir + "/shut").c_str(), 0700);
    }
    EXPECT_FALSE(CreateReplayFile("", 0, &path, &error));
}

TEST(ReplayFolder, FollowsTheDataHome) {
    ScopedEnv env;
    env.Set("XDG_DATA_HOME", "/x/data");
    env.Set("HOME", "/x/home");
    EXPECT_EQ(DefaultReplayFolder(), "/x/data/pexa/replays");
    // A relative XDG_DATA_HOME is passed over as if unset, and the path is built from HOME.
    env.Set("XDG_DATA_HOME", "relative");
    EXPECT_EQ(DefaultReplayFolder(), "/x/home/.local/share/pexa/replays");
    env.Unset("XDG_DATA_HOME");
    EXPECT_EQ(DefaultReplayFolder(), "/x/home/.local/share/pexa/replays");
}

// The newest 200 stay, and every older one marked kept; files not named as
// replays (and the marks themselves) are never removed.
TEST_F(ReplayFolderTest, RotationKeepsTheNewestAndTheKept) {
    struct Case {
        int files;
        std::vector<int> kept;  // indices, oldest first
    };
    // The sizes sit around the limit of 200. With 201 files Nth(0) goes unless marked; with 250,
    // indices 0 to 49 are too old, marks save 0, 10 and 49, and 47 files go. The marks on 60 and
    // 249 change nothing, as those are among the newest 200 anyway.
    const std::vector<Case> cases = {
        {0, {}}, {199, {0, 5}}, {200, {3}}, {201, {}}, {201, {0}}, {250, {0, 10, 49, 60, 249}},
    };
    const std::vector<std::string> unrelated = {"notes.txt", "mine.demo", "pexa-2020-01-01-000000.demo.bak",
                                                "pexa-2020-01-01-000000-1.demo", "pexa-best.json"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files");
        // SetUp runs once per test, not per case, so the loop empties the folder itself.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Names rise with the index: 249 becomes 01:04:09.
        for (int i = 0; i < c.files; ++i) Touch(Nth(i));
        for (int i : c.kept) Touch(Nth(i) + ".keep");
        for (const std::string& name : unrelated) Touch(name);
        // A mark whose replay is gone is harmless.
        Touch(Nth(9999) + ".keep");

        const std::vector<std::string> removed = RotateReplays(m_dir, 200);

        std::set<std::string> expected(unrelated.begin(), unrelated.end());
        expected.insert(Nth(9999) + ".keep");
        std::set<std::string> expectRemoved;
        for (int i = 0; i < c.files; ++i) {
            const bool kept = std::count(c.kept.begin(), c.kept.end(), i) > 0;
            if (kept) expected.insert(Nth(i) + ".keep");
            // Kept replays don't use up places among the 200: the 250 case ends with 203 replays.
            // Below 200 files the bound is negative or zero, so each index passes.
            if (i >= c.files - 200 || kept)
                expected.insert(Nth(i));
            else
                expectRemoved.insert(Nth(i));
        }
        EXPECT_EQ(Files(), expected);
        // Compared as sets, so the order of removal isn't checked here; the tests below compare
        // it, oldest first.
        EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()), expectRemoved);
    }
}

TEST_F(ReplayFolderTest, TheReplayBeingWrittenStays) {
    for (int i = 0; i < 5; ++i) Touch(Nth(i));
    // keep = 2: the two newest stay, and the one being written even when a
    // clock set back makes it look oldest.
    const std::vector<std::string> removed = RotateReplays(m_dir, 2, Nth(0));
    // Nth(3) and Nth(4) fill the two places, and Nth(0) stays on top of them, so three replays
    // remain.
    EXPECT_EQ(removed, (std::vector<std::string>{Nth(1), Nth(2)}));
    EXPECT_EQ(Files(), (std::set<std::string>{Nth(0), Nth(3), Nth(4)}));
}

// The replays the best runs name stay however old, named by their name or
// by their path in the folder; a path elsewhere keeps nothing here.
TEST_F(ReplayFolderTest, TheBestRunsReplaysStay) {
    for (int i = 0; i < 10; ++i) Touch(Nth(i));
    // Nth(5) is named only by a path in another folder, so it gets no protection. Nth(8) is
    // already among the newest three.
    const std::vector<std::string> best = {Nth(1), m_dir + "/" + Nth(3), "/elsewhere/" + Nth(5), Nth(8)};
    const std::vector<std::string> removed = RotateReplays(m_dir, 3, Nth(9), best);
    EXPECT_EQ(removed, (std::vector<std::string>{Nth(0), Nth(2), Nth(4), Nth(5), Nth(6)}));
    EXPECT_EQ(Files(), (std::set<std::string>{Nth(1), Nth(3), Nth(7), Nth(8), Nth(9)}));
}
