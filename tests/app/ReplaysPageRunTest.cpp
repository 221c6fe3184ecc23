// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's Replays page in the whole application on the headless backend,
// worked with posted keys: it lists the folder's replays newest first and
// the best games, Keep marks a replay, Delete asks first and then removes
// it with its mark, a best game whose replay is gone says so, and Watch
// hands the replay and the game's first tick over with the menu closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Comforts.h"
#include "app/OptionsMenu.h"
#include "app/Setup.h"
#include "input/KeyTable.h"
#include "pexa.h"
#include "replay/BestRuns.h"
#include "replay/GameSummary.h"
#include "support/AppRunFixture.h"
#include "support/RunProgram.h"
#include "support/ToolFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Recording(const std::vector<GameSummary>& games) {
    std::string text = "pexa-demo 1\nseed 7\n";
    for (const GameSummary& g : games) {
        for (long t = 0; t < g.ticks; ++t) text += "0 0 0\n";
        text += "# summary " + g.Json() + "\n# game from tick ...\n";
    }
    return text + "0 0 0\n";
}

GameSummary Game(long first, long ticks, bool boss) {
    GameSummary g;
    g.firstTick = first;
    g.ticks = ticks;
    g.over = true;
    g.bossDestroyed = boss;
    return g;
}

class ReplaysPageRun : public AppRunFixture {
protected:
    void TearDown() override {
        theApp.m_pComforts = nullptr;
        AppRunFixture::TearDown();
    }
    static void Key(uint8_t code) {
        plat::Window().PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_KEYDOWN, code, 0);
    }
    // Down to the line `target` of the menu on the screen, from the selected
    // one, over headings and the lines that say there is nothing.
    static void DownTo(const plat::Overlay& screen, const std::string& target) {
        for (int i = screen.menuSelected + 1; i < int(screen.menu.size()); ++i) {
            const std::string& line = screen.menu[size_t(i)];
            if (line.rfind("- ", 0) == 0 || line.rfind("(", 0) == 0) continue;
            Key(DIK_DOWN);
            if (line.rfind(target, 0) == 0) return;
        }
        ADD_FAILURE() << "no line " << target;
    }
    static bool Has(const plat::Overlay& screen, const std::string& line) {
        return std::find(screen.menu.begin(), screen.menu.end(), line) != screen.menu.end();
    }
};

}  // namespace

TEST_F(ReplaysPageRun, ListsKeepsDeletesAndWatches) {
    ScratchDir dir("replays-page");
    const std::string replays = dir.File("pexa/replays");
    fs::create_directories(replays);
    const std::string oldest = "pexa-2027-01-04-100000.demo";   // a boss game, kept
    const std::string middle = "pexa-2027-01-05-013000.demo";   // lost
    const std::string newest = "pexa-2027-01-06-220000.demo";   // cut short
    WriteText(replays + "/" + oldest, Recording({Game(2, 1300, true)}));
    WriteText(replays + "/" + oldest + ".keep", "");
    WriteText(replays + "/" + middle, Recording({Game(2, 700, false)}));
    WriteText(replays + "/" + newest, "pexa-demo 1\nseed 7\n0 0 0\n");
    BestRunTables best;
    AddBestRun(&best, BestRun{oldest, 2, "2027-01-04T10:01:05", 1300, 1240}, false);
    AddBestRun(&best, BestRun{"pexa-2027-01-01-000000.demo", 5, "2027-01-01T00:02:00", 900, 0}, false);
    AddBestRun(&best, BestRun{middle, 2, "2027-01-05T01:31:00", 700, 0}, true);
    std::string error;
    ASSERT_TRUE(SaveBestRuns(dir.File("pexa/best-runs.txt"), best, &error)) << error;

    CComforts comforts{ComfortOptions{}};
    ConnectComforts(&comforts);
    COptionsMenu menu{PexaSettings{},
                      MenuInfo{"1", "", "", replays, dir.File("pexa/best-runs.txt"), replays + "/now.demo"}};
    ConnectMenu(&menu, &comforts, nullptr, nullptr);
    std::vector<std::pair<std::string, long>> watched;
    menu.watch = [&](const std::string& path, long tick) { watched.push_back({path, tick}); };
    theApp.m_pComforts = &comforts;

    ScriptedApp app;
    app.m_pComforts = &comforts;
    int step = 0;
    int afterWatch = -1;
    app.script = [&](CPexaView*, bool go) {
        const plat::Overlay& screen = comforts.Screen();
        if (go) {
            if (app.dispatched == 2) Key(DIK_F10);
            if (afterWatch >= 0 && ++afterWatch == 3) CloseMainWindow();
            return;
        }
        SCOPED_TRACE("step " + std::to_string(step));
        switch (step++) {
        case 0:
            // The main page: down to Replays.
            DownTo(screen, "Replays");
            Key(DIK_RETURN);
            break;
        case 1: {
            ASSERT_FALSE(screen.menu.empty());
            EXPECT_EQ(screen.menu[0].rfind("< REPLAYS", 0), 0u) << screen.menu[0];
            // Newest first, each with its length and result; the best
            // games with the boss's time; the one whose replay is gone.
            const std::vector<std::string> want = {
                "- Recent replays -",
                "2027-01-06 22:00  -\tunfinished",
                "2027-01-05 01:30  0:35\tgame over",
                "2027-01-04 10:00  1:05\tboss destroyed, kept",
                "- Best games -",
                "1. 2027-01-04 10:01  1:05\tboss in 1:02",
                "2. 2027-01-01 00:02  0:45\treplay gone",
                "- Other games (optional rules, taken over) -",
                "1. 2027-01-05 01:31  0:35\tgame over",
                "Back",
            };
            EXPECT_EQ(std::vector<std::string>(screen.menu.begin() + 1, screen.menu.end()), want);
            // The middle one: Keep.
            Key(DIK_DOWN);
            Key(DIK_RETURN);
            break;
        }
        case 2:
            EXPECT_EQ(screen.menu[0], "< REPLAY");
            EXPECT_TRUE(Has(screen, middle));
            EXPECT_TRUE(Has(screen, "Result\tgame over"));
            EXPECT_TRUE(Has(screen, "Keep\toff"));
            DownTo(screen, "Keep");
            Key(DIK_RETURN);
            break;
        case 3:
            EXPECT_TRUE(Has(screen, "Keep\ton"));
            EXPECT_TRUE(fs::exists(replays + "/" + middle + ".keep"));
            // Delete, then Esc: asked, and not done.
            DownTo(screen, "Delete");
            Key(DIK_RETURN);
            break;
        case 4:
            EXPECT_NE(screen.menuNote.find("for good?"), std::string::npos) << screen.menuNote;
            EXPECT_TRUE(fs::exists(replays + "/" + middle));
            Key(DIK_ESCAPE);
            break;
        case 5:
            EXPECT_EQ(screen.menuNote, "Not deleted");
            EXPECT_EQ(screen.menu[0], "< REPLAY");
            EXPECT_TRUE(fs::exists(replays + "/" + middle));
            // Delete, and Enter again: gone with its mark.
            Key(DIK_RETURN);
            Key(DIK_RETURN);
            break;
        case 6:
            EXPECT_FALSE(fs::exists(replays + "/" + middle));
            EXPECT_FALSE(fs::exists(replays + "/" + middle + ".keep"));
            EXPECT_EQ(screen.menu[0].rfind("< REPLAYS", 0), 0u) << screen.menu[0];
            EXPECT_EQ(screen.menuNote, "Deleted " + middle);
            EXPECT_FALSE(Has(screen, "2027-01-05 01:30  0:35\tgame over"));
            // Its best game in the other table: now gone too.
            EXPECT_TRUE(Has(screen, "1. 2027-01-05 01:31  0:35\treplay gone"));
            // The best game whose replay is gone has nothing to do.
            Key(DIK_HOME);
            Key(DIK_RETURN);  // (the newest replay's page)
            Key(DIK_ESCAPE);
            break;
        case 7:
            DownTo(screen, "2. ");
            Key(DIK_RETURN);
            break;
        case 8:
            EXPECT_EQ(screen.menu[0], "< REPLAY");
            EXPECT_TRUE(Has(screen, "Replay\tgone"));
            EXPECT_FALSE(Has(screen, "Watch"));
            Key(DIK_ESCAPE);
            break;
        case 9:
            Key(DIK_HOME);
            break;
        case 10:
            // The best game: watched from its first tick.
            DownTo(screen, "1. 2027-01-04");
            Key(DIK_RETURN);
            break;
        case 11:
            EXPECT_TRUE(Has(screen, "From tick\t2"));
            EXPECT_EQ(screen.menu[size_t(screen.menuSelected)], "Watch");
            Key(DIK_RETURN);
            afterWatch = 0;
            break;
        default:
            ADD_FAILURE() << "the menu is still open";
            CloseMainWindow();
            break;
        }
    };
    EXPECT_EQ(AfxWinMain(&app, {}), 0);
    EXPECT_EQ(step, 12);
    EXPECT_FALSE(comforts.MenuOpen());
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0], (std::pair<std::string, long>{replays + "/" + oldest, 2}));
    EXPECT_TRUE(fs::exists(replays + "/" + oldest + ".keep"));
    theApp.m_pComforts = nullptr;
}

// The menu alone: the replay this run records into is never deleted, and
// without a replays folder the page says so.
TEST(ReplaysPage, TheReplayBeingRecordedStaysAndNoFolderIsSaid) {
    ScratchDir dir("replays-page-current");
    const std::string current = dir.File("pexa-2027-01-05-013000.demo");
    WriteText(current, "pexa-demo 1\nseed 7\n0 0 0\n");
    COptionsMenu menu{PexaSettings{}, MenuInfo{"1", "", "", dir.Path(), "", current}};
    menu.Open();
    menu.Go(COptionsMenu::Page::kReplays);
    EXPECT_EQ(menu.SelectedLabel().rfind("2027-01-05 01:30", 0), 0u) << menu.SelectedLabel();
    EXPECT_EQ(menu.SelectedValue(), "this run");
    menu.OnKey(DIK_RETURN);
    for (const char* key : {"Watch", "Keep", "Delete"}) {
        EXPECT_EQ(menu.SelectedLabel(), key);
        if (std::string(key) != "Delete") menu.OnKey(DIK_DOWN);
    }
    menu.OnKey(DIK_RETURN);
    menu.OnKey(DIK_RETURN);
    EXPECT_NE(menu.Note().find("being recorded"), std::string::npos) << menu.Note();
    EXPECT_TRUE(fs::exists(current));

    COptionsMenu none{PexaSettings{}, MenuInfo{}};
    const std::vector<std::string> items = none.PageItems(COptionsMenu::Page::kReplays);
    EXPECT_TRUE(items.empty());  // read only when the page is opened
    none.Open();
    none.Go(COptionsMenu::Page::kReplays);
    const std::vector<std::string> shown = none.Lines();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "(no replays folder)"), shown.end());
    EXPECT_EQ(none.SelectedLabel(), "Back");
}
