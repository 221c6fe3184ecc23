// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best runs: the ten best games played on this machine, each with the
// replay that holds it and the tick where it began. Games played from their
// first tick under the classic rules are ranked in one table; games under
// an optional rule or taken over from a replay in a table of their own. A
// game with the boss destroyed ranks above every other, the sooner the
// better; the others rank by the time survived.
//
// The file (best-runs.txt in the data folder) is one game a line:
//   TABLE REPLAY FIRST_TICK DATE TICKS BOSS_TICKS RESULT
// TABLE "classic" or "other"; REPLAY the replay's name in the replays folder
// (or its absolute path); DATE "YYYY-MM-DDTHH:MM:SS", local time; TICKS the
// game's length; BOSS_TICKS the ticks into the game the boss was destroyed
// at (0: not destroyed); RESULT "boss" or "over". Lines beginning with '#'
// and empty lines are skipped.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct BestRun {
    std::string replay;   // the replay's file name (or absolute path)
    long firstTick = 0;   // the replay's tick the game began on (1-based)
    std::string date;     // when the game ended: "YYYY-MM-DDTHH:MM:SS"
    long ticks = 0;       // the game's length
    long bossTicks = 0;   // when the boss was destroyed, ticks into the game; 0: it was not
    bool operator==(const BestRun&) const = default;
};

struct BestRunTables {
    static constexpr size_t kSize = 10;
    std::vector<BestRun> classic;  // from the first tick under the classic rules
    std::vector<BestRun> other;    // an optional rule, or taken over from a replay
    bool operator==(const BestRunTables&) const = default;
};

// Whether a ranks above b.
bool RanksAbove(const BestRun& a, const BestRun& b);

// Puts the game into its table (other: an optional rule or taken over) at
// its rank, keeping ten at most; returns its place (0-based), or -1 when it
// did not rank.
int AddBestRun(BestRunTables* tables, const BestRun& run, bool other);

// Every replay either table names.
std::vector<std::string> BestRunReplays(const BestRunTables& tables);

// $XDG_DATA_HOME/pexa/best-runs.txt (or under ~/.local/share); "" without a
// home.
std::string DefaultBestRunsPath();

// Reads the tables. A missing file is two empty tables. Lines that cannot
// be read are left out and counted in *damaged (with the first one's
// number and why in *why); the tables are put in order and cut to ten
// whatever the file held.
BestRunTables LoadBestRuns(const std::string& path, int* damaged = nullptr, std::string* why = nullptr);

// Writes the tables whole under a temporary name beside the file, then
// renames it over the file: a reader sees the old tables or the new ones.
// A file that had damaged lines is kept first as FILE.damaged, so that
// nothing of it is lost without a trace. False with *error ("pexa: ...").
bool SaveBestRuns(const std::string& path, const BestRunTables& tables, std::string* error);

// "YYYY-MM-DDTHH:MM:SS" of local time t.
std::string BestRunDate(std::time_t t);

// The tick a recording's "taken_over" mark names: a header line (before the
// first tick line) "taken_over [TICK]" or "# taken_over [TICK]" ("taken_over:"
// and "taken_over=" alike). -1 without a mark; 0 for a mark without a tick
// (every game of the recording was taken over).
long TakenOverTick(const std::string& recordingPath);
