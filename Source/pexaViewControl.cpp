// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Player control: title and play keys, the mouse (aim, fire, load), the quit
// operation, and the one-shot sounds that every playback goes through.
#include <new>

#include "input/CKeyboard.h"
#include "objects/EnemyShot.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "pexaView.h"
#include "timer/CMMTimer.h"

void CPexaView::TitleKeys() {
    if (IsKeyDown(DIK_RETURN)) {
        m_bTitle = 0;
        m_sndBgm.Play(1);
    }
    if (IsKeyDown(DIK_ESCAPE)) Quit();
}

void CPexaView::PlayKeys() {
    if (IsKeyDown(DIK_UP)) m_player.MoveUp(m_nMoveStep);
    if (IsKeyDown(DIK_DOWN)) m_player.MoveDown(m_nMoveStep);
    if (IsKeyDown(DIK_LEFT)) m_player.MoveLeft(m_nMoveStep);
    if (IsKeyDown(DIK_RIGHT)) m_player.MoveRight(m_nMoveStep);
    // When several are down the last test wins.
    if (IsKeyDown(DIK_NUMPAD1)) m_player.m_nWeapon = 0;
    if (IsKeyDown(DIK_NUMPAD2)) m_player.m_nWeapon = 1;
    if (IsKeyDown(DIK_NUMPAD3)) m_player.m_nWeapon = 2;
    if (IsKeyDown(DIK_NUMPAD4)) m_player.m_nWeapon = 3;
    if (IsKeyDown(DIK_ESCAPE)) Quit();
}

HRESULT CPexaView::ReadMouse() {
    if (!m_pMouse) return E_FAIL;  // no mouse: every read fails
    m_pMouse->Acquire();
    plat::MouseState state{};
    const HRESULT hr = m_pMouse->GetDeviceState(sizeof(plat::MouseState), &state);
    // A failed read skips aiming, firing and loading for this frame.
    if (FAILED(hr)) return hr;

    m_player.MoveTarget(state.lX, state.lY);
    if (state.rgbButtons[0] & 0x80) {
        Fire();  // clears m_bTriggerUp
    } else {
        m_player.m_bTriggerUp = 1;
    }
    if (state.rgbButtons[1] & 0x80) LoadGun();
    return 0;
}

// The right button: one bullet (or the single load) per frame. The bullet is
// loaded even when no sound slot is free.
void CPexaView::LoadGun() {
    switch (m_player.m_nWeapon) {
        case 0:
            if (m_player.m_nMag0 < 6 && m_player.m_nAmmo0 > 0) {
                PlayOneShot(m_sndReload0, kWeapon0SoundSlots, "013.wav");
                m_player.m_nMag0 += 1;
                m_player.m_nAmmo0 -= 1;
            }
            break;
        case 1:
            if (m_player.m_bMag1 == 0 && m_player.m_nAmmo1 > 0) {
                PlayOneShotInto(&m_sndReload1, "023.wav");
                m_player.m_bMag1 = 1;
                m_player.m_nAmmo1 -= 1;
            }
            break;
        case 2:
            if (m_player.m_nMag2 < 30 && m_player.m_nAmmo2 > 0) {
                PlayOneShot(m_sndReload2, kWeapon2SoundSlots, "033.wav");
                m_player.m_nMag2 += 1;
                m_player.m_nAmmo2 -= 1;
            }
            break;
        default:
            break;  // bombs come only from items
    }
}

// Escape: stop the timer, destroy every slot object, close the frame window.
// The rest of this tick (and any tick already queued) runs over the empty
// tables.
void CPexaView::Quit() {
    if (m_bWatched) {
        m_bQuitWatched = 1;
        EmptyTables();
        return;
    }
    if (m_pTimer) m_pTimer->Stop();
    EmptyTables();
    CWnd* pFrame = GetParentFrame();
    if (!pFrame) pFrame = AfxGetMainWnd();
    if (pFrame && pFrame->GetSafeHwnd()) PostMessageA(pFrame->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

namespace {
template <typename T, size_t N>
void EmptyTable(T* (&table)[N]) {
    for (T*& p : table) {
        delete p;
        p = nullptr;
    }
}

void EmptySlot(CSound*& p) {
    delete p;
    p = nullptr;
}
}  // namespace

void CPexaView::EmptyTables() {
    EmptyTable(m_enemy);
    EmptyTable(m_item);
    EmptyTable(m_playerBlast);
    EmptyTable(m_fire);
    EmptyTable(m_splinter);
    EmptyTable(m_shot);
    EmptyTable(m_enemyBlast);
    EmptyTable(m_sndEnemyBomb);
    EmptyTable(m_sndFire0);
    EmptyTable(m_sndHit0);
    EmptyTable(m_sndReload0);
    EmptyTable(m_sndFire2);
    EmptyTable(m_sndHit2);
    EmptyTable(m_sndReload2);
    EmptyTable(m_sndBomb);
    // The weapon-1 sounds are single slots, but they own their sounds as well:
    // emptying them too keeps anything from leaking.
    EmptySlot(m_sndFire1);
    EmptySlot(m_sndHit1);
    EmptySlot(m_sndReload1);
}

namespace {
// A new sound loaded from its file at this moment and played once. It is
// marked playing whatever Play returned, so the ageing pass empties its slot
// in any case.
CSound* StartOneShot(const char* strFile, CSoundObserver* pObserver) {
    CSound* pSound = new (std::nothrow) CSound;
    if (!pSound) return nullptr;
    pSound->m_pObserver = pObserver;
    pSound->Load(strFile);
    pSound->Play(0);
    pSound->m_bPlaying = 1;
    return pSound;
}
}  // namespace

void CPexaView::PlayOneShot(CSound** table, int nSlots, const char* strFile) {
    for (int i = 0; i < nSlots; ++i) {
        if (!table[i]) {
            table[i] = StartOneShot(strFile, m_pSoundObserver);
            return;
        }
    }
    // No free slot: the sound is left out.
}

void CPexaView::PlayOneShotInto(CSound** slot, const char* strFile) {
    delete *slot;
    *slot = StartOneShot(strFile, m_pSoundObserver);
}
