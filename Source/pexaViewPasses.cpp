// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The per-frame passes: background, sound ageing, explosions and respawn,
// items, enemy shots, bomb flames, the gunman and crosshair, splinters and
// the side panels.
#include "objects/EnemyShot.h"
#include "objects/Effects.h"
#include "pexaView.h"

namespace {
// Ages of one-shot sounds after which their slots are emptied.
constexpr int kEnemyBombLife = 20;
constexpr int kWeaponSoundLife = 15;

// The blink period: 51 drawn frames; the gunman is hidden when the count mod
// 7 is 5 or 6.
constexpr int kBlinkFrames = 50;

// Life icons stand in a column at x 452; the n-th life's icon (n = 1..5).
constexpr int kLifeX = 452;
constexpr int kLifeY[5] = {430, 380, 330, 280, 230};

void AgeTable(CSound** table, int nSlots, int nLife) {
    for (int i = 0; i < nSlots; ++i) {
        CSound* pSound = table[i];
        if (!pSound || pSound->m_bPlaying != 1) continue;
        if (pSound->m_nAge <= nLife) {
            pSound->m_nAge += 1;
        } else {
            delete pSound;
            table[i] = nullptr;
        }
    }
}
}  // namespace

// Also wipes the previous frame from the playfield.
void CPexaView::DrawBack() {
    Draw(m_imgBack, kPlayfieldLeft, 0, m_rcBack);
    if (m_rcBack.top > 1) {
        m_rcBack.top -= 1;
        m_rcBack.bottom -= 1;
    }
}

void CPexaView::AgeSounds() {
    AgeTable(m_sndEnemyBomb, kEnemySlots, kEnemyBombLife);
    AgeTable(m_sndFire0, kWeapon0SoundSlots, kWeaponSoundLife);
    AgeTable(m_sndHit0, kWeapon0SoundSlots, kWeaponSoundLife);
    AgeTable(m_sndReload0, kWeapon0SoundSlots, kWeaponSoundLife);
    AgeTable(m_sndFire2, kWeapon2SoundSlots, kWeaponSoundLife);
    AgeTable(m_sndHit2, kWeapon2SoundSlots, kWeaponSoundLife);
    AgeTable(m_sndReload2, kWeapon2SoundSlots, kWeaponSoundLife);
}

void CPexaView::UpdateBlasts() {
    // An enemy explosion is drawn only in the frame of the destruction.
    for (CEnemyBlast*& pBlast : m_enemyBlast) {
        if (!pBlast) continue;
        if (pBlast->m_nFrame == 1) {
            delete pBlast;
            pBlast = nullptr;
        } else {
            pBlast->NextFrame();
            Draw(m_imgPokbalE, pBlast->m_x, pBlast->m_y, pBlast->m_rcSprite);
        }
    }
    // The gunman's explosion shows nine pictures; in the tenth frame he comes
    // back, blinking.
    for (CPlayerBlast*& pBlast : m_playerBlast) {
        if (!pBlast) continue;
        if (pBlast->m_nFrame <= 8) {
            m_sndPlayerBomb.Play(0);
            pBlast->NextFrame();
            Draw(m_imgPokbalP, pBlast->m_x, pBlast->m_y, pBlast->m_rcSprite);
        } else {
            delete pBlast;
            pBlast = nullptr;
            m_bBlink = 1;
            m_player.Respawn();
            if (m_rules.bRespawnKeepsLives) m_player.m_nLives += 1;
        }
    }
}

void CPexaView::UpdateItems() {
    for (CItem*& pItem : m_item) {
        if (!pItem) continue;
        Draw(m_imgItem, pItem->m_x, pItem->m_y, pItem->m_rcSprite);
        if (pItem->Fall() == 0) {
            delete pItem;
            pItem = nullptr;
        }
    }
}

// A shot is drawn where it is before it moves.
void CPexaView::UpdateShots() {
    for (CEnemyShot*& pShot : m_shot) {
        if (!pShot) continue;
        Draw(m_imgMissile, pShot->m_x, pShot->m_y, pShot->m_rcSprite);
        if (pShot->Move() == 0) {
            delete pShot;
            pShot = nullptr;
        }
    }
}

void CPexaView::UpdateFire() {
    for (CBombFire*& pFire : m_fire) {
        if (!pFire) continue;
        Draw(m_imgFire, 48, 0, pFire->m_rcSprite);
        if (pFire->NextFrame() == 0) {
            delete pFire;
            pFire = nullptr;
        }
    }
}

void CPexaView::DrawPlayer() {
    m_player.UpdatePose();
    m_player.UpdateCharaRect();
    m_player.UpdateTarget();

    if (m_player.m_bHit == 0) {
        const int nPhase = m_nBlinkCount % 7;
        if (!(m_bBlink == 1 && (nPhase == 5 || nPhase == 6)))
            Draw(m_imgChara, m_player.m_x, m_player.m_y, m_player.m_rcChara);
        Draw(m_imgTarget, m_player.m_tx, m_player.m_ty, m_player.m_rcTarget);  // does not blink
    }

    if (m_bBlink == 1) {
        if (m_nBlinkCount < kBlinkFrames) {
            m_nBlinkCount += 1;
        } else {
            m_nBlinkCount = 0;
            m_bBlink = 0;
        }
    }
}

// Each splinter is seen in two frames, with its two pictures.
void CPexaView::UpdateSplinters() {
    for (CSplinter*& pSplinter : m_splinter) {
        if (!pSplinter) continue;
        Draw(m_imgSplint, pSplinter->m_x, pSplinter->m_y, pSplinter->m_rcSprite);
        pSplinter->NextFrame();
        if (pSplinter->m_nFrame > 1) {
            delete pSplinter;
            pSplinter = nullptr;
        }
    }
}

void CPexaView::DrawPanel() {
    const CPlayer& p = m_player;
    Draw(m_imgLeftP, 0, 0, m_rcLeftP);
    Draw(m_imgRightP, kPlayfieldRight, 0, m_rcRightP);

    // The selected weapon on top, the other three below in rising order.
    if (p.m_nWeapon >= 0 && p.m_nWeapon < 4) Draw(m_imgGun, 506, 56, m_rcGun[p.m_nWeapon]);
    static const int kOtherY[3] = {266, 325, 384};
    int nOther = 0;
    for (int w = 0; w < 4 && nOther < 3; ++w) {
        if (w == p.m_nWeapon) continue;
        Draw(m_imgGun, 506, kOtherY[nOther++], m_rcGun[w]);
    }

    // The loaded-gun gauge and the spare count.
    RECT rcGauge{0, 0, 0, 0};
    int nSpare = 0;
    switch (p.m_nWeapon) {
        case 0:
            rcGauge = RECT{0, 76 * p.m_nMag0, 76, 76 * p.m_nMag0 + 76};
            nSpare = p.m_nAmmo0;
            break;
        case 1:
            rcGauge = p.m_bMag1 == 0 ? RECT{77, 0, 152, 76} : RECT{77, 77, 152, 153};
            nSpare = p.m_nAmmo1;
            break;
        case 2:
            rcGauge = RECT{153, 76 * p.m_nMag2, 228, 76 * p.m_nMag2 + 76};
            nSpare = p.m_nAmmo2;
            break;
        default:
            rcGauge = p.m_nBombs == 0 ? RECT{229, 0, 304, 76} : RECT{229, 77, 304, 152};
            nSpare = p.m_nBombs;
            break;
    }
    Draw(m_imgInmag, 506, 115, rcGauge);

    m_rcNumber = RECT{0, 20, 20, 40};  // the mark before the count
    Draw(m_imgNumber, 506, 196, m_rcNumber);
    // Always three digits with leading zeros: units, tens, hundreds.
    const int nDigits[3] = {nSpare % 10, (nSpare % 100) / 10, (nSpare % 1000) / 100};
    static const int kDigitX[3] = {572, 550, 528};
    for (int i = 0; i < 3; ++i) {
        const int d = nDigits[i];
        m_rcNumber = RECT{20 * d, 0, 20 * d + 20, 20};
        Draw(m_imgNumber, kDigitX[i], 196, m_rcNumber);
    }

    // One icon per life, for 1 to 5 lives; a lower count removes icons from
    // the top.
    if (p.m_nLives >= 1 && p.m_nLives <= 5) {
        for (int n = 1; n <= p.m_nLives; ++n) Draw(m_imgLife, kLifeX, kLifeY[n - 1], m_rcLife);
    }
}
