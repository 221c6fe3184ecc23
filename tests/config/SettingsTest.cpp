// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as players meet it: good files, every kind of bad one
// (each a single warning naming the file and line, the default kept, nothing
// blocking or crashing), --set over the file, the file --write-config writes,
// and where the file is looked for.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/MessageText.h"
#include "config/Settings.h"
#include "input/KeyTable.h"
#include "input/Controls.h"
#include "support/RunProgram.h"
#include "support/ScopedEnv.h"
#include "support/ToolFiles.h"

namespace fs = std::filesystem;

namespace {

// Joins warnings one per line for the text of a failed check; an empty list gives an empty string.
std::string ToString(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Gives a test its own scratch folder, a PexaSettings at its defaults and an empty warning list.
// Load and the functions under test add to both, so state carries over between calls in one test.
// The table tests therefore reset settings and warnings before each case.
class SettingsFile : public ::testing::Test {
protected:
    // Loads text from a file in the scratch folder.
    bool Load(const std::string& text) {
        // Rewrites the same file at each call, so one test can load many texts in turn. The result
        // tells whether the file was read, not whether its lines were good: a file of bad lines
        // still gives true.
        WriteText(path, text);
        return LoadSettingsFile(path, &settings, &warnings);
    }
    // Must stay above path: members are initialised in the order they are declared, and path's
    // initialiser calls dir.File.
    ScratchDir dir{"settings"};
    std::string path = dir.File("pexa.ini");
    PexaSettings settings;
    std::vector<std::string> warnings;
};

// ---------------------------------------------------------------------------
// Good files

TEST_F(SettingsFile, GoodLinesSetTheirValues) {
    // Each want function edits a PexaSettings at its defaults, and the whole struct is then
    // compared. A case so checks the values it names and also that its text changed nothing else.
    const struct {
        const char* text;
        std::function<void(PexaSettings&)> want;
    } cases[] = {
        {"", [](PexaSettings&) {}},
        {"# only a comment\n\n   \n; another\n", [](PexaSettings&) {}},
        {"[display]\nfullscreen = false\nscale = stretch\nwindow_scale = 3\nvsync = no\n",
         [](PexaSettings& s) {
             s.display.bFullscreen = false;
             s.display.scale = ScaleMode::kStretch;
             s.display.nWindowScale = 3;
             s.display.bVsync = false;
         }},
        {"[sound]\nenabled=off\nvolume=0\nmusic_volume=100\neffects_volume=55\nmute=YES\n",
         [](PexaSettings& s) {
             // The text also sets music_volume to 100, and no line here does: the case passes only
             // while 100 is the default for it.
             s.sound.bEnabled = false;
             s.sound.nVolume = 0;
             s.sound.nEffectsVolume = 55;
             s.sound.bMute = true;
         }},
        {"[mouse]\nsensitivity = 0.1\nwheel_weapons = 0\nswap_buttons = On\n",
         [](PexaSettings& s) {
             // 0.1 is the lowest sensitivity taken, and the next case has the highest, 10. The two
             // switches show that 0 and On are read as false and true.
             s.mouse.fSensitivity = 0.1f;
             s.mouse.bWheelWeapons = false;
             s.mouse.bSwapButtons = true;
         }},
        {"[mouse]\nsensitivity = 10\n", [](PexaSettings& s) { s.mouse.fSensitivity = 10; }},
        {"[keys]\nup = Space\nquit = Escape, Q, keypad 0\n",
         [](PexaSettings& s) {
             // The count given to Bind must match the array: one code for Space, three for Escape,
             // Q (0x10) and the keypad's 0. The lower-case "keypad 0" in the text shows that key
             // names match in any case.
             const uint8_t space = DIK_SPACE;
             const uint8_t quit[] = {DIK_ESCAPE, 0x10, DIK_NUMPAD0};
             s.keys.Bind(kActionUp, &space, 1);
             s.keys.Bind(kActionQuit, quit, 3);
         }},
        {"[controller]\nenabled = false\ndead_zone = 32767\ncrosshair_speed = 0\ncrosshair_acceleration = 5\n"
         "trigger_threshold = 0\nfire = a\nload = dpdown\nweapon_next = righttrigger\naim_x = leftx\n",
         [](PexaSettings& s) {
             // Several of these sit at the edge of their range: 32767 for the dead zone, 5 for the
             // acceleration, 0 for the speed and the trigger threshold. A range check with < in
             // place of <= would fail here.
             s.controller.bEnabled = false;
             s.controller.nDeadZone = 32767;
             s.controller.fCrosshairSpeed = 0;
             s.controller.fCrosshairAcceleration = 5;
             s.controller.nTriggerThreshold = 0;
             s.controller.bindings[kPadFire] = PadInput::kA;
             s.controller.bindings[kPadLoad] = PadInput::kDpDown;
             s.controller.bindings[kPadWeaponNext] = PadInput::kRightTrigger;
             s.controller.bindings[kPadAimX] = PadInput::kLeftX;
         }},
        {"[game]\npause_on_focus_loss = false\nrespawn_keeps_lives = true\nrestart = TRUE\n",
         [](PexaSettings& s) {
             s.game.bPauseOnFocusLoss = false;
             s.game.bRespawnKeepsLives = true;
             s.game.bRestart = true;
         }},
        {"[accessibility]\ncrosshair_outline = on\ncrosshair_outline_colour = Yellow\ncrosshair_outline_size = 8\n"
         "enemy_shot_markers = true\n",
         [](PexaSettings& s) {
             // The colour name matches in any case and is stored as 0xRRGGBB, so Yellow is
             // 0xFFFF00. Size 8 is the smallest taken; the next case has the largest, 160.
             s.accessibility.bCrosshairOutline = true;
             s.accessibility.nCrosshairOutlineColour = 0xFFFF00;
             s.accessibility.nCrosshairOutlineSize = 8;
             s.accessibility.bEnemyShotMarkers = true;
         }},
        {"[accessibility]\ncrosshair_outline_colour = #1A2b3C # teal-ish\ncrosshair_outline_size = 160\n",
         [](PexaSettings& s) {
             // The value itself starts with '#', the character that also opens a comment. Six hex
             // digits after it make it a colour, in capitals or not, and the second '#' then
             // starts the comment.
             s.accessibility.nCrosshairOutlineColour = 0x1A2B3C;
             s.accessibility.nCrosshairOutlineSize = 160;
         }},
        // Layout: a byte order mark, CRLF, blanks, names in any case, trailing comments, the last line winning.
        {"\xEF\xBB\xBF[Sound]\r\n  Volume\t=  40   # quieter\r\n\r\nVOLUME = 30\r\n[ display ]  # the screen\n"
         "scale = Aspect\n",
         [](PexaSettings& s) {
             // Volume and VOLUME are one setting, so 30 replaces the earlier 40 without a warning.
             // The carriage returns, the tab and the blanks inside "[ display ]" must not become
             // part of a name or value.
             s.sound.nVolume = 30;
             s.display.scale = ScaleMode::kAspect;
         }},
        {"[display]\nscale = aspect # the screen\n[keys]\nup = W # just W\nstart = Enter\n",
         [](PexaSettings& s) {
             // A comment after a value is cut off for names and key lists too, or "W # just W"
             // would be an unknown key. Enter is taken as another name for Return.
             s.display.scale = ScaleMode::kAspect;
             const uint8_t w = DIK_W, ret = DIK_RETURN;
             s.keys.Bind(kActionUp, &w, 1);
             s.keys.Bind(kActionStart, &ret, 1);
         }},
        // A UTF-8 comment is text like any other.
        {"# Lautstärke, 音量\n[sound]\nvolume = 7\n", [](PexaSettings& s) { s.sound.nVolume = 7; }},
    };
    // Load appends to warnings and changes only what the text sets, so without this reset an
    // earlier case would leak into the next one.
    for (const auto& c : cases) {
        settings = PexaSettings{};
        warnings.clear();
        EXPECT_TRUE(Load(c.text)) << c.text;
        PexaSettings want;
        c.want(want);
        EXPECT_EQ(settings, want) << c.text;
        EXPECT_EQ(warnings, std::vector<std::string>{}) << c.text;
    }
}

TEST_F(SettingsFile, ReadingLeavesTheFileAsItWas) {
    // Two of the three lines are bad, so the file is read through the warning path as well and
    // still must not be corrected or rewritten.
    const std::string text = "[sound]\nvolume = loud\nbogus = 1\n";
    WriteText(path, text);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before, after;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Calls LoadSettingsFile directly, because Load would write the file again and the times taken
    // before would mean nothing.
    EXPECT_TRUE(LoadSettingsFile(path, &settings, &warnings));
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadText(path), text);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // The one entry is pexa.ini itself: reading leaves no backup or lock file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------
// Bad lines: one warning each, naming the file and the line, the default kept.

TEST_F(SettingsFile, EachBadLineIsOneWarningAndKeepsTheDefault) {
    // 200 bytes keep the line well below the 4096 byte limit, so this value gets as far as being
    // quoted, and the quote is cut after 40 bytes. The value of 5000 digits is over the line limit
    // and gets the other message.
    const std::string longValue(200, 'x');
    const struct {
        // A std::string and not a char pointer, so that the case with a zero byte inside a name
        // keeps its full 20 bytes instead of ending at the zero.
        std::string text;
        int line;
        // Only a part of the warning, looked for anywhere after the place. Some cases give just
        // the quoted value because another case already covers the rest of the sentence.
        std::string message;
    } cases[] = {
        {"[video]\nfullscreen = false\n", 1, "unknown section \"[video]\"; expected [display], [sound], [mouse]"},
        {"[sound]\nvol = 5\n", 2, "[sound] unknown setting \"vol\"; expected enabled, volume, music_volume"},
        {"volume = 5\n[sound]\n", 1, "\"volume\" comes before any [section]"},
        {"[sound]\nvolume = loud\n", 2, "[sound] volume: expected a whole number from 0 to 100, got \"loud\""},
        {"[sound]\nvolume = 101\n", 2, "expected a whole number from 0 to 100, got \"101\""},
        {"[sound]\nvolume = -1\n", 2, "got \"-1\""},
        {"[sound]\nvolume = 4 0\n", 2, "got \"4 0\""},
        {"[sound]\nvolume = 0x10\n", 2, "got \"0x10\""},
        {"[sound]\nvolume =\n", 2, "got \"\""},
        {"[sound]\nvolume = # nothing\n", 2, "got \"\""},
        {"[controller]\ndead_zone = 99999999999999999999999\n", 2, "from 0 to 32767"},
        {"[display]\nwindow_scale = 17\n", 2, "[display] window_scale: expected a whole number from 0 to 16"},
        {"[display]\nfullscreen = maybe\n", 2, "[display] fullscreen: expected true or false, got \"maybe\""},
        {"[display]\nscale = huge\n", 2, "expected integer, aspect, stretch, sharp or auto, got \"huge\""},
        {"[mouse]\nsensitivity = 0.05\n", 2, "[mouse] sensitivity: expected a number from 0.1 to 10, got \"0.05\""},
        {"[mouse]\nsensitivity = nan\n", 2, "got \"nan\""},
        {"[mouse]\nsensitivity = inf\n", 2, "got \"inf\""},
        {"[mouse]\nsensitivity = 1,5\n", 2, "got \"1,5\""},
        {"[keys]\nup = Up, F1\n", 2, "[keys] up: F1 is kept for help"},
        {"[keys]\nweapon1 = Pause\n", 2, "[keys] weapon1: Pause is kept for pause"},
        {"[keys]\nstart = Foo\n", 2, "[keys] start: unknown key \"Foo\""},
        {"[keys]\nleft =\n", 2, "[keys] left: expected key names"},
        {"[keys]\nleft = A, B, C, E, F, G, H, I, J\n", 2, "at most 8 keys"},
        {"[controller]\nfire = leftx\n", 2, "[controller] fire: expected a controller button"},
        {"[controller]\nwalk_x = a\n", 2, "[controller] walk_x: expected a stick axis"},
        {"[controller]\nload = trigger\n", 2, "got \"trigger\""},
        {"[game]\nrestart = 2\n", 2, "[game] restart: expected true or false"},
        {"[accessibility]\ncrosshair_outline_colour = teal\n", 2,
         "[accessibility] crosshair_outline_colour: expected a colour: white, black"},
        // No colour after the '#': a comment, and no value.
        {"[accessibility]\ncrosshair_outline_colour = #12345\n", 2, "or #rrggbb, got \"\""},
        {"[accessibility]\ncrosshair_outline_colour = #12345g\n", 2, "got \"\""},
        {"[accessibility]\ncrosshair_outline_colour = 1a2b3c\n", 2, "got \"1a2b3c\""},
        {"[accessibility]\ncrosshair_outline_colour = 0xFFFFFF\n", 2, "got \"0xFFFFFF\""},
        {"[accessibility]\ncrosshair_outline_size = 7\n", 2,
         "[accessibility] crosshair_outline_size: expected a whole number from 8 to 160"},
        {"[accessibility]\nenemy_shot_markers = sometimes\n", 2, "expected true or false"},
        {"\n\n# x\njust some words\n", 4, "expected \"key = value\" or \"[section]\", got \"just some words\""},
        {"[sound]\n= 5\n", 2, "expected \"key = value\""},
        {"[display\n", 1, "expected \"[section]\", got \"[display\""},
        {"[sound]\nvolume = \xFF\xFE\n", 2, "not UTF-8 text: \"volume = \\xFF\\xFE\""},
        {"[sound]\nvolume = \xC0\xAF\n", 2, "not UTF-8 text"},      // overlong '/'
        {"[sound]\nvolume = \xED\xA0\x80\n", 2, "not UTF-8 text"},  // a surrogate
        {"[sound]\nvolume = 4\x1B[31m\n", 2, "control character in \"volume = 4\\x1B[31m\""},
        {std::string("[sound]\nvol\0ume = 4\n", 20), 2, "control character in \"vol\\x00ume = 4\""},
        // A comment needs a blank before its '#' ("Hash" names the # key).
        {"[display]\nscale = aspect#wide\n", 2, "got \"aspect#wide\""},
        {"[sound]\nvolume = " + std::string(5000, '1') + "\n", 2, "line longer than 4096 bytes"},
        {"[sound]\nvolume = " + longValue + "\n", 2, "got \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
    };
    for (const auto& c : cases) {
        settings = PexaSettings{};
        warnings.clear();
        // True although the line is bad: the file was read, and a bad line costs only its own
        // setting.
        EXPECT_TRUE(Load(c.text)) << c.text;
        EXPECT_EQ(settings, PexaSettings{}) << c.text;
        // Exactly one also covers what follows the bad line. Below "[video]" the line "fullscreen
        // = false" is passed over in silence, neither applied to [display] nor warned about again.
        ASSERT_EQ(warnings.size(), 1u) << c.text << "\n" << ToString(warnings);
        const std::string prefix = "pexa: " + path + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(warnings[0].substr(0, prefix.size()), prefix) << warnings[0];
        EXPECT_NE(warnings[0].find(c.message), std::string::npos) << warnings[0];
        // Bounds the message whatever the input was: neither the line of 5000 digits nor the value
        // of 200 letters may be copied into it whole.
        EXPECT_LT(warnings[0].size(), prefix.size() + 400) << warnings[0];
        // One warning is one line of output, so a line break from the file must never reach it.
        EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << warnings[0];
    }
}

// The response curve's range is the one the controller uses: a value inside
// it is taken as written (and the controller takes it unchanged), one outside
// it is a warning and keeps the default, in the file and through --set alike.
TEST_F(SettingsFile, CrosshairAccelerationTakesExactlyTheControllersRange) {
    // The pairs stand just inside and just outside both ends: 0.19 and 0.2, 5 and 5.01. Where
    // taken is false, want is unused and the default is expected instead.
    const struct {
        const char* value;
        bool taken;
        float want;
    } cases[] = {
        {"0.19", false, 0}, {"0.2", true, 0.2f}, {"5", true, 5.0f},
        {"5.01", false, 0}, {"0", false, 0},     {"10", false, 0},
    };
    const float fallback = PexaSettings{}.controller.fCrosshairAcceleration;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Holds the part that both ways share. The file puts its path and line before it, the
        // override puts --set there.
        const std::string warning =
            std::string("[controller] crosshair_acceleration: expected a number from 0.2 to 5, got \"") + c.value +
            "\"";
        settings = PexaSettings{};
        warnings.clear();
        // True for refused values too, since the file was read. ApplySettingOverride below answers
        // a different question, whether the value was taken, so it is compared with c.taken.
        EXPECT_TRUE(Load(std::string("[controller]\ncrosshair_acceleration = ") + c.value + "\n"));
        PexaSettings viaSet;
        std::vector<std::string> setWarnings;
        EXPECT_EQ(ApplySettingOverride(std::string("controller.crosshair_acceleration=") + c.value, &viaSet,
                                       &setWarnings),
                  c.taken);
        // Pairs of pointers let one body check both results: the settings and warnings from the
        // file, then those from --set.
        for (const auto& [got, said] : {std::pair{&settings, &warnings}, std::pair{&viaSet, &setWarnings}}) {
            EXPECT_EQ(got->controller.fCrosshairAcceleration, c.taken ? c.want : fallback);
            if (c.taken) {
                EXPECT_EQ(*said, std::vector<std::string>{});
                // Starts from the default controls and changes only this field, so a complaint
                // from CheckControlsConfig can come only from the value just read. An empty list
                // means that the controller accepts it as it is.
                ControlsConfig controls;
                controls.fCrosshairAcceleration = got->controller.fCrosshairAcceleration;
                EXPECT_EQ(CheckControlsConfig(controls), std::vector<std::string>{});
            } else {
                ASSERT_EQ(said->size(), 1u) << ToString(*said);
                EXPECT_NE(said->front().find(warning), std::string::npos) << said->front();
            }
        }
    }
}

TEST_F(SettingsFile, BadLinesDoNotSpoilTheGoodOnes) {
    EXPECT_TRUE(Load("[sound]\nvolume = 40\nmusic_volume = lots\n[nope]\nvolume = 1\n[sound]\neffects_volume = 20\n"
                     "[keys]\nup = Up, F12\ndown = S\n"));
    PexaSettings want;
    want.sound.nVolume = 40;
    want.sound.nEffectsVolume = 20;
    // The code of the S key. Nothing is bound for "up" in want: one key that is not allowed
    // refuses the whole line, so Up is not taken from it and the default list stays.
    const uint8_t s = 0x1F;
    want.keys.Bind(kActionDown, &s, 1);
    EXPECT_EQ(settings, want);
    ASSERT_EQ(warnings.size(), 3u) << ToString(warnings);
    EXPECT_NE(warnings[0].find(":3: [sound] music_volume"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find(":4: unknown section"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find(":9: [keys] up: F12 is kept"), std::string::npos) << warnings[2];
}

TEST_F(SettingsFile, ABinaryFileGivesABoundedNumberOfWarnings) {
    std::string junk;
    // A fixed start value makes the same junk at each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition, and the top byte is taken because the low bits of
    // such a generator repeat after a short period.
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        junk += char(x >> 24);
    }
    EXPECT_TRUE(Load(junk));
    EXPECT_EQ(settings, PexaSettings{});
    // kMaxSettingsWarnings real warnings and one closing line that tells of the rest. A caller
    // that prints or stores them can count on this bound for a file of any content.
    ASSERT_EQ(warnings.size(), size_t(kMaxSettingsWarnings) + 1);
    EXPECT_NE(warnings.back().find("more problems not shown"), std::string::npos) << warnings.back();
    for (const std::string& w : warnings) {
        // 6 is the length of "pexa: ", so the check covers the program's name and the path, in the
        // closing line as well.
        EXPECT_EQ(w.substr(0, 6 + path.size()), "pexa: " + path) << w;
        EXPECT_LT(w.size(), path.size() + 400) << w;
    }
}

// ---------------------------------------------------------------------------
// Files that are not read at all

TEST_F(SettingsFile, AMissingFileMeansTheDefaultsSilently) {
    // False with no warning is how a missing file is told from a refused one, which is false with
    // one warning. A missing folder on the way counts as a missing file; a plain file in a
    // folder's place does not, as the next test shows.
    EXPECT_FALSE(LoadSettingsFile(dir.File("none.ini"), &settings, &warnings));
    EXPECT_FALSE(LoadSettingsFile(dir.File("no/such/folder/pexa.ini"), &settings, &warnings));
    EXPECT_EQ(settings, PexaSettings{});
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(SettingsFile, FilesThatAreNoSettingsAreRefusedWithOneWarning) {
    const std::string folder = dir.File("folder.ini");
    fs::create_directory(folder);
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: opening it to read would block
    const std::string huge = dir.File("huge.ini");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Only the length is set, so the test takes almost no disk space while the file reports
        // 104857600 bytes.
        ASSERT_EQ(::ftruncate(fd, off_t(100) << 20), 0);  // 100 MiB, sparse
        ::close(fd);
    }
    const std::string justOver = dir.File("over.ini");
    // The two lines at the front are 19 bytes, so the file is 19 bytes over the limit. They are
    // good lines, yet the settings must stay at their defaults: a file that is too large is
    // refused whole, not read up to the limit.
    WriteText(justOver, "[sound]\nvolume = 1\n" + std::string(kMaxSettingsFileBytes, '\n'));
    const std::string notAFolder = dir.File("plain");
    WriteText(notAFolder, "");

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder, "is a folder"},
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {huge, "larger than 1 MiB"},
        {justOver, "larger than 1 MiB"},
        {notAFolder + "/pexa.ini", "cannot read: Not a directory"},
    };
    for (const auto& c : cases) {
        settings = PexaSettings{};
        warnings.clear();
        // For the pipe, returning at all is part of the check, since a plain open for reading
        // would wait for a writer.
        EXPECT_FALSE(LoadSettingsFile(c.path, &settings, &warnings)) << c.path;
        EXPECT_EQ(settings, PexaSettings{}) << c.path;
        ASSERT_EQ(warnings.size(), 1u) << c.path << "\n" << ToString(warnings);
        // The full text is compared, unlike for bad lines: a refusal names the path without a line
        // number and ends by saying that the file was not read.
        EXPECT_EQ(warnings[0], "pexa: " + c.path + ": " + c.message + "; settings file not read");
    }
}

TEST_F(SettingsFile, AnUnreadableFileIsRefusedWithOneWarning) {
    // Permission bits do not stop root, so the load would succeed and the test would fail for no
    // reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WriteText(path, "[sound]\nvolume = 1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_FALSE(LoadSettingsFile(path, &settings, &warnings));
    EXPECT_EQ(settings, PexaSettings{});
    EXPECT_EQ(warnings, std::vector<std::string>{"pexa: " + path + ": cannot read: Permission denied; settings file not read"});
}

TEST_F(SettingsFile, AFileOfExactlyTheLimitAndALinkToOneAreRead) {
    std::string text = "[sound]\nvolume = 1\n";
    // Fills the file up to kMaxSettingsFileBytes exactly: the limit itself is still allowed. The
    // padding is empty lines, which give no warnings.
    text += std::string(kMaxSettingsFileBytes - text.size(), '\n');
    WriteText(path, text);
    const std::string link = dir.File("link.ini");
    fs::create_symlink(path, link);
    // Loads through the link, so the checks for type and size have to look at the file it points
    // to.
    EXPECT_TRUE(LoadSettingsFile(link, &settings, &warnings));
    EXPECT_EQ(settings.sound.nVolume, 1);
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// --set

TEST_F(SettingsFile, SetOverridesTheFileWithTheSameChecks) {
    EXPECT_TRUE(Load("[sound]\nvolume = 40\nmute = true\n[keys]\nup = W\n"));
    EXPECT_TRUE(ApplySettingOverride("sound.volume=70", &settings, &warnings));
    // Blanks around the whole text, the name and the value are dropped, and the names match in any
    // case. The new list takes the place of the W from the file.
    EXPECT_TRUE(ApplySettingOverride(" Keys.Up = Up, Space ", &settings, &warnings));
    EXPECT_TRUE(ApplySettingOverride("display.scale=stretch", &settings, &warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{});

    // Whole warnings, with "--set" where a file's warnings have path and line. "volume=5" has no
    // dot and "sound.volume" no '=', so both fail on their form before a name is looked up.
    const struct {
        const char* set;
        const char* warning;
    } bad[] = {
        {"sound.mute=perhaps", "pexa: --set: [sound] mute: expected true or false, got \"perhaps\""},
        {"sound.volume=1000", "pexa: --set: [sound] volume: expected a whole number from 0 to 100, got \"1000\""},
        {"keys.up=F1", "pexa: --set: [keys] up: F1 is kept for help and cannot be bound"},
        {"keys.up=Nope", "pexa: --set: [keys] up: unknown key \"Nope\""},
        {"sound.volume", "pexa: --set: expected section.key=value, got \"sound.volume\""},
        {"volume=5", "pexa: --set: expected section.key=value, got \"volume=5\""},
        {"audio.volume=5",
         "pexa: --set: unknown section \"audio\"; expected [display], [sound], [mouse], [keys], [controller], [game], [replays], "
         "[paths] or [accessibility]"},
        {"sound.loudness=5",
         "pexa: --set: [sound] unknown setting \"loudness\"; expected enabled, volume, music_volume, effects_volume or "
         "mute"},
    };
    for (const auto& b : bad) {
        warnings.clear();
        EXPECT_FALSE(ApplySettingOverride(b.set, &settings, &warnings)) << b.set;
        EXPECT_EQ(warnings, std::vector<std::string>{b.warning});
    }
    // Built from the file and the three good overrides only. Volume is still 70 after the refused
    // 1000, mute still true after "perhaps", and the keys survive both refused lists, so a refusal
    // leaves the former value, not the default.
    PexaSettings want;
    want.sound.nVolume = 70;
    want.sound.bMute = true;
    want.display.scale = ScaleMode::kStretch;
    const uint8_t up[] = {DIK_UP, DIK_SPACE};
    want.keys.Bind(kActionUp, up, 2);
    EXPECT_EQ(settings, want);
}

// Every setting: its default read back through --set changes nothing, and a
// value of no type at all is refused with its own name in the warning.
TEST(Settings, EverySettingTakesItsDefaultAndRefusesNonsense) {
    const std::vector<SettingDescription> all = DescribeSettings(PexaSettings{});
    // 58 in all. A setting added to or dropped from the program has to be counted here too.
    EXPECT_EQ(all.size(), 4u + 5u + 3u + 16u + 19u + 3u + 2u + 1u + 5u);
    for (const SettingDescription& d : all) {
        PexaSettings s;
        std::vector<std::string> warnings;
        // The value comes from DescribeSettings, so this also checks that each default is written
        // in a form the parser accepts and within its own range.
        EXPECT_TRUE(ApplySettingOverride(d.section + "." + d.key + "=" + d.value, &s, &warnings)) << d.key;
        EXPECT_FALSE(ApplySettingOverride(d.section + "." + d.key + "=%%", &s, &warnings)) << d.key;
        EXPECT_EQ(s, PexaSettings{}) << d.section << "." << d.key;
        // One for the two calls together: taking the default is silent, refusing "%%" warns once.
        ASSERT_EQ(warnings.size(), 1u) << d.key;
        EXPECT_NE(warnings[0].find("[" + d.section + "] " + d.key + ": "), std::string::npos) << warnings[0];
        EXPECT_FALSE(d.comment.empty());
        // The comment is written as a single "# " line above its setting, so a line break in it
        // would put loose text into the file.
        EXPECT_EQ(d.comment.find('\n'), std::string::npos);
    }
}

// A colour is written by its name when it has one, else as #rrggbb, and a
// file written with it reads back to it.
TEST(Settings, OutlineColoursReadBackAsWritten) {
    // 0xFEFEFE stands next to white and must not be rounded to that name. 0x000001 shows that the
    // leading zeros are written, since a colour needs six digits to be read back.
    const struct {
        uint32_t rgb;
        const char* text;
    } cases[] = {
        {0xFFFFFF, "white"}, {0x000000, "black"}, {0xFF8000, "orange"}, {0x00FFFF, "cyan"},
        {0x1A2B3C, "#1a2b3c"}, {0x000001, "#000001"}, {0xFEFEFE, "#fefefe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsColourName(c.rgb), c.text);
        // A value that is none of the cases, so a parse that returned true without storing a
        // result would be noticed.
        uint32_t back = 0x123456;
        EXPECT_TRUE(ParseSettingsColour(c.text, &back)) << c.text;
        EXPECT_EQ(back, c.rgb) << c.text;
        PexaSettings s;
        s.accessibility.nCrosshairOutlineColour = c.rgb;
        PexaSettings read;
        std::vector<std::string> warnings;
        // Goes through the whole text of a settings file, without a file: a '#' colour must
        // survive there too, where the same character starts comments.
        ParseSettingsText(FormatSettings(s), "written", &read, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_EQ(read, s) << c.text;
    }
}

// ---------------------------------------------------------------------------
// --write-config

TEST_F(SettingsFile, TheWrittenFileReadsBackToTheDefaults) {
    const std::string target = dir.File("home/.config/pexa/pexa.ini");
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(target, PexaSettings{}, false, &error)) << error;
    // None of the three folders existed, so WriteSettingsFile made them on the way, and each must
    // be open to its owner only.
    for (const char* folder : {"home", "home/.config", "home/.config/pexa"}) {
        struct stat st;
        ASSERT_EQ(::stat(dir.File(folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // Only the file itself is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("home/.config/pexa")), fs::directory_iterator()), 1);

    PexaSettings read;
    read.sound.nVolume = 3;  // so that the file must set it
    read.display.bFullscreen = false;
    EXPECT_TRUE(LoadSettingsFile(target, &read, &warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(read, PexaSettings{});

    // Every setting is there, each with a comment line above it, section by section.
    const std::string text = ReadText(target);
    std::string section;
    std::string previous;
    std::map<std::string, std::string> seen;
    // Walks the text line by line and counts on a newline at its very end. A heading sets the
    // section for the lines below it, and previous holds the line before, to check that a setting
    // has its comment directly above.
    for (size_t pos = 0; pos < text.size();) {
        const size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line[0] == '[') section = line.substr(1, line.size() - 2);
        // For "up = Up, W" below [keys] eq is 2, which stores "Up, W" under "keys.up". The 3 skips
        // the blank, the '=' and the blank.
        const size_t eq = line.find(" = ");
        if (!line.empty() && line[0] != '#' && eq != std::string::npos) {
            EXPECT_EQ(previous.substr(0, 2), "# ") << line;
            seen[section + "." + line.substr(0, eq)] = line.substr(eq + 3);
        }
        previous = line;
    }
    // Compares the file with the program's own list. A setting that is not in the file shows up as
    // an empty string, because operator[] adds one for a missing name.
    for (const SettingDescription& d : DescribeSettings(PexaSettings{}))
        EXPECT_EQ(seen[d.section + "." + d.key], d.value) << d.section << "." << d.key;
    // Fixed texts, where the checks above compare the program with itself: a changed default or
    // key name is noticed only here and must be changed here too.
    EXPECT_EQ(seen["keys.up"], "Up, W");
    EXPECT_EQ(seen["keys.weapon4"], "Keypad 4, 4");
    EXPECT_EQ(seen["keys.start"], "Return, Keypad Enter");
    EXPECT_EQ(seen["controller.fire"], "righttrigger");
    EXPECT_EQ(seen["display.scale"], "auto");
    EXPECT_EQ(seen["mouse.sensitivity"], "1");
    EXPECT_EQ(seen["controller.crosshair_acceleration"], "1.5");
}

TEST_F(SettingsFile, WritingNeverReplacesAFileUnlessForced) {
    WriteText(path, "# mine\n");
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(path, PexaSettings{}, false, &error));
    EXPECT_EQ(error, "pexa: " + path + " already exists; not replaced");
    EXPECT_EQ(ReadText(path), "# mine\n");
    // A dangling link is a file there too.
    const std::string link = dir.File("link.ini");
    // fs::exists follows links and would call this name free, so the writer has to look at the
    // entry itself. Otherwise it would replace the link or create the file elsewhere.
    fs::create_symlink(dir.File("elsewhere.ini"), link);
    EXPECT_FALSE(WriteSettingsFile(link, PexaSettings{}, false, &error));
    EXPECT_FALSE(fs::exists(dir.File("elsewhere.ini")));

    ASSERT_TRUE(WriteSettingsFile(path, PexaSettings{}, true, &error)) << error;
    EXPECT_EQ(ReadText(path), FormatSettings(PexaSettings{}));
    // The file and the link, and no temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// A UNIX socket bound at name in the working directory (relative, so that
// a long scratch path does not matter); the descriptor, or -1.
int BindSocket(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, and at most one byte less than the array is copied into it, so the name always ends
    // in a zero. A name longer than that would be cut.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
    // On success the descriptor belongs to the caller, who has to close it; on failure it is
    // closed below.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// --force over each name is refused with a message naming it and saying
// what it is (`kind`); the entry is the same one afterwards (type and inode),
// and no temporary file was left beside it.
void ExpectForceRefused(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& cases) {
    const std::vector<std::string> before = FolderEntries(dir.Path());
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        // Filled by lstat, which does not follow links: for a link the link's own type and inode
        // are compared, so one replaced by a regular file is noticed.
        struct stat was {}, now {};
        ASSERT_EQ(::lstat(path.c_str(), &was), 0);
        std::string error;
        EXPECT_FALSE(WriteSettingsFile(path, PexaSettings{}, true, &error));
        // rfind from position 0 can match only at the start, so this checks that the message
        // begins with the path and "is".
        EXPECT_EQ(error.rfind("pexa: " + path + " is ", 0), 0u) << error;
        EXPECT_NE(error.find(kind), std::string::npos) << error;
        EXPECT_NE(error.find("not replaced"), std::string::npos) << error;
        ASSERT_EQ(::lstat(path.c_str(), &now), 0);
        EXPECT_EQ(now.st_mode & S_IFMT, was.st_mode & S_IFMT);
        EXPECT_EQ(now.st_ino, was.st_ino);
    }
    // The names in the folder after all cases together: a temporary file left by one of them would
    // show as an extra entry.
    EXPECT_EQ(FolderEntries(dir.Path()), before);
}

TEST_F(SettingsFile, ForceReplacesNoPipeSocketFolderOrLinkToOne) {
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    int sock = -1;
    {
        // Needed only while the socket is bound, as BindSocket takes a name relative to the
        // working directory. The block keeps the change away from the rest of the test.
        WorkingDir cwd(dir.Path());
        sock = BindSocket("socket");
    }
    ASSERT_GE(sock, 0) << std::strerror(errno);
    fs::create_directory(dir.File("folder"));
    // The targets are bare names, which the system resolves from the folder of the link, not from
    // the working directory.
    for (const char* target : {"fifo", "socket", "folder"})
        fs::create_symlink(target, dir.File(std::string("to-") + target));
    fs::create_symlink("missing.ini", dir.File("dangling"));
    // A link to itself never reaches a file, so it is reported like the dangling one, as a link to
    // nothing.
    fs::create_symlink("loop", dir.File("loop"));
    ExpectForceRefused(dir, {
                                {"fifo", "a named pipe"},
                                {"socket", "a socket"},
                                {"folder", "a directory"},
                                {"to-fifo", "a symbolic link to a named pipe"},
                                {"to-socket", "a symbolic link to a socket"},
                                {"to-folder", "a symbolic link to a directory"},
                                {"dangling", "a symbolic link to nothing"},
                                {"loop", "a symbolic link to nothing"},
                            });
    // The refused write must not have gone through the dangling link and created its target.
    EXPECT_FALSE(fs::exists(dir.File("missing.ini")));
    ::close(sock);
}

TEST_F(SettingsFile, ForceReplacesNoDeviceNodeOrLinkToOne) {
    // The null device's and the first loop device's numbers: nodes made here
    // only, never written.
    if (::mknod(dir.File("chardev").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
        ::mknod(dir.File("blockdev").c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        GTEST_SKIP() << "cannot make device nodes here (mknod: " << std::strerror(errno) << ")";
    // Reached only where both nodes could be made, which usually takes root. One link is absolute
    // and the other relative, so both kinds of target are followed to a device.
    fs::create_symlink(dir.File("chardev"), dir.File("to-chardev"));
    fs::create_symlink("blockdev", dir.File("to-blockdev"));
    ExpectForceRefused(dir, {
                                {"chardev", "a character device"},
                                {"blockdev", "a block device"},
                                {"to-chardev", "a symbolic link to a character device"},
                                {"to-blockdev", "a symbolic link to a block device"},
                            });
}

// A link to a regular file is written through: the link stays, the file it
// names gets the settings, and no temporary file is left in either folder.
TEST_F(SettingsFile, ForceWritesThroughALinkToARegularFile) {
    fs::create_directory(dir.File("real"));
    fs::create_directory(dir.File("conf"));
    WriteText(dir.File("real/pexa.ini"), "# mine\n");
    const struct {
        const char* link;
        std::string target;
    } cases[] = {
        {"conf/relative.ini", "../real/pexa.ini"},
        {"conf/absolute.ini", dir.File("real/pexa.ini")},
        {"conf/chain.ini", "relative.ini"},
    };
    // Made before the loop below starts, because chain.ini points to relative.ini: two links are
    // then followed before the file is reached. "../real" is resolved from conf, where the link
    // is.
    for (const auto& c : cases) fs::create_symlink(c.target, dir.File(c.link));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Put back for each case, or the settings written by the one before would satisfy the
        // check without a new write.
        WriteText(dir.File("real/pexa.ini"), "# mine\n");
        std::string error;
        ASSERT_TRUE(WriteSettingsFile(dir.File(c.link), PexaSettings{}, true, &error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir.File(c.link)));
        EXPECT_EQ(fs::read_symlink(dir.File(c.link)).string(), c.target);
        EXPECT_EQ(ReadText(dir.File("real/pexa.ini")), FormatSettings(PexaSettings{}));
        EXPECT_EQ(FolderEntries(dir.File("real")), std::vector<std::string>{"pexa.ini"});
        // The lists are in alphabetical order and name the links alone, so a temporary file in the
        // links' folder would be noticed as well as one beside the real file.
        EXPECT_EQ(FolderEntries(dir.File("conf")), (std::vector<std::string>{"absolute.ini", "chain.ini", "relative.ini"}));
    }
}

TEST_F(SettingsFile, WritingIntoAPlaceThatCannotHoldItFails) {
    WriteText(dir.File("plain"), "");
    std::string error;
    // "plain" is a regular file, so no folder can be made in its place and the write fails with a
    // message.
    EXPECT_FALSE(WriteSettingsFile(dir.File("plain/pexa.ini"), PexaSettings{}, false, &error));
    EXPECT_NE(error.find("pexa: "), std::string::npos) << error;
    // A path that ends in a slash names no file, and force does not change that. Nor does it let a
    // folder be replaced, as the next case shows.
    EXPECT_FALSE(WriteSettingsFile(dir.Path() + "/", PexaSettings{}, true, &error));
    fs::create_directory(dir.File("taken.ini"));
    EXPECT_FALSE(WriteSettingsFile(dir.File("taken.ini"), PexaSettings{}, true, &error));
    EXPECT_TRUE(fs::is_directory(dir.File("taken.ini")));
    // "plain" and "taken.ini": the failed writes added nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST_F(SettingsFile, ChangedSettingsReadBackAsWritten) {
    PexaSettings s;
    s.display.bFullscreen = false;
    s.display.scale = ScaleMode::kAspect;
    s.display.nWindowScale = 16;
    s.sound.nMusicVolume = 0;
    // 0.3 has no exact binary form, and the comparison at the end is exact, so the number must be
    // written with enough digits to read back as the same float. 7.25 and 0.25 are exact.
    s.mouse.fSensitivity = 0.3f;
    s.controller.fCrosshairSpeed = 7.25f;
    s.controller.fCrosshairAcceleration = 0.25f;
    s.controller.bindings[kPadWalkX] = PadInput::kRightY;
    s.controller.bindings[kPadQuit] = PadInput::kGuide;
    s.game.bRestart = true;
    std::string error;
    // In C++ source "\\" is one backslash, here the name of a key. The four names include one with
    // a blank and a digit, and the list must be written so that it splits into the same four
    // again.
    ASSERT_TRUE(s.keys.BindNames(kActionUp, "Keypad 8, \\, Left Shift, NonUSBackslash", &error)) << error;
    ASSERT_TRUE(WriteSettingsFile(path, s, false, &error)) << error;
    EXPECT_TRUE(LoadSettingsFile(path, &settings, &warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(settings, s);
}

// ---------------------------------------------------------------------------
// Where the file is

class SettingsPath : public ::testing::Test {
protected:
    // Sets the variable for the test (nullptr: unsets it).
    void Set(const char* name, const char* value) {
        // An unset variable and an empty one are different states for a program, so nullptr and ""
        // are kept apart here and both are tried below.
        if (value)
            env.Set(name, value);
        else
            env.Unset(name);
    }
    ScopedEnv env;
};

TEST_F(SettingsPath, FollowsXdgConfigHomeThenHome) {
    // XDG_CONFIG_HOME counts only when it is an absolute path; unset, empty or relative, it gives
    // way to .config below HOME. A slash at the end is not doubled: "/x/conf/" gives the same path
    // as "/x/conf", and a HOME of "/" gives "/.config".
    const struct {
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/pexa/pexa.ini"},
        {"/x/conf/", "/home/u", "/x/conf/pexa/pexa.ini"},
        {"", "/home/u", "/home/u/.config/pexa/pexa.ini"},
        {nullptr, "/home/u", "/home/u/.config/pexa/pexa.ini"},
        {"relative/conf", "/home/u/", "/home/u/.config/pexa/pexa.ini"},
        {nullptr, "/", "/.config/pexa/pexa.ini"},
    };
    for (const auto& c : cases) {
        Set("XDG_CONFIG_HOME", c.xdg);
        Set("HOME", c.home);
        // A null char pointer must not be put into a stream, so the unset case is printed as a
        // word. HOME is set in each of these cases.
        EXPECT_EQ(DefaultSettingsPath(), c.want) << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
    }
}

TEST_F(SettingsPath, WithoutHomeUsesThePasswordDatabase) {
    Set("XDG_CONFIG_HOME", nullptr);
    Set("HOME", nullptr);
    // The folder depends on the user who runs the test, so only the form is checked: not empty,
    // absolute and with the usual end.
    const std::string path = DefaultSettingsPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(path.ends_with("/.config/pexa/pexa.ini")) << path;
    Set("HOME", "not/absolute");
    // A relative HOME is treated like a missing one, so the path is the same as before.
    EXPECT_EQ(DefaultSettingsPath(), path);
}

// ---------------------------------------------------------------------------
// Quoting into messages

TEST(Settings, QuotedTextIsBoundedAndPrintable) {
    // The 40 bytes count the text without its quotes, and "..." is added only when something was
    // cut: 50 letters give 40 and the dots. Quotes and backslashes are escaped, so an escape made
    // here can be told from one in the text. Control characters and bytes that are not UTF-8
    // become \x and two hex digits, while other UTF-8 letters stay as they are.
    const struct {
        std::string text;
        std::string want;
    } cases[] = {
        {"loud", "\"loud\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\x1B[2J", "\"\\x1B[2J\""},
        {"\xC2\x9B", "\"\\xC2\\x9B\""},  // a C1 control
        {"\xE9t\xE9", "\"\\xE9t\\xE9\""},
        {"Größe", "\"Größe\""},
        {std::string(50, 'a'), "\"" + std::string(40, 'a') + "...\""},
        // Never cut inside a character: 13 three-byte characters fit in 40 bytes.
        {[] { std::string s; for (int i = 0; i < 20; ++i) s += "音"; return s; }(),
         [] { std::string s = "\""; for (int i = 0; i < 13; ++i) s += "音"; return s + "...\""; }()},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteText(c.text), c.want) << c.text;
}

}  // namespace
