#include "input/KeyBindings.h"

#include <cstring>

#include "config/MessageText.h"
#include "input/KeyTable.h"

using namespace input;

namespace {

struct ActionInfo {
    const char* name;
    uint8_t code;
    uint8_t defaults[2];
};

constexpr ActionInfo kActions[kGameActionCount] = {
    {"up", key::kUp, {key::kUp, key::kW}},
    {"down", key::kDown, {key::kDown, key::kS}},
    {"left", key::kLeft, {key::kLeft, key::kA}},
    {"right", key::kRight, {key::kRight, key::kD}},
    {"weapon1", key::kNumpad1, {key::kNumpad1, key::k1}},
    {"weapon2", key::kNumpad2, {key::kNumpad2, key::k2}},
    {"weapon3", key::kNumpad3, {key::kNumpad3, key::k3}},
    {"weapon4", key::kNumpad4, {key::kNumpad4, key::k4}},
    {"start", key::kReturn, {key::kReturn, key::kNumpadEnter}},
    {"quit", key::kEscape, {key::kEscape, 0}},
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

uint8_t GameActionCode(int nAction) {
    return nAction >= 0 && nAction < kGameActionCount ? kActions[nAction].code : 0;
}

const char* ReservedKeyUse(uint8_t nCode) {
    switch (nCode) {
        case key::kF1: return "help";
        case key::kF12: return "screenshots";
        case key::kP:
        case key::kPause: return "pause";
        case key::kMinus: return "volume down";
        case key::kEquals: return "volume up";
        case key::kM: return "mute";
        default: return nullptr;
    }
}

CKeyBindings::CKeyBindings() {
    std::memset(m_anKeys, 0, sizeof m_anKeys);
    for (int i = 0; i < kGameActionCount; ++i) {
        m_nKeys[i] = 0;
        for (uint8_t code : kActions[i].defaults)
            if (code) m_anKeys[i][m_nKeys[i]++] = code;
    }
}

bool CKeyBindings::Bind(int nAction, const uint8_t* pCodes, int nCount) {
    if (nAction < 0 || nAction >= kGameActionCount || nCount < 1 || !pCodes) return false;
    uint8_t keys[kMaxKeysPerAction] = {};
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        const uint8_t code = pCodes[i];
        if (code == 0 || ReservedKeyUse(code)) return false;
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || keys[j] == code;
        if (seen) continue;
        if (n == kMaxKeysPerAction) return false;
        keys[n++] = code;
    }
    std::memcpy(m_anKeys[nAction], keys, sizeof keys);
    m_nKeys[nAction] = n;
    return true;
}

bool CKeyBindings::BindNames(int nAction, std::string_view list, std::string* pError) {
    auto fail = [&](std::string why) {
        if (pError) *pError = std::move(why);
        return false;
    };
    if (nAction < 0 || nAction >= kGameActionCount) return fail("no such action");
    uint8_t codes[kMaxKeysPerAction] = {};
    int n = 0;
    for (;;) {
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

void CKeyBindings::Apply(const uint8_t pPhysical[256], uint8_t pSnapshot[256]) const {
    std::memset(pSnapshot, 0, 256);
    for (int a = 0; a < kGameActionCount; ++a) {
        const int n = m_nKeys[a] < 0 ? 0 : m_nKeys[a] > kMaxKeysPerAction ? kMaxKeysPerAction : m_nKeys[a];
        for (int i = 0; i < n; ++i)
            if (pPhysical[m_anKeys[a][i]] & 0x80) {
                pSnapshot[kActions[a].code] = 0x80;
                break;
            }
    }
}
