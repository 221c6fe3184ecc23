// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <climits>

#include "app/Render.h"

namespace {

// A decimal count: digits only, no sign, at most INT32_MAX.
bool ParseCount(const std::string& text, int32_t* out) {
    if (text.empty() || text.size() > 10) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool ParsePexaCommandLine(const std::vector<std::string>& args, PexaOptions* out,
                          std::string* error) {
    PexaOptions opt;
    bool bOptionsEnded = false;
    bool bWindowedAsked = false;  // --windowed given (a timed demo in a window)
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            opt.docArgs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            bOptionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // An option with a value: from "=VALUE" or the next argument.
        auto value = [&](std::string* v) {
            if (inlineValue) {
                *v = *inlineValue;
            } else if (i + 1 < args.size()) {
                *v = args[++i];
            } else {
                *error = name + " needs a value";
                return false;
            }
            if (v->empty()) {
                *error = name + " needs a non-empty value";
                return false;
            }
            return true;
        };
        auto flag = [&](bool* b) {
            if (inlineValue) {
                *error = name + " takes no value";
                return false;
            }
            *b = true;
            return true;
        };
        bool ok = true;
        if (name == "--windowed") {
            bool b = false;
            ok = flag(&b);
            opt.bFullscreen = false;
            opt.bFullscreenGiven = true;
            bWindowedAsked = true;
        } else if (name == "--fullscreen") {
            bool b = false;
            ok = flag(&b);
            opt.bFullscreen = true;
            opt.bFullscreenGiven = true;
        } else if (name == "--headless") {
            ok = flag(&opt.bHeadless);
        } else if (name == "--timedemo") {
            ok = flag(&opt.bTimedemo);
        } else if (name == "--nosound") {
            ok = flag(&opt.bNoSound);
        } else if (name == "--config") {
            ok = value(&opt.strConfig);
        } else if (name == "--set") {
            std::string v;
            ok = value(&v);
            if (ok) opt.sets.push_back(v);
        } else if (name == "--write-config") {
            ok = flag(&opt.bWriteConfig);
        } else if (name == "--force") {
            ok = flag(&opt.bForce);
        } else if (name == "--respawn-keeps-lives" || name == "--restart") {
            bool b = false;
            ok = flag(&b);
            opt.rules.push_back(name == "--restart" ? "restart" : "respawn_keeps_lives");
        } else if (name == "--about") {
            ok = flag(&opt.bAbout);
        } else if (name == "--help") {
            ok = flag(&opt.bHelp);
        } else if (name == "--version") {
            ok = flag(&opt.bVersion);
        } else if (name == "--data") {
            ok = value(&opt.strDataDir);
        } else if (name == "--demo") {
            ok = value(&opt.strDemo);
        } else if (name == "--record") {
            ok = value(&opt.strRecord);
        } else if (name == "--trace") {
            ok = value(&opt.strTrace);
        } else if (name == "--info") {
            ok = value(&opt.strInfo);
        } else if (name == "--verify") {
            ok = value(&opt.strVerify);
        } else if (name == "--expect") {
            ok = value(&opt.strExpect);
        } else if (name == "--json") {
            ok = flag(&opt.bJson);
        } else if (name == "--render") {
            ok = value(&opt.strRender);
        } else if (name == "--output") {
            ok = value(&opt.strOutput);
        } else if (name == "--scale") {
            std::string v;
            int32_t n = 0;
            ok = value(&v);
            if (ok && (!ParseCount(v, &n) || n < 1 || n > CVideoRender::kMaxScale)) {
                *error = "--scale needs a whole factor from 1 to " + std::to_string(CVideoRender::kMaxScale) +
                         ", not '" + v + "'";
                ok = false;
            }
            if (ok) opt.nScale = n;
        } else if (name == "--frames") {
            std::string v;
            int32_t n = 0;
            ok = value(&v);
            if (ok && !ParseCount(v, &n)) {
                *error = "--frames needs a count (0 to 2147483647), not '" + v + "'";
                ok = false;
            }
            if (ok) opt.nFrames = n;
        } else {
            *error = "unknown option '" + arg + "'";
            ok = false;
        }
        if (!ok) return false;
    }
    if (opt.bHelp || opt.bVersion || opt.bAbout) {
        *out = opt;
        return true;
    }
    if (opt.bForce && !opt.bWriteConfig) {
        *error = "--force goes with --write-config";
        return false;
    }
    if (opt.bWriteConfig) {
        *out = opt;
        return true;
    }
    if (!opt.strRender.empty()) {
        if (!opt.strInfo.empty() || !opt.strVerify.empty()) {
            *error = "--render does not go with --info or --verify";
            return false;
        }
        if (!opt.strDemo.empty() || opt.bTimedemo || !opt.strRecord.empty() || !opt.rules.empty()) {
            *error = "--render plays the replay as it was recorded: no --demo, --timedemo, --record or rule options";
            return false;
        }
        VideoFormat format;
        if (opt.strOutput.empty()) {
            *error = "--render needs --output FILE (.mp4, .webm, .gif or .mkv)";
            return false;
        }
        if (!VideoFormatOf(opt.strOutput, &format)) {
            *error = "--output " + opt.strOutput + ": the name must end in .mp4, .webm, .gif or .mkv";
            return false;
        }
        // The replay played headless, as --demo plays it.
        opt.strDemo = opt.strRender;
        opt.bHeadless = true;
    } else if (!opt.strOutput.empty() || opt.nScale) {
        *error = std::string(opt.strOutput.empty() ? "--scale" : "--output") + " goes with --render";
        return false;
    }
    if (!opt.strInfo.empty() || !opt.strVerify.empty()) {
        const char* tool = opt.strInfo.empty() ? "--verify" : "--info";
        if (!opt.strInfo.empty() && !opt.strVerify.empty()) {
            *error = "--info and --verify do not go together";
            return false;
        }
        if (!opt.strDemo.empty() || opt.bTimedemo || opt.nFrames || !opt.strRecord.empty() || !opt.rules.empty()) {
            *error = std::string(tool) + " plays the replay as it was recorded: no --demo, --timedemo, --frames, "
                     "--record or rule options";
            return false;
        }
        // The replay played headless, as --demo plays it.
        opt.strDemo = opt.strInfo.empty() ? opt.strVerify : opt.strInfo;
        opt.bHeadless = true;
    }
    if (opt.bJson && opt.strInfo.empty()) {
        *error = "--json goes with --info";
        return false;
    }
    if (!opt.strExpect.empty() && opt.strVerify.empty()) {
        *error = "--expect goes with --verify";
        return false;
    }
    if (opt.bTimedemo) {
        if (opt.strDemo.empty()) {
            *error = "--timedemo needs --demo FILE";
            return false;
        }
        // Headless unless a window was asked for (the last of --windowed
        // and --fullscreen counts).
        if (!bWindowedAsked || opt.bFullscreen) opt.bHeadless = true;
    }
    if (opt.bHeadless && opt.strDemo.empty() && !opt.nFrames) {
        *error = "--headless needs --demo FILE or --frames N";
        return false;
    }
    if (opt.docArgs.size() > 1) {
        *error = "only one document may be named, not '" + opt.docArgs[1] + "'";
        return false;
    }
    *out = opt;
    return true;
}

std::string PexaUsage() {
    return "Usage: pexa [OPTION]... [FILE]\n"
           "A 640x480 arcade shooting game: walk with the arrow keys, aim with the mouse,\n"
           "fire with the left button, load with the right, keypad 1-4 choose the weapon.\n"
           "\n"
           "  --fullscreen     play full screen (the default)\n"
           "  --windowed       play in a window\n"
           "  --data DIR       read the pictures and sounds from DIR (default: the\n"
           "                   first holding back.bmp of the working directory,\n"
           "                   the installed data folder and the build tree's data\n"
           "                   next to the program)\n"
           "  --headless       no window, no sound output, ticks back to back\n"
           "                   (needs --demo or --frames)\n"
           "  --demo FILE      play the input recorded in FILE\n"
           "  --record FILE    record the input of this game into FILE\n"
           "  --trace FILE     write the game state after every tick into FILE\n"
           "  --frames N       stop after N ticks\n"
           "  --info FILE      play the replay FILE headless and print its header,\n"
           "                   length, options and the summary of each game\n"
           "  --json           with --info: print one JSON object instead\n"
           "  --verify FILE    play the replay FILE headless and check it: exit 0 when\n"
           "                   it is well formed (and its summary is the one claimed),\n"
           "                   3 when the summary differs, 2 for a bad replay\n"
           "  --expect SUMMARY.json\n"
           "                   with --verify: the summaries claimed (the games' list,\n"
           "                   one game, or what --info --json prints)\n"
           "  --render FILE    play the replay FILE headless and render every tick's\n"
           "                   frame and sound into a video with ffmpeg (needs --output)\n"
           "  --output VIDEO   with --render: the video, by its extension .mp4 (H.264,\n"
           "                   AAC), .webm (VP9, Opus), .gif (no sound) or .mkv\n"
           "                   (lossless FFV1, FLAC)\n"
           "  --scale N        with --render: each pixel N x N (1 to 8; default 2,\n"
           "                   1280x960)\n"
           "  --nosound        do not open the sound device: play without sound\n"
           "  --config FILE    read the settings from FILE (default:\n"
           "                   $XDG_CONFIG_HOME/pexa/pexa.ini, ~/.config/pexa/pexa.ini)\n"
           "  --set SECTION.KEY=VALUE\n"
           "                   override one setting for this run (repeatable)\n"
           "  --write-config   write the settings file with every default and exit\n"
           "                   (never over an existing file unless --force is given)\n"
           "  --force          with --write-config: replace an existing file\n"
           "  --respawn-keeps-lives\n"
           "                   optional rule: the respawn after a hit takes no life\n"
           "  --restart        optional rule: Enter on the game-over screen starts a\n"
           "                   new game\n"
           "  --timedemo       run the demo headless as fast as possible and print\n"
           "                   the speed; with --windowed in a window, also printing\n"
           "                   the present's times and how frames reach the screen\n"
           "  --about          show the about box and exit\n"
           "  --help           show this help and exit\n"
           "  --version        show the version and exit\n"
           "\n"
           "FILE is the document to open; the game keeps nothing in it.\n"
           "P or Pause pauses, F1 shows the keys, - and = change the volume, M mutes\n"
           "(both kept in the settings file). Alt+Enter switches between full screen\n"
           "and window; F12 saves the screen as pexa-NNNN.bmp in the pictures folder's\n"
           "pexa folder (~/Pictures/pexa unless user-dirs.dirs or [paths] screenshots\n"
           "names another).\n";
}
