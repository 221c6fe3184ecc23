// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SummaryPanel.h"

#include <cstdio>

#include "objects/Enemy.h"

// Turns a finished game's figures into the text lines of a panel. SummaryPanelLines fixes the
// order of the lines and calls the two naming functions and the time formatter for its pieces.
// None of them keeps state, and an enemy or item number without a name still yields printable text
// with the number in it.
std::string EnemyTypeName(int type) {
    // Named by how each type moves.
    switch (type) {
        case 0: return "loopers";
        case 1: return "swervers";
        case 2: return "divers";
        case 3: return "stop-and-go";
        case 4: return "drifters";
        case 5: return "heavy drifters";
        case 6: return "creepers";
        case 7: return "scatterers (right)";
        case 8: return "scatterers (left)";
        case kBossType: return "boss";
        default: return "type " + std::to_string(type);
    }
}

std::string ItemKindName(int kind) {
    switch (kind) {
        case 0: return "revolver rounds";
        case 1: return "shotgun shells";
        case 2: return "automatic rounds";
        case 3: return "bombs";
        case 4: return "extra lives";
        default: return "kind " + std::to_string(kind);
    }
}

std::string SurvivedTime(long ticks) {
    if (ticks < 0) ticks = 0;
    char buf[32];
    // A tick is a twentieth of a second, hence 1200 to the minute and 5 hundredths each: 1234
    // ticks give 1, then 61 % 60 = 1, then 14 * 5 = 70, so "1:01.70".
    std::snprintf(buf, sizeof buf, "%ld:%02ld.%02ld", ticks / 1200, ticks / 20 % 60, ticks % 20 * 5);
    return buf;
}

std::vector<std::string> SummaryPanelLines(const GameSummary& g) {
    std::vector<std::string> lines;
    lines.push_back(g.bossDestroyed ? "BOSS DESTROYED" : "GAME SUMMARY");
    lines.push_back("Time survived " + SurvivedTime(g.ticks));
    int total = 0;
    std::string byType;
    for (const auto& [type, n] : g.destroyed) {
        total += n;
        byType += (byType.empty() ? "" : " \xC2\xB7 ") + EnemyTypeName(type) + " " + std::to_string(n);
    }
    lines.push_back("Enemies destroyed " + std::to_string(total));
    // Left out when nothing was destroyed, so the panel has nine lines or ten.
    if (!byType.empty()) lines.push_back(byType);
    static const char* const kWeapons[4] = {"Revolver", "Shotgun", "Automatic", "Bombs"};
    // w indexes the names, the shots and the hits alike, so the three must keep the same weapon
    // order, with the bombs last for the "thrown" wording.
    for (int w = 0; w < 4; ++w)
        lines.push_back(std::string(kWeapons[w]) + ": " + std::to_string(g.shots[size_t(w)]) +
                        (w == 3 ? " thrown, " : " shots, ") + std::to_string(g.hits[size_t(w)]) + " hits");
    std::string items;
    for (const auto& [kind, n] : g.items)
        items += (items.empty() ? "" : " \xC2\xB7 ") + std::to_string(n) + " " + ItemKindName(kind);
    lines.push_back("Items taken: " + (items.empty() ? std::string("none") : items));
    lines.push_back("Bombs used " + std::to_string(g.BombsUsed()) + " \xC2\xB7 Lives lost " +
                    std::to_string(g.livesLost));
    return lines;
}
