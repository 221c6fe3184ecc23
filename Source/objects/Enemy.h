// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An enemy craft: type, movement clock, hit points, position, the item it
// drops and the part of enemy.bmp that shows it this frame.
#pragma once

#include "platform/wintypes.h"

constexpr int kBossType = 40;

class CEnemy {
public:
    CEnemy(int nType, int nDrop, int x, int y);

    // One frame of movement and edge handling. Returns 1 when the enemy has
    // left the playfield (its slot is to be emptied), 0 while it stays.
    int Move();

    // The type's hit points and standard rectangle; false for a type that
    // does not exist (then both are zero).
    static bool TypeInfo(int nType, int* pHP, RECT* pRect);

    int m_nType;
    int m_nAge;
    int m_nHP;
    int m_x;
    int m_y;
    int m_nDrop;
    RECT m_rcSprite;
};
