// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The player's settings: $XDG_CONFIG_HOME/pexa/pexa.ini (~/.config/pexa/pexa.ini
// when XDG_CONFIG_HOME is unset, empty or not absolute), plain "key = value"
// lines in [sections], full-line "#" comments and trailing " # comments"
// (a "#" that begins a colour, #rrggbb, is part of the value), blank lines,
// whitespace trimmed; names of sections and keys in any case.
// The file is never required and never changed by reading it: a missing file
// means the defaults, and every problem in it (an unknown section or key, a
// bad or out-of-range value, a line that is no setting, text that is not
// UTF-8, a file that is too large, unreadable or not a regular file) becomes
// one warning line naming the file and the line, while that setting keeps its
// default. Nothing here includes SDL.
//
// Intended use at the program's start:
//
//     PexaSettings settings;
//     std::vector<std::string> warnings;
//     LoadSettingsFile(DefaultSettingsPath(), &settings, &warnings);  // or --config PATH
//     for (const std::string& s : sets)                               // every --set, in order
//         ApplySettingOverride(s, &settings, &warnings);
//     for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
//
// and for --write-config [--force]:
//
//     std::string error;
//     if (!WriteSettingsFile(DefaultSettingsPath(), PexaSettings{}, force, &error))
//         std::fprintf(stderr, "%s\n", error.c_str());
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/KeyBindings.h"
#include "input/PadInput.h"

// How the 640x480 picture fills a window or screen that is larger: whole
// multiples only (black borders), as large as fits keeping 4:3, all of it, as
// large as fits keeping 4:3 with pixels of one size, or whole multiples where
// they fill most of the screen and sharp otherwise.
enum class ScaleMode { kInteger, kAspect, kStretch, kSharp, kAuto };

// A controller input's name in the settings, SDL's GameController name for it.
const char* PadInputName(PadInput input);  // "a", "leftshoulder", "righttrigger" ...
// The input of an SDL name (exact, lower case); PadInput::kCount for none.
PadInput PadInputFromName(std::string_view name);
bool PadInputIsAxis(PadInput input);   // a stick axis or a trigger
bool PadInputIsStick(PadInput input);  // leftx, lefty, rightx, righty

// A controller use's name in the settings.
const char* PadActionName(int nAction);  // "fire", "weapon_prev", "walk_x" ...

struct PexaSettings {
    struct Display {
        bool bFullscreen = true;
        ScaleMode scale = ScaleMode::kAuto;
        int nWindowScale = 0;  // 0..16 times 640x480; 0: the largest whole multiple that fits
        bool bVsync = true;
        bool operator==(const Display&) const = default;
    } display;

    struct Sound {
        bool bEnabled = true;
        int nVolume = 100;         // 0..100, the master volume
        int nMusicVolume = 100;    // 0..100, the looping tune
        int nEffectsVolume = 100;  // 0..100, every other sound
        bool bMute = false;
        bool operator==(const Sound&) const = default;
    } sound;

    struct Mouse {
        float fSensitivity = 1.0f;  // 0.1..10, crosshair pixels per mouse unit
        bool bWheelWeapons = true;  // the wheel steps through the weapons
        bool bSwapButtons = false;  // right button fires, left loads
        bool operator==(const Mouse&) const = default;
    } mouse;

    CKeyBindings keys;

    struct Controller {
        bool bEnabled = true;
        int nDeadZone = 8000;                // 0..32767, stick travel ignored around the centre
        float fCrosshairSpeed = 12.0f;       // 0..100 pixels per tick at full tilt
        float fCrosshairAcceleration = 1.5f; // 0.2..5: speed * tilt^this, tilt 0..1 past the dead zone
        int nTriggerThreshold = 8000;        // 0..32767, trigger travel that counts as pressed
        std::array<PadInput, kPadActionCount> bindings = {
            PadInput::kRightTrigger, PadInput::kLeftTrigger,
            PadInput::kLeftShoulder, PadInput::kRightShoulder,
            PadInput::kA, PadInput::kB, PadInput::kX, PadInput::kY,
            PadInput::kStart, PadInput::kBack,
            PadInput::kLeftX, PadInput::kLeftY, PadInput::kRightX, PadInput::kRightY,
        };
        bool operator==(const Controller&) const = default;
    } controller;

    // Outlines drawn over the presented picture only, never into the game.
    struct Accessibility {
        bool bCrosshairOutline = false;            // a ring around the crosshair
        uint32_t nCrosshairOutlineColour = 0xFFFFFF;  // 0xRRGGBB
        int nCrosshairOutlineSize = 32;            // 8..160, the ring's diameter in game pixels
        bool bEnemyShotMarkers = false;            // a black and white line around each enemy shot
        int nTextSize = 1;                         // 1 or 2: the overlay's text at its own size or a size larger
        bool operator==(const Accessibility&) const = default;
    } accessibility;

    struct Game {
        bool bPauseOnFocusLoss = true;
        bool bRespawnKeepsLives = false;  // losing the gunman costs the hit's life only
        bool bRestart = false;            // after game over the start key begins a new game
        bool operator==(const Game&) const = default;
    } game;

    // Every run played in a window recorded into the replays folder.
    struct Replays {
        bool bRecord = true;
        int nKeep = 200;  // 1..10000, the newest kept (and every replay marked kept)
        bool operator==(const Replays&) const = default;
    } replays;

    struct Paths {
        // Where F12 saves: an absolute folder or one under "~/"; empty for
        // the pictures folder (ScreenshotFolder).
        std::string strScreenshots;
        bool operator==(const Paths&) const = default;
    } paths;

    bool operator==(const PexaSettings&) const = default;
};

// A colour of the settings: one of the names "white", "black", "yellow",
// "cyan", "magenta", "red", "green", "blue", "orange" (any case) or #rrggbb.
// False (nothing changed) for anything else.
bool ParseSettingsColour(std::string_view text, uint32_t* rgb);
// Its name when it has one, else "#rrggbb".
std::string SettingsColourName(uint32_t rgb);
// The colours known by name, in that order ("white", "black" ...).
std::vector<std::string> SettingsColourNames();

// Files larger than this are not read; longer lines are skipped.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;
constexpr size_t kMaxSettingsLineBytes = 4096;
// At most this many warnings per file; one more line says how many were left out.
constexpr int kMaxSettingsWarnings = 20;

// The settings file's place: $XDG_CONFIG_HOME/pexa/pexa.ini, else
// $HOME/.config/pexa/pexa.ini, else the password database's home folder;
// empty when there is no absolute home folder either.
std::string DefaultSettingsPath();

// Reads path over *settings: each good line sets its value, each problem
// appends one warning ("pexa: PATH:LINE: ...") and leaves the value as it
// was. True when the file was read (warnings or not); false when it is
// missing (no warning) or was refused (a warning). Never blocks on a FIFO or
// device and never reads more than kMaxSettingsFileBytes + 1 bytes.
bool LoadSettingsFile(const std::string& path, PexaSettings* settings,
                      std::vector<std::string>* warnings);

// The same for text already in memory; name is used in the warnings.
void ParseSettingsText(std::string_view text, const std::string& name, PexaSettings* settings,
                       std::vector<std::string>* warnings);

// One --set override, "section.key=value" ("sound.volume=40",
// "keys.up=Up, W"), validated like a file line. False with a warning
// ("pexa: --set: ...") and nothing changed when it is not good.
bool ApplySettingOverride(std::string_view assignment, PexaSettings* settings,
                          std::vector<std::string>* warnings);

// Every setting with its value in settings and its one-line description,
// section by section in file order.
struct SettingDescription {
    std::string section;
    std::string key;
    std::string value;
    std::string comment;
};
std::vector<SettingDescription> DescribeSettings(const PexaSettings& settings);

// What a setting holds, for a program that edits the settings (the options
// menu) through the same table that reads and writes the file.
enum class SettingKind { kBool, kInt, kFloat, kChoice, kKeys, kPad, kText };
struct SettingInfo {
    std::string section;
    std::string key;
    std::string comment;
    SettingKind kind = SettingKind::kBool;
    double min = 0;  // kInt, kFloat: the range
    double max = 0;
    // kChoice: the names it takes, in order (a colour may also be #rrggbb);
    // kPad: the controller inputs it takes (buttons and triggers, or stick
    // axes). kText: any text the setting checks (a folder).
    std::vector<std::string> choices;
};
// The setting [section] key (names in any case); false when there is none.
bool FindSettingInfo(std::string_view section, std::string_view key, SettingInfo* info);
// (Its value: SettingValueText, below.)
// Sets it from text, validated as a line of the file is; false with the
// problem ("expected ...") and settings unchanged.
bool SetSettingValue(PexaSettings* settings, std::string_view section, std::string_view key, std::string_view value,
                     std::string* problem);

// The settings file for settings: a header, then every section with every
// key, a "# description" line above each. Reads back to settings.
std::string FormatSettings(const PexaSettings& settings);

// Writes FormatSettings(settings) to path, creating missing parent folders
// with mode 0700. The file is written to a temporary file beside it and then
// renamed, so there is never a half-written settings file; a signal that
// comes meanwhile ends the program only once the temporary file is renamed
// or removed. Without force an existing file is never replaced, even one
// that appears meanwhile; with force only a regular file is, or the regular
// file a symbolic link names (the link stays): a directory, a device, a
// named pipe, a socket or a link to one of them is refused by name. False
// with a message ("pexa: ...") on failure.
bool WriteSettingsFile(const std::string& path, const PexaSettings& settings, bool force,
                       std::string* error);

// ---------------------------------------------------------------------------
// Writing single values back

// One value to write: "sound", "volume", "40".
struct SettingChange {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const SettingChange&) const = default;
};

// The value of section.key in settings as the file writes it ("40", "true",
// "Up, W"), the text a SettingChange carries; "" for an unknown name.
std::string SettingValueText(const PexaSettings& settings, std::string_view section, std::string_view key);

// "section.key" in lower case for a good --set assignment ("Sound.Volume = 4"
// gives "sound.volume"); "" when the assignment is not good.
std::string SettingOverrideName(std::string_view assignment);

// text with each change made as a player would make it by hand: the last
// line that sets the key in its section (the one that counts when the file is
// read) gets the new value, keeping its indentation, spelling, spacing and
// trailing comment; a key not there is added at the end of the last such
// section (before its trailing blank lines and a comment right above the next
// section's head), and a missing section at the end of the file. Every other line
// (comments, blank lines, unknown sections and keys, bad lines) stays byte
// for byte, and so do the line ends (a file of CRLF lines gets CRLF lines).
std::string RewriteSettingsText(std::string_view text, const std::vector<SettingChange>& changes);

// Makes the changes in the settings file at path (created with its folders,
// mode 0700, when missing). A symbolic link is followed and the file it names
// replaced in that file's folder; only a regular file is replaced, as with
// WriteSettingsFile(..., force = true). The new text goes into a temporary
// file beside the target, is synced and renamed over it, with the signals
// held meanwhile; on any failure (a value that is not good, a file that is a
// directory, a pipe or a device, a read-only or full file system, an
// immutable file) the file is left as it was and error says why in one
// sentence ("Cannot save the settings to PATH: Read-only file system.",
// "Cannot save the settings: PATH is a named pipe; not replaced."). The file
// is read again for every save, so what the player edited meanwhile stays.
bool SaveSettings(const std::string& path, const std::vector<SettingChange>& changes, std::string* error);

// What a run writes back: the file in use and the values the command line
// gave, which are never written (the file keeps the player's own value).
// A change made while playing is applied by the caller at once and handed
// here, e.g. Save({{"sound", "volume", SettingValueText(settings, "sound",
// "volume")}}, &error); on kFailed the change still holds for this run and
// error is the sentence to show.
class CSettingsSaver {
public:
    enum class Result { kSaved, kFromCommandLine, kFailed };

    CSettingsSaver(std::string path, std::vector<std::string> fromCommandLine)
        : m_strPath(std::move(path)), m_fromCommandLine(std::move(fromCommandLine)) {}

    const std::string& Path() const { return m_strPath; }
    // The value of section.key came from the command line.
    bool FromCommandLine(std::string_view section, std::string_view key) const;
    // Saves the changes whose values did not come from the command line:
    // kFromCommandLine when none is left, kFailed with error set when the
    // file could not be written (or there is none).
    Result Save(std::vector<SettingChange> changes, std::string* error) const;

private:
    std::string m_strPath;
    std::vector<std::string> m_fromCommandLine;  // "section.key"
};

// ---------------------------------------------------------------------------
// Screenshots

// The pictures folder that user-dirs.dirs text names (XDG_PICTURES_DIR="..."),
// as xdg-user-dirs reads it: "$HOME/..." under home, an absolute path as it
// is, backslash escapes undone, the last such line counting; "" when there is
// none or its value is relative.
std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home);

// Where screenshots go: the setting when given ("~/" under $HOME), else the
// pictures folder's "pexa" ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/Pictures), else workingDir when there is no home folder.
std::string ScreenshotFolder(const PexaSettings& settings, const std::string& workingDir);
