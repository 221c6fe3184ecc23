// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a replay from the menu's Replays page: the viewer plays the
// replay at path from its tick startTick (1: its start; a best game's own
// first tick otherwise).
#pragma once

#include <string>

void WatchReplay(const std::string& path, long startTick);
