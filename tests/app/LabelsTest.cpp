// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay's lines name the keys bound now: the pause, the line over the
// title picture (only once start or quit is rebound) and the one under GAME
// OVER, with the restart rule's line; the help lists the mouse's actions put
// on keys. The pause and help keys are the program's own and never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Labels.h"
#include "app/Setup.h"

namespace {

using Lines = std::vector<std::string>;

PexaSettings With(const std::vector<std::string>& sets) {
    std::vector<std::string> warnings;
    PexaSettings s = LoadPexaSettings("/nonexistent/pexa.ini", sets, &warnings);
    EXPECT_EQ(warnings, Lines{});
    return s;
}

TEST(Labels, TheLinesNameTheKeysBound) {
    const std::string dot = " \xC2\xB7 ";
    struct Case {
        const char* what;
        std::vector<std::string> sets;
        std::string pauseQuit;  // the pause's last line
        Lines title;
        Lines gameOver;         // without the restart rule
        std::string playAgain;  // the restart rule's line
    } cases[] = {
        {"the defaults", {}, "F1: keys   Esc: quit", {}, {"Esc: quit" + dot + "F10: options"},
         "Enter/Keypad Enter: play again"},
        {"quit on Q", {"keys.quit=Q"}, "F1: keys   Q: quit", {"Enter/Keypad Enter: start", "Q: quit"},
         {"Q: quit" + dot + "F10: options"}, "Enter/Keypad Enter: play again"},
        {"start on Space", {"keys.start=Space"}, "F1: keys   Esc: quit", {"Space: start", "Esc: quit"},
         {"Esc: quit" + dot + "F10: options"}, "Space: play again"},
        {"quit on two keys, start on a keypad key",
         {"keys.quit=Escape, Backspace", "keys.start=Keypad 5"}, "F1: keys   Esc/Backspace: quit",
         {"Keypad 5: start", "Esc/Backspace: quit"}, {"Esc/Backspace: quit" + dot + "F10: options"},
         "Keypad 5: play again"},
        {"the default keys in another order", {"keys.start=Keypad Enter, Return"}, "F1: keys   Esc: quit", {},
         {"Esc: quit" + dot + "F10: options"}, "Keypad Enter/Enter: play again"},
        {"other keys rebound", {"keys.up=I", "keys.fire=Space"}, "F1: keys   Esc: quit", {},
         {"Esc: quit" + dot + "F10: options"}, "Enter/Keypad Enter: play again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PexaSettings s = With(c.sets);
        EXPECT_EQ(PauseLines(s.keys), (Lines{"PAUSED", "", "P or Pause: go on   F10: options", c.pauseQuit}));
        EXPECT_EQ(TitleCaption(s.keys), c.title);
        EXPECT_EQ(GameOverCaption(s.keys, false), c.gameOver);
        Lines restart = c.gameOver;
        restart.push_back(c.playAgain);
        EXPECT_EQ(GameOverCaption(s.keys, true), restart);
    }
}

TEST(Labels, TheHelpListsTheMousesActionsOnlyWhenOnKeys) {
    auto has = [](const Lines& lines, const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    const Lines plain = HelpLines(PexaSettings{});
    EXPECT_FALSE(has(plain, "Fire:"));
    EXPECT_FALSE(has(plain, "Load:"));
    EXPECT_FALSE(has(plain, "Aim:"));

    const Lines bound = HelpLines(With({"keys.fire=Space, F", "keys.load=L", "keys.aim_up=I", "keys.aim_right=K"}));
    EXPECT_NE(std::find(bound.begin(), bound.end(), "Fire: Space, F   Load: L"), bound.end());
    EXPECT_NE(std::find(bound.begin(), bound.end(), "Aim: I / - / - / K"), bound.end());
    const Lines fireOnly = HelpLines(With({"keys.load=L"}));
    EXPECT_NE(std::find(fireOnly.begin(), fireOnly.end(), "Load: L"), fireOnly.end());
}

}  // namespace
