// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reach the comforts, the rules and the help screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/Setup.h"

namespace {

// Looks for the whole line, so a changed key order or spacing in the help fails the check, and a
// mere part of a line doesn't pass.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Setup, HelpListsTheLiveBindings) {
    std::vector<std::string> warnings;
    // No file is at this path, so the settings are the defaults with the listed assignments put
    // over them. The next check holds that a missing file isn't worth a warning.
    PexaSettings s = LoadPexaSettings("/nonexistent/pexa.ini", {"keys.up=I", "keys.quit=Q, Escape"}, &warnings);
    // The streamed message is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const std::vector<std::string> lines = HelpLines(s);
    EXPECT_TRUE(HasLine(lines, "Walk: I / Down, S / Left, A / Right, D"));
    EXPECT_TRUE(HasLine(lines, "Start: Return, Keypad Enter   Quit: Q, Escape"));
    const ComfortOptions c = ComfortOptionsFromSettings(s);
    // The key names become key codes in the order they were written: Q is 0x10 and Escape is 0x01.
    EXPECT_EQ(c.quitKeys, (std::vector<uint8_t>{0x10, 0x01}));
    EXPECT_EQ(c.helpLines, lines);
}

TEST(Setup, RulesAndSoundComeFromTheirSections) {
    std::vector<std::string> warnings;
    PexaSettings s = LoadPexaSettings("/nonexistent/pexa.ini",
                                      {"game.restart=on", "sound.volume=40", "sound.mute=yes",
                                       "game.pause_on_focus_loss=off"},
                                      &warnings);
    ASSERT_TRUE(warnings.empty());
    // The first member is respawn_keeps_lives and the second restart, so game.restart=on alone
    // gives {0, 1}.
    EXPECT_EQ(RulesFromSettings(s), (GameRules{0, 1}));
    EXPECT_EQ(RulesFromSettings(PexaSettings{}), GameRules{});
    const ComfortOptions c = ComfortOptionsFromSettings(s);
    EXPECT_EQ(c.nVolume, 40);
    EXPECT_TRUE(c.bMute);
    EXPECT_FALSE(c.bPauseOnFocusLoss);
}

// The values the command line gives are named, so that they are never
// written back; a --set that was refused names nothing.
TEST(Setup, TheCommandLineNamesTheSettingsItGives) {
    // The wanted names are compared in order. In the --set case "Sound.Volume=40" is named in
    // lower case and "keys.up = I" without its spaces, while "sound.volume=400" and the bare "x"
    // add nothing, which leaves two names from four entries.
    const struct {
        const char* what;
        std::function<void(PexaOptions&)> set;
        std::vector<std::string> want;
    } cases[] = {
        {"nothing", [](PexaOptions&) {}, {}},
        {"--set", [](PexaOptions& o) { o.sets = {"Sound.Volume=40", "keys.up = I", "sound.volume=400", "x"}; },
         {"sound.volume", "keys.up"}},
        {"--windowed", [](PexaOptions& o) { o.bFullscreenGiven = true; }, {"display.fullscreen"}},
        {"--nosound", [](PexaOptions& o) { o.bNoSound = true; }, {"sound.enabled"}},
        {"rules", [](PexaOptions& o) { o.rules = {"respawn_keeps_lives", "restart"}; },
         {"game.respawn_keeps_lives", "game.restart"}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, since set() changes only the fields it needs and the rest must
        // be at their defaults.
        PexaOptions options;
        c.set(options);
        EXPECT_EQ(CommandLineSettings(options), c.want) << c.what;
        // The run's configuration has to carry the same list, with default settings beside it, so
        // that the names come from the options alone.
        EXPECT_EQ(MakeRunConfig(options, PexaSettings{}).commandLineSettings, c.want) << c.what;
    }
}

// The marks are off unless asked for, and take the ring's colour and size.
TEST(Setup, MarksComeFromTheAccessibilitySection) {
    EXPECT_FALSE(MarkOptionsFromSettings(PexaSettings{}).Any());
    std::vector<std::string> warnings;
    PexaSettings s = LoadPexaSettings("/nonexistent/pexa.ini",
                                      {"accessibility.crosshair_outline=yes", "accessibility.crosshair_outline_colour=cyan",
                                       "accessibility.crosshair_outline_size=48"},
                                      &warnings);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    MarkOptions m = MarkOptionsFromSettings(s);
    EXPECT_TRUE(m.Any());
    EXPECT_TRUE(m.bCrosshair);
    EXPECT_FALSE(m.bShots);
    // Cyan has no red and full green and blue, so with red in the highest of the three bytes it is
    // 0x00FFFF.
    EXPECT_EQ(m.nCrosshairColour, 0x00FFFFu);
    EXPECT_EQ(m.nCrosshairSize, 48);
    // This load starts from the defaults again and replaces s, so the crosshair outline asked for
    // above is gone and the shot markers must turn Any() on by themselves.
    s = LoadPexaSettings("/nonexistent/pexa.ini", {"accessibility.enemy_shot_markers=on"}, &warnings);
    m = MarkOptionsFromSettings(s);
    EXPECT_TRUE(m.Any());
    EXPECT_FALSE(m.bCrosshair);
    EXPECT_TRUE(m.bShots);
}

// The run's configuration: the command line adds rules to the settings' and
// either may turn the sound off; its files and flags pass through.
TEST(Setup, TheRunConfigurationJoinsTheCommandLineAndTheSettings) {
    // args go through the command line parser and sets straight to the settings loader, so each
    // source can be varied without the other. The rules of both are joined: {1, 0} from the
    // command line and {0, 1} from the settings give {1, 1}.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> sets;
        GameRules rules;
        bool bNoSound;
    };
    const Case cases[] = {
        {"the defaults", {}, {}, GameRules{}, false},
        {"rules from the settings", {}, {"game.restart=on"}, GameRules{0, 1}, false},
        {"rules from the command line", {"--respawn-keeps-lives"}, {}, GameRules{1, 0}, false},
        {"rules from both", {"--respawn-keeps-lives"}, {"game.restart=on"}, GameRules{1, 1}, false},
        {"no sound from the command line", {"--nosound"}, {}, GameRules{}, true},
        {"no sound from the settings", {}, {"sound.enabled=off"}, GameRules{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PexaOptions options;
        std::string error;
        // A failed ASSERT ends the whole test, not just this case; the trace above tells which
        // case it was.
        ASSERT_TRUE(ParsePexaCommandLine(c.args, &options, &error)) << error;
        std::vector<std::string> warnings;
        const PexaSettings settings = LoadPexaSettings("/nonexistent/pexa.ini", c.sets, &warnings);
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        const RunConfig config = MakeRunConfig(options, settings);
        EXPECT_EQ(config.rules, c.rules);
        EXPECT_EQ(config.bNoSound, c.bNoSound);
    }

    PexaOptions options;
    std::string error;
    // Each option gets a value of its own, so two fields filled from each other's option would
    // show up below.
    ASSERT_TRUE(ParsePexaCommandLine({"--headless", "--demo", "d", "--trace", "t", "--record", "r", "--frames",
                                      "9", "--data", "dir", "--config", "c.ini"},
                                     &options, &error))
        << error;
    const RunConfig config = MakeRunConfig(options, PexaSettings{});
    EXPECT_EQ(config.strDemo, "d");
    EXPECT_EQ(config.strTrace, "t");
    EXPECT_EQ(config.strRecord, "r");
    EXPECT_EQ(config.nFrames, 9);
    EXPECT_EQ(config.strDataDir, "dir");
    EXPECT_EQ(config.strSettingsFile, "c.ini");
    EXPECT_TRUE(config.bHeadless);
    // --timedemo isn't among the arguments, and --demo alone must not turn it on.
    EXPECT_FALSE(config.bTimedemo);
}

// The defaults of the settings are the controls' defaults.
TEST(Setup, DefaultSettingsGiveTheDefaultControls) {
    EXPECT_EQ(ControlsConfigFromSettings(PexaSettings{}), ControlsConfig{});
    // Equal defaults aren't enough: they must also pass the controls' own check, which returns an
    // empty result when it has nothing to report.
    EXPECT_TRUE(CheckControlsConfig(ControlsConfigFromSettings(PexaSettings{})).empty());
}

TEST(Setup, TheSettingsBecomeTheControls) {
    std::vector<std::string> warnings;
    const PexaSettings s = LoadPexaSettings(
        "/nonexistent/pexa.ini",
        {"keys.up=Space", "mouse.sensitivity=2.5", "mouse.swap_buttons=on", "controller.fire=a",
         "controller.aim_x=leftx", "controller.dead_zone=100"},
        &warnings);
    // Compared with an empty list rather than tested with empty(), so a failure prints the
    // warnings themselves.
    ASSERT_EQ(warnings, std::vector<std::string>{});
    const ControlsConfig c = ControlsConfigFromSettings(s);
    // The whole key table is taken over, the keys left at their defaults as well as the changed
    // one.
    EXPECT_EQ(c.keys, s.keys);
    EXPECT_FLOAT_EQ(c.fSensitivity, 2.5f);
    EXPECT_TRUE(c.bSwapButtons);
    // The binding given replaces the default one for that action instead of being added to it.
    EXPECT_EQ(c.pad[kPadFire], PadBinding{PadInput::kA});
    EXPECT_EQ(c.pad[kPadAimX], PadBinding{PadInput::kLeftX});
    EXPECT_EQ(c.nDeadZone, 100);
}

TEST(Setup, ADisabledControllerBindsNothing) {
    std::vector<std::string> warnings;
    const PexaSettings s = LoadPexaSettings("/nonexistent/pexa.ini", {"controller.enabled=false"}, &warnings);
    const ControlsConfig c = ControlsConfigFromSettings(s);
    // An empty PadBinding holds no input. Going through every action shows that turning the
    // controller off also drops the default bindings, and the streamed number names the action
    // that kept one.
    for (int use = 0; use < kPadActionCount; ++use) EXPECT_EQ(c.pad[size_t(use)], PadBinding{}) << use;
}

}  // namespace
