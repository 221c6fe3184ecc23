// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which physical keys drive which game action. The platform reads the
// physical keyboard into a 256-byte state by key code (input/KeyTable.h) and
// Apply turns it into the snapshot the game reads: the game sees only the
// codes of its actions (up 0xC8, ..., quit 0x01), each down while any key
// bound to it is down. A key may be bound to several actions and then drives
// all of them. The mouse's actions (fire, load and the four aim directions)
// have no key code: the controls make them the mouse's buttons and movement,
// and by default no key is bound to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum GameAction : int {
    kActionUp,
    kActionDown,
    kActionLeft,
    kActionRight,
    kActionWeapon1,
    kActionWeapon2,
    kActionWeapon3,
    kActionWeapon4,
    kActionStart,
    kActionQuit,
    kActionFire,  // the first of the mouse's actions
    kActionLoad,
    kActionAimUp,
    kActionAimDown,
    kActionAimLeft,
    kActionAimRight,
    kGameActionCount
};

constexpr int kMaxKeysPerAction = 8;

// The settings name of an action ("up", "weapon1", "quit"); null outside the
// range.
const char* GameActionName(int nAction);
// The action of a settings name (exact, lower case); -1 for none.
int GameActionFromName(std::string_view name);
// The key code the game reads for an action (kActionUp: 0xC8 ...; 0 for the
// mouse's actions).
uint8_t GameActionCode(int nAction);

// The program's own keys, around the game and never bound to its actions:
// F1 help, F10 the options menu, F12 a screenshot, P and Pause pause, "-"
// and "=" the volume, M mute.
enum class ProgramKey { kNone, kHelp, kMenu, kScreenshot, kPause, kVolumeDown, kVolumeUp, kMute };
ProgramKey ProgramKeyOf(uint8_t nCode);

// What a key the program keeps for itself does ("help", "pause" ...), or
// null when the key may be bound.
const char* ReservedKeyUse(uint8_t nCode);

class CKeyBindings {
public:
    // The default bindings: arrows and WASD walk, the keypad's and the top
    // row's 1 to 4 pick the weapon, Return and Keypad Enter start, Escape
    // quits.
    CKeyBindings();

    // Replaces the keys of one action by 1 to kMaxKeysPerAction key codes
    // (duplicates are dropped); a mouse's action also takes none. False,
    // leaving the action unchanged, for an action out of range, no key for a
    // keyboard action, too many keys, code 0 or a reserved key.
    bool Bind(int nAction, const uint8_t* pCodes, int nCount);

    // Parses "Up, W" (names of input/KeyTable.h, comma-separated) and binds
    // it; a blank list unbinds a mouse's action. False with a message and
    // nothing changed for an empty list of a keyboard action, an unknown or
    // reserved key or too many keys.
    bool BindNames(int nAction, std::string_view list, std::string* pError);

    // The keys of an action as "Up, W" (SDL's names); "" for none.
    std::string Names(int nAction) const;

    // The keys of an action as an on-screen label names them: "Esc",
    // "Enter/Keypad Enter", "Space/Q"; "" for none.
    std::string Label(int nAction) const;

    // Whether any key bound to the action is down in the physical state.
    bool Held(int nAction, const uint8_t pPhysical[256]) const;

    // Writes the game's snapshot from the physical key state (bit 7 = down):
    // every byte 0 except the action codes whose keys are down, which are
    // 0x80. pPhysical and pSnapshot may not overlap.
    void Apply(const uint8_t pPhysical[256], uint8_t pSnapshot[256]) const;

    bool operator==(const CKeyBindings&) const = default;

    uint8_t m_anKeys[kGameActionCount][kMaxKeysPerAction];  // key codes per action
    int m_nKeys[kGameActionCount];                          // how many of them
};
