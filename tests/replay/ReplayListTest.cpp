// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The replays folder as the Replays page reads it: newest first, each
// replay's games from the summary lines at its end, its kept mark; Keep and
// Delete.
#include "replay/ReplayList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "replay/ReplayFolder.h"
#include "support/ToolFiles.h"

namespace fs = std::filesystem;

namespace {

GameSummary Game(long first, long ticks, bool boss, bool over = true) {
    GameSummary g;
    g.firstTick = first;
    g.ticks = ticks;
    g.bossDestroyed = boss;
    g.over = over;
    g.destroyed = {{1, 4}};
    return g;
}

// A recording as the session writes it: the header, tick lines, and after
// each game its summary lines (the JSON one, then the words).
std::string Recording(long ticks, const std::vector<GameSummary>& games) {
    std::string text = "pexa-demo 1\nseed 7\n";
    size_t next = 0;
    for (long t = 1; t <= ticks; ++t) {
        text += "0 0 0 1c\n";
        if (next < games.size() && games[next].firstTick + games[next].ticks - 1 == t) {
            text += "# summary " + games[next].Json() + "\n";
            const std::string words = games[next].Text();
            for (size_t pos = 0; pos < words.size();) {
                const size_t nl = words.find('\n', pos);
                text += "# " + words.substr(pos, nl - pos) + "\n";
                pos = nl + 1;
            }
            ++next;
        }
    }
    return text;
}

}  // namespace

TEST(ReplayList, NewestFirstWithTheGamesAtTheirEnds) {
    ScratchDir dir("replay-list");
    const std::string a = "pexa-2027-01-05-013000.demo";
    const std::string b = "pexa-2027-01-05-013000-2.demo";
    const std::string c = "pexa-2027-01-06-080910.demo";
    const std::string d = "pexa-2027-01-07-000000.demo";
    // a: a long game lost (its summary far from the file's start); b: a
    // boss destroyed; c: three games; d: cut before its game ended, its last
    // line not ended either.
    WriteText(dir.File(a), Recording(30000, {Game(2, 29990, false)}));
    WriteText(dir.File(b), Recording(1400, {Game(2, 1280, true)}));
    WriteText(dir.File(c), Recording(900, {Game(2, 200, false), Game(300, 200, true), Game(600, 250, false)}));
    WriteText(dir.File(d), Recording(50, {}) + "# summary {\"first_tick\"");
    WriteText(dir.File(b + ".keep"), "");
    WriteText(dir.File("notes.txt"), "# summary {}\n");
    ASSERT_GT(fs::file_size(dir.File(a)), 100000u);

    const std::vector<ReplayListing> list = ListReplays(dir.Path());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, d);
    EXPECT_EQ(list[1].name, c);
    EXPECT_EQ(list[2].name, b);
    EXPECT_EQ(list[3].name, a);
    EXPECT_EQ(list[1].date, "2027-01-06 08:09:10");
    EXPECT_EQ(list[0].Result(), "unfinished");
    EXPECT_TRUE(list[0].games.empty());
    EXPECT_EQ(list[1].Result(), "3 games, boss destroyed");
    EXPECT_EQ(list[1].GameTicks(), 650);
    EXPECT_EQ(list[1].games[1], Game(300, 200, true));
    EXPECT_EQ(list[2].Result(), "boss destroyed");
    EXPECT_TRUE(list[2].kept);
    EXPECT_FALSE(list[3].kept);
    EXPECT_EQ(list[3].Result(), "game over");
    EXPECT_EQ(list[3].GameTicks(), 29990);
    EXPECT_EQ(list[3].bytes, fs::file_size(dir.File(a)));
    EXPECT_EQ(TicksAsTime(list[3].GameTicks()), "24:59");
    EXPECT_EQ(TicksAsTime(20 * 3600 + 20 * 61), "1:01:01");
}

TEST(ReplayList, KeepAndDeleteWithItsMark) {
    ScratchDir dir("replay-keep");
    const std::string path = dir.File("pexa-2027-01-05-013000.demo");
    WriteText(path, Recording(10, {}));
    std::string error;
    ASSERT_TRUE(SetReplayKept(path, true, &error)) << error;
    EXPECT_TRUE(ReadReplayListing(dir.Path(), "pexa-2027-01-05-013000.demo").kept);
    ASSERT_TRUE(SetReplayKept(path, true, &error)) << error;  // kept already
    ASSERT_TRUE(SetReplayKept(path, false, &error)) << error;
    EXPECT_FALSE(fs::exists(path + ".keep"));
    ASSERT_TRUE(SetReplayKept(path, true, &error)) << error;
    ASSERT_TRUE(DeleteReplay(path, &error)) << error;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".keep"));
    EXPECT_TRUE(ListReplays(dir.Path()).empty());
    // Gone already: nothing to do.
    EXPECT_TRUE(DeleteReplay(path, &error)) << error;
    EXPECT_FALSE(SetReplayKept(dir.File("no-folder/x.demo"), true, &error));
    EXPECT_NE(error.find("x.demo.keep"), std::string::npos) << error;
}
