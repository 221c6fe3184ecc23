// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Labels.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

// The keys of an action as a label names them, never empty.
std::string KeyLabel(const CKeyBindings& keys, int action) {
    // An action may have no key bound; without the substitute a line would begin with a bare ":
    // quit".
    const std::string label = keys.Label(action);
    return label.empty() ? "no key" : label;
}

// The same keys as by default, in any order.
bool HasDefaultKeys(const CKeyBindings& keys, int action) {
    // A default-constructed CKeyBindings serves as the reference, so no second list of default
    // keys has to be kept here.
    const CKeyBindings defaults;
    auto sorted = [action](const CKeyBindings& k) {
        // Only the first m_nKeys[action] entries of the row are in use; the rest must not take
        // part in the comparison.
        std::vector<uint8_t> codes(k.m_anKeys[action], k.m_anKeys[action] + k.m_nKeys[action]);
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    return sorted(keys) == sorted(defaults);
}

}  // namespace

// Builds the text from the bindings as they are at the call, so it must be called again once they
// change. Lines for optional controls are left out when these are not in use, so the number of
// lines varies.
std::vector<std::string> HelpLines(const PexaSettings& settings) {
    const CKeyBindings& k = settings.keys;
    std::vector<std::string> lines = {
        "KEYS",
        "",
        "Walk: " + k.Names(kActionUp) + " / " + k.Names(kActionDown) + " / " + k.Names(kActionLeft) + " / " +
            k.Names(kActionRight),
        "Mouse: aim   " + std::string(settings.mouse.bSwapButtons ? "right" : "left") + " button: fire   " +
            (settings.mouse.bSwapButtons ? "left" : "right") + " button: load",
    };
    // The mouse's actions on keys, those that have any.
    std::string onKeys;
    for (const auto& [action, name] : {std::pair{kActionFire, "Fire"}, std::pair{kActionLoad, "Load"}}) {
        // An unbound action is skipped, and if both are unbound onKeys stays empty and no line is
        // added.
        if (k.m_nKeys[action] == 0) continue;
        onKeys += (onKeys.empty() ? "" : "   ") + std::string(name) + ": " + k.Names(action);
    }
    if (!onKeys.empty()) lines.push_back(onKeys);
    constexpr int kAim[] = {kActionAimUp, kActionAimDown, kActionAimLeft, kActionAimRight};
    if (std::any_of(std::begin(kAim), std::end(kAim), [&](int a) { return k.m_nKeys[a] > 0; })) {
        std::string aim = "Aim:";
        // Once one direction has a key all four places are shown, with "-" for an unbound one. If
        // up alone has a key, named A, this gives "Aim: A / - / - / -". kActionAimUp must stay
        // first in kAim, as it decides where the " / " is left out.
        for (int a : kAim) aim += (a == kActionAimUp ? " " : " / ") + (k.m_nKeys[a] ? k.Names(a) : "-");
        lines.push_back(aim);
    }
    lines.push_back("Revolver: " + k.Names(kActionWeapon1) + "   Shotgun: " + k.Names(kActionWeapon2));
    lines.push_back("Automatic: " + k.Names(kActionWeapon3) + "   Bombs: " + k.Names(kActionWeapon4));
    if (settings.mouse.bWheelWeapons) lines.push_back("Mouse wheel: next or previous weapon");
    lines.push_back("Start: " + k.Names(kActionStart) + "   Quit: " + k.Names(kActionQuit));
    // The keys in these last two lines are written out because they are not taken from the
    // bindings.
    lines.push_back("Pause: P or Pause   Volume: - and =   Mute: M");
    lines.push_back("Full screen: Alt+Enter   Screenshot: F12   Options: F10");
    return lines;
}

std::vector<std::string> PauseLines(const CKeyBindings& keys) {
    return {"PAUSED", "", "P or Pause: go on   F10: options", "F1: keys   " + KeyLabel(keys, kActionQuit) + ": quit"};
}

std::vector<std::string> TitleCaption(const CKeyBindings& keys) {
    // No lines at all while both actions have their default keys; a change to either brings both
    // lines.
    if (HasDefaultKeys(keys, kActionStart) && HasDefaultKeys(keys, kActionQuit)) return {};
    return {KeyLabel(keys, kActionStart) + ": start", KeyLabel(keys, kActionQuit) + ": quit"};
}

std::vector<std::string> GameOverCaption(const CKeyBindings& keys, bool restart) {
    // \xC2\xB7 is a middle dot in UTF-8. The space after it is needed: a hex escape takes in every
    // hex digit that follows, and the F of F10 is one.
    std::vector<std::string> lines = {KeyLabel(keys, kActionQuit) + ": quit \xC2\xB7 F10: options"};
    if (restart) lines.push_back(KeyLabel(keys, kActionStart) + ": play again");
    return lines;
}
