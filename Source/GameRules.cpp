// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "GameRules.h"

namespace {
struct RuleName {
    const char* name;
    // A pointer to member, so that one table serves both reading and setting a flag.
    int GameRules::*flag;
};
// The order here is the order of the names GameRuleNames returns.
constexpr RuleName kRules[] = {
    {"respawn_keeps_lives", &GameRules::bRespawnKeepsLives},
    {"restart", &GameRules::bRestart},
};
}  // namespace

std::vector<std::string> GameRuleNames(const GameRules& rules) {
    std::vector<std::string> names;
    for (const RuleName& r : kRules)
        if (rules.*r.flag) names.emplace_back(r.name);
    return names;
}

// Names must match exactly. An unknown one leaves *pRules as it was, and nothing here turns a rule
// off.
bool SetGameRule(GameRules* pRules, const std::string& strName) {
    for (const RuleName& r : kRules) {
        if (strName == r.name) {
            pRules->*r.flag = 1;
            return true;
        }
    }
    return false;
}
