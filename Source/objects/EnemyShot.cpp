// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/EnemyShot.h"

#include "GameRandom.h"

// x is a screen x (no playfield offset). A kind outside 0..9 gets an empty
// rectangle and does not move.
CEnemyShot::CEnemyShot(int nKind, int x, int y, int dx, int dy)
    : m_nKind(nKind), m_x(x), m_y(y), m_dx(dx), m_dy(dy), m_rcSprite{0, 0, 0, 0} {
    if (nKind >= 0 && nKind <= 4) {
        m_rcSprite = RECT{0, 0, 9, 9};  // small
    } else if (nKind >= 5 && nKind <= 8) {
        m_rcSprite = RECT{10, 0, 27, 17};  // large
    } else if (nKind == 9) {
        m_rcSprite = RECT{27, 0, 123, 96};  // huge
    }
}

namespace {
// A random step of 0 to |range| - 1. A range of 0 would divide by zero: the
// step is then 0 (the draw has still been made).
int RandomStep(int r, int range) {
    const long long m = range < 0 ? -static_cast<long long>(range) : range;
    if (m == 0) return 0;
    return static_cast<int>(r % m);
}
}  // namespace

int CEnemyShot::Move() {
    switch (m_nKind) {
        case 0:
        case 5:
            m_y += 5;
            break;
        case 1:
            // Falls to the gunman's row, then runs sideways; m_dx moves with
            // the shot so the direction chosen on the first sideways frame is
            // kept.
            if (m_dy > m_y) {
                m_y += 5;
            } else if (m_dx > m_x) {
                m_x += 5;
                m_dx += 5;
            } else {
                m_x -= 5;
                m_dx -= 5;
            }
            break;
        case 2:
        case 7: {
            const int r1 = GameRand();
            const int r2 = GameRand();
            m_x += RandomStep(r1, m_dx);
            m_y += RandomStep(r2, m_dy);
            break;
        }
        case 3:
        case 8: {
            const int r1 = GameRand();
            const int r2 = GameRand();
            m_x -= RandomStep(r1, m_dx);
            m_y += RandomStep(r2, m_dy);
            break;
        }
        case 4:
        case 6:
            m_x += m_dx;
            m_y += m_dy;
            break;
        case 9:
            m_y += 10;
            break;
        default:
            break;
    }

    // Only the top-left corner is tested.
    if (m_x < 48 || m_x > 448 || m_y < 0 || m_y > 480) return 0;
    return 1;
}
