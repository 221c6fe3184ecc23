// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Optional rule changes, each off by default: without them the game is the
// classic one. A recorded demo names those that were on, so that it replays
// the same whatever the player's settings say.
#pragma once

#include <string>
#include <vector>

struct GameRules {
    // The respawn after a hit takes no further life: each hit costs one.
    int bRespawnKeepsLives = 0;
    // On the game-over screen Enter starts a new game from the title screen
    // (a fresh gunman, schedule and random state).
    int bRestart = 0;

    bool operator==(const GameRules&) const = default;
};

// The names used by the settings, the command line and demo headers, in
// order: "respawn_keeps_lives", "restart".
std::vector<std::string> GameRuleNames(const GameRules& rules);
// Turns on the rule of that name; false for an unknown name.
bool SetGameRule(GameRules* pRules, const std::string& strName);
