// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay's lines that name keys, made from the bindings in use: the
// help screen, the pause, the line over the title picture's own key lines
// and the one under GAME OVER. Keys are named as an on-screen label names
// them ("Esc", "Enter/Keypad Enter"); the help lists them as the settings
// file does.
#pragma once

#include <string>
#include <vector>

#include "config/Settings.h"
#include "input/KeyBindings.h"

// The keys, one line each, as the help screen lists them.
std::vector<std::string> HelpLines(const PexaSettings& settings);

// "PAUSED", how to go on, to the options menu, to the help and to quit.
std::vector<std::string> PauseLines(const CKeyBindings& keys);

// The start and quit keys, to cover the title picture's "PRESS ENTER" and
// "ESC: QUIT"; none while both have their default keys.
std::vector<std::string> TitleCaption(const CKeyBindings& keys);

// What can be done after the game has ended: quit, the options and, with
// the restart rule, a new game.
std::vector<std::string> GameOverCaption(const CKeyBindings& keys, bool restart);
