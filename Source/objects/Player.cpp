// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/Player.h"

CPlayer::CPlayer()
    : m_nPose(0),
      m_x(236),
      m_y(382),
      m_nLives(3),
      m_nDamage(10),
      m_bTriggerUp(1),
      m_bHit(0),
      m_nAmmo0(42),
      m_nMag0(6),
      m_nAmmo1(5),
      m_bMag1(1),
      m_nAmmo2(0),
      m_nMag2(30),
      m_nBombs(3),
      m_rcChara{0, 0, 24, 32},
      m_nWeapon(0),
      m_tx(236),
      m_ty(218),
      m_rcTarget{0, 0, 24, 24} {}

// A step that would reach or pass the bound is refused whole, so the 24x32
// picture always stays inside the playfield.
void CPlayer::MoveUp(int nStep) {
    if (nStep < m_y) m_y -= nStep;
}

void CPlayer::MoveDown(int nStep) {
    if (m_y + nStep < 448) m_y += nStep;
}

void CPlayer::MoveLeft(int nStep) {
    if (m_x - nStep > 48) m_x -= nStep;
}

void CPlayer::MoveRight(int nStep) {
    if (m_x + nStep < 424) m_x += nStep;
}

namespace {
// a + d clamped to lo..hi without overflowing on huge mouse movements.
int AddClamped(int a, int d, int lo, int hi) {
    const long long v = static_cast<long long>(a) + d;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}
}  // namespace

void CPlayer::MoveTarget(int dx, int dy) {
    m_tx = AddClamped(m_tx, dx, 48, 424);
    m_ty = AddClamped(m_ty, dy, 0, 456);
}

// Faces the crosshair: its top-left corner against the gunman's, vertically
// against m_y + 4 so that the two centres are level.
void CPlayer::UpdatePose() {
    const int cy = m_y + 4;
    if (m_tx < m_x) {
        if (m_ty < cy) m_nPose = 7;
        else if (m_ty == cy) m_nPose = 6;
        else m_nPose = 5;
    } else if (m_tx == m_x) {
        if (m_ty < cy) m_nPose = 0;
        else if (m_ty > cy) m_nPose = 4;
        // exactly on the gunman: the pose is kept
    } else {
        if (m_ty < cy) m_nPose = 1;
        else if (m_ty == cy) m_nPose = 2;
        else m_nPose = 3;
    }
}

// chara.bmp: 8 columns of 24-pixel poses, 4 rows of 32-pixel weapons.
void CPlayer::UpdateCharaRect() {
    int top;
    switch (m_nWeapon) {
        case 0: top = 0; break;
        case 1: top = 32; break;
        case 2: top = 64; break;
        default: top = 96; break;
    }
    m_rcChara.left = 24 * m_nPose;
    m_rcChara.top = top;
    m_rcChara.right = 24 * m_nPose + 24;
    m_rcChara.bottom = top + 32;
}

// target.bmp: one column per weapon; the second row is the on-axis crosshair,
// which also gives the higher damage.
void CPlayer::UpdateTarget() {
    static const int kDamage[4] = {4, 10, 4, 10};
    static const int kDamageOnAxis[4] = {10, 30, 10, 10};
    const int w = (m_nWeapon >= 0 && m_nWeapon < 4) ? m_nWeapon : 3;

    m_rcTarget.left = 24 * m_nWeapon;
    m_rcTarget.top = 0;
    m_rcTarget.right = 24 * m_nWeapon + 24;
    m_rcTarget.bottom = 24;
    m_nDamage = kDamage[w];
    if (m_nPose == 0 || m_nPose == 2 || m_nPose == 4 || m_nPose == 6) {
        m_rcTarget.top = 25;
        m_rcTarget.bottom = 48;
        m_nDamage = kDamageOnAxis[w];
    }
}

// Back to the start after an explosion, one life fewer; m_bTriggerUp keeps
// its value.
void CPlayer::Respawn() {
    const int nLives = m_nLives - 1;
    const BOOL bTriggerUp = m_bTriggerUp;
    *this = CPlayer();
    m_nLives = nLives;
    m_bTriggerUp = bTriggerUp;
}
