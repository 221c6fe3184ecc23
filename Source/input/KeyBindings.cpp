// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/KeyBindings.h"

#include <cstring>

#include "config/MessageText.h"
#include "input/KeyTable.h"

using namespace input;

namespace {

// A code of 0 marks an action of the mouse, and a 0 in defaults an empty slot.
struct ActionInfo {
    const char* name;
    uint8_t code;
    uint8_t defaults[2];
};

// Indexed directly by GameAction, so the rows must keep the order of that enumeration.
constexpr ActionInfo kActions[kGameActionCount] = {
    {"up", DIK_UP, {DIK_UP, DIK_W}},
    {"down", DIK_DOWN, {DIK_DOWN, DIK_S}},
    {"left", DIK_LEFT, {DIK_LEFT, DIK_A}},
    {"right", DIK_RIGHT, {DIK_RIGHT, DIK_D}},
    {"weapon1", DIK_NUMPAD1, {DIK_NUMPAD1, DIK_1}},
    {"weapon2", DIK_NUMPAD2, {DIK_NUMPAD2, DIK_2}},
    {"weapon3", DIK_NUMPAD3, {DIK_NUMPAD3, DIK_3}},
    {"weapon4", DIK_NUMPAD4, {DIK_NUMPAD4, DIK_4}},
    {"start", DIK_RETURN, {DIK_RETURN, DIK_NUMPADENTER}},
    {"quit", DIK_ESCAPE, {DIK_ESCAPE, 0}},
    {"fire", 0, {0, 0}},
    {"load", 0, {0, 0}},
    {"aim_up", 0, {0, 0}},
    {"aim_down", 0, {0, 0}},
    {"aim_left", 0, {0, 0}},
    {"aim_right", 0, {0, 0}},
};

struct ProgramKeyInfo {
    uint8_t code;
    ProgramKey key;
    const char* use;
};

// A code listed here is refused by Bind and BindNames. The constructor does not consult this
// table, so the default keys above must stay clear of it.
constexpr ProgramKeyInfo kProgramKeys[] = {
    {DIK_F1, ProgramKey::kHelp, "help"},
    {DIK_F10, ProgramKey::kMenu, "the options menu"},
    {DIK_F12, ProgramKey::kScreenshot, "screenshots"},
    {DIK_P, ProgramKey::kPause, "pause"},
    {DIK_PAUSE, ProgramKey::kPause, "pause"},
    {DIK_MINUS, ProgramKey::kVolumeDown, "volume down"},
    {DIK_EQUALS, ProgramKey::kVolumeUp, "volume up"},
    {DIK_M, ProgramKey::kMute, "mute"},
};

}  // namespace

const char* GameActionName(int nAction) {
    return nAction >= 0 && nAction < kGameActionCount ? kActions[nAction].name : nullptr;
}

int GameActionFromName(std::string_view name) {
    for (int i = 0; i < kGameActionCount; ++i)
        if (name == kActions[i].name) return i;
    return -1;
}

// A result of 0 stands both for a mouse action and for an action out of range.
uint8_t GameActionCode(int nAction) {
    return nAction >= 0 && nAction < kGameActionCount ? kActions[nAction].code : 0;
}

// Several codes may lead to one key: P and Pause both give kPause.
ProgramKey ProgramKeyOf(uint8_t nCode) {
    for (const ProgramKeyInfo& k : kProgramKeys)
        if (k.code == nCode) return k.key;
    return ProgramKey::kNone;
}

const char* ReservedKeyUse(uint8_t nCode) {
    for (const ProgramKeyInfo& k : kProgramKeys)
        if (k.code == nCode) return k.use;
    return nullptr;
}

// The unused slots must be zero, because the defaulted operator== compares the whole array and not
// just the first m_nKeys entries. Otherwise two equal sets of bindings could compare as different.
CKeyBindings::CKeyBindings() {
    std::memset(m_anKeys, 0, sizeof m_anKeys);
    for (int i = 0; i < kGameActionCount; ++i) {
        m_nKeys[i] = 0;
        for (uint8_t code : kActions[i].defaults)
            if (code) m_anKeys[i][m_nKeys[i]++] = code;
    }
}

// Collects the keys in a local array and copies them only once all have passed, so a refusal
// leaves the old binding whole.
bool CKeyBindings::Bind(int nAction, const uint8_t* pCodes, int nCount) {
    if (nAction < 0 || nAction >= kGameActionCount || nCount < 0 || (nCount > 0 && !pCodes)) return false;
    // Actions before kActionFire drive the game's keys and must keep at least one; the mouse's
    // actions may have none.
    if (nCount == 0 && nAction < kActionFire) return false;
    uint8_t keys[kMaxKeysPerAction] = {};
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        const uint8_t code = pCodes[i];
        if (code == 0 || ReservedKeyUse(code)) return false;
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || keys[j] == code;
        // Duplicates are skipped before the limit is tested, so a ninth code that repeats an
        // earlier one is dropped and does not make the call fail.
        if (seen) continue;
        if (n == kMaxKeysPerAction) return false;
        keys[n++] = code;
    }
    // Copies all slots, zeros included, so no key of a longer old binding stays behind to upset
    // operator==.
    std::memcpy(m_anKeys[nAction], keys, sizeof keys);
    m_nKeys[nAction] = n;
    return true;
}

// Makes the same checks as Bind, but by name, so that each failure gets its own message. Bind is
// reached only with a complete list, so nothing changes on an error.
bool CKeyBindings::BindNames(int nAction, std::string_view list, std::string* pError) {
    auto fail = [&](std::string why) {
        if (pError) *pError = std::move(why);
        return false;
    };
    if (nAction < 0 || nAction >= kGameActionCount) return fail("no such action");
    uint8_t codes[kMaxKeysPerAction] = {};
    int n = 0;
    // Only a mouse action is unbound by a blank list. For a keyboard action the blank list goes on
    // into the loop and fails there as an empty name.
    if (nAction >= kActionFire && TrimBlanks(list).empty()) return Bind(nAction, codes, 0);
    for (;;) {
        // Without a comma this is npos, and substr then takes all that is left. A trailing comma,
        // as in "Up,", leaves an empty last name, which is refused.
        const size_t comma = list.find(',');
        const std::string_view name = TrimBlanks(list.substr(0, comma));
        if (name.empty()) return fail("expected key names separated by commas, such as \"Up, W\"");
        const uint8_t code = KeyCodeFromName(name);
        if (!code) return fail("unknown key " + QuoteText(name));
        if (const char* use = ReservedKeyUse(code))
            return fail(std::string(KeyName(code)) + " is kept for " + use + " and cannot be bound");
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || codes[j] == code;
        if (!seen) {
            if (n == kMaxKeysPerAction)
                return fail("expected at most " + std::to_string(kMaxKeysPerAction) + " keys");
            codes[n++] = code;
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return Bind(nAction, codes, n) || fail("cannot bind these keys");
}

// Joins with the comma that BindNames splits on, so the text can be parsed again. A key with
// neither a name nor an alias is left out.
std::string CKeyBindings::Names(int nAction) const {
    std::string out;
    if (nAction < 0 || nAction >= kGameActionCount) return out;
    for (int i = 0; i < m_nKeys[nAction]; ++i) {
        const char* name = KeyName(m_anKeys[nAction][i]);
        if (!name) {
            // A key SDL has no name for: its alias, which reads back.
            for (const KeyInfo& k : AllKeys())
                if (k.code == m_anKeys[nAction][i] && k.alias) name = k.alias;
        }
        if (!name) continue;
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Meant for display: the slash and the short names set it apart from Names, and BindNames does not
// split on a slash.
std::string CKeyBindings::Label(int nAction) const {
    std::string out;
    if (nAction < 0 || nAction >= kGameActionCount) return out;
    for (int i = 0; i < m_nKeys[nAction] && i < kMaxKeysPerAction; ++i) {
        const uint8_t code = m_anKeys[nAction][i];
        // The short names written on the keys themselves.
        const char* name = code == DIK_ESCAPE ? "Esc" : code == DIK_RETURN ? "Enter" : KeyName(code);
        if (!name) {
            for (const KeyInfo& k : AllKeys())
                if (k.code == code && k.alias) name = k.alias;
        }
        if (!name) continue;
        if (!out.empty()) out += "/";
        out += name;
    }
    return out;
}

// An action without keys is never held.
bool CKeyBindings::Held(int nAction, const uint8_t pPhysical[256]) const {
    if (nAction < 0 || nAction >= kGameActionCount) return false;
    // The arrays are public, so the count is forced into 0 to kMaxKeysPerAction before it bounds
    // the loop.
    const int n = m_nKeys[nAction] < 0                  ? 0
                  : m_nKeys[nAction] > kMaxKeysPerAction ? kMaxKeysPerAction
                                                         : m_nKeys[nAction];
    for (int i = 0; i < n; ++i)
        if (pPhysical[m_anKeys[nAction][i]] & 0x80) return true;
    return false;
}

// The snapshot is cleared before the physical state is read, which is why the two buffers may not
// overlap: the keys would be wiped first.
void CKeyBindings::Apply(const uint8_t pPhysical[256], uint8_t pSnapshot[256]) const {
    std::memset(pSnapshot, 0, 256);
    // Stops before the mouse's actions: their code is 0, so a held fire key would mark byte 0 of
    // the snapshot. CControls asks Held about them instead.
    for (int a = 0; a < kActionFire; ++a)
        if (Held(a, pPhysical)) pSnapshot[kActions[a].code] = 0x80;
}
