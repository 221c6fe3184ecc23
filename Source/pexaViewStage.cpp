// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The stage: the schedule's entry for the current frame counter, the enemy
// pass, and the counter step.
#include <new>

#include "StageScript.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "pexaView.h"

namespace {
// An argument's value at the moment of the spawn. Every enemy the table reads
// is guarded by its row; an empty slot reads as 0.
int ArgValue(const CPexaView& view, const StageArg& arg) {
    const CEnemy* pEnemy = nullptr;
    if (arg.ref == StageRef::Y || arg.ref == StageRef::CX || arg.ref == StageRef::CY) {
        if (arg.slot < 0 || arg.slot >= kEnemySlots || !(pEnemy = view.m_enemy[arg.slot])) return arg.add;
    }
    switch (arg.ref) {
        case StageRef::Const: return arg.add;
        case StageRef::Y: return pEnemy->m_y + arg.add;
        case StageRef::CX:
            return pEnemy->m_x + (pEnemy->m_rcSprite.right - pEnemy->m_rcSprite.left) / 2 + arg.add;
        case StageRef::CY:
            return pEnemy->m_y + (pEnemy->m_rcSprite.bottom - pEnemy->m_rcSprite.top) / 2 + arg.add;
        case StageRef::PX: return view.m_player.m_x + arg.add;
        case StageRef::PY: return view.m_player.m_y + arg.add;
    }
    return arg.add;
}

// A spawn replaces the slot's occupant, which drops out of the game at once.
// If the new object cannot be made the slot is left empty.
void PutShot(CPexaView& view, int k, int nKind, int x, int y, int dx, int dy) {
    if (k < 0 || k >= kShotSlots) return;
    CEnemyShot* pShot = new (std::nothrow) CEnemyShot(nKind, x, y, dx, dy);
    delete view.m_shot[k];
    view.m_shot[k] = pShot;
}

void PutEnemy(CPexaView& view, int k, int nType, int nDrop, int x, int y) {
    if (k < 0 || k >= kEnemySlots) return;
    CEnemy* pEnemy = new (std::nothrow) CEnemy(nType, nDrop, x, y);
    delete view.m_enemy[k];
    view.m_enemy[k] = pEnemy;
}

void Perform(CPexaView& view, const StageAction& a) {
    switch (a.op) {
        case StageOp::Enemy:
            PutEnemy(view, a.slot, a.a, a.b, ArgValue(view, a.x), ArgValue(view, a.y));
            break;
        case StageOp::Shot:
            PutShot(view, a.slot, a.a, ArgValue(view, a.x), ArgValue(view, a.y), ArgValue(view, a.dx),
                    ArgValue(view, a.dy));
            break;
        case StageOp::Fan: {
            const int x = ArgValue(view, a.x);
            const int y = ArgValue(view, a.y);
            for (int i = 0; i < kFanShots; ++i) PutShot(view, a.slot + i, a.a, x, y, kFanDx[i], kFanDy[i]);
            break;
        }
        case StageOp::GameOver:
            view.SetGameOver();
            break;
        case StageOp::SetFrame:
            view.m_nFrame = a.a;
            break;
    }
}

bool GuardHolds(const CPexaView& view, const StageRow& row) {
    if (row.guard == StageGuard::Always) return true;
    const bool bOccupied = row.guardSlot >= 0 && row.guardSlot < kEnemySlots && view.m_enemy[row.guardSlot];
    return row.guard == StageGuard::Occupied ? bOccupied : !bOccupied;
}
}  // namespace

void CPexaView::RunStageScript() {
    // 1. The entry for this counter value, rows in order, actions left to
    //    right. The rows are chosen before any of them runs (the entry for
    //    1400 rewinds the counter and still makes its check).
    int nFirst = 0;
    const int nRows = FindStageRows(m_nFrame, &nFirst);
    for (int r = nFirst; r < nFirst + nRows; ++r) {
        const StageRow& row = g_stageRows[r];
        if (!GuardHolds(*this, row)) continue;
        for (int i = 0; i < row.count; ++i) Perform(*this, row.actions[i]);
    }

    // 2. The enemy pass: a new enemy moves before it is first drawn, and a
    //    departing one is drawn once more where it ended.
    for (CEnemy*& pEnemy : m_enemy) {
        if (!pEnemy) continue;
        const int nGone = pEnemy->Move();
        Draw(m_imgEnemy, pEnemy->m_x, pEnemy->m_y, pEnemy->m_rcSprite);
        if (nGone == 1) {
            delete pEnemy;
            pEnemy = nullptr;
        }
    }

    // 3.
    m_nFrame += 1;
}
