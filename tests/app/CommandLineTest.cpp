// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options: a table of argument lists that parse, with what
// they give, and of lists that must be refused.
#include <gtest/gtest.h>

#include <functional>

#include "app/CommandLine.h"

namespace {

// One list that must parse, with the checks for it. Each case looks only at the members its
// arguments bear on, so a new default elsewhere in PexaOptions leaves most cases alone.
struct Good {
    // The arguments without the program's name in front: an empty list stands for a start with no
    // arguments, and a first word such as game.pexa is already a document.
    std::vector<std::string> args;
    // Runs only once the list has parsed, on options that no other case has touched.
    std::function<void(const PexaOptions&)> check;
};

// Each list is parsed into fresh options and then handed to its own check. Words that are not
// options are not judged here but collected in docArgs, in the order given.
TEST(CommandLine, AcceptsTheOptionsAndLeavesTheRestToTheFramework) {
    const std::vector<Good> cases = {
        {{}, [](const PexaOptions& o) {
             // The defaults that later cases build on: --fullscreen changes nothing by itself and
             // matters only after --windowed, which it takes back.
             EXPECT_TRUE(o.bFullscreen);
             EXPECT_FALSE(o.bHeadless);
             EXPECT_TRUE(o.strDataDir.empty());
             EXPECT_FALSE(o.nFrames);
             EXPECT_TRUE(o.docArgs.empty());
         }},
        {{"--windowed"}, [](const PexaOptions& o) { EXPECT_FALSE(o.bFullscreen); }},
        {{"--windowed", "--fullscreen"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bFullscreen); }},
        {{"--data", "some dir"}, [](const PexaOptions& o) { EXPECT_EQ(o.strDataDir, "some dir"); }},
        {{"--data=d"}, [](const PexaOptions& o) { EXPECT_EQ(o.strDataDir, "d"); }},
        {{"--headless", "--demo", "a.demo", "--trace", "t.jsonl", "--frames", "0"},
         [](const PexaOptions& o) {
             EXPECT_TRUE(o.bHeadless);
             EXPECT_EQ(o.strDemo, "a.demo");
             EXPECT_EQ(o.strTrace, "t.jsonl");
             // Zero is a valid count, not a missing one. The accepted range runs from 0 to
             // 2147483647, the largest 32-bit signed value; -1 and 2147483648 are refused in the
             // table below.
             EXPECT_EQ(o.nFrames, 0);
         }},
        {{"--headless", "--frames", "2147483647"},
         [](const PexaOptions& o) { EXPECT_EQ(o.nFrames, 2147483647); }},
        {{"--record", "r.demo", "--windowed"}, [](const PexaOptions& o) {
             EXPECT_EQ(o.strRecord, "r.demo");
             EXPECT_FALSE(o.bHeadless);
         }},
        {{"--timedemo", "--demo", "a.demo"}, [](const PexaOptions& o) {
             EXPECT_TRUE(o.bTimedemo);
             EXPECT_TRUE(o.bHeadless);  // a timedemo runs headless unless a window is asked for
         }},
        {{"--timedemo", "--windowed", "--demo", "a.demo"}, [](const PexaOptions& o) {
             EXPECT_TRUE(o.bTimedemo);
             // An explicit --windowed overrides the headless default of a timedemo. Order decides
             // in the next two cases: a later --headless wins over --windowed, and a later
             // --fullscreen takes --windowed back, so that the default applies again.
             EXPECT_FALSE(o.bHeadless);
             EXPECT_FALSE(o.bFullscreen);
         }},
        {{"--windowed", "--timedemo", "--demo", "a.demo", "--headless"},
         [](const PexaOptions& o) { EXPECT_TRUE(o.bHeadless); }},
        {{"--windowed", "--fullscreen", "--timedemo", "--demo", "a.demo"},
         [](const PexaOptions& o) { EXPECT_TRUE(o.bHeadless); }},
        {{"game.pexa"}, [](const PexaOptions& o) { EXPECT_EQ(o.docArgs, std::vector<std::string>{"game.pexa"}); }},
        {{"--", "--windowed"}, [](const PexaOptions& o) {
             // After "--" nothing is read as an option, so the window mode keeps its default and
             // the word becomes a document.
             EXPECT_TRUE(o.bFullscreen);
             EXPECT_EQ(o.docArgs, std::vector<std::string>{"--windowed"});
         }},
        {{"-"}, [](const PexaOptions& o) { EXPECT_EQ(o.docArgs, std::vector<std::string>{"-"}); }},
        {{"--about"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bAbout); }},
        {{"--nosound"}, [](const PexaOptions& o) {
             EXPECT_TRUE(o.bNoSound);
             // Silence does not imply headless, nor does headless set bNoSound, as the case after
             // this shows.
             EXPECT_FALSE(o.bHeadless);
         }},
        {{"--headless", "--frames", "1"}, [](const PexaOptions& o) { EXPECT_FALSE(o.bNoSound); }},
        {{"--help", "--frames", "1"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bHelp); }},
        {{"--version", "--headless"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bVersion); }},
        {{"--info", "a.demo", "--json"}, [](const PexaOptions& o) {
             EXPECT_EQ(o.strDemo, "a.demo");  // played headless as --demo plays it
             // Set without --headless on the command line. --info, --verify and --render all put
             // their replay into strDemo, the member --demo fills, which is why the table below
             // refuses them together with --demo.
             EXPECT_TRUE(o.bHeadless);
             EXPECT_TRUE(o.bJson);
         }},
        {{"--verify", "a.demo", "--expect", "s.json"}, [](const PexaOptions& o) {
             EXPECT_EQ(o.strDemo, "a.demo");
             EXPECT_TRUE(o.bHeadless);
             EXPECT_EQ(o.strExpect, "s.json");
         }},
        {{"--render", "a.demo", "--output", "clip.MP4"}, [](const PexaOptions& o) {
             EXPECT_EQ(o.strDemo, "a.demo");
             EXPECT_TRUE(o.bHeadless);
             // The ending is matched without regard to case, and the name is kept as typed. A bare
             // ".mp4" is refused below, since no name stands before the ending.
             EXPECT_EQ(o.strOutput, "clip.MP4");
             EXPECT_FALSE(o.nScale);  // the default is the render's
         }},
        {{"--render=a.demo", "--output=c.gif", "--scale", "8", "--frames", "5", "--nosound"},
         [](const PexaOptions& o) {
             // The top of the range 1 to 8; 0, 9 and 1.5 are refused below.
             EXPECT_EQ(o.nScale, 8);
             EXPECT_EQ(o.nFrames, 5);
             EXPECT_TRUE(o.bNoSound);
         }},
        // GNU forms: short -h and -V, unambiguous beginnings, both value forms,
        // documents anywhere among the options and after "--".
        {{"-h"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bHelp); }},
        {{"-V"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bVersion); }},
        {{"-hV"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bHelp && o.bVersion); }},
        {{"--vers"}, [](const PexaOptions& o) { EXPECT_TRUE(o.bVersion); }},
        {{"--win"}, [](const PexaOptions& o) { EXPECT_FALSE(o.bFullscreen); }},
        {{"--head", "--fr=7", "--tr", "t"}, [](const PexaOptions& o) {
             // A beginning is enough once it fits a single option: "--head" parts from --help at
             // its third letter, while "--re" fits four options and is refused below.
             EXPECT_TRUE(o.bHeadless);
             EXPECT_EQ(o.nFrames, 7);
             EXPECT_EQ(o.strTrace, "t");
         }},
        {{"--respawn", "--resta"}, [](const PexaOptions& o) {
             // Rules are collected in the order given, under names with underscores rather than
             // the option's hyphens.
             EXPECT_EQ(o.rules, (std::vector<std::string>{"respawn_keeps_lives", "restart"}));
         }},
        {{"--set", "sound.volume=4", "--set=keys.up=Up, W"}, [](const PexaOptions& o) {
             // --set adds to the list each time instead of replacing the last value. Only the
             // first "=" after the option's name separates: "--set=keys.up=Up, W" gives
             // "keys.up=Up, W", with its own "=", comma and space kept.
             EXPECT_EQ(o.sets, (std::vector<std::string>{"sound.volume=4", "keys.up=Up, W"}));
         }},
        {{"--demo", "--headless", "--frames", "1"}, [](const PexaOptions& o) {
             EXPECT_EQ(o.strDemo, "--headless");  // a value is the next argument, whatever it is
             EXPECT_FALSE(o.bHeadless);
         }},
        {{"--data=a=b"}, [](const PexaOptions& o) { EXPECT_EQ(o.strDataDir, "a=b"); }},
        {{"doc.pexa", "--windowed"}, [](const PexaOptions& o) {
             // A document does not end the options: --windowed after it still counts.
             EXPECT_EQ(o.docArgs, std::vector<std::string>{"doc.pexa"});
             EXPECT_FALSE(o.bFullscreen);
         }},
        {{"--windowed", "--", "-h"}, [](const PexaOptions& o) {
             EXPECT_FALSE(o.bHelp);
             EXPECT_EQ(o.docArgs, std::vector<std::string>{"-h"});
         }},
        {{""}, [](const PexaOptions& o) { EXPECT_EQ(o.docArgs, std::vector<std::string>{""}); }},
    };
    for (const Good& c : cases) {
        std::string joined;
        // The brackets show where each argument starts and ends, so an empty one appears as [] in
        // a failure's trace.
        for (const auto& a : c.args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        PexaOptions o;
        std::string error;
        // A refused list ends the whole test here, because its check would read options that were
        // never properly filled; the cases after it do not run.
        ASSERT_TRUE(ParsePexaCommandLine(c.args, &o, &error)) << error;
        c.check(o);
    }
}

// Each list is paired with a piece of the message it must give, so that a list refused for the
// wrong reason fails too. Messages about values use the option's full name even when it was
// shortened ("--fra" gives "--frames needs a value"), while unknown and ambiguous options are
// quoted as typed; in a group such as "-hx" only the unknown letter is named.
TEST(CommandLine, RefusesBadValuesUnknownOptionsAndMismatches) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames", "abc"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "+5"}, "--frames"},
        {{"--frames", "1e3"}, "--frames"},
        {{"--frames", "2147483648"}, "--frames"},
        {{"--frames", ""}, "--frames"},
        {{"--frames"}, "--frames needs a value"},
        {{"--demo"}, "--demo needs a value"},
        {{"--data="}, "--data"},
        {{"--trace", ""}, "--trace"},
        {{"--windowed=yes"}, "takes no value"},
        {{"--nosound=1"}, "--nosound takes no value"},
        {{"--speed", "2"}, "unknown option '--speed'"},
        {{"-w"}, "unknown option '-w'"},
        {{"--headless"}, "--headless needs"},
        {{"--timedemo"}, "--timedemo needs --demo"},
        {{"a.pexa", "b.pexa"}, "only one document"},
        {{"--info"}, "--info needs a value"},
        {{"--info", "a.demo", "--verify", "a.demo"}, "do not go together"},
        {{"--info", "a.demo", "--demo", "b.demo"}, "no --demo"},
        {{"--verify", "a.demo", "--restart"}, "rule options"},
        {{"--json", "--headless", "--demo", "a.demo"}, "--json goes with --info"},
        {{"--expect", "s.json", "--info", "a.demo"}, "--expect goes with --verify"},
        {{"--render", "a.demo"}, "--render needs --output"},
        {{"--render", "a.demo", "--output", "clip.avi"}, "must end in .mp4, .webm, .gif or .mkv"},
        {{"--render", "a.demo", "--output", ".mp4"}, "must end in"},
        {{"--render", "a.demo", "--output", "c.mp4", "--scale", "0"}, "--scale needs a whole factor from 1 to 8"},
        {{"--render", "a.demo", "--output", "c.mp4", "--scale", "9"}, "--scale needs"},
        {{"--render", "a.demo", "--output", "c.mp4", "--scale", "1.5"}, "--scale needs"},
        {{"--render", "a.demo", "--output", "c.mp4", "--record", "r.demo"}, "no --demo, --timedemo, --record"},
        {{"--render", "a.demo", "--output", "c.mp4", "--demo", "b.demo"}, "no --demo"},
        {{"--render", "a.demo", "--output", "c.mp4", "--respawn-keeps-lives"}, "rule options"},
        {{"--render", "a.demo", "--output", "c.mp4", "--info", "a.demo"}, "--render does not go with --info"},
        {{"--headless", "--demo", "a.demo", "--output", "c.mp4"}, "--output goes with --render"},
        {{"--headless", "--demo", "a.demo", "--scale", "2"}, "--scale goes with --render"},
        // Beginnings that name more than one option, letters no option has,
        // values where none go, and abbreviations named by their full name.
        {{"--re", "x"}, "option '--re' is ambiguous (--record, --render, --respawn-keeps-lives, --restart)"},
        {{"--d=x"}, "option '--d=x' is ambiguous (--data, --demo)"},
        {{"--verss"}, "unknown option '--verss'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-hx"}, "unknown option '-x'"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--vers=1"}, "--version takes no value"},
        {{"--fra"}, "--frames needs a value"},
        {{"--fra="}, "--frames needs a non-empty value"},
        {{"--fr", "x"}, "--frames needs a count"},
        {{"a.pexa", "--", "b.pexa"}, "only one document"},
    };
    for (const auto& [args, message] : cases) {
        std::string joined;
        for (const auto& a : args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        PexaOptions o;
        std::string error;
        // Unlike the test above, a failure here does not stop the loop, so one run reports every
        // wrong case.
        EXPECT_FALSE(ParsePexaCommandLine(args, &o, &error));
        // The piece may stand anywhere in the message, so wording around it can change without
        // touching the table.
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

}  // namespace
