// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Setup.h"

#include <cstdio>
#include <utility>

#include "app/OptionsMenu.h"
#include "pexaView.h"

// Copies PexaSettings and the command line's options into the structs that the run, the platform,
// the controls and the comforts take, and installs the callbacks through which the comforts and
// the options menu reach them. The menu's apply callback goes back through the same conversion
// functions with the changed settings, so a mapping added to one of them also serves changes made
// while the game runs. The only state kept here is the last error told, held separately inside
// each save callback.
PexaSettings LoadPexaSettings(const std::string& path, const std::vector<std::string>& overrides,
                              std::vector<std::string>* warnings) {
    PexaSettings settings;
    const std::string file = path.empty() ? DefaultSettingsPath() : path;
    // With no path given and no default one either, the file step is skipped without a warning and
    // the settings keep their built-in defaults.
    if (!file.empty()) LoadSettingsFile(file, &settings, warnings);
    // Comes after the file, so that a value from the command line replaces the one the file gave.
    for (const std::string& assignment : overrides) ApplySettingOverride(assignment, &settings, warnings);
    return settings;
}

plat::SdlOptions SdlOptionsFromSettings(const PexaSettings& settings) {
    plat::SdlOptions options;
    options.fullscreen = settings.display.bFullscreen;
    // Matched name by name, so the two enums need not share an order. There is no default case: a
    // mode added to ScaleMode but not here would leave the scale SdlOptions starts with.
    switch (settings.display.scale) {
        case ScaleMode::kInteger: options.scale = plat::Scaling::Integer; break;
        case ScaleMode::kAspect: options.scale = plat::Scaling::Aspect; break;
        case ScaleMode::kStretch: options.scale = plat::Scaling::Stretch; break;
        case ScaleMode::kSharp: options.scale = plat::Scaling::Sharp; break;
        case ScaleMode::kAuto: options.scale = plat::Scaling::Auto; break;
    }
    options.windowScale = settings.display.nWindowScale;
    options.vsync = settings.display.bVsync;
    return options;
}

ControlsConfig ControlsConfigFromSettings(const PexaSettings& settings) {
    ControlsConfig config;
    config.keys = settings.keys;
    config.fSensitivity = settings.mouse.fSensitivity;
    config.bWheelWeapons = settings.mouse.bWheelWeapons;
    config.bSwapButtons = settings.mouse.bSwapButtons;
    const PexaSettings::Controller& c = settings.controller;
    // These numbers are copied even when the controller is disabled; bEnabled decides only about
    // the bindings further down.
    config.nDeadZone = c.nDeadZone;
    config.fCrosshairSpeed = c.fCrosshairSpeed;
    config.fCrosshairAcceleration = c.fCrosshairAcceleration;
    config.nTriggerThreshold = c.nTriggerThreshold;
    // Without a controller nothing of it is bound.
    for (int action = 0; action < kPadActionCount; ++action)
        config.pad[size_t(action)] = PadBinding{c.bEnabled ? c.bindings[size_t(action)] : PadInput::kCount};
    return config;
}

void ConnectComforts(CComforts* pComforts, const CSettingsSaver* pSaver) {
    // These callbacks ask the platform for its video or audio object at each call and hold no
    // reference to it.
    pComforts->show = [](const plat::Overlay& overlay) { plat::Video().SetOverlay(overlay); };
    pComforts->pauseSound = [](bool paused) { plat::Audio().SetPaused(paused); };
    pComforts->pauseInput = [](bool paused) { plat::SetInputPaused(paused); };
    pComforts->setVolumes = [](int volume, int music, int effects, bool mute) {
        plat::Audio().SetVolumes(volume, music, effects, mute);
    };
    pComforts->withholdInput = [] { plat::WithholdHeldInput(); };
    pComforts->freePointer = [](bool free) { plat::SetPointerFree(free); };
    // A failure is told on stderr once, not at every key press while it lasts.
    if (pSaver)
        pComforts->save = [pSaver, told = std::string()](const std::vector<SettingChange>& changes) mutable {
            std::string error;
            // Only kFailed counts as a failure here. A value that the command line fixes for this
            // run is reported as success, unlike in the menu's save callback, which gives that as
            // a reason.
            if (pSaver->Save(changes, &error) != CSettingsSaver::Result::kFailed) {
                // Forgetting the last error after a success lets the same message be printed again
                // if saving breaks a second time.
                told.clear();
                return true;
            }
            // Compared by text: three failures in a row with the same message print one line, and
            // a different message prints another.
            if (error != told) std::fprintf(stderr, "pexa: %s\n", error.c_str());
            told = error;
            return false;
        };
    // Has to follow the assignment of setVolumes, the callback that carries the volumes to the
    // audio.
    pComforts->ApplyVolumes();
}

GameRules RulesFromSettings(const PexaSettings& settings) {
    GameRules rules;
    rules.bRespawnKeepsLives = settings.game.bRespawnKeepsLives ? 1 : 0;
    rules.bRestart = settings.game.bRestart ? 1 : 0;
    return rules;
}

std::vector<std::string> CommandLineSettings(const PexaOptions& options) {
    // Repeats are not removed: a fullscreen override given together with a fullscreen option puts
    // "display.fullscreen" in the list twice.
    std::vector<std::string> names;
    for (const std::string& assignment : options.sets)
        if (std::string name = SettingOverrideName(assignment); !name.empty()) names.push_back(std::move(name));
    if (options.bFullscreenGiven) names.push_back("display.fullscreen");
    if (options.bNoSound) names.push_back("sound.enabled");
    // Rules are stored without their section, so "restart" is listed as "game.restart".
    for (const std::string& rule : options.rules) names.push_back("game." + rule);
    return names;
}

RunConfig MakeRunConfig(const PexaOptions& options, const PexaSettings& settings) {
    RunConfig config;
    config.rules = RulesFromSettings(settings);
    // Set on top of the rules from the settings, so this order gives the command line the last
    // word.
    for (const std::string& rule : options.rules) SetGameRule(&config.rules, rule);
    config.bNoSound = options.bNoSound || !settings.sound.bEnabled;
    config.strDataDir = options.strDataDir;
    // Passed on as given: an empty name is not replaced by DefaultSettingsPath here, as it is in
    // LoadPexaSettings.
    config.strSettingsFile = options.strConfig;
    config.commandLineSettings = CommandLineSettings(options);
    config.strDemo = options.strDemo;
    config.strRecord = options.strRecord;
    config.strTrace = options.strTrace;
    config.nFrames = options.nFrames;
    config.bHeadless = options.bHeadless;
    config.bTimedemo = options.bTimedemo;
    return config;
}

ComfortOptions ComfortOptionsFromSettings(const PexaSettings& settings) {
    ComfortOptions options;
    options.bPauseOnFocusLoss = settings.game.bPauseOnFocusLoss;
    options.nVolume = settings.sound.nVolume;
    options.nMusicVolume = settings.sound.nMusicVolume;
    options.nEffectsVolume = settings.sound.nEffectsVolume;
    options.bMute = settings.sound.bMute;
    options.helpLines = HelpLines(settings);
    options.keys = settings.keys;
    options.nTextSize = settings.accessibility.nTextSize;
    options.nAreaLeft = kPlayfieldLeft;
    options.nAreaRight = kPlayfieldRight;
    // The caption starts 16 pixels below the bottom edge of the game over area. With a top of 200
    // and a height of 50, for example, it would start at 266.
    options.nGameOverCaptionTop = kGameOverY + kGameOverHeight + 16;
    options.nGameOverTop = kGameOverY;
    options.quitKeys = QuitKeys(settings);
    return options;
}

std::vector<uint8_t> QuitKeys(const PexaSettings& settings) {
    std::vector<uint8_t> keys;
    const CKeyBindings& k = settings.keys;
    // m_nKeys holds how many of the action's slots are in use, and only those are read. With no
    // key bound to quitting the result is empty.
    for (int i = 0; i < k.m_nKeys[kActionQuit]; ++i) keys.push_back(k.m_anKeys[kActionQuit][i]);
    return keys;
}

// The callbacks keep pMenu's partners as raw pointers, so pComforts, pSaver and pMarks must live
// as long as the callbacks can be called. The controls are captured as a shared_ptr, which keeps
// them alive by itself.
void ConnectMenu(COptionsMenu* pMenu, CComforts* pComforts, std::shared_ptr<CControls> controls,
                 const CSettingsSaver* pSaver, CObjectMarks* pMarks) {
    pMenu->apply = [pComforts, controls, pMarks](const std::string& section, const std::string& key,
                                                 const PexaSettings& s) {
        if (section == "display") {
            if (key == "fullscreen") {
                plat::Window().SetFullscreen(s.display.bFullscreen);
            } else if (key == "scale") {
                plat::Video().SetScaling(SdlOptionsFromSettings(s).scale);
            } else {
                // Reached by the display keys without a branch of their own; the full set of
                // options is sent, whichever of them changed.
                plat::Window().SetDisplayOptions(SdlOptionsFromSettings(s));
            }
        } else if (section == "sound") {
            // All four values go out together, so no sound key needs a case of its own.
            pComforts->SetVolumes(s.sound.nVolume, s.sound.nMusicVolume, s.sound.nEffectsVolume, s.sound.bMute);
        } else if (section == "keys" || section == "mouse" || section == "controller") {
            if (controls) controls->SetConfig(ControlsConfigFromSettings(s));
            // Also done for mouse and controller changes, since the quit keys and help lines are
            // rebuilt from the whole settings each time.
            pComforts->SetKeys(s.keys, QuitKeys(s), HelpLines(s));
        } else if (section == "game" && key == "pause_on_focus_loss") {
            // Other keys of the game section match no branch, so changing them has no effect
            // through this callback.
            pComforts->SetPauseOnFocusLoss(s.game.bPauseOnFocusLoss);
        } else if (section == "accessibility") {
            // The text size belongs to the comforts and works without marks; the section's other
            // keys need pMarks and are passed over when it is null.
            if (key == "text_size") {
                pComforts->SetTextSize(s.accessibility.nTextSize);
            } else if (pMarks) {
                pMarks->SetOptions(MarkOptionsFromSettings(s));
            }
        }
    };
    pMenu->sample = [](bool music) { plat::Audio().PlaySample(music); };
    if (pSaver) {
        // As with the volume keys, a failure is told on stderr once while it
        // lasts; the menu shows it with every change.
        pMenu->save = [pSaver, told = std::string()](const std::string& section, const std::string& key,
                                                     const std::string& value) mutable {
            std::string error;
            // The returned text is the menu's message, and an empty one means saved. The command
            // line case leaves told alone, so a write failure already printed is not printed again
            // because of it.
            switch (pSaver->Save({SettingChange{section, key, value}}, &error)) {
            case CSettingsSaver::Result::kSaved:
                told.clear();
                return std::string();
            case CSettingsSaver::Result::kFromCommandLine:
                return std::string("the command line sets it for this run");
            case CSettingsSaver::Result::kFailed:
                break;
            }
            // An empty string would read as success to the menu, so a failure without a reason
            // gets a general one.
            if (error.empty()) error = "the settings file cannot be written";
            if (error != told) std::fprintf(stderr, "pexa: %s\n", error.c_str());
            told = error;
            return error;
        };
    } else {
        pMenu->save = [](const std::string&, const std::string&, const std::string&) {
            return std::string("no settings file (no home folder)");
        };
    }
    // Alt+Enter changes the window outside the menu: it shows what is.
    pComforts->beforeMenu = [](COptionsMenu& menu) {
        menu.SetValue("display", "fullscreen", plat::Window().IsFullscreen() ? "true" : "false");
    };
    pComforts->SetMenu(pMenu);
}

// ConnectMenu rebuilds the whole struct through this for any outline key, so a new mark option has
// to be copied here to reach the marks.
MarkOptions MarkOptionsFromSettings(const PexaSettings& settings) {
    const PexaSettings::Accessibility& a = settings.accessibility;
    MarkOptions options;
    options.bCrosshair = a.bCrosshairOutline;
    options.nCrosshairColour = a.nCrosshairOutlineColour;
    options.nCrosshairSize = a.nCrosshairOutlineSize;
    options.bShots = a.bEnemyShotMarkers;
    return options;
}
