// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The short-lived objects of the playfield: enemy and gunman explosions, shot
// splinters, falling items and bomb flames. Each knows where it is drawn and
// which part of its picture shows it, and steps one frame at a time.
#pragma once

#include "platform/wintypes.h"

// pokbal_e.bmp; only the cell x 65..128 is ever shown.
class CEnemyBlast {
public:
    CEnemyBlast(int x, int y);
    void NextFrame();

    int m_x;
    int m_y;
    RECT m_rcSprite;
    int m_nFrame;
};

// pokbal_p.bmp; nine 64x64 pictures side by side.
class CPlayerBlast {
public:
    CPlayerBlast(int x, int y);
    void NextFrame();

    int m_x;
    int m_y;
    int m_nFrame;
    RECT m_rcSprite;
};

// splint.bmp; kind 0 (a miss) in the top row, kind 1 (a hit) in the second.
class CSplinter {
public:
    CSplinter(int nKind, int x, int y);
    void NextFrame();

    int m_nFrame;
    int m_nKind;
    RECT m_rcSprite;
    int m_x;
    int m_y;
};

// item.bmp; one 24x12 picture per kind.
class CItem {
public:
    CItem(int nKind, int x, int y);
    // Falls 2 pixels. Returns 1 while on screen, 0 once it has left.
    int Fall();

    int m_x;
    int m_y;
    int m_nKind;
    RECT m_rcSprite;
};

// fire.bmp; three 400x480 pictures stacked, always drawn at (48, 0).
class CBombFire {
public:
    CBombFire();
    // Returns 1 while the flames go on, 0 when they are over.
    int NextFrame();

    int m_nFrame;
    RECT m_rcSprite;
};
