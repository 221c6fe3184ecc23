// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/Enemy.h"

#include "GameRandom.h"

bool CEnemy::TypeInfo(int nType, int* pHP, RECT* pRect) {
    switch (nType) {
        case 0: *pHP = 30; *pRect = RECT{0, 0, 24, 24}; return true;
        case 1:
        case 2: *pHP = 1; *pRect = RECT{25, 0, 48, 32}; return true;
        case 3: *pHP = 9; *pRect = RECT{49, 0, 91, 42}; return true;
        case 4: *pHP = 6; *pRect = RECT{92, 0, 116, 32}; return true;
        case 5: *pHP = 30; *pRect = RECT{117, 0, 141, 32}; return true;
        case 6: *pHP = 20; *pRect = RECT{142, 0, 166, 32}; return true;
        case 7:
        case 8: *pHP = 7; *pRect = RECT{167, 0, 183, 16}; return true;
        case kBossType: *pHP = 300; *pRect = RECT{184, 0, 215, 47}; return true;
        default: *pHP = 0; *pRect = RECT{0, 0, 0, 0}; return false;
    }
}

// x is measured from the playfield's left edge; y is a screen y and may be
// above the top edge. A type outside the table gets no hit points and an
// empty rectangle.
CEnemy::CEnemy(int nType, int nDrop, int x, int y)
    : m_nType(nType), m_nAge(0), m_nHP(0), m_x(x + 48), m_y(y), m_nDrop(nDrop), m_rcSprite{0, 0, 0, 0} {
    TypeInfo(nType, &m_nHP, &m_rcSprite);
}

int CEnemy::Move() {
    const int age = m_nAge;

    // Step 1: the type's own movement.
    switch (m_nType) {
        case 0:  // a loop
            if (age <= 9) {
                m_y += 3;
            } else if (age <= 55) {
                m_y += 8;
                m_x -= 4;
            } else if (age <= 100) {
                m_x += 8;
            } else if (age <= 153) {
                m_y -= 8;
                m_x -= 4;
            } else if (age >= 155) {
                return 1;
            }
            break;
        case 1: {  // a swerve; m_nDrop chooses the side
            int sign = 0;
            if (m_nDrop == 2) sign = 1;
            else if (m_nDrop == 0) sign = -1;
            if (sign == 0) break;
            if (age <= 49) {
                m_y += 5;
            } else if (age <= 139) {
                m_x += 4 * sign;
                m_y += 2;
            } else if (age <= 229) {
                m_x -= 4 * sign;
                m_y += 2;
            } else {
                m_y += 5;
            }
            break;
        }
        case 2:  // dive, then slant towards the centre band and dive again
            if (m_x < 224) {
                if (age < 30 || m_x >= 220) {
                    m_y += 5;
                } else {
                    m_y += 2;
                    m_x += 3;
                }
            } else {
                if (age < 30 || m_x <= 252) {
                    m_y += 5;
                } else {
                    m_y += 2;
                    m_x -= 3;
                }
            }
            break;
        case 3:  // stop and go
            if (age <= 19 || (age >= 40 && age <= 59)) m_y += 1;
            else if (age >= 80) m_y += 10;
            break;
        case 4:
        case 5:
            m_y += 1;
            break;
        case 6:  // drop and creep
            if (age <= 14) m_y += age;
            else if (age >= 30) m_y += age % 8;
            break;
        case 7:
        case 8:  // rise, then scatter
            if (age <= 44) {
                m_y -= 10;
            } else {
                const int r1 = GameRand();
                const int r2 = GameRand();
                m_y += r1 % 15;
                if (m_nType == 7) m_x += r2 % 15;
                else m_x -= r2 % 15;
            }
            break;
        case kBossType:
            if (age <= 29) {
                m_y += 1;
            } else if (age <= 59) {  // flash between the two extra pictures
                m_rcSprite.left = (age % 2 == 0) ? 215 : 246;
                m_rcSprite.right = m_rcSprite.left + 31;
            } else if (age <= 89) {
                m_rcSprite = RECT{184, 0, 215, 47};
            } else if (age <= 100) {
                m_x += 15;
            } else if (age <= 122) {
                m_x -= 15;
            } else if (age <= 144) {
                m_x += 15;
            } else if (age <= 166) {
                m_x -= 15;
            } else if (age <= 188) {
                m_x += 15;
            } else if (age <= 199) {
                m_x -= 15;
            } else {
                m_nAge = 31;  // the cycle starts again at 32 after step 3
            }
            break;
        default:
            break;
    }

    // Step 2: edge handling with the current rectangle's height.
    const int height = m_rcSprite.bottom - m_rcSprite.top;
    if (m_y < 0) {
        if (-m_y >= height) return 1;
        // Held at the top edge; only the lower part is drawn.
        m_rcSprite.top = -m_y;
        m_y = 0;
    } else if (m_y > 480 || m_x < 48 || m_x > 448) {
        return 1;
    } else if (m_y + m_rcSprite.bottom > 480 && m_y < 480) {
        m_rcSprite.bottom = 480 - m_y;
    } else if (m_nType != kBossType) {
        int hp;
        TypeInfo(m_nType, &hp, &m_rcSprite);  // undo any earlier trimming
    }

    // Step 3.
    m_nAge += 1;
    return 0;
}
