// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// From the player's settings (and the command line) to the pieces that use
// them: the run's configuration, the comforts, the optional rules and the
// help screen's lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GameRules.h"
#include "app/CommandLine.h"
#include "app/Comforts.h"
#include "app/Labels.h"
#include "app/ObjectMarks.h"
#include "config/RunConfig.h"
#include "config/Settings.h"
#include "input/Controls.h"
#include "platform/input.h"

// Reads the settings file (`path`; "" for the default one), then applies the
// overrides ("section.key=value") in order. Problems go into `warnings`.
PexaSettings LoadPexaSettings(const std::string& path, const std::vector<std::string>& overrides,
                              std::vector<std::string>* warnings);

GameRules RulesFromSettings(const PexaSettings& settings);

// The settings ("section.key") whose values the command line sets: every
// good --set, display.fullscreen for --windowed or --fullscreen,
// sound.enabled for --nosound, game.respawn_keeps_lives and game.restart
// for their options.
std::vector<std::string> CommandLineSettings(const PexaOptions& options);

// The run's configuration from the command line and the settings: the rules
// of the settings and those the command line adds, no sound when either asks
// for none, and the command line's files, frames, headless and timedemo.
// The seed stays 0, the folders and the settings file as the options name
// them: the start-up knows the clock and where it was started. The settings
// the command line set are named (CommandLineSettings).
RunConfig MakeRunConfig(const PexaOptions& options, const PexaSettings& settings);
ComfortOptions ComfortOptionsFromSettings(const PexaSettings& settings);

// The window, its scaling and vsync (full screen as the settings say; the
// command line may override it).
plat::SdlOptions SdlOptionsFromSettings(const PexaSettings& settings);

// The bindings of keys, mouse and controller, for the controls the
// platform's input is read through.
ControlsConfig ControlsConfigFromSettings(const PexaSettings& settings);

// The comforts' screen on the platform's overlay, their pause and volumes
// on its audio; the volumes as they are now sent at once. With a saver the
// volume and mute keys write their values back (when that fails, one line
// on stderr until a save works again, and "not saved" in the notice; the
// level holds for the run anyway).
void ConnectComforts(CComforts* pComforts, const CSettingsSaver* pSaver = nullptr);

// The crosshair's ring and the enemy shots' outlines, as [accessibility]
// asks for them.
MarkOptions MarkOptionsFromSettings(const PexaSettings& settings);

// The keys that quit, as the pause lets them through.
std::vector<uint8_t> QuitKeys(const PexaSettings& settings);

class COptionsMenu;
// The options menu's changes to the pieces that use them, at once: the
// window (full screen, scaling, vsync, window size), the volumes (with a
// sample to hear), the controls' bindings and numbers (with the help
// screen's lines and the quit keys), the pause on focus loss; the optional
// rules wait for the next start. Each change is saved through pSaver (when
// there is one). The menu is opened by the comforts, which free the pointer
// for it; controls and marks may be null. The marks (the accessibility
// outlines) take their new options at once.
void ConnectMenu(COptionsMenu* pMenu, CComforts* pComforts, std::shared_ptr<CControls> controls,
                 const CSettingsSaver* pSaver, CObjectMarks* pMarks = nullptr);
