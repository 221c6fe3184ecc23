// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program: its own options, the backend, the data folder, then the
// framework with the application object.
#pragma once

#include <string>
#include <vector>

// Returns the exit status: 0 after a game that ended normally (also by
// SIGINT, and in a window by any of the signals that end a run), 1 when it
// could not start (a picture missing or unusable, no display, ...), when a
// headless run stopped early, when an output file or standard output could
// not be written, 2 for a bad command line or demo, 128 + the signal's number
// for a headless run ended by SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU or SIGXFSZ.
int PexaMain(const std::vector<std::string>& args);

// The folders searched, in order, for the pictures and sounds when --data is
// not given: the working directory, the installed data folder next to the
// program (../share/pexa, or as the build's layout places it), the build tree's data next to the program (data),
// then the configured installed folder.
std::vector<std::string> PexaDataDirCandidates();
// The first of those that holds back.bmp, else the working directory.
std::string PexaDefaultDataDir();
