// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <climits>

#include "app/Render.h"

namespace {

// A decimal count: digits only, no sign, at most INT32_MAX.
bool ParseCount(const std::string& text, int32_t* out) {
    // Ten digits is the length of INT32_MAX, and 9999999999 still fits an int64_t, so the sum
    // below cannot overflow. The length is counted before the value, so a number padded with zeros
    // to eleven digits is refused too. *out is left untouched on failure.
    if (text.empty() || text.size() > 10) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Ten digits can still be too much: 2147483647 passes, 2147483648 stops here.
    if (value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

namespace {

// What the options given so far have set.
struct ParseState {
    PexaOptions opt;
    // Stays true when a later --fullscreen overrides the window, so it has to be read together
    // with opt.bFullscreen.
    bool bWindowedAsked = false;  // --windowed given (a timed demo in a window)
};

// One option: its long name, whether it takes a value, its short letter (0:
// none) and what it sets. A value option's value is never empty here.
struct OptionSpec {
    const char* name;
    bool bValue;
    char shortName;
    // Returns false with *error set when the value is bad. The table's lambdas capture nothing,
    // which lets them convert to this plain function pointer; what they change goes through s.
    bool (*apply)(ParseState& s, const std::string& value, std::string* error);
};

// A row's index is its identity: getopt_long reports row i as kLongBase + i, and the lookup goes
// back by the same sum. Rows may be added or moved freely as long as nothing else stores an index.
// The one-line rows use the value of the assignment, or the comma operator, to return true.
const OptionSpec kOptions[] = {
    {"fullscreen", false, 0, [](ParseState& s, const std::string&, std::string*) {
         s.opt.bFullscreen = true;
         s.opt.bFullscreenGiven = true;
         return true;
     }},
    {"windowed", false, 0, [](ParseState& s, const std::string&, std::string*) {
         s.opt.bFullscreen = false;
         // Marks the choice as made on the command line, since bFullscreen alone cannot tell its
         // default true from a given --fullscreen. Of --windowed and --fullscreen the last one
         // given wins.
         s.opt.bFullscreenGiven = true;
         s.bWindowedAsked = true;
         return true;
     }},
    {"data", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strDataDir = v, true; }},
    {"headless", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bHeadless = true; }},
    {"demo", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strDemo = v, true; }},
    {"record", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strRecord = v, true; }},
    {"trace", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strTrace = v, true; }},
    {"frames", true, 0, [](ParseState& s, const std::string& v, std::string* error) {
         int32_t n = 0;
         if (!ParseCount(v, &n)) {
             *error = "--frames needs a count (0 to 2147483647), not '" + v + "'";
             return false;
         }
         // nFrames is an optional, so --frames 0 counts as given in the checks further down,
         // unlike no --frames at all.
         s.opt.nFrames = n;
         return true;
     }},
    {"info", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strInfo = v, true; }},
    {"json", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bJson = true; }},
    {"verify", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strVerify = v, true; }},
    {"expect", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strExpect = v, true; }},
    {"render", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strRender = v, true; }},
    {"output", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strOutput = v, true; }},
    {"scale", true, 0, [](ParseState& s, const std::string& v, std::string* error) {
         int32_t n = 0;
         // ParseCount accepts 0, which is no usable factor, hence the lower bound here.
         if (!ParseCount(v, &n) || n < 1 || n > CVideoRender::kMaxScale) {
             *error = "--scale needs a whole factor from 1 to " + std::to_string(CVideoRender::kMaxScale) +
                      ", not '" + v + "'";
             return false;
         }
         s.opt.nScale = n;
         return true;
     }},
    {"nosound", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bNoSound = true; }},
    {"config", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.strConfig = v, true; }},
    {"set", true, 0, [](ParseState& s, const std::string& v, std::string*) { return s.opt.sets.push_back(v), true; }},
    {"write-config", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bWriteConfig = true; }},
    {"force", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bForce = true; }},
    {"respawn-keeps-lives", false, 0, [](ParseState& s, const std::string&, std::string*) {
         return s.opt.rules.push_back("respawn_keeps_lives"), true;
     }},
    {"restart", false, 0, [](ParseState& s, const std::string&, std::string*) {
         return s.opt.rules.push_back("restart"), true;
     }},
    {"timedemo", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bTimedemo = true; }},
    {"about", false, 0, [](ParseState& s, const std::string&, std::string*) { return s.opt.bAbout = true; }},
    {"help", false, 'h', [](ParseState& s, const std::string&, std::string*) { return s.opt.bHelp = true; }},
    {"version", false, 'V', [](ParseState& s, const std::string&, std::string*) { return s.opt.bVersion = true; }},
};
// Taken from the array itself, so a new row reaches both the getopt_long table and the lookup
// without another change.
constexpr int kOptionCount = int(sizeof kOptions / sizeof kOptions[0]);
// getopt_long's value for kOptions[i]: past every character.
constexpr int kLongBase = 256;

// The options whose names begin with the argument's "--name" part, when it
// names none exactly.
std::vector<std::string> Candidates(const std::string& arg) {
    // Cuts off the two dashes and any "=value". In "--data=DIR" the '=' is at 6, so 6 - 2 = 4
    // characters from position 2 give "data".
    std::string name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    std::vector<std::string> found;
    for (const OptionSpec& o : kOptions) {
        // An exact name is not ambiguous even if it also begins another option's name, so no
        // candidates are offered.
        if (name == o.name) return {};
        // rfind(name, 0) can match at position 0 alone, which makes it a test for the beginning.
        // An empty name would begin every option and is kept out. "re" finds --record, --render,
        // --respawn-keeps-lives and --restart, in the table's order.
        if (!name.empty() && std::string(o.name).rfind(name, 0) == 0) found.push_back(std::string("--") + o.name);
    }
    return found;
}

// The options of args read with getopt_long into state; false with the
// message for an unknown, ambiguous or misused option.
bool ReadOptions(const std::vector<std::string>& args, ParseState* state, std::string* error) {
    // getopt_long wants a mutable argv with the program's name first.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("pexa");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken once storage is filled, and storage must not change from here on:
    // argv, and later optarg, point into its strings. That is why the results are copied into
    // std::string wherever they are kept.
    for (std::string& a : storage) argv.push_back(a.data());
    // argv ends with a null pointer as main's does; argc does not count it.
    argv.push_back(nullptr);
    const int argc = int(storage.size());

    std::vector<option> longOptions;
    // With the leading '-' getopt_long hands over a plain argument as option 1 where it stands
    // instead of moving it to the end. The loop below relies on argv keeping its order to find the
    // argument it has just read. The ':' makes a missing value come back as ':' and not as '?', so
    // the two mistakes get different messages.
    std::string shortOptions = "-:";  // arguments in order; ':' for a missing value
    for (int i = 0; i < kOptionCount; ++i) {
        // The null flag pointer makes getopt_long return the last member, kLongBase + i, instead
        // of storing it somewhere.
        longOptions.push_back({kOptions[i].name, kOptions[i].bValue ? required_argument : no_argument, nullptr,
                               kLongBase + i});
        // With the table as it stands the string ends up as "-:hV".
        if (kOptions[i].shortName) {
            shortOptions += kOptions[i].shortName;
            if (kOptions[i].bValue) shortOptions += ':';
        }
    }
    // getopt_long finds the end of the table by this row of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // Finds the row for a value from getopt_long or for optopt. 256 is kOptions[0], while 'h' is
    // below kLongBase and is found by its letter. Null for anything else, such as the optopt of 0
    // left by an unknown or ambiguous long option.
    auto specOf = [](int c) -> const OptionSpec* {
        if (c >= kLongBase && c < kLongBase + kOptionCount) return &kOptions[c - kLongBase];
        for (const OptionSpec& o : kOptions)
            if (o.shortName && o.shortName == c) return &o;
        return nullptr;
    };

    // Keeps getopt_long from printing its own messages; the caller gets the text in *error
    // instead.
    opterr = 0;
    optind = 0;  // a fresh scan (the parser may run more than once)
    for (;;) {
        // optind moves past the argument, and past its value, during the call, so the place is
        // noted beforehand for the messages. At the start optind is 0 although reading begins at
        // argv[1], hence the 1.
        const int before = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1) break;
        // The argument just read (a short option's cluster or a long option).
        const std::string arg = argv[std::min(before, argc - 1)];
        // A word that is neither an option nor an option's value. How many are allowed is checked
        // by the caller, not here.
        if (c == 1) {
            state->opt.docArgs.push_back(optarg);
            continue;
        }
        if (c == ':' || c == '?') {
            // optopt holds the value of the option at fault. The order of the branches matters: a
            // missing value comes first, then a value given to a flag. "--json=x" lands in the
            // second, because its optopt is 256 or more and so differs from the row's shortName.
            // What remains has no row: an ambiguous beginning, an unknown long name, or an unknown
            // letter, where only the letter is named even if it stood in a cluster.
            const OptionSpec* spec = specOf(optopt);
            if (c == ':' && spec) {
                *error = std::string("--") + spec->name + " needs a value";
            } else if (spec && spec->shortName != optopt) {
                *error = std::string("--") + spec->name + " takes no value";
            } else if (arg.rfind("--", 0) == 0 && Candidates(arg).size() > 1) {
                std::string names;
                // The separator goes before each name but the first, as in "--record, --render".
                for (const std::string& n : Candidates(arg)) names += (names.empty() ? "" : ", ") + n;
                *error = "option '" + arg + "' is ambiguous (" + names + ")";
            } else if (arg.rfind("--", 0) == 0) {
                *error = "unknown option '" + arg + "'";
            } else {
                *error = std::string("unknown option '-") + char(optopt) + "'";
            }
            return false;
        }
        const OptionSpec* spec = specOf(c);
        if (!spec) {
            *error = "unknown option '" + arg + "'";
            return false;
        }
        // optarg is null for an option without a value, and a std::string must not be built from a
        // null pointer.
        const std::string value = spec->bValue && optarg ? optarg : "";
        // "--data=" reaches this point with an empty value. Refusing it keeps the rule that an
        // empty string in PexaOptions means the option was not given, which the checks in
        // ParsePexaCommandLine depend on.
        if (spec->bValue && value.empty()) {
            *error = std::string("--") + spec->name + " needs a non-empty value";
            return false;
        }
        // The option's own check failed and has already written the message.
        if (!spec->apply(*state, value, error)) return false;
    }
    // After "--": every argument left is a document.
    for (int i = optind; i < argc; ++i) state->opt.docArgs.push_back(argv[i]);
    return true;
}

}  // namespace

// Reads the options into a local state first and then applies the rules on what goes together,
// stopping at the first one broken. *out is written only just before a true return, so after a
// failure it still holds what the caller put there. The order of the checks matters, because some
// fill in strDemo and bHeadless for later ones.
bool ParsePexaCommandLine(const std::vector<std::string>& args, PexaOptions* out,
                          std::string* error) {
    ParseState state;
    if (!ReadOptions(args, &state, error)) return false;
    PexaOptions& opt = state.opt;
    const bool bWindowedAsked = state.bWindowedAsked;
    // These win over any combination: "--help --force" succeeds although --force alone does not.
    // An unknown option or a bad value has still failed before this, in ReadOptions.
    if (opt.bHelp || opt.bVersion || opt.bAbout) {
        *out = opt;
        return true;
    }
    if (opt.bForce && !opt.bWriteConfig) {
        *error = "--force goes with --write-config";
        return false;
    }
    // Returns before the replay, headless and document checks, so options that have no bearing on
    // writing the settings are not held against the user.
    if (opt.bWriteConfig) {
        *out = opt;
        return true;
    }
    if (!opt.strRender.empty()) {
        // Has to come before strDemo is filled in below. Otherwise the --info and --verify block
        // would find a demo set and complain of a --demo the user never typed.
        if (!opt.strInfo.empty() || !opt.strVerify.empty()) {
            *error = "--render does not go with --info or --verify";
            return false;
        }
        // --frames is not in this list, so it may go with --render, whereas --info and --verify
        // refuse it.
        if (!opt.strDemo.empty() || opt.bTimedemo || !opt.strRecord.empty() || !opt.rules.empty()) {
            *error = "--render plays the replay as it was recorded: no --demo, --timedemo, --record or rule options";
            return false;
        }
        // Only asked for to learn whether the file name's ending is a known one; the format itself
        // is not passed on from here.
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
        // Together with strDemo this meets the later rule that --headless needs a demo or a count
        // of ticks.
        opt.bHeadless = true;
    } else if (!opt.strOutput.empty() || opt.nScale) {
        *error = std::string(opt.strOutput.empty() ? "--scale" : "--output") + " goes with --render";
        return false;
    }
    if (!opt.strInfo.empty() || !opt.strVerify.empty()) {
        // The option the messages name. If both were given, the next check ends the matter before
        // it is used.
        const char* tool = opt.strInfo.empty() ? "--verify" : "--info";
        if (!opt.strInfo.empty() && !opt.strVerify.empty()) {
            *error = "--info and --verify do not go together";
            return false;
        }
        // Tests what the user gave, so it must run before strDemo is set below. nFrames is tested
        // for being present and not for its value, which refuses --frames 0 as well.
        if (!opt.strDemo.empty() || opt.bTimedemo || opt.nFrames || !opt.strRecord.empty() || !opt.rules.empty()) {
            *error = std::string(tool) + " plays the replay as it was recorded: no --demo, --timedemo, --frames, "
                     "--record or rule options";
            return false;
        }
        // The replay played headless, as --demo plays it.
        opt.strDemo = opt.strInfo.empty() ? opt.strVerify : opt.strInfo;
        opt.bHeadless = true;
    }
    // --json and --expect each belong to one tool, so they are refused with --render or an
    // ordinary game as well.
    if (opt.bJson && opt.strInfo.empty()) {
        *error = "--json goes with --info";
        return false;
    }
    if (!opt.strExpect.empty() && opt.strVerify.empty()) {
        *error = "--expect goes with --verify";
        return false;
    }
    // --render, --info and --verify have already refused --timedemo, so strDemo here can only come
    // from --demo. "--timedemo" alone runs headless, as does "--timedemo --windowed --fullscreen",
    // where bFullscreen is true again. "--timedemo --fullscreen --windowed" gets a window.
    if (opt.bTimedemo) {
        if (opt.strDemo.empty()) {
            *error = "--timedemo needs --demo FILE";
            return false;
        }
        // Headless unless a window was asked for (the last of --windowed
        // and --fullscreen counts).
        if (!bWindowedAsked || opt.bFullscreen) opt.bHeadless = true;
    }
    // Comes after the blocks above because they may turn bHeadless on themselves. --frames 0 is
    // enough to pass, since the optional then holds a value.
    if (opt.bHeadless && opt.strDemo.empty() && !opt.nFrames) {
        *error = "--headless needs --demo FILE or --frames N";
        return false;
    }
    // Counts the words found between the options together with those after "--". docArgs[1] is the
    // first one too many: for "a b c" the message names 'b'.
    if (opt.docArgs.size() > 1) {
        *error = "only one document may be named, not '" + opt.docArgs[1] + "'";
        return false;
    }
    *out = opt;
    return true;
}

// The literals are joined into one string when compiled, so nothing here follows the code. A new
// row in kOptions, another default or a changed CVideoRender::kMaxScale (the "1 to 8" of --scale)
// has to be written in by hand. The description column starts at the same place in each entry, and
// a name too long for it puts its text on the next line.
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
           "  -h, --help       show this help and exit\n"
           "  -V, --version    show the version, copyright and licence and exit\n"
           "\n"
           "FILE is the document to open; the game keeps nothing in it.\n"
           "P or Pause pauses, F1 shows the keys, - and = change the volume, M mutes\n"
           "(both kept in the settings file). Alt+Enter switches between full screen\n"
           "and window; F12 saves the screen as pexa-NNNN.bmp in the pictures folder's\n"
           "pexa folder (~/Pictures/pexa unless user-dirs.dirs or [paths] screenshots\n"
           "names another).\n"
           "\n"
           "A long option may be shortened to any beginning that names it alone.\n"
           "The manual page (man 6 pexa) tells more, the settings among it.\n";
}

// Only the first line depends on the argument. "pexa " + version already makes a std::string, to
// which the joined literals are then added.
std::string PexaVersionText(const std::string& version) {
    return "pexa " + version +
           "\n"
           "Copyright (C) 2026 the pexa developers\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>;\n"
           "the generated pictures and sounds: CC0 1.0.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
