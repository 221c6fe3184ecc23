// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/GameState.h"

#include <cstring>

#include "GameRandom.h"
#include "input/CKeyboard.h"
#include "pexaView.h"
#include "sound/CSound.h"

namespace {

template <typename T, size_t N>
void SaveTable(T* const (&table)[N], GameState::Table<T>* out) {
    for (size_t k = 0; k < N; ++k)
        if (table[k]) out->emplace_back(int(k), *table[k]);
}

template <typename T, size_t N>
void RestoreTable(T* (&table)[N], const GameState::Table<T>& saved) {
    for (T*& p : table) {
        delete p;
        p = nullptr;
    }
    for (const auto& [k, object] : saved) table[k] = new T(object);
}

void SaveSounds(CSound* const* table, int nSlots, GameState::SoundTable* out) {
    for (int k = 0; k < nSlots; ++k)
        if (const CSound* p = table[k]) out->push_back({k, p->m_strFileName, p->m_bPlaying, p->m_nAge});
}

void RestoreSounds(CSound** table, int nSlots, const GameState::SoundTable& saved, CSoundObserver* pObserver) {
    for (int k = 0; k < nSlots; ++k) {
        delete table[k];
        table[k] = nullptr;
    }
    for (const GameState::Sound& s : saved) {
        auto* p = new CSound;
        p->m_strFileName = s.strFile;
        p->m_bPlaying = s.bPlaying;
        p->m_nAge = s.nAge;
        p->m_pObserver = pObserver;
        table[s.slot] = p;
    }
}

}  // namespace

GameState SaveGameState(const CPexaView& v) {
    GameState s;
    s.nRand = GameRandState();
    s.nFramePeriod = v.m_nFramePeriod;
    s.bTitle = v.m_bTitle;
    s.bGameOver = v.m_bGameOver;
    s.nFrame = v.m_nFrame;
    s.nMoveStep = v.m_nMoveStep;
    s.bBlink = v.m_bBlink;
    s.nBlinkCount = v.m_nBlinkCount;
    s.nBackHeight = v.m_nBackHeight;
    std::memcpy(s.rcGun, v.m_rcGun, sizeof s.rcGun);
    s.rcOpen = v.m_rcOpen;
    s.rcBack = v.m_rcBack;
    s.rcLeftP = v.m_rcLeftP;
    s.rcRightP = v.m_rcRightP;
    s.rcLife = v.m_rcLife;
    s.rcOver = v.m_rcOver;
    s.rcNumber = v.m_rcNumber;
    s.player = v.m_player;
    SaveTable(v.m_enemy, &s.enemies);
    SaveTable(v.m_enemyBlast, &s.enemyBlasts);
    SaveTable(v.m_playerBlast, &s.playerBlasts);
    SaveTable(v.m_splinter, &s.splinters);
    SaveTable(v.m_item, &s.items);
    SaveTable(v.m_shot, &s.shots);
    SaveTable(v.m_fire, &s.fires);
    SaveSounds(v.m_sndEnemyBomb, kEnemySlots, &s.sndEnemyBomb);
    SaveSounds(v.m_sndFire0, kWeapon0SoundSlots, &s.sndFire0);
    SaveSounds(v.m_sndHit0, kWeapon0SoundSlots, &s.sndHit0);
    SaveSounds(v.m_sndReload0, kWeapon0SoundSlots, &s.sndReload0);
    SaveSounds(v.m_sndFire2, kWeapon2SoundSlots, &s.sndFire2);
    SaveSounds(v.m_sndHit2, kWeapon2SoundSlots, &s.sndHit2);
    SaveSounds(v.m_sndReload2, kWeapon2SoundSlots, &s.sndReload2);
    SaveSounds(v.m_sndBomb, kBombSoundSlots, &s.sndBomb);
    SaveSounds(&v.m_sndFire1, 1, &s.sndFire1);
    SaveSounds(&v.m_sndHit1, 1, &s.sndHit1);
    SaveSounds(&v.m_sndReload1, 1, &s.sndReload1);
    s.bBgmPlaying = v.m_sndBgm.m_bPlaying;
    s.nBgmAge = v.m_sndBgm.m_nAge;
    s.bPlayerBombPlaying = v.m_sndPlayerBomb.m_bPlaying;
    s.nPlayerBombAge = v.m_sndPlayerBomb.m_nAge;
    s.bKeyboard = v.m_pKeyboard != nullptr;
    if (v.m_pKeyboard) std::memcpy(s.abKeys, v.m_pKeyboard->m_abKeys, sizeof s.abKeys);
    return s;
}

void RestoreGameState(CPexaView* pView, const GameState& s) {
    CPexaView& v = *pView;
    GameSrand(s.nRand);
    v.m_nFramePeriod = s.nFramePeriod;
    v.m_bTitle = s.bTitle;
    v.m_bGameOver = s.bGameOver;
    v.m_nFrame = s.nFrame;
    v.m_nMoveStep = s.nMoveStep;
    v.m_bBlink = s.bBlink;
    v.m_nBlinkCount = s.nBlinkCount;
    v.m_nBackHeight = s.nBackHeight;
    std::memcpy(v.m_rcGun, s.rcGun, sizeof s.rcGun);
    v.m_rcOpen = s.rcOpen;
    v.m_rcBack = s.rcBack;
    v.m_rcLeftP = s.rcLeftP;
    v.m_rcRightP = s.rcRightP;
    v.m_rcLife = s.rcLife;
    v.m_rcOver = s.rcOver;
    v.m_rcNumber = s.rcNumber;
    v.m_player = s.player;
    RestoreTable(v.m_enemy, s.enemies);
    RestoreTable(v.m_enemyBlast, s.enemyBlasts);
    RestoreTable(v.m_playerBlast, s.playerBlasts);
    RestoreTable(v.m_splinter, s.splinters);
    RestoreTable(v.m_item, s.items);
    RestoreTable(v.m_shot, s.shots);
    RestoreTable(v.m_fire, s.fires);
    CSoundObserver* pObserver = v.m_pSoundObserver;
    RestoreSounds(v.m_sndEnemyBomb, kEnemySlots, s.sndEnemyBomb, pObserver);
    RestoreSounds(v.m_sndFire0, kWeapon0SoundSlots, s.sndFire0, pObserver);
    RestoreSounds(v.m_sndHit0, kWeapon0SoundSlots, s.sndHit0, pObserver);
    RestoreSounds(v.m_sndReload0, kWeapon0SoundSlots, s.sndReload0, pObserver);
    RestoreSounds(v.m_sndFire2, kWeapon2SoundSlots, s.sndFire2, pObserver);
    RestoreSounds(v.m_sndHit2, kWeapon2SoundSlots, s.sndHit2, pObserver);
    RestoreSounds(v.m_sndReload2, kWeapon2SoundSlots, s.sndReload2, pObserver);
    RestoreSounds(v.m_sndBomb, kBombSoundSlots, s.sndBomb, pObserver);
    RestoreSounds(&v.m_sndFire1, 1, s.sndFire1, pObserver);
    RestoreSounds(&v.m_sndHit1, 1, s.sndHit1, pObserver);
    RestoreSounds(&v.m_sndReload1, 1, s.sndReload1, pObserver);
    // The resident sounds keep their buffers: the player's blast is cut
    // short, the music goes on where the caller puts it.
    if (v.m_sndPlayerBomb.m_pBuffer) {
        v.m_sndPlayerBomb.m_pBuffer->Stop();
        v.m_sndPlayerBomb.m_pBuffer->SetCurrentPosition(0);
    }
    v.m_sndPlayerBomb.m_bPlaying = s.bPlayerBombPlaying;
    v.m_sndPlayerBomb.m_nAge = s.nPlayerBombAge;
    v.m_sndBgm.m_bPlaying = s.bBgmPlaying;
    v.m_sndBgm.m_nAge = s.nBgmAge;
    if (v.m_pKeyboard) std::memcpy(v.m_pKeyboard->m_abKeys, s.abKeys, sizeof s.abKeys);
}
