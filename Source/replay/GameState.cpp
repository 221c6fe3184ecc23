// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/GameState.h"

#include <cstring>
#include <type_traits>

#include "GameRandom.h"
#include "input/CKeyboard.h"
#include "pexaView.h"
#include "sound/CSound.h"

namespace {

// Copies the game between the live view and a GameState, in either direction. EachField walks the
// pairs of fields, and its callers hand it three callables, for plain fields, object tables and
// sound slots, whose bodies decide which side is written. The tables and sound slots hold
// pointers, so saving copies the objects behind them and restoring builds new ones owned by the
// view's slots. The random generator and the keyboard lie outside that list and are handled by
// SaveGameState and RestoreGameState themselves.
template <typename T, size_t N>
void SaveTable(T* const (&table)[N], GameState::Table<T>* out) {
    for (size_t k = 0; k < N; ++k)
        if (table[k]) out->emplace_back(int(k), *table[k]);
}

template <typename T, size_t N>
void RestoreTable(T* (&table)[N], const GameState::Table<T>& saved) {
    // All slots are emptied before any is filled, because a slot that was free when the state was
    // saved has no entry in it and must end up null.
    for (T*& p : table) {
        delete p;
        p = nullptr;
    }
    // The first of each pair is the slot: a pair with 5 puts a new object in table[5], so it must
    // be below N.
    for (const auto& [k, object] : saved) table[k] = new T(object);
}

void SaveSounds(CSound* const* table, int nSlots, GameState::SoundTable* out) {
    for (int k = 0; k < nSlots; ++k)
        if (const CSound* p = table[k]) out->push_back({k, p->m_strFileName, p->m_bPlaying, p->m_nAge});
}

// Builds each sound anew from its file name, playing flag and age. The observer is not part of the
// state, so the caller passes in the view's own.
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

// Copies one plain field (a whole array too).
template <typename T>
void CopyField(T& to, const T& from) {
    // An array cannot be assigned in C++, so m_rcGun goes through memcpy. T is deduced from both
    // arguments: a field whose type differs between view and state does not compile.
    if constexpr (std::is_array_v<T>)
        std::memcpy(&to, &from, sizeof to);
    else
        to = from;
}

// Every field a kept state holds, beside the view's field it is kept from:
// one list for saving and for restoring, so that the two cannot drift apart.
// plain(viewField, stateField); tables(viewTable, stateTable);
// sounds(viewSlots, slotCount, stateTable).
template <typename View, typename State, typename Plain, typename Tables, typename Sounds>
void EachField(View& v, State& s, Plain plain, Tables tables, Sounds sounds) {
    plain(v.m_nFramePeriod, s.nFramePeriod);
    plain(v.m_bTitle, s.bTitle);
    plain(v.m_bGameOver, s.bGameOver);
    plain(v.m_nFrame, s.nFrame);
    plain(v.m_nMoveStep, s.nMoveStep);
    plain(v.m_bBlink, s.bBlink);
    plain(v.m_nBlinkCount, s.nBlinkCount);
    plain(v.m_nBackHeight, s.nBackHeight);
    plain(v.m_rcGun, s.rcGun);
    plain(v.m_rcOpen, s.rcOpen);
    plain(v.m_rcBack, s.rcBack);
    plain(v.m_rcLeftP, s.rcLeftP);
    plain(v.m_rcRightP, s.rcRightP);
    plain(v.m_rcLife, s.rcLife);
    plain(v.m_rcOver, s.rcOver);
    plain(v.m_rcNumber, s.rcNumber);
    plain(v.m_player, s.player);
    tables(v.m_enemy, s.enemies);
    tables(v.m_enemyBlast, s.enemyBlasts);
    tables(v.m_playerBlast, s.playerBlasts);
    tables(v.m_splinter, s.splinters);
    tables(v.m_item, s.items);
    tables(v.m_shot, s.shots);
    tables(v.m_fire, s.fires);
    // The slot tables reach the callable as bare pointers, which no longer know their length, so
    // the slot count travels with them.
    sounds(v.m_sndEnemyBomb, kEnemySlots, s.sndEnemyBomb);
    sounds(v.m_sndFire0, kWeapon0SoundSlots, s.sndFire0);
    sounds(v.m_sndHit0, kWeapon0SoundSlots, s.sndHit0);
    sounds(v.m_sndReload0, kWeapon0SoundSlots, s.sndReload0);
    sounds(v.m_sndFire2, kWeapon2SoundSlots, s.sndFire2);
    sounds(v.m_sndHit2, kWeapon2SoundSlots, s.sndHit2);
    sounds(v.m_sndReload2, kWeapon2SoundSlots, s.sndReload2);
    sounds(v.m_sndBomb, kBombSoundSlots, s.sndBomb);
    // A single sound pointer is passed as a table of one slot, so the same code serves it and its
    // entry has slot 0.
    sounds(&v.m_sndFire1, 1, s.sndFire1);
    sounds(&v.m_sndHit1, 1, s.sndHit1);
    sounds(&v.m_sndReload1, 1, s.sndReload1);
    // The resident sounds: only whether they play and how long they have.
    plain(v.m_sndBgm.m_bPlaying, s.bBgmPlaying);
    plain(v.m_sndBgm.m_nAge, s.nBgmAge);
    plain(v.m_sndPlayerBomb.m_bPlaying, s.bPlayerBombPlaying);
    plain(v.m_sndPlayerBomb.m_nAge, s.nPlayerBombAge);
}

}  // namespace

GameState SaveGameState(const CPexaView& v) {
    GameState s;
    s.nRand = GameRandState();
    // EachField passes the view's field first, so here the first argument is the source; in
    // RestoreGameState it is the target.
    EachField(
        v, s, [](const auto& from, auto& to) { CopyField(to, from); },
        [](const auto& table, auto& out) { SaveTable(table, &out); },
        [](auto table, int nSlots, auto& out) { SaveSounds(table, nSlots, &out); });
    s.bKeyboard = v.m_pKeyboard != nullptr;
    if (v.m_pKeyboard) std::memcpy(s.abKeys, v.m_pKeyboard->m_abKeys, sizeof s.abKeys);
    return s;
}

void RestoreGameState(CPexaView* pView, const GameState& s) {
    CPexaView& v = *pView;
    GameSrand(s.nRand);
    CSoundObserver* pObserver = v.m_pSoundObserver;
    EachField(
        v, s, [](auto& to, const auto& from) { CopyField(to, from); },
        [](auto& table, const auto& saved) { RestoreTable(table, saved); },
        [pObserver](auto table, int nSlots, const auto& saved) { RestoreSounds(table, nSlots, saved, pObserver); });
    // The resident sounds keep their buffers: the player's blast is cut
    // short, the music goes on where the caller puts it.
    if (v.m_sndPlayerBomb.m_pBuffer) {
        v.m_sndPlayerBomb.m_pBuffer->Stop();
        v.m_sndPlayerBomb.m_pBuffer->SetCurrentPosition(0);
    }
    // The view's keyboard decides whether the keys are copied. A state saved without one holds
    // zeros, which clear the snapshot.
    if (v.m_pKeyboard) std::memcpy(v.m_pKeyboard->m_abKeys, s.abKeys, sizeof s.abKeys);
}
