// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a replay from inside a game in a window (the options menu): the
// game in play ends (its replay is kept as any), the replay at `path` is
// watched in the same window from tick startTick, with the viewer's
// timeline and keys. False with a message when there is no window session
// or the replay cannot be read (the game then goes on).
#pragma once

#include <string>

bool WatchReplay(const std::string& path, long startTick, std::string* error = nullptr);
