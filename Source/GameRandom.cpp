// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "GameRandom.h"

namespace {
uint32_t g_randState = 1;
}

void GameSrand(uint32_t seed) { g_randState = seed; }

int GameRand() {
    // Unsigned overflow wraps, as the generator needs. From seed 1 the state becomes 1103527590,
    // and the result is 16838.
    g_randState = g_randState * 1103515245u + 12345u;
    return static_cast<int>((g_randState / 65536u) % 32768u);
}

uint32_t GameRandState() { return g_randState; }
