// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/Effects.h"

namespace {
// A 64x64 explosion cell, cut at the screen's bottom edge.
RECT BlastRect(int y) {
    RECT rc{0, 0, 64, 64};
    // A blast at y = 440 keeps 40 rows; NextFrame changes only left and right, so this cut lasts.
    if (y + 64 > 480) rc.bottom = 480 - y;
    return rc;
}
}  // namespace

CEnemyBlast::CEnemyBlast(int x, int y) : m_x(x), m_y(y), m_rcSprite(BlastRect(y)), m_nFrame(0) {}

void CEnemyBlast::NextFrame() {
    m_nFrame += 1;
    m_rcSprite.left = 65;
    m_rcSprite.right = 128;
}

CPlayerBlast::CPlayerBlast(int x, int y) : m_x(x), m_y(y), m_nFrame(0), m_rcSprite(BlastRect(y)) {}

// The cell comes from m_nFrame before it is raised: the first call gives 1..64, the ninth
// 513..576, the last picture.
void CPlayerBlast::NextFrame() {
    m_rcSprite.left = 64 * m_nFrame + 1;
    m_rcSprite.right = m_rcSprite.left + 63;
    m_nFrame += 1;
}

CSplinter::CSplinter(int nKind, int x, int y)
    : m_nFrame(0),
      m_nKind(nKind),
      m_rcSprite(nKind == 0 ? RECT{0, 0, 24, 24} : RECT{0, 25, 24, 48}),
      m_x(x),
      m_y(y) {}

void CSplinter::NextFrame() {
    m_nFrame += 1;
    m_rcSprite.left = 25;
    m_rcSprite.right = 48;
}

CItem::CItem(int nKind, int x, int y)
    : m_x(x), m_y(y), m_nKind(nKind), m_rcSprite{0, 12 * nKind, 24, 12 * nKind + 12} {}

int CItem::Fall() {
    m_y += 2;
    // Leaving before the trim keeps the height above zero: at y = 478 two rows remain, at 480 none
    // would.
    if (m_y >= 480) return 0;
    if (m_y > 468) m_rcSprite.bottom = m_rcSprite.top + (480 - m_y);  // cut at the bottom edge
    return 1;
}

CBombFire::CBombFire() : m_nFrame(0), m_rcSprite{0, 0, 400, 480} {}

int CBombFire::NextFrame() {
    // Three calls step the top through 0, 480 and 960; the fourth returns 0 and leaves the
    // rectangle unchanged.
    if (m_nFrame > 2) return 0;
    m_rcSprite = RECT{0, 480 * m_nFrame, 400, 480 * m_nFrame + 480};
    m_nFrame += 1;
    return 1;
}
