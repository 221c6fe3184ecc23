// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What one run of the program is asked to do, as one value: made once at the
// start from the command line and the settings, then handed down to the
// session (demo, trace, recording, tick limit) and to the game view (seed,
// rules, sound). Nothing below the start-up reaches for these through
// globals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GameRules.h"

struct RunConfig {
    // The seed of the game's random generator, at the start and at every
    // restart: a demo's, else the clock's seconds at the start-up.
    uint32_t nSeed = 0;
    // The optional rules of this run (a demo brings its own).
    GameRules rules;
    // --nosound or sound disabled in the settings: no sound device is opened
    // and nothing is said about it; every sound is silent (the trace still
    // names the sounds played).
    bool bNoSound = false;

    // Files and folders, independent of the working directory.
    std::string strDataDir;        // the pictures and sounds (the game runs there)
    std::string strScreenshotDir;  // where F12 saves (ScreenshotFolder), made when missing
    std::string strSettingsFile;   // the settings read and written back ("" for none)
    // The settings ("section.key") whose values this run took from the
    // command line (--set, --windowed, --nosound, a rule's option): never
    // written back, so the file keeps the player's own.
    std::vector<std::string> commandLineSettings;
    std::string strDemo;           // --demo: the input played ("" for none)
    std::string strRecord;         // --record: the input of this game written there
    std::string strTrace;          // --trace: the game state after every tick

    std::optional<int32_t> nFrames;  // --frames: the tick limit
    bool bHeadless = false;          // no window, no sound output, ticks back to back
    bool bTimedemo = false;          // the demo as fast as possible, with its figures
};
