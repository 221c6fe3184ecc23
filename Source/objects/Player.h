// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The gunman: position, lives, weapon, ammunition and crosshair.
#pragma once

#include "platform/wintypes.h"

class CPlayer {
public:
    CPlayer();

    void MoveUp(int nStep);
    void MoveDown(int nStep);
    void MoveLeft(int nStep);
    void MoveRight(int nStep);
    void MoveTarget(int dx, int dy);
    // Sets m_nPose, which UpdateCharaRect and UpdateTarget read, so it must run before them for
    // picture and damage to match the crosshair.
    void UpdatePose();
    void UpdateCharaRect();
    void UpdateTarget();
    void Respawn();

    // Clockwise in eighths of a turn: 0 up, 2 right, 4 down, 6 left; even values select the
    // on-axis damage.
    int m_nPose;
    int m_x;
    int m_y;
    int m_nLives;
    int m_nDamage;
    BOOL m_bTriggerUp;
    BOOL m_bHit;
    int m_nAmmo0;
    int m_nMag0;
    int m_nAmmo1;
    BOOL m_bMag1;
    int m_nAmmo2;
    int m_nMag2;
    int m_nBombs;
    RECT m_rcChara;
    int m_nWeapon;
    int m_tx;
    int m_ty;
    RECT m_rcTarget;
};
