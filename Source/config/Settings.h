// The player's settings: $XDG_CONFIG_HOME/pexa/pexa.ini (~/.config/pexa/pexa.ini
// when XDG_CONFIG_HOME is unset, empty or not absolute), plain "key = value"
// lines in [sections], full-line "#" comments and trailing " # comments",
// blank lines, whitespace trimmed; names of sections and keys in any case.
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
#include <vector>

#include "input/KeyBindings.h"
#include "input/PadInput.h"

// How the 640x480 picture fills a window or screen that is larger: whole
// multiples only (black borders), as large as fits keeping 4:3, or all of it.
enum class ScaleMode { kInteger, kAspect, kStretch };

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
        ScaleMode scale = ScaleMode::kInteger;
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

    struct Game {
        bool bPauseOnFocusLoss = true;
        bool bRespawnKeepsLives = false;  // losing the gunman costs the hit's life only
        bool bRestart = false;            // after game over the start key begins a new game
        bool operator==(const Game&) const = default;
    } game;

    bool operator==(const PexaSettings&) const = default;
};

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
enum class SettingKind { kBool, kInt, kFloat, kChoice, kKeys, kPad };
struct SettingInfo {
    std::string section;
    std::string key;
    std::string comment;
    SettingKind kind = SettingKind::kBool;
    double min = 0;  // kInt, kFloat: the range
    double max = 0;
    // kChoice: the names it takes, in order; kPad: the controller inputs it
    // takes (buttons and triggers, or stick axes).
    std::vector<std::string> choices;
};
// The setting [section] key (names in any case); false when there is none.
bool FindSettingInfo(std::string_view section, std::string_view key, SettingInfo* info);
// Its value in settings as the file writes it; "" when there is none.
std::string SettingValue(const PexaSettings& settings, std::string_view section, std::string_view key);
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
