#include "app/Setup.h"

PexaSettings LoadPexaSettings(const std::string& path, const std::vector<std::string>& overrides,
                              std::vector<std::string>* warnings) {
    PexaSettings settings;
    const std::string file = path.empty() ? DefaultSettingsPath() : path;
    if (!file.empty()) LoadSettingsFile(file, &settings, warnings);
    for (const std::string& assignment : overrides) ApplySettingOverride(assignment, &settings, warnings);
    return settings;
}

GameRules RulesFromSettings(const PexaSettings& settings) {
    GameRules rules;
    rules.bRespawnKeepsLives = settings.game.bRespawnKeepsLives ? 1 : 0;
    rules.bRestart = settings.game.bRestart ? 1 : 0;
    return rules;
}

ComfortOptions ComfortOptionsFromSettings(const PexaSettings& settings) {
    ComfortOptions options;
    options.bPauseOnFocusLoss = settings.game.bPauseOnFocusLoss;
    options.nVolume = settings.sound.nVolume;
    options.nMusicVolume = settings.sound.nMusicVolume;
    options.nEffectsVolume = settings.sound.nEffectsVolume;
    options.bMute = settings.sound.bMute;
    options.helpLines = HelpLines(settings);
    options.quitKeys.clear();
    const CKeyBindings& keys = settings.keys;
    for (int i = 0; i < keys.m_nKeys[kActionQuit]; ++i) options.quitKeys.push_back(keys.m_anKeys[kActionQuit][i]);
    return options;
}

std::vector<std::string> HelpLines(const PexaSettings& settings) {
    const CKeyBindings& k = settings.keys;
    std::vector<std::string> lines = {
        "KEYS",
        "",
        "Walk: " + k.Names(kActionUp) + " / " + k.Names(kActionDown) + " / " + k.Names(kActionLeft) + " / " +
            k.Names(kActionRight),
        "Aim: mouse   Fire: " + std::string(settings.mouse.bSwapButtons ? "right" : "left") +
            " button   Load: " + (settings.mouse.bSwapButtons ? "left" : "right") + " button",
        "Revolver: " + k.Names(kActionWeapon1) + "   Shotgun: " + k.Names(kActionWeapon2),
        "Automatic: " + k.Names(kActionWeapon3) + "   Bombs: " + k.Names(kActionWeapon4),
    };
    if (settings.mouse.bWheelWeapons) lines.push_back("Mouse wheel: next or previous weapon");
    lines.push_back("Start: " + k.Names(kActionStart) + "   Quit: " + k.Names(kActionQuit));
    lines.push_back("Pause: P or Pause   Volume: - and =   Mute: M");
    lines.push_back("Full screen: Alt+Enter   Screenshot: F12");
    return lines;
}
