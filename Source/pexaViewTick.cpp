// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tick: title screen, play and game over; the fixed order of a play frame
// and the hits on the gunman.
#include "GameRandom.h"
#include "display/CDD.h"
#include "timer/CMMTimer.h"
#include "input/CKeyboard.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "pexaView.h"

BEGIN_MESSAGE_MAP(CPexaView, CView)
ON_MESSAGE(WM_GAME_TICK, CPexaView::OnGameTick)
END_MESSAGE_MAP()

LRESULT CPexaView::OnGameTick(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    SetCursorNone();
    if (m_bTitle) {
        if (m_pKeyboard) m_pKeyboard->Read();
        TitleKeys();
        // The title picture is still shown in the tick in which Enter starts
        // play; the first game frame comes with the next tick.
        Draw(m_imgOpen, 0, 0, m_rcOpen);
        if (m_pCDD) m_pCDD->Flip();
    } else {
        if (m_pKeyboard) m_pKeyboard->Read();
        if (m_bGameOver && m_rules.bRestart && IsKeyDown(DIK_RETURN)) {
            // A new game from the title screen, where the same Enter starts
            // it: this tick is then the title tick of a fresh start.
            Restart();
            TitleKeys();
            Draw(m_imgOpen, 0, 0, m_rcOpen);
            if (m_pCDD) m_pCDD->Flip();
            return 0;
        }
        PlayKeys();
        // After the game has ended the crosshair stands still and nothing more
        // is fired or loaded.
        if (!m_bGameOver) ReadMouse();
        GameFrame();
    }
    return 0;
}

namespace {
// The gunman's explosion goes into the slot numbered by the lives left.
void StorePlayerBlast(CPexaView& view) {
    const int nSlot = view.m_player.m_nLives;
    // With 0 lives before the hit the index would be -1, outside the table:
    // nothing is stored for that hit. The game ends with it in any case.
    if (nSlot < 0 || nSlot >= kPlayerBlastSlots) return;
    delete view.m_playerBlast[nSlot];
    view.m_playerBlast[nSlot] = new CPlayerBlast(view.m_player.m_x, view.m_player.m_y);
}
}  // namespace

void CPexaView::GameFrame() {
    DrawBack();

    if (!m_bGameOver) {
        // A ram. Both tests do nothing while the gunman is hit or blinking, so
        // at most one of them hits in a frame.
        const int k = FindRammingEnemy();
        if (k != kNoEnemy) {
            m_player.m_nLives -= 1;
            if (m_player.m_nLives < 1) {
                PlayOneShotInto(&m_sndEnemyBomb[k], "Bomb_e.wav");
                SetGameOver();
            }
            StorePlayerBlast(*this);
            m_player.m_bHit = 1;
            CEnemy* pEnemy = m_enemy[k];
            if (pEnemy->m_nHP - 30 > 0) {
                pEnemy->m_nHP -= 30;
            } else {
                KillEnemy(k);
            }
        }
        // An enemy shot (already out of its slot when this returns 1).
        if (CheckShotHit() == 1) {
            m_player.m_nLives -= 1;
            if (m_player.m_nLives < 1) SetGameOver();
            StorePlayerBlast(*this);
            m_player.m_bHit = 1;
        }
    }

    AgeSounds();
    PickUpItems();
    UpdateBlasts();
    RunStageScript();
    UpdateItems();
    UpdateShots();
    UpdateFire();
    if (!m_bGameOver) DrawPlayer();
    UpdateSplinters();
    DrawPanel();
    // Read after all passes: a game that ended anywhere in this frame already
    // shows the picture.
    if (m_bGameOver) Draw(m_imgOver, kGameOverX, kGameOverY, m_rcOver);
    if (m_pCDD) m_pCDD->Flip();
}

void CPexaView::SetGameOver() { m_bGameOver = 1; }

// Everything of a game back to its start: the tables empty, a new gunman,
// the schedule and the background from the beginning, the random generator
// seeded as at the start of the run.
void CPexaView::Restart() {
    SetStartState();
    m_player = CPlayer();
    GameSrand(m_nSeed);
}

void CPexaView::Draw(int nId, int x, int y, const RECT& rc) {
    if (m_pCDD) m_pCDD->Blit(nId, x, y, &rc);
}

BOOL CPexaView::IsKeyDown(int nKey) const { return m_pKeyboard && m_pKeyboard->IsKeyDown(nKey) ? 1 : 0; }
