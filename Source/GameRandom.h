// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's random generator: the C standard's example generator, so that a
// seed and the same input give the same game on every machine.
#pragma once

#include <cstdint>

// state = seed
void GameSrand(uint32_t seed);
// state = state * 1103515245 + 12345 (mod 2^32); returns (state / 65536) % 32768.
int GameRand();
// The state as it is now (GameSrand of it goes back there).
uint32_t GameRandState();
