// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The replays folder: every run played in a window is recorded there as a
// demo named by the local date and time it began,
// "pexa-YYYY-MM-DD-HHMMSS.demo" ("pexa-YYYY-MM-DD-HHMMSS-N.demo", N = 2, 3 ...
// for another run begun in the same second). A replay is marked kept by a
// file beside it named as the replay with ".keep" added; the rotation never
// removes a kept replay, nor any file not named as a replay.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// $XDG_DATA_HOME/pexa/replays, else $HOME/.local/share/pexa/replays; "" when
// there is no absolute folder for either.
std::string DefaultReplayFolder();

// The name of a replay begun at local time t, the nth begun in that second
// (n from 1).
std::string ReplayName(const std::tm& t, int n);

// Whether name is one ReplayName makes.
bool IsReplayName(const std::string& name);

// The replay names of names, oldest first (by the time in the name, then
// by the number after it).
std::vector<std::string> SortReplayNames(std::vector<std::string> names);

// Makes the folder when it is missing and creates a new, empty replay in it
// named for the time now: true with *path set, or false with *error set
// ("pexa: ...") when the folder cannot be made or written.
bool CreateReplayFile(const std::string& dir, std::time_t now, std::string* path, std::string* error);

// Removes the replays of dir beyond the newest keep, except the kept ones,
// the replay named current and those named in alsoKept (by name, or by
// path in dir: the best runs' replays), whatever their place; returns the
// names removed. Files not named as replays stay.
std::vector<std::string> RotateReplays(const std::string& dir, int keep, const std::string& current = "",
                                       const std::vector<std::string>& alsoKept = {});
