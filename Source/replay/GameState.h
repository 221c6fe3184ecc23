// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A copy of everything a tick of the game reads and writes: the view's
// fields, the gunman, the objects in every slot table, the sound slots (which
// file, playing, age), the keyboard's snapshot and the random generator.
// Restoring it puts the game back where it was: the next tick goes on as it
// went on then. The devices, the pictures and the sound buffers are not part
// of it: the sounds of a restored slot stay silent.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "objects/Player.h"

class CPexaView;

struct GameState {
    template <typename T>
    using Table = std::vector<std::pair<int, T>>;  // the occupied slots, by slot
    struct Sound {
        int slot = 0;
        std::string strFile;
        BOOL bPlaying = 0;
        int nAge = 0;
    };
    using SoundTable = std::vector<Sound>;

    uint32_t nRand = 0;
    int nFramePeriod = 0;
    BOOL bTitle = 0;
    BOOL bGameOver = 0;
    int nFrame = 0;
    int nMoveStep = 0;
    BOOL bBlink = 0;
    int nBlinkCount = 0;
    int nBackHeight = 0;
    RECT rcGun[4] = {};
    RECT rcOpen{}, rcBack{}, rcLeftP{}, rcRightP{}, rcLife{}, rcOver{}, rcNumber{};
    CPlayer player;
    Table<CEnemy> enemies;
    Table<CEnemyBlast> enemyBlasts;
    Table<CPlayerBlast> playerBlasts;
    Table<CSplinter> splinters;
    Table<CItem> items;
    Table<CEnemyShot> shots;
    Table<CBombFire> fires;
    SoundTable sndEnemyBomb, sndFire0, sndHit0, sndReload0, sndFire2, sndHit2, sndReload2, sndBomb;
    SoundTable sndFire1, sndHit1, sndReload1;  // slot 0 or none
    BOOL bBgmPlaying = 0;
    int nBgmAge = 0;
    BOOL bPlayerBombPlaying = 0;
    int nPlayerBombAge = 0;
    bool bKeyboard = false;
    uint8_t abKeys[256] = {};
};

GameState SaveGameState(const CPexaView& view);
// Empties the view's slot tables and fills them from the state; the view's
// devices stay as they are.
void RestoreGameState(CPexaView* pView, const GameState& state);
