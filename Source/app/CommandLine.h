// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options, taken from the command line before the
// framework sees the rest (its document argument).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PexaOptions {
    bool bFullscreen = true;          // --fullscreen (default) / --windowed
    bool bFullscreenGiven = false;    // one of them was given (else the settings say)
    std::string strDataDir;           // --data DIR; empty: the default folder
    bool bHeadless = false;           // --headless
    std::string strDemo;              // --demo FILE
    std::string strRecord;            // --record FILE
    std::string strTrace;             // --trace FILE
    std::optional<int32_t> nFrames;   // --frames N
    std::string strInfo;              // --info FILE: a replay's header, length and summaries
    std::string strVerify;            // --verify FILE: a replay played and checked
    std::string strExpect;            // --expect SUMMARY.json (with --verify)
    bool bJson = false;               // --json (with --info)
    std::string strRender;            // --render FILE: a replay rendered into a video
    std::string strOutput;            // --output FILE (with --render): the video
    std::optional<int32_t> nScale;    // --scale N (with --render): each pixel N x N
    bool bTimedemo = false;           // --timedemo
    bool bNoSound = false;            // --nosound
    std::string strConfig;            // --config FILE; empty: the default settings file
    std::vector<std::string> sets;    // --set SECTION.KEY=VALUE, in order
    bool bWriteConfig = false;        // --write-config
    bool bForce = false;              // --force (with --write-config)
    std::vector<std::string> rules;   // --respawn-keeps-lives, --restart: the rules' names
    bool bAbout = false;              // --about
    bool bHelp = false;               // --help
    bool bVersion = false;            // --version
    std::vector<std::string> docArgs; // everything else, for the framework
};

// Parses args (without the program name) with getopt_long: long options
// (or any beginning that names one alone) take their value as the next
// argument or after '=' (--data=DIR), -h and -V are --help and --version,
// "--" ends the options. False with
// a message for an unknown option, a missing or bad value, or options that
// do not go together.
bool ParsePexaCommandLine(const std::vector<std::string>& args, PexaOptions* out,
                          std::string* error);

// The --help text.
std::string PexaUsage();
// The --version text: the version's line, then the copyright and the licence.
std::string PexaVersionText(const std::string& version);
