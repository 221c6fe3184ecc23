// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the panel that shows a game's figures after GAME OVER: the
// time survived, the enemies destroyed by type, the boss, each weapon's
// shots and hits, the items taken, the bombs used and the lives lost.
#pragma once

#include <string>
#include <vector>

#include "replay/GameSummary.h"

// A readable name for an enemy type ("type N" for one the game has none for).
std::string EnemyTypeName(int type);
// A readable name for an item kind.
std::string ItemKindName(int kind);
// "M:SS.ss" of ticks at 20 a second.
std::string SurvivedTime(long ticks);

std::vector<std::string> SummaryPanelLines(const GameSummary& game);
