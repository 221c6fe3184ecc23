// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What touches what: the player's shots and bombs, enemy destruction, rams,
// enemy shots on the gunman and item pickups.
#include <new>

#include "GameRandom.h"
#include "objects/EnemyShot.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "pexaView.h"

namespace {
int Width(const RECT& rc) { return rc.right - rc.left; }
int Height(const RECT& rc) { return rc.bottom - rc.top; }

// One direction of the box overlap: edges that only meet do not overlap.
bool SpanOverlap(int a, int aSize, int b, int bSize) {
    if (a > b) return a - b < bSize;
    return b - a < aSize;
}

// The gunman's box against another object's box.
bool TouchesGunman(const CPlayer& player, int x, int y, const RECT& rc) {
    return SpanOverlap(player.m_x, Width(player.m_rcChara), x, Width(rc)) &&
           SpanOverlap(player.m_y, Height(player.m_rcChara), y, Height(rc));
}

// The aim point in a box, both ends included.
bool AimInBox(int ax, int ay, int x, int y, const RECT& rc) {
    return x <= ax && ax <= x + Width(rc) && y <= ay && ay <= y + Height(rc);
}

// The first empty slot of a table, or -1.
template <typename T, size_t N>
int FirstEmpty(T* (&table)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (!table[i]) return static_cast<int>(i);
    return -1;
}

void AddSplinter(CPexaView& view, int nKind) {
    const int i = FirstEmpty(view.m_splinter);
    if (i >= 0) view.m_splinter[i] = new (std::nothrow) CSplinter(nKind, view.m_player.m_tx, view.m_player.m_ty);
}
}  // namespace

void CPexaView::Fire() {
    CPlayer& p = m_player;
    const int w = p.m_nWeapon;
    const bool bShot = (w == 0 && p.m_bTriggerUp == 1 && p.m_nMag0 > 0) || (w == 1 && p.m_bMag1 == 1) ||
                       (w == 2 && p.m_nMag2 > 0);
    const bool bBomb = !bShot && w == 3 && p.m_bTriggerUp == 1 && p.m_nBombs > 0;

    if (bShot) {
        if (w == 0) p.m_nMag0 -= 1;
        else if (w == 1) p.m_bMag1 = 0;
        else p.m_nMag2 -= 1;

        const int ax = p.m_tx + 12;
        const int ay = p.m_ty + 12;
        for (int k = 0; k < kEnemySlots; ++k) {
            CEnemy* pEnemy = m_enemy[k];
            if (!pEnemy) continue;
            if (!AimInBox(ax, ay, pEnemy->m_x, pEnemy->m_y, pEnemy->m_rcSprite)) {
                if (w == 0) PlayOneShot(m_sndFire0, kWeapon0SoundSlots, "011.wav");
                else if (w == 1) PlayOneShotInto(&m_sndFire1, "021.wav");
                else PlayOneShot(m_sndFire2, kWeapon2SoundSlots, "031.wav");
                AddSplinter(*this, 0);
            } else {
                if (w == 0) PlayOneShot(m_sndHit0, kWeapon0SoundSlots, "012.wav");
                else if (w == 1) PlayOneShotInto(&m_sndHit1, "022.wav");
                else PlayOneShot(m_sndHit2, kWeapon2SoundSlots, "032.wav");
                if (pEnemy->m_nHP <= p.m_nDamage) KillEnemy(k);
                else pEnemy->m_nHP -= p.m_nDamage;
                AddSplinter(*this, 1);
            }
        }
        AddSplinter(*this, 0);

        // Recoil: four draws in this order; the next mouse read clamps.
        p.m_tx -= GameRand() % 10;
        p.m_tx += GameRand() % 10;
        p.m_ty -= GameRand() % 10;
        p.m_ty += GameRand() % 10;
    } else if (bBomb) {
        const int i = FirstEmpty(m_fire);
        if (i >= 0) m_fire[i] = new (std::nothrow) CBombFire;
        p.m_nBombs -= 1;
        // These slots are never aged, so only the first three bombs are heard.
        PlayOneShot(m_sndBomb, kBombSoundSlots, "041.wav");
        for (CEnemyShot*& pShot : m_shot) {
            delete pShot;
            pShot = nullptr;
        }
        for (int k = 0; k < kEnemySlots; ++k) {
            CEnemy* pEnemy = m_enemy[k];
            if (!pEnemy) continue;
            if (pEnemy->m_nHP <= p.m_nDamage) KillEnemy(k);
            else pEnemy->m_nHP -= p.m_nDamage;
        }
    }

    p.m_bTriggerUp = 0;
}

// The enemy's explosion, item and sound go into slot k of the parallel
// tables, replacing (destroying) what they held.
void CPexaView::KillEnemy(int k) {
    if (k < 0 || k >= kEnemySlots || !m_enemy[k]) return;
    CEnemy* pEnemy = m_enemy[k];

    delete m_enemyBlast[k];
    m_enemyBlast[k] = new (std::nothrow) CEnemyBlast(pEnemy->m_x, pEnemy->m_y);
    if (pEnemy->m_nDrop != kNoEnemy) {
        delete m_item[k];
        m_item[k] = new (std::nothrow) CItem(pEnemy->m_nDrop, pEnemy->m_x, pEnemy->m_y);
    }
    PlayOneShotInto(&m_sndEnemyBomb[k], "Bomb_e.wav");

    delete pEnemy;
    m_enemy[k] = nullptr;
}

int CPexaView::FindRammingEnemy() {
    if (m_player.m_bHit || m_bBlink) return kNoEnemy;
    for (int k = 0; k < kEnemySlots; ++k) {
        const CEnemy* pEnemy = m_enemy[k];
        if (pEnemy && TouchesGunman(m_player, pEnemy->m_x, pEnemy->m_y, pEnemy->m_rcSprite)) return k;
    }
    return kNoEnemy;
}

// Only the shot in the lowest touching slot is taken; others stay for the
// next frame.
int CPexaView::CheckShotHit() {
    if (m_player.m_bHit || m_bBlink) return 0;
    for (CEnemyShot*& pShot : m_shot) {
        if (pShot && TouchesGunman(m_player, pShot->m_x, pShot->m_y, pShot->m_rcSprite)) {
            delete pShot;
            pShot = nullptr;
            return 1;
        }
    }
    return 0;
}

// Blinking does not prevent pickups; being hit does.
void CPexaView::PickUpItems() {
    if (m_player.m_bHit) return;
    for (CItem*& pItem : m_item) {
        if (!pItem || !TouchesGunman(m_player, pItem->m_x, pItem->m_y, pItem->m_rcSprite)) continue;
        switch (pItem->m_nKind) {
            case 0: m_player.m_nAmmo0 += 18; break;
            case 1: m_player.m_nAmmo1 += 8; break;
            case 2: m_player.m_nAmmo2 += 30; break;
            case 3: m_player.m_nBombs += 1; break;
            case 4:
                if (m_player.m_nLives < 5) m_player.m_nLives += 1;
                break;
            default: break;  // taken away all the same
        }
        delete pItem;
        pItem = nullptr;
    }
}
