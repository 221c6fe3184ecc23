// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "config/MessageText.h"
#include "framework/RegularFile.h"

namespace {

// ---------------------------------------------------------------------------
// Controller names

constexpr const char* kPadInputNames[] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
    "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger",
};
// The names are looked up by the enumerator's value, so their order must follow PadInput. This
// check notices a missing or extra name but not two that changed places.
static_assert(std::size(kPadInputNames) == size_t(PadInput::kCount));

// Indexed by action number. A name too many does not compile, but one too few would leave a null
// pointer at the end. The stick actions come last, which Pad relies on when it compares with
// kPadWalkX.
constexpr const char* kPadActionNames[kPadActionCount] = {
    "fire", "load", "weapon_prev", "weapon_next", "weapon1", "weapon2", "weapon3", "weapon4",
    "start", "quit", "walk_x", "walk_y", "aim_x", "aim_y",
};

// ---------------------------------------------------------------------------
// Text

std::string Lower(std::string_view s) {
    std::string out(s);
    // Only ASCII letters change, whatever the locale, so the bytes of other UTF-8 characters pass
    // through intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A '#' that starts a colour, #rrggbb, ended by the text's end or a blank.
bool StartsColour(std::string_view s, size_t i) {
    // The '#' and its six digits take seven characters from i, so a shorter rest cannot be a
    // colour.
    if (s.size() < i + 7) return false;
    for (size_t k = i + 1; k < i + 7; ++k)
        if (!IsHexDigit(s[k])) return false;
    return s.size() == i + 7 || s[i + 7] == ' ' || s[i + 7] == '\t';
}

// The text before a trailing comment: a '#' at the start or after a blank
// that does not start a colour.
std::string_view StripComment(std::string_view s) {
    // For "#ff8000 # ring" the '#' at 0 starts a colour and is passed over, while the one at 8
    // follows a blank and cuts, leaving "#ff8000". In "a#b" no blank comes before the '#', so it
    // stays part of the value.
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t') && !StartsColour(s, i))
            return TrimBlanks(s.substr(0, i));
    return s;
}

std::string Expected(const std::string& what, std::string_view got) {
    return "expected " + what + ", got " + QuoteText(got);
}

#ifdef __EMSCRIPTEN__
// Emscripten 3.1's C++ library has no floating-point to_chars/from_chars: the
// shortest %g text that reads back as the same float, and strtof on text of
// the form from_chars takes (no blanks, no '+', no hexadecimal).
std::string FormatFloat(float f) {
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so the loop ends with text
    // that reads back exactly; 0.1f is already done at the first try with "0.1".
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, double(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return buf;
}

bool FloatFromChars(std::string_view v, float* f) {
    // strtof would skip leading blanks and take a '+', which from_chars does not, so they are
    // refused first to keep both builds reading alike.
    if (v.empty() || v[0] == '+' || v[0] == ' ' || v[0] == '\t' || v.size() >= 64) return false;
    const std::string text(v);
    if (text.find_first_of("xX") != std::string::npos) return false;
    char* end = nullptr;
    // strtof reports a range error through errno alone and leaves it untouched otherwise, so an
    // old error has to be cleared first.
    errno = 0;
    *f = std::strtof(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
}
#else
std::string FormatFloat(float f) {
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float. It
    // adds no terminating zero, so the length comes from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

bool FloatFromChars(std::string_view v, float* f) {
    const auto r = std::from_chars(v.data(), v.data() + v.size(), *f);
    // The whole text has to be used up: "1.5x" parses as 1.5 but stops before the x and is
    // refused.
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}
#endif

bool ParseBool(std::string_view v, bool* out) {
    // The words are compared in lower case, so "TRUE" and "Yes" work too. Any other word leaves
    // *out as it was.
    const std::string s = Lower(v);
    if (s == "true" || s == "yes" || s == "on" || s == "1") {
        *out = true;
        return true;
    }
    if (s == "false" || s == "no" || s == "off" || s == "0") {
        *out = false;
        return true;
    }
    return false;
}

bool ParseInt(std::string_view v, int lo, int hi, int* out) {
    // Read into a wider type before the range check, so 5000000000 is refused as too large instead
    // of being cut down to an int. Text after the digits is refused as well.
    long long n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || n < lo || n > hi) return false;
    *out = int(n);
    return true;
}

bool ParseFloat(std::string_view v, float lo, float hi, float* out) {
    float f = 0;
    // Written as "not inside" and not as "below or above", because comparisons with a NaN are
    // false: this way a NaN is refused.
    if (v.empty() || !FloatFromChars(v, &f) || !(f >= lo && f <= hi)) return false;
    *out = f;
    return true;
}

// ---------------------------------------------------------------------------
// The table of settings, which reading, --set, writing and the descriptions share.

struct Setting {
    // Compared exactly with names that were lower-cased before the search, so a key with a capital
    // letter could not be found.
    const char* key;
    // FormatSettings writes this after a single "# ", so it must stay on one line: a second line
    // would be read back as a setting.
    const char* comment;
    // Sets the value; false with a problem ("expected ...") and nothing changed.
    std::function<bool(std::string_view, PexaSettings*, std::string*)> parse;
    // Must give text that parse accepts, since FormatSettings writes it into files that are read
    // again.
    std::function<std::string(const PexaSettings&)> format;
    // What it holds, for SettingInfo.
    SettingKind kind = SettingKind::kBool;
    // The limits are filled in for whole numbers and floats only; the other kinds leave both at 0.
    double min = 0;
    double max = 0;
    // The names a choice or controller setting offers; empty for the other kinds.
    std::vector<std::string> choices;
};

// Adds the descriptive fields to a setting built from its first four members. They are for
// SettingInfo alone: parse carries its own limits and choices, so a limit has to be given to both,
// as Int and Float do.
Setting WithKind(Setting setting, SettingKind kind, double min = 0, double max = 0,
                 std::vector<std::string> choices = {}) {
    setting.kind = kind;
    setting.min = min;
    setting.max = max;
    setting.choices = std::move(choices);
    return setting;
}

struct Section {
    const char* name;
    // The order here is the order in a written file, in DescribeSettings and in the lists of
    // expected names.
    std::vector<Setting> settings;
};

// A field of PexaSettings, for const and non-const access alike.
#define FIELD(member) [](auto& s) -> auto& { return s.member; }

// Get is a generic lambda made by FIELD that returns a reference to the field. The same one
// therefore writes through the settings in parse and reads through const ones in format, and the
// two cannot drift onto different fields.
template <class Get>
Setting Bool(const char* key, const char* comment, Get get) {
    return WithKind({key, comment,
            [get](std::string_view v, PexaSettings* s, std::string* problem) {
                // Parsed into a local first, so bad text leaves the setting at its earlier value.
                bool b = false;
                if (!ParseBool(v, &b)) {
                    *problem = Expected("true or false", v);
                    return false;
                }
                get(*s) = b;
                return true;
            },
            [get](const PexaSettings& s) { return std::string(get(s) ? "true" : "false"); }},
                    SettingKind::kBool);
}

// The limits given here serve three purposes: parse enforces them, its message names them, and
// WithKind passes them on for the description.
template <class Get>
Setting Int(const char* key, const char* comment, int lo, int hi, Get get) {
    return WithKind({key, comment,
            [get, lo, hi](std::string_view v, PexaSettings* s, std::string* problem) {
                int n = 0;
                if (!ParseInt(v, lo, hi, &n)) {
                    *problem = Expected("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), v);
                    return false;
                }
                get(*s) = n;
                return true;
            },
            [get](const PexaSettings& s) { return std::to_string(get(s)); }},
                    SettingKind::kInt, lo, hi);
}

// Works as Int does. The message prints its limits with FormatFloat, so 0.1f reads "0.1", but in
// the description the limits are widened to double and 0.1f is then not exactly 0.1.
template <class Get>
Setting Float(const char* key, const char* comment, float lo, float hi, Get get) {
    return WithKind({key, comment,
            [get, lo, hi](std::string_view v, PexaSettings* s, std::string* problem) {
                float f = 0;
                if (!ParseFloat(v, lo, hi, &f)) {
                    *problem = Expected("a number from " + FormatFloat(lo) + " to " + FormatFloat(hi), v);
                    return false;
                }
                get(*s) = f;
                return true;
            },
            [get](const PexaSettings& s) { return FormatFloat(get(s)); }},
                    SettingKind::kFloat, lo, hi);
}

Setting Scale(const char* key, const char* comment) {
    // The position of a name is the numeric value of its ScaleMode, used in both directions below.
    // A new mode needs its name at the matching place and in the message of the parser, which
    // spells the list out.
    static constexpr const char* kNames[] = {"integer", "aspect", "stretch", "sharp", "auto"};
    return WithKind({key, comment,
            [](std::string_view v, PexaSettings* s, std::string* problem) {
                const std::string name = Lower(v);
                for (size_t i = 0; i < std::size(kNames); ++i)
                    if (name == kNames[i]) {
                        s->display.scale = ScaleMode(i);
                        return true;
                    }
                *problem = Expected("integer, aspect, stretch, sharp or auto", v);
                return false;
            },
            [](const PexaSettings& s) { return std::string(kNames[size_t(s.display.scale)]); }},
                    SettingKind::kChoice, 0, 0, std::vector<std::string>(std::begin(kNames), std::end(kNames)));
}

// A folder: absolute or under "~/", or empty for the automatic choice.
template <class Get>
Setting Folder(const char* key, const char* comment, Get get) {
    return WithKind({key, comment,
            [get](std::string_view v, PexaSettings* s, std::string* problem) {
                // "~name" for another user's home is refused. ScreenshotFolder depends on this
                // rule: it takes text that does not begin with a slash to begin with "~" and cuts
                // off that one character.
                const bool ok = v.empty() || v[0] == '/' || v == "~" || v.substr(0, 2) == "~/";
                if (!ok) {
                    *problem = Expected("an absolute folder, one under ~/ or nothing", v);
                    return false;
                }
                get(*s) = std::string(v);
                return true;
            },
            [get](const PexaSettings& s) { return get(s); }},
                    SettingKind::kText);
}

Setting Colour(const char* key, const char* comment) {
    return WithKind({key, comment,
            [](std::string_view v, PexaSettings* s, std::string* problem) {
                // ParseSettingsColour writes only when it succeeds, so it can be given the field
                // itself. The choices in the description list the names alone, although "#rrggbb"
                // is accepted too.
                if (ParseSettingsColour(v, &s->accessibility.nCrosshairOutlineColour)) return true;
                *problem = Expected("a colour: white, black, yellow, cyan, magenta, red, green, blue, orange or "
                                    "#rrggbb",
                                    v);
                return false;
            },
            [](const PexaSettings& s) { return SettingsColourName(s.accessibility.nCrosshairOutlineColour); }},
                    SettingKind::kChoice, 0, 0, SettingsColourNames());
}

Setting Keys(int action, const char* comment) {
    // The table keeps the pointer GameActionName returns, so that name has to last as long as the
    // table does.
    return WithKind({GameActionName(action), comment,
                     [action](std::string_view v, PexaSettings* s, std::string* problem) {
                         // Which names and how many are allowed is decided by the key bindings,
                         // which also word the problem; nothing is checked here.
                         return s->keys.BindNames(action, v, problem);
                     },
                     [action](const PexaSettings& s) { return s.keys.Names(action); }},
                    SettingKind::kKeys);
}

Setting Pad(int action, const char* comment) {
    // Actions from kPadWalkX on take a stick axis, those before it a button or a trigger. An
    // action added later must go on the right side of that line.
    const bool stick = action >= kPadWalkX;
    std::vector<std::string> takes;
    // Collects the inputs of the matching kind, for a caller that offers them as a choice.
    for (size_t i = 0; i < size_t(PadInput::kCount); ++i)
        if (PadInputIsStick(PadInput(i)) == stick) takes.push_back(kPadInputNames[i]);
    return WithKind({PadActionName(action), comment,
            [action, stick](std::string_view v, PexaSettings* s, std::string* problem) {
                const PadInput input = PadInputFromName(Lower(v));
                // The test for kCount is needed: an unknown name yields kCount, which is not a
                // stick, so for a button action the second test alone would let it through.
                const bool ok = input != PadInput::kCount &&
                                (stick ? PadInputIsStick(input) : !PadInputIsStick(input));
                if (!ok) {
                    *problem = stick ? Expected("a stick axis: leftx, lefty, rightx or righty", v)
                                     : Expected("a controller button (a, b, x, y, back, guide, start, leftstick, "
                                                "rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, "
                                                "dpright) or trigger (lefttrigger, righttrigger)",
                                                v);
                    return false;
                }
                s->controller.bindings[size_t(action)] = input;
                return true;
            },
            [action](const PexaSettings& s) {
                // The binding has to be a real input here: PadInputName gives null for kCount, and
                // a string cannot be built from null.
                return std::string(PadInputName(s.controller.bindings[size_t(action)]));
            }},
                    SettingKind::kPad, 0, 0, std::move(takes));
}

// The single table behind reading, --set, saving and the descriptions: a setting added here is
// known to all of them, while its default comes from PexaSettings. It is built at the first call
// and not changed afterwards, so pointers to its sections and settings stay valid while the
// program runs.
const std::vector<Section>& Sections() {
    static const std::vector<Section> sections = {
        {"display",
         {
             Bool("fullscreen", "Full screen (true) or a window (false).", FIELD(display.bFullscreen)),
             Scale("scale", "integer: whole multiples of 640x480 only; aspect: as large as fits in 4:3; stretch: "
                            "the whole screen; sharp: as large as fits in 4:3 with even pixels (whole multiple, "
                            "then smoothly reduced); auto: integer where a whole multiple fills 85% of the "
                            "height, else sharp."),
             Int("window_scale", "Window size in multiples of 640x480, 1 to 16; 0: the largest that fits.", 0, 16,
                 FIELD(display.nWindowScale)),
             Bool("vsync", "Wait for the screen's refresh before showing a frame.", FIELD(display.bVsync)),
         }},
        {"sound",
         {
             Bool("enabled", "Play sound at all.", FIELD(sound.bEnabled)),
             Int("volume", "Master volume, 0 to 100.", 0, 100, FIELD(sound.nVolume)),
             Int("music_volume", "Volume of the music, 0 to 100.", 0, 100, FIELD(sound.nMusicVolume)),
             Int("effects_volume", "Volume of the sound effects, 0 to 100.", 0, 100, FIELD(sound.nEffectsVolume)),
             Bool("mute", "Start muted (M toggles).", FIELD(sound.bMute)),
         }},
        {"mouse",
         {
             Float("sensitivity", "Crosshair speed per mouse movement, 0.1 to 10.", 0.1f, 10.0f,
                   FIELD(mouse.fSensitivity)),
             Bool("wheel_weapons", "The mouse wheel steps through the weapons.", FIELD(mouse.bWheelWeapons)),
             Bool("swap_buttons", "The right button fires and the left one loads.", FIELD(mouse.bSwapButtons)),
         }},
        {"keys",
         {
             Keys(kActionUp, "Walk up: 1 to 8 key names, comma-separated (\"Hash\" for the # key)."),
             Keys(kActionDown, "Walk down."),
             Keys(kActionLeft, "Walk left."),
             Keys(kActionRight, "Walk right."),
             Keys(kActionWeapon1, "Choose the six-bullet gun."),
             Keys(kActionWeapon2, "Choose the single-load gun."),
             Keys(kActionWeapon3, "Choose the automatic."),
             Keys(kActionWeapon4, "Choose the bombs."),
             Keys(kActionStart, "Start the game on the title screen."),
             Keys(kActionQuit, "Quit the program."),
             Keys(kActionFire, "Fire, as the left mouse button does: keys to play without a mouse (none by "
                               "default)."),
             Keys(kActionLoad, "Load the gun, as the right mouse button does (none by default)."),
             Keys(kActionAimUp, "Move the crosshair up at the controller's crosshair_speed (none by default)."),
             Keys(kActionAimDown, "Move the crosshair down (none by default)."),
             Keys(kActionAimLeft, "Move the crosshair left (none by default)."),
             Keys(kActionAimRight, "Move the crosshair right (none by default)."),
         }},
        {"controller",
         {
             Bool("enabled", "Use a game controller when one is connected.", FIELD(controller.bEnabled)),
             Int("dead_zone", "Stick travel around the centre that is ignored, 0 to 32767.", 0, 32767,
                 FIELD(controller.nDeadZone)),
             Float("crosshair_speed", "Crosshair pixels per tick with the aiming stick at full tilt, 0 to 100.", 0.0f,
                   100.0f, FIELD(controller.fCrosshairSpeed)),
             Float("crosshair_acceleration",
                   "Speed curve, 0.2 to 5: speed * tilt^this (1 linear, more for finer aim near the centre).", 0.2f,
                   5.0f, FIELD(controller.fCrosshairAcceleration)),
             Int("trigger_threshold", "Trigger travel that counts as pressed, 0 to 32767.", 0, 32767,
                 FIELD(controller.nTriggerThreshold)),
             Pad(kPadFire, "Fire: a button (a, b, x, y, back, start, leftshoulder, dpup ...) or a trigger."),
             Pad(kPadLoad, "Load the gun."),
             Pad(kPadWeaponPrev, "The previous weapon."),
             Pad(kPadWeaponNext, "The next weapon."),
             Pad(kPadWeapon1, "Choose the six-bullet gun."),
             Pad(kPadWeapon2, "Choose the single-load gun."),
             Pad(kPadWeapon3, "Choose the automatic."),
             Pad(kPadWeapon4, "Choose the bombs."),
             Pad(kPadStart, "Start the game on the title screen."),
             Pad(kPadQuit, "Quit the program."),
             Pad(kPadWalkX, "Walk left and right: leftx, lefty, rightx or righty (the d-pad walks too)."),
             Pad(kPadWalkY, "Walk up and down."),
             Pad(kPadAimX, "Move the crosshair left and right."),
             Pad(kPadAimY, "Move the crosshair up and down."),
         }},
        {"game",
         {
             Bool("pause_on_focus_loss", "Pause while the window does not have the focus.",
                  FIELD(game.bPauseOnFocusLoss)),
             Bool("respawn_keeps_lives", "Coming back after a hit costs no further life.",
                  FIELD(game.bRespawnKeepsLives)),
             Bool("restart", "After game over, the start key (Return) begins a new game.", FIELD(game.bRestart)),
         }},
        {"replays",
         {
             Bool("record", "Record every game played in a window into the replays folder.",
                  FIELD(replays.bRecord)),
             Int("keep", "How many of the newest replays are kept, 1 to 10000 (and every one marked kept).", 1,
                 10000, FIELD(replays.nKeep)),
         }},
        {"paths",
         {
             Folder("screenshots",
                    "Folder for F12's screenshots (absolute or under ~/); empty: the pictures folder's pexa.",
                    FIELD(paths.strScreenshots)),
         }},
        {"accessibility",
         {
             Bool("crosshair_outline", "A ring around the crosshair, drawn over the picture only.",
                  FIELD(accessibility.bCrosshairOutline)),
             Colour("crosshair_outline_colour",
                    "The ring's colour: white, black, yellow, cyan, magenta, red, green, blue, orange or #rrggbb "
                    "(its edges are black or white, whichever differs more)."),
             Int("crosshair_outline_size", "The ring's diameter in game pixels (scaled with the picture), 8 to 160.",
                 8, 160, FIELD(accessibility.nCrosshairOutlineSize)),
             Bool("enemy_shot_markers", "A black and white line around each enemy shot, drawn over the picture only.",
                  FIELD(accessibility.bEnemyShotMarkers)),
             Int("text_size", "The pause, help and other lines over the game: 1 their own size, 2 a size larger.",
                 1, 2, FIELD(accessibility.nTextSize)),
         }},
    };
    return sections;
}

#undef FIELD

const Section* FindSection(std::string_view name) {
    // The comparison is exact, so callers pass the name through Lower first. The same holds for
    // FindSetting.
    for (const Section& s : Sections())
        if (name == s.name) return &s;
    return nullptr;
}

const Setting* FindSetting(const Section& section, std::string_view key) {
    for (const Setting& s : section.settings)
        if (key == s.key) return &s;
    return nullptr;
}

std::string SectionList() {
    std::string out;
    const auto& all = Sections();
    for (size_t i = 0; i < all.size(); ++i) {
        // A comma between names and "or" before the last, so three sections read "[a], [b] or
        // [c]"; a single one gets no separator.
        out += i == 0 ? "" : i + 1 == all.size() ? " or " : ", ";
        out += std::string("[") + all[i].name + "]";
    }
    return out;
}

std::string KeyList(const Section& section) {
    std::string out;
    for (size_t i = 0; i < section.settings.size(); ++i) {
        // The same joining as in SectionList, without the brackets.
        out += i == 0 ? "" : i + 1 == section.settings.size() ? " or " : ", ";
        out += section.settings[i].key;
    }
    return out;
}

// Warnings of one source, at most kMaxSettingsWarnings of them.
class Reporter {
public:
    // warnings may be null for a caller that only wants the result; problems are then counted but
    // not written.
    Reporter(std::string name, std::vector<std::string>* warnings) : m_name(std::move(name)), m_warnings(warnings) {}
    ~Reporter() {
        // The remainder is known only when the source is finished, so the summary is added on
        // destruction. The list of warnings must therefore outlive the reporter.
        if (m_warnings && m_count > kMaxSettingsWarnings)
            m_warnings->push_back("pexa: " + m_name + ": " + std::to_string(m_count - kMaxSettingsWarnings) +
                                  " more problems not shown");
    }
    // A copy would carry the count along and write the summary a second time.
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    void Add(size_t line, const std::string& text) {
        // Counted before the limit is checked, because the destructor needs the number of problems
        // left out as well.
        ++m_count;
        if (!m_warnings || m_count > kMaxSettingsWarnings) return;
        std::string where = "pexa: " + m_name;
        if (line) where += ":" + std::to_string(line);
        m_warnings->push_back(where + ": " + text);
    }

private:
    std::string m_name;
    std::vector<std::string>* m_warnings;
    int m_count = 0;
};

void ApplyValue(const Section& section, const Setting& setting, std::string_view value, PexaSettings* settings,
                Reporter* report, size_t line) {
    // A value that does not parse leaves the setting as it was and is only reported, so one bad
    // line does not spoil the rest of the file.
    std::string problem;
    if (!setting.parse(value, settings, &problem))
        report->Add(line, std::string("[") + section.name + "] " + setting.key + ": " + problem);
}

// Empty when the line is UTF-8 text, else what is wrong with it.
std::string TextProblem(std::string_view line) {
    // Goes one sequence at a time but quotes the whole line in its message; QuoteText shortens it
    // and escapes the bytes complained about. A tab is accepted, since it counts as a blank.
    for (std::string_view rest = line; !rest.empty();) {
        const size_t n = Utf8SequenceLength(rest);
        if (n == 0) return "not UTF-8 text: " + QuoteText(line);
        if (n == 1 && ((uint8_t(rest[0]) < 0x20 && rest[0] != '\t') || rest[0] == 0x7F))
            return "expected text, got a control character in " + QuoteText(line);
        rest.remove_prefix(n);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Files

std::string ErrnoText(int err) { return std::strerror(err); }

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    // The object owns its descriptor and closes it on every way out. A negative number, from a
    // failed open, means there is nothing to close.
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Two copies would close the same number twice, and the second time it could belong to another
    // file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now; false with errno set when closing reports an error.
    bool Close() {
        const int fd = m_fd;
        // Forgotten before closing, so the destructor does not close the number again, even when
        // close reports an error.
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take only part of the data, so what it took is cut off the front and the rest
        // is offered again. An interrupted call has written nothing and is simply repeated.
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing sets no errno, but callers build their message from it, so one is
            // supplied.
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

std::string ParentFolder(const std::string& path) {
    // "pexa.ini" gives ".", "/pexa.ini" gives "/" and "/a/pexa.ini" gives "/a". Callers have
    // refused an empty path or one that ends in a slash before.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p with mode 0700 for every folder it makes.
bool MakeFolders(const std::string& dir, std::string* error) {
    // Starts at 1 so that a leading slash gives no empty name. For "/a/b" the folder "/a" is made
    // at i = 2 and "/a/b" at i = 4, where the text ends.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        const std::string prefix = dir.substr(0, i);
        // An existing name is passed over here even if it is a file; the check after the loop
        // finds out whether the whole path is a folder.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "pexa: cannot create the folder " + prefix + ": " + ErrnoText(errno);
            return false;
        }
    }
    struct stat st;
    // stat follows links, so a symbolic link to a folder is accepted.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "pexa: " + dir + " is not a folder";
        return false;
    }
    return true;
}

// What a file that is no regular file is, for a message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a plain file";
}

// The file --force may replace at path: path itself when it is a regular
// file or missing, the file a symbolic link names when that is a regular
// file (the link stays). Anything else is refused by name: replacing a
// device node, a pipe or a socket would only put a plain file in its place.
bool ReplaceableTarget(const std::string& path, std::string* target, std::string* error) {
    *target = path;
    struct stat st;
    // lstat looks at the link itself, which stat would follow. A missing path is fine: the target
    // is then the path itself, to be created.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        *error = "pexa: " + path + ": " + ErrnoText(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) {
        *error = "pexa: " + path + " is " + KindOf(st.st_mode) + "; not replaced";
        return false;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real || ::stat(real, &st) != 0) {
        // Saved before free, which may change errno. Freeing is right for both failures, since
        // free does nothing with the null of a failed realpath.
        const int err = errno;
        std::free(real);
        *error = "pexa: " + path + " is a symbolic link to nothing that can be written (" + ErrnoText(err) +
                 "); not replaced";
        return false;
    }
    *target = real;
    std::free(real);
    // After the stat above, st describes what the link finally leads to and no longer the link.
    if (!S_ISREG(st.st_mode)) {
        *error = "pexa: " + path + " is a symbolic link to " + KindOf(st.st_mode) + ", " + *target + "; not replaced";
        return false;
    }
    return true;
}

// Holds back the signals that would end the program while a temporary file
// exists: it is renamed into place or removed first, and a signal that came
// meanwhile takes its course when this goes. Faults (SIGSEGV and the like)
// are not held: they cannot wait.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t all;
        sigfillset(&all);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, sig);
        // The earlier mask is kept and put back by the destructor, so signals the caller had
        // blocked itself stay blocked. If the call fails, m_old was not filled in and must not be
        // restored.
        m_bHeld = ::pthread_sigmask(SIG_BLOCK, &all, &m_old) == 0;
    }
    ~HeldSignals() {
        if (m_bHeld) ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    // A copy would put the old mask back too early, while the temporary file still exists.
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t m_old;
    bool m_bHeld;
};

// Accepts the null that getenv gives for an unset variable; an empty one is not absolute either.
bool Absolute(const char* s) { return s && s[0] == '/'; }

std::string JoinPath(std::string base, const char* rest) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes go because rest brings its own: "/home/u/" and "/pexa" make "/home/u/pexa".
    // A bare "/" becomes empty, so the result does not begin with two slashes.
    if (base == "/") base.clear();
    return base + rest;
}

// $HOME when it is absolute, else the password database's home folder; ""
// when neither is.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); Absolute(home)) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; then, and for an absurdly large answer, a
    // buffer of 16384 bytes is used.
    std::vector<char> buf(size_t(size > 0 && size < (1 << 20) ? size : 16384));
    struct passwd pw;
    struct passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested. pw_dir points into buf and is copied into the returned string before buf
    // goes.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && Absolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

// The text of a regular file of at most kMaxSettingsFileBytes: true with
// *text empty for a missing file, false with why for any other failure.
bool ReadSmallFile(const std::string& path, std::string* text, std::string* why) {
    text->clear();
    struct stat st {};
    OpenFailure failure;
    Fd fd(OpenRegularFile(path, why, &failure, &st));
    // Only a missing file counts as success with empty text. This lets SaveSettings create a file
    // by the same steps that change one.
    if (fd.get() < 0) return failure == OpenFailure::kMissing;
    // One byte more than allowed, so a file that is too large shows itself by filling the last
    // byte, whatever size it was said to have.
    std::string buf(kMaxSettingsFileBytes + 1, '\0');
    size_t got = 0;
    while (got < buf.size()) {
        const ssize_t n = ::read(fd.get(), buf.data() + got, buf.size() - got);
        // An interrupted read is repeated; a short one is no end of file, only a read of 0 is.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = ErrnoText(errno);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    if (got > kMaxSettingsFileBytes) {
        *why = "larger than " + std::to_string(kMaxSettingsFileBytes >> 20) + " MiB";
        return false;
    }
    buf.resize(got);
    *text = std::move(buf);
    return true;
}

// One line of a settings file as the reader sees it.
struct FileLine {
    // Both views point into the text given to SplitSettingsLines, so a FileLine is valid only
    // while that text exists unchanged.
    std::string_view text;  // without its line end
    std::string_view end;   // "\n", "\r\n" or "" (the last line)
    std::string section;    // the section it is in, lower case ("" before any)
    std::string key;        // a setting line's key, lower case; "" for any other line
    bool header = false;    // a [section] line
    bool blank = false;     // nothing but blanks
    bool comment = false;   // a whole-line comment
};

std::vector<FileLine> SplitSettingsLines(std::string_view text) {
    // Decides what is a section head and what a setting by the same rules as ParseSettingsText.
    // The two must be changed together, else a saved value could land on a line that the reader
    // does not take for that setting.
    std::vector<FileLine> lines;
    std::string section;
    while (!text.empty()) {
        FileLine line;
        const size_t nl = text.find('\n');
        line.text = text.substr(0, nl);
        line.end = nl == std::string_view::npos ? std::string_view() : text.substr(nl, 1);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.text.empty() && line.text.back() == '\r' && !line.end.empty()) {
            line.text.remove_suffix(1);
            // The two bytes of "\r\n" lie directly behind the shortened text, so the line end can
            // be a view that starts where the text now stops. Text and end together still make up
            // the original bytes.
            line.end = std::string_view(line.text.data() + line.text.size(), 2);
        }
        std::string_view t = line.text;
        // The byte order mark is skipped only in t, for judging the line. It stays in line.text,
        // so it survives a rewrite.
        if (lines.empty() && t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
        t = TrimBlanks(t);
        line.blank = t.empty();
        line.comment = !t.empty() && (t[0] == '#' || t[0] == ';');
        // The reader ignores lines that are too long or not text, so here they get neither header
        // nor key. They are still listed, which keeps them in the file untouched.
        const bool readable = line.text.size() <= kMaxSettingsLineBytes && TextProblem(line.text).empty();
        if (readable && !t.empty() && t[0] == '[') {
            const std::string_view head = StripComment(t);
            // A head without its closing bracket leaves the current section in force, as it does
            // when reading.
            if (head.size() >= 2 && head.back() == ']') {
                section = Lower(TrimBlanks(head.substr(1, head.size() - 2)));
                line.header = true;
            }
        } else if (readable && !t.empty() && t[0] != '#' && t[0] != ';') {
            const size_t eq = t.find('=');
            if (eq != std::string_view::npos) line.key = Lower(TrimBlanks(t.substr(0, eq)));
        }
        // Set after the head was looked at, so a head line already carries its own section's name.
        line.section = section;
        lines.push_back(std::move(line));
    }
    return lines;
}

// A setting line with its value replaced, everything around the value kept.
std::string WithValue(std::string_view line, std::string_view value) {
    // The line must contain a '='. The caller passes only lines that were given a key, and those
    // have one.
    const size_t eq = line.find('=');
    size_t start = eq + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    size_t end = line.size();
    // Finds where the old value ends: at a comment, by the same test as StripComment, or at the
    // end of the line. "volume = 80  # loud" given 50 becomes "volume = 50  # loud", with the
    // blanks before the comment kept.
    for (size_t i = start; i < line.size(); ++i)
        if (line[i] == '#' && (i == start || line[i - 1] == ' ' || line[i - 1] == '\t') && !StartsColour(line, i)) {
            end = i;
            break;
        }
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    std::string out(line.substr(0, start));
    out += value;
    // A comment right after the old (empty) value stays a comment.
    if (end < line.size() && line[end] == '#' && !value.empty()) out += ' ';
    out += line.substr(end);
    return out;
}

std::string Sentence(const std::string& path, const std::string& why) {
    std::string text = "Cannot save the settings to " + path + ": " + why;
    // System error texts have no full stop, while other reasons may already end in one.
    if (text.back() != '.') text += '.';
    return text;
}

// A message of ReplaceableTarget or MakeFolders ("pexa: PATH is a named
// pipe; not replaced") as a sentence.
std::string AsSentence(std::string why) {
    // Removes the six characters of the "pexa: " prefix, which suits a terminal line but not a
    // sentence shown to the player.
    if (why.rfind("pexa: ", 0) == 0) why.erase(0, 6);
    why = "Cannot save the settings: " + why;
    if (why.back() != '.') why += '.';
    return why;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

struct NamedColour {
    const char* name;
    uint32_t rgb;
};
// The names must be in lower case, as ParseSettingsColour lower-cases its input before comparing.
// Their order is also the order in which the choices are offered.
constexpr NamedColour kColourNames[] = {
    {"white", 0xFFFFFF}, {"black", 0x000000}, {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
    {"red", 0xFF0000},   {"green", 0x00FF00}, {"blue", 0x0000FF},   {"orange", 0xFF8000},
};

}  // namespace

bool ParseSettingsColour(std::string_view text, uint32_t* rgb) {
    const std::string name = Lower(text);
    for (const NamedColour& c : kColourNames)
        if (name == c.name) {
            *rgb = c.rgb;
            return true;
        }
    // With the length fixed at seven, StartsColour has checked each character after the '#', so
    // the loop below needs no test for bad digits.
    if (name.size() != 7 || !StartsColour(name, 0)) return false;
    uint32_t value = 0;
    for (size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        // Each digit moves the value four bits up. Digits come before letters in ASCII and the
        // letters are lower case by now, so one comparison tells them apart. "#ff8000" ends as
        // 0xFF8000, which SettingsColourName then writes as "orange".
        value = value << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    *rgb = value;
    return true;
}

std::vector<std::string> SettingsColourNames() {
    std::vector<std::string> names;
    for (const NamedColour& c : kColourNames) names.push_back(c.name);
    return names;
}

std::string SettingsColourName(uint32_t rgb) {
    // Anything above the 24 colour bits is dropped, so the lookup works on the colour alone and
    // the text below is sure to fit its eight bytes: '#', six digits and the terminating zero.
    rgb &= 0xFFFFFF;
    for (const NamedColour& c : kColourNames)
        if (rgb == c.rgb) return c.name;
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(rgb));
    return buf;
}

const char* PadInputName(PadInput input) {
    return input < PadInput::kCount ? kPadInputNames[size_t(input)] : nullptr;
}

PadInput PadInputFromName(std::string_view name) {
    // The comparison is exact, so text typed by a person has to go through Lower first, as Pad
    // does. An unknown name gives kCount, which callers must test for.
    for (size_t i = 0; i < std::size(kPadInputNames); ++i)
        if (name == kPadInputNames[i]) return PadInput(i);
    return PadInput::kCount;
}

// Sticks and triggers both count as axes, and PadInputIsStick leaves the triggers out. Both tests
// depend on the order of PadInput: buttons first, then sticks, then triggers.
bool PadInputIsAxis(PadInput input) { return input >= PadInput::kLeftX && input < PadInput::kCount; }

bool PadInputIsStick(PadInput input) { return input >= PadInput::kLeftX && input <= PadInput::kRightY; }

const char* PadActionName(int nAction) {
    return nAction >= 0 && nAction < kPadActionCount ? kPadActionNames[nAction] : nullptr;
}

std::string DefaultSettingsPath() {
    // A relative XDG_CONFIG_HOME is ignored like an unset one. When there is no home folder
    // either, the path is empty, and SaveSettings then answers that there is no file to save to.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); Absolute(xdg)) return JoinPath(xdg, "/pexa/pexa.ini");
    if (const std::string home = HomeFolder(); !home.empty()) return JoinPath(home, "/.config/pexa/pexa.ini");
    return {};
}

void ParseSettingsText(std::string_view text, const std::string& name, PexaSettings* settings,
                       std::vector<std::string>* warnings) {
    Reporter report(name, warnings);
    // kNone holds before the first head, where a setting is an error. kUnknown follows a head that
    // was reported, whose settings are skipped without further warnings. In kKnown section is not
    // null.
    enum { kNone, kUnknown, kKnown } state = kNone;
    const Section* section = nullptr;
    size_t lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // On the last line there is no '\n' and nl is npos: substr then took all that was left,
        // and the text becomes empty, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Counted before any line is skipped, so the numbers in the warnings match the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        if (line.size() > kMaxSettingsLineBytes) {
            report.Add(lineNo, "line longer than " + std::to_string(kMaxSettingsLineBytes) + " bytes; ignored");
            continue;
        }
        if (std::string why = TextProblem(line); !why.empty()) {
            report.Add(lineNo, why);
            continue;
        }
        const std::string_view t = TrimBlanks(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t[0] == '[') {
            const std::string_view head = StripComment(t);
            // The trailing comment is already gone, so "[sound]  # mine" is a good head while
            // "[sound] mine" is not.
            if (head.size() < 2 || head.back() != ']') {
                report.Add(lineNo, Expected("\"[section]\"", t));
                continue;
            }
            const std::string sectionName = Lower(TrimBlanks(head.substr(1, head.size() - 2)));
            // Becomes null for an unknown name, which is why state has to be checked before
            // section is used further down.
            section = FindSection(sectionName);
            state = section ? kKnown : kUnknown;
            if (!section) report.Add(lineNo, "unknown section " + QuoteText(head) + "; expected " + SectionList());
            continue;
        }
        const size_t eq = t.find('=');
        const std::string key = eq == std::string_view::npos ? std::string() : Lower(TrimBlanks(t.substr(0, eq)));
        // Covers both a line without '=' and one like "= 5", which has nothing before it.
        if (key.empty()) {
            report.Add(lineNo, Expected("\"key = value\" or \"[section]\"", t));
            continue;
        }
        if (state == kUnknown) continue;  // its section was reported
        if (state == kNone) {
            report.Add(lineNo, QuoteText(key) + " comes before any [section]; expected a section line such as [sound]");
            continue;
        }
        const Setting* setting = FindSetting(*section, key);
        if (!setting) {
            report.Add(lineNo, std::string("[") + section->name + "] unknown setting " + QuoteText(key) +
                                   "; expected " + KeyList(*section));
            continue;
        }
        // Blanks are trimmed before the comment is looked for, so a value that starts with '#' is
        // judged at position 0. Values are applied as they come, so the last of several lines for
        // one setting wins, and RewriteSettingsText relies on that.
        ApplyValue(*section, *setting, StripComment(TrimBlanks(t.substr(eq + 1))), settings, &report, lineNo);
    }
}

bool LoadSettingsFile(const std::string& path, PexaSettings* settings, std::vector<std::string>* warnings) {
    Reporter report(path, warnings);
    auto refuse = [&](const std::string& why) {
        report.Add(0, why + "; settings file not read");
        return false;
    };
    // Only a regular file is read, and nothing waits on a pipe or a device.
    struct stat st {};
    std::string why;
    OpenFailure failure;
    Fd fd(OpenRegularFile(path, &why, &failure, &st));
    if (fd.get() < 0) {
        switch (failure) {
            // No file is the normal state before anything was saved, so it gives no warning
            // although the result is false.
            case OpenFailure::kMissing: return false;
            case OpenFailure::kFolder: return refuse("is a folder");
            case OpenFailure::kNotRegular: return refuse("not a regular file");
            default: return refuse("cannot read: " + why);
        }
    }
    // Saves reading a file that is plainly too large. The size may still change afterwards, so the
    // bytes really read are checked again below.
    if (size_t(st.st_size) > kMaxSettingsFileBytes)
        return refuse("larger than " + std::to_string(kMaxSettingsFileBytes >> 20) + " MiB");

    std::string text(kMaxSettingsFileBytes + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse("cannot read: " + ErrnoText(errno));
        if (n == 0) break;
        got += size_t(n);
    }
    // The buffer is one byte longer than the limit, so this is true exactly when it was filled.
    if (got > kMaxSettingsFileBytes)
        return refuse("larger than " + std::to_string(kMaxSettingsFileBytes >> 20) + " MiB");
    text.resize(got);
    ParseSettingsText(text, path, settings, warnings);
    return true;
}

bool ApplySettingOverride(std::string_view assignment, PexaSettings* settings, std::vector<std::string>* warnings) {
    Reporter report("--set", warnings);
    const size_t eq = assignment.find('=');
    const std::string_view name = TrimBlanks(assignment.substr(0, eq));
    // The dot is looked for in the name only and the '=' is the first one, so the value may
    // contain both: "paths.screenshots=/a.b=c" sets "/a.b=c".
    const size_t dot = name.find('.');
    // Without a '=' the name above is the whole assignment, which does no harm as it is refused
    // here.
    if (eq == std::string_view::npos || dot == std::string_view::npos) {
        report.Add(0, Expected("section.key=value", assignment));
        return false;
    }
    const Section* section = FindSection(Lower(TrimBlanks(name.substr(0, dot))));
    if (!section) {
        report.Add(0, "unknown section " + QuoteText(name.substr(0, dot)) + "; expected " + SectionList());
        return false;
    }
    const std::string key = Lower(TrimBlanks(name.substr(dot + 1)));
    const Setting* setting = FindSetting(*section, key);
    if (!setting) {
        report.Add(0, std::string("[") + section->name + "] unknown setting " + QuoteText(key) + "; expected " +
                          KeyList(*section));
        return false;
    }
    std::string problem;
    // Unlike a line in a file, the value is not searched for a comment, so " #" stays part of it.
    if (!setting->parse(TrimBlanks(assignment.substr(eq + 1)), settings, &problem)) {
        report.Add(0, std::string("[") + section->name + "] " + setting->key + ": " + problem);
        return false;
    }
    return true;
}

bool FindSettingInfo(std::string_view section, std::string_view key, SettingInfo* info) {
    const Section* found = FindSection(Lower(section));
    const Setting* setting = found ? FindSetting(*found, Lower(key)) : nullptr;
    if (!setting) return false;
    // A null info only asks whether the setting exists.
    if (info) {
        *info = SettingInfo{found->name, setting->key, setting->comment, setting->kind, setting->min, setting->max,
                            setting->choices};
    }
    return true;
}

bool SetSettingValue(PexaSettings* settings, std::string_view section, std::string_view key, std::string_view value,
                     std::string* problem) {
    const Section* found = FindSection(Lower(section));
    const Setting* setting = found ? FindSetting(*found, Lower(key)) : nullptr;
    std::string why;
    if (!setting) {
        if (problem) *problem = "no setting [" + std::string(section) + "] " + std::string(key);
        return false;
    }
    // The parser works on a copy that is taken over only on success, so a failure cannot leave the
    // settings half changed.
    PexaSettings changed = *settings;
    if (!setting->parse(TrimBlanks(value), &changed, &why)) {
        if (problem) *problem = why;
        return false;
    }
    *settings = changed;
    return true;
}

std::vector<SettingDescription> DescribeSettings(const PexaSettings& settings) {
    std::vector<SettingDescription> out;
    for (const Section& section : Sections())
        for (const Setting& s : section.settings) out.push_back({section.name, s.key, s.format(settings), s.comment});
    return out;
}

std::string FormatSettings(const PexaSettings& settings) {
    std::string out =
        "# pexa settings: \"key = value\" lines in [sections]. A line left out keeps its\n"
        "# default; lines starting with # are comments.\n";
    // Every setting is written with its current value, not just those that differ from the
    // default, each below its description. The result reads back through ParseSettingsText.
    for (const Section& section : Sections()) {
        out += std::string("\n[") + section.name + "]\n";
        for (const Setting& s : section.settings) {
            out += std::string("# ") + s.comment + "\n";
            out += std::string(s.key) + " = " + s.format(settings) + "\n";
        }
    }
    return out;
}

// Writes the whole text to a temporary file beside the target and gives it the real name only when
// it is complete on disk, so a failure before that leaves an existing file alone. With force the
// target is replaced; without it the new name must not exist yet, which the last step enforces.
bool WriteSettingsFile(const std::string& path, const PexaSettings& settings, bool force, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const std::string exists = "pexa: " + path + " already exists; not replaced";
    if (path.empty() || path.back() == '/') return fail("pexa: no file name to write the settings to: " + path);
    struct stat st;
    // lstat also sees a link that leads nowhere, so that counts as existing too. This is only an
    // early answer; a file that appears later is caught when the name is given.
    if (!force && ::lstat(path.c_str(), &st) == 0) return fail(exists);
    // What is replaced: the file at path, or the file a link there names.
    std::string target = path;
    std::string why;
    if (force && !ReplaceableTarget(path, &target, &why)) return fail(why);

    // The folder of the target, not of path: with a link the two can differ, and the temporary
    // file has to lie on the target's file system for rename to work.
    const std::string dir = ParentFolder(target);
    if (!MakeFolders(dir, &why)) return fail(why);

    const std::string text = FormatSettings(settings);
    // From here until the temporary file is renamed or removed.
    HeldSignals held;
    std::string tmp = target + ".XXXXXX";
    // mkostemp replaces the six X in tmp itself, so from here on tmp holds the real name.
    Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0) return fail("pexa: cannot write in " + dir + ": " + ErrnoText(errno));
    // Removes the temporary file on every return until its name is cleared. Locals go in reverse
    // order, so the file is gone before held lets waiting signals through.
    struct TmpFile {
        std::string name;
        ~TmpFile() {
            if (!name.empty()) ::unlink(name.c_str());
        }
    } cleanup{tmp};
    // The data is forced to disk before the file gets its name, else a crash could leave the name
    // with incomplete contents. Closing is checked as well, since some file systems report a
    // failed write only then.
    if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.Close())
        return fail("pexa: cannot write " + tmp + ": " + ErrnoText(errno));

    if (force) {
        // rename swaps the file in one step, so another program finds either the old text or the
        // new one. After it the temporary name no longer exists, so the cleanup is disarmed.
        if (::rename(tmp.c_str(), target.c_str()) != 0)
            return fail("pexa: cannot write " + target + ": " + ErrnoText(errno));
        cleanup.name.clear();
    } else {
        // Publish without ever replacing a file that appeared meanwhile.
        bool done = false;
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
        // Renames only when the name is still free, and the kernel decides that in one step. The
        // errors let through below mean that the call or the flag is not supported, and then the
        // next way is tried.
        if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            cleanup.name.clear();
            done = true;
        } else if (errno == EEXIST) {
            return fail(exists);
        } else if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            return fail("pexa: cannot write " + path + ": " + ErrnoText(errno));
        }
#endif
        // link too fails when the name exists, so it gives the same guarantee. The file briefly
        // has two names, and the cleanup then removes the temporary one.
        if (!done && ::link(tmp.c_str(), path.c_str()) == 0) {
            done = true;  // the temporary name goes with cleanup
        } else if (!done && errno == EEXIST) {
            return fail(exists);
        } else if (!done) {
            // A file system without hard links: create the file itself, exclusively.
            Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (out.get() < 0)
                return fail(errno == EEXIST ? exists : "pexa: cannot write " + path + ": " + ErrnoText(errno));
            // Here the file is written under its final name, so one left incomplete has to be
            // removed again. O_EXCL above made sure that it is the file created here.
            if (!WriteAll(out.get(), text) || ::fsync(out.get()) != 0 || !out.Close()) {
                // unlink may change errno, so the cause is kept for the message.
                const int err = errno;
                ::unlink(path.c_str());
                return fail("pexa: cannot write " + path + ": " + ErrnoText(err));
            }
        }
    }
    // Make the new name durable; not being able to is no failure.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return true;
}

// ---------------------------------------------------------------------------
// Writing single values back

std::string SettingValueText(const PexaSettings& settings, std::string_view section, std::string_view key) {
    const Section* s = FindSection(Lower(section));
    const Setting* setting = s ? FindSetting(*s, Lower(key)) : nullptr;
    // Empty for an unknown setting, but also for one whose value is empty, such as an unset
    // folder; FindSettingInfo tells the two apart.
    return setting ? setting->format(settings) : std::string();
}

std::string SettingOverrideName(std::string_view assignment) {
    PexaSettings scratch;
    // Tried on throwaway settings just to learn whether the assignment is good, with no list for
    // warnings. A bad one has no name.
    if (!ApplySettingOverride(assignment, &scratch, nullptr)) return {};
    const std::string_view name = TrimBlanks(assignment.substr(0, assignment.find('=')));
    const size_t dot = name.find('.');
    // " Sound.Volume = 30" gives "sound.volume", the form that CSettingsSaver::FromCommandLine
    // compares with.
    return Lower(TrimBlanks(name.substr(0, dot))) + "." + Lower(TrimBlanks(name.substr(dot + 1)));
}

std::string RewriteSettingsText(std::string_view text, const std::vector<SettingChange>& changes) {
    std::string out(text);
    for (const SettingChange& change : changes) {
        const std::string section = Lower(change.section);
        const std::string key = Lower(change.key);
        // Split anew for each change: the lines are views into out, which is replaced at the end
        // of every round.
        std::vector<FileLine> lines = SplitSettingsLines(out);
        // New lines end as the file's first line does.
        const std::string_view eol = !lines.empty() && lines[0].end == "\r\n" ? "\r\n" : "\n";
        const std::string added = change.key + " = " + change.value + std::string(eol);
        std::string next;
        // The lines again, line `at` replaced or the new text put before it.
        auto rebuild = [&](size_t at, const std::string& replacement, bool replace) {
            // Every line goes back with its own line end, so whatever is not changed stays byte
            // for byte. A position equal to the number of lines puts the text at the end.
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i == at) next += replacement;
                if (!(i == at && replace)) next += lines[i].text;
                next += lines[i].end;
            }
            if (at == lines.size()) next += replacement;
        };
        size_t setting = lines.size();
        size_t header = lines.size();
        // Runs to the end without stopping at the first match. A section or a setting may occur
        // twice, and as the reader lets the last one win, the last one has to be changed.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].section != section) continue;
            if (lines[i].header) header = i;
            if (lines[i].key == key) setting = i;
        }
        if (setting < lines.size()) {
            rebuild(setting, WithValue(lines[setting].text, change.value), true);
        } else if (header < lines.size()) {
            // At the end of the last such section: before its trailing blank
            // lines and the comment right above the next section's head.
            size_t end = header + 1;
            while (end < lines.size() && !lines[end].header) ++end;
            size_t after = end - 1;
            // In the last section there is no following head that a comment could belong to, so
            // comments at the end of the file stay above the new line.
            if (end < lines.size())
                while (after > header && lines[after].comment) --after;
            while (after > header && lines[after].blank) --after;
            // Only the file's last line can lack a line end; without one supplied first, the new
            // setting would be glued to that line.
            const bool unended = lines[after].end.empty();
            rebuild(after + 1, (unended ? std::string(eol) : std::string()) + added, false);
        } else {
            std::string tail;
            // The first line end finishes an open last line and the second leaves a blank line
            // before the new section. An empty file gets neither and starts with the section's
            // head.
            if (!out.empty() && out.back() != '\n') tail += eol;
            if (!out.empty()) tail += eol;
            tail += "[" + section + "]" + std::string(eol) + added;
            next = out + tail;
        }
        out = std::move(next);
    }
    return out;
}

// Changes single values and keeps the rest of the file as the player wrote it, comments included.
// The order matters: all changes are checked first, then the target is found and read, and only
// then is anything written.
bool SaveSettings(const std::string& path, const std::vector<SettingChange>& changes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.empty() || path.back() == '/') return fail("There is no settings file to save to.");
    // Only good values go in: the file must read back without a warning.
    for (const SettingChange& change : changes) {
        // Built as a --set argument, so the check is the same as for the command line.
        const std::string assignment = change.section + "." + change.key + "=" + change.value;
        PexaSettings scratch;
        std::vector<std::string> warnings;
        // The value must come back from the file as it went in: a line break would start another
        // line, blanks at the ends would be trimmed, and a blank followed by '#' would be cut off
        // as a comment.
        const bool oneLine = change.value.find_first_of("\r\n") == std::string::npos &&
                             TrimBlanks(change.value) == change.value &&
                             StripComment(change.value) == change.value;
        // One bad change refuses them all, before the file is touched.
        if (!oneLine || !ApplySettingOverride(assignment, &scratch, &warnings))
            return fail(Sentence(path, "\"" + assignment + "\" is no good setting"));
    }
    std::string target;
    std::string why;
    // For a symbolic link the file it names is replaced and the link itself stays in place.
    if (!ReplaceableTarget(path, &target, &why)) return fail(AsSentence(why));
    std::string text;
    if (!ReadSmallFile(target, &text, &why)) return fail(Sentence(target, why));
    const std::string dir = ParentFolder(target);
    if (!MakeFolders(dir, &why)) return fail(AsSentence(why));
    text = RewriteSettingsText(text, changes);

    struct stat old {};
    // Rename puts a new file in the old one's place, so the old mode has to be carried over by
    // hand. Without an old file the mode mkostemp gives remains, open to the owner alone.
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // From here until the temporary file is renamed or removed.
    HeldSignals held;
    std::string tmp = target + ".XXXXXX";
    Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0) return fail(Sentence(target, ErrnoText(errno)));
    // Works as in WriteSettingsFile: removes the temporary file on every failure, before held lets
    // waiting signals act.
    struct TmpFile {
        std::string name;
        ~TmpFile() {
            if (!name.empty()) ::unlink(name.c_str());
        }
    } cleanup{tmp};
    // The player's file keeps its permissions.
    if (existed) (void)::fchmod(fd.get(), old.st_mode & 07777);
    // All of it has to be on disk before the rename, because that step gives up the old contents.
    if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.Close())
        return fail(Sentence(target, ErrnoText(errno)));
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(Sentence(target, ErrnoText(errno)));
    cleanup.name.clear();
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Asks for the renamed entry to be stored as well. The result is ignored, since the settings
    // are already in place.
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return true;
}

bool CSettingsSaver::FromCommandLine(std::string_view section, std::string_view key) const {
    // The stored names are compared as they are, so they must be in the lower-case form that
    // SettingOverrideName returns.
    const std::string name = Lower(section) + "." + Lower(key);
    for (const std::string& given : m_fromCommandLine)
        if (given == name) return true;
    return false;
}

CSettingsSaver::Result CSettingsSaver::Save(std::vector<SettingChange> changes, std::string* error) const {
    // Values given on the command line are dropped from the list and the others are still saved.
    // The result is kSaved even if some were left out; kFromCommandLine means that nothing
    // remained to be saved.
    std::erase_if(changes, [&](const SettingChange& c) { return FromCommandLine(c.section, c.key); });
    if (changes.empty()) return Result::kFromCommandLine;
    return SaveSettings(m_strPath, changes, error) ? Result::kSaved : Result::kFailed;
}

// ---------------------------------------------------------------------------
// Screenshots

std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home) {
    // Overwritten by each good line, so the last one counts, as when a shell reads the file.
    std::string found;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        line = TrimBlanks(line);
        constexpr std::string_view kName = "XDG_PICTURES_DIR";
        // Compares only the beginning. A longer name that starts the same fails at the test for
        // '=' below.
        if (line.substr(0, kName.size()) != kName) continue;
        line = TrimBlanks(line.substr(kName.size()));
        if (line.empty() || line[0] != '=') continue;
        line = TrimBlanks(line.substr(1));
        if (line.empty() || line[0] != '"') continue;
        line.remove_prefix(1);
        std::string dir;
        if (line.substr(0, 6) == "$HOME/") {
            // Without a known home the line cannot be resolved, so it is skipped and an earlier
            // good one stays.
            if (home.empty()) continue;
            dir = home;
            // Removes "$HOME" but leaves its slash: "$HOME/Bilder" becomes the home folder
            // followed by "/Bilder".
            line.remove_prefix(5);
        } else if (line.empty() || line[0] != '/') {
            continue;  // anything else: xdg-user-dirs ignores it too
        }
        for (size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // path.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            dir += line[i];
        }
        found = dir;
    }
    return found;
}

// Takes the first that applies: the folder from the settings, the desktop's pictures folder,
// "Pictures" in the home folder, and the working folder when no home is known. It only works out
// the name and creates nothing.
std::string ScreenshotFolder(const PexaSettings& settings, const std::string& workingDir) {
    const std::string home = HomeFolder();
    const std::string& asked = settings.paths.strScreenshots;
    if (!asked.empty() && asked[0] == '/') return asked;
    // Text left here starts with "~", which the + 1 skips: "~/shots" appends "/shots" to the home
    // folder, and "~" alone appends nothing.
    if (!asked.empty()) return home.empty() ? workingDir : JoinPath(home, asked.c_str() + 1);
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); Absolute(xdg))
        config = xdg;
    else if (!home.empty())
        config = JoinPath(home, "/.config");
    std::string text, why;
    // The reason for a failure is not used: a file that is missing, unreadable or without a
    // pictures line just leads to the default below.
    if (!config.empty() && ReadSmallFile(JoinPath(config, "/user-dirs.dirs"), &text, &why)) {
        if (std::string pictures = PicturesDirFromUserDirs(text, home); !pictures.empty())
            return JoinPath(pictures, "/pexa");
    }
    if (!home.empty()) return JoinPath(home, "/Pictures/pexa");
    return workingDir;
}
