// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An enemy projectile: kind, position, two kind-dependent parameters and the
// part of missile.bmp that shows it (also its hit box).
#pragma once

#include "platform/wintypes.h"

class CEnemyShot {
public:
    CEnemyShot(int nKind, int x, int y, int dx, int dy);

    // One frame of movement. Returns 1 while the shot stays on the playfield,
    // 0 when it has left (its slot is to be emptied).
    int Move();

    int m_nKind;
    int m_x;
    int m_y;
    int m_dx;
    int m_dy;
    RECT m_rcSprite;
};
