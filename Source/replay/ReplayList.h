// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the Replays page shows of the replays folder, read cheaply: each
// replay's date from its name, its games from the "# summary" lines at its
// end (only the last part of the file is read; nothing is replayed), its
// kept mark; and the page's actions on a replay: keep it, or delete it with
// its mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/GameSummary.h"

struct ReplayListing {
    std::string name;  // the file's name in the folder
    std::string path;
    std::string date;  // "YYYY-MM-DD HH:MM:SS" from the name
    uintmax_t bytes = 0;
    bool kept = false;
    // The games whose summary lines the end of the file holds, in order
    // (none: the run was cut before a game ended, or no game began).
    std::vector<GameSummary> games;

    // The ticks of its games together.
    long GameTicks() const;
    // "boss destroyed", "game over", "N games" (the best of them first:
    // "3 games, boss destroyed"), or "unfinished".
    std::string Result() const;
};

// The replays of dir (named as replays), newest first.
std::vector<ReplayListing> ListReplays(const std::string& dir);
// One replay, as the folder's listing reads it.
ReplayListing ReadReplayListing(const std::string& dir, const std::string& name);

// "M:SS" of ticks at 20 a second ("H:MM:SS" from an hour).
std::string TicksAsTime(long ticks);

// Sets or clears a replay's kept mark (the file NAME.keep beside it).
bool SetReplayKept(const std::string& path, bool kept, std::string* error);
// Removes a replay and its kept mark.
bool DeleteReplay(const std::string& path, std::string* error);
