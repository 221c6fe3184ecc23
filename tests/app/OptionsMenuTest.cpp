// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu's model: its pages hold every setting they promise (from
// the settings table), the keys, the pad and the pointer move through them,
// values step within their ranges, a key is bound by pressing it (Esc
// cancels, the program's own keys are refused, a key used elsewhere is
// named), and every change is applied and saved, a failed save shown while
// the change holds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/OptionsMenu.h"
#include "input/KeyBindings.h"
#include "input/KeyTable.h"
#include "input/PadInput.h"

namespace {

using Page = COptionsMenu::Page;

// One recorded call of the menu's save callback. The defaulted equality lets a test compare a
// whole list of saves, order and number included, and the stream operator below makes a failed
// comparison readable, as "sound.volume=90".
struct Saved {
    std::string section, key, value;
    bool operator==(const Saved&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Saved& s) {
    return out << s.section << "." << s.key << "=" << s.value;
}

// A menu whose changes are recorded; saving fails with `failure` when set.
class Menu : public ::testing::Test {
protected:
    void SetUp() override { Attach(menu); }

    // Wires a menu's callbacks to the fixture's recorders and opens it. The lambdas capture the
    // fixture, so a menu attached here must not be used after it is gone. Tests that build their
    // own menu pass it in too, and its changes then land in the same lists as those of `menu`.
    void Attach(COptionsMenu& m) {
        m.save = [this](const std::string& section, const std::string& key, const std::string& value) {
            // Recorded before the result is returned, so `saved` holds the attempts, those that
            // fail with `failure` among them.
            saved.push_back({section, key, value});
            return failure;
        };
        m.apply = [this](const std::string& section, const std::string& key, const PexaSettings&) {
            applied.push_back(section + "." + key);
        };
        m.sample = [this](bool music) { samples.push_back(music); };
        m.Open();
    }

    void Keys(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys) menu.OnKey(k);
    }
    // Selects the item of the page whose label is `label`.
    void Select(Page page, const std::string& label) {
        menu.Go(page);
        // Walks down until the label turns up. The bound of 64 ends the walk when the page has no
        // such label, and the assertion then reports it. That assertion leaves only this helper:
        // the calling test runs on.
        for (size_t i = 0; i < 64 && menu.SelectedLabel() != label; ++i) menu.OnKey(DIK_DOWN);
        ASSERT_EQ(menu.SelectedLabel(), label);
    }
    static std::vector<std::string> Labels(const COptionsMenu& m, Page page) {
        std::vector<std::string> labels;
        // An item is its label, a tab and its value. For an item without a tab, find gives npos
        // and substr keeps the whole line, so "Back" comes through unchanged.
        for (const std::string& line : m.PageItems(page)) labels.push_back(line.substr(0, line.find('\t')));
        return labels;
    }
    static bool Has(const std::vector<std::string>& all, const std::string& one) {
        return std::find(all.begin(), all.end(), one) != all.end();
    }

    // Made-up version and paths, each different, so that the About page can be checked for every
    // one of them.
    COptionsMenu menu{PexaSettings{}, MenuInfo{"9.8.7", "/home/p/.config/pexa/pexa.ini", "/home/p/Pictures/pexa",
                                               "/home/p/.local/share/pexa/replays"}};
    std::vector<Saved> saved;
    std::vector<std::string> applied;
    // One entry per sample asked for: true for music, false for an effect.
    std::vector<bool> samples;
    // What the save callback returns. Empty stands for a save that worked; other text is the
    // reason the menu shows in its note.
    std::string failure;
};

TEST_F(Menu, EveryPageHoldsWhatItPromises) {
    // The main, display and sound pages are compared as whole lists, so an item added, removed or
    // moved there fails the test. The game page is only searched for labels, so it may hold others
    // in any order.
    EXPECT_EQ(Labels(menu, Page::kMain), (std::vector<std::string>{"Display", "Sound", "Controls", "Game",
                                                                   "Accessibility", "Replays", "About",
                                                                   "Back to the game"}));
    EXPECT_EQ(Labels(menu, Page::kDisplay),
              (std::vector<std::string>{"Full screen", "Scale mode", "Window scale", "Vsync", "Back"}));
    EXPECT_EQ(Labels(menu, Page::kSound), (std::vector<std::string>{"Volume", "Music", "Effects", "Mute", "Back"}));
    const std::vector<std::string> game = Labels(menu, Page::kGame);
    EXPECT_TRUE(Has(game, "Pause on focus loss"));
    EXPECT_TRUE(Has(game, "Rule: respawn keeps lives"));
    EXPECT_TRUE(Has(game, "Rule: restart on game over"));

    // Every action of the keys and of the pad, from the settings table,
    // with the keys and buttons bound now.
    const std::vector<std::string> controls = menu.PageItems(Page::kControls);
    const PexaSettings defaults;
    std::vector<std::string> values;
    // Takes every key setting, but of the controller settings only those whose value names a pad
    // input. A number such as the dead zone's gives kCount and is passed over; it is checked by
    // its label further down.
    for (const SettingDescription& d : DescribeSettings(defaults))
        if (d.section == "keys" || (d.section == "controller" && PadInputFromName(d.value) != PadInput::kCount))
            values.push_back(d.value.empty() ? "none" : d.value);  // an action with no key
    size_t found = 0;
    // Looks for a line that ends in a tab and then exactly this value. The tab matters: the value
    // "W" must not be found in "Walk up\tUp, W", where a blank stands before it. The size test
    // comes first because the index of the tab would otherwise fall before the start of the line.
    // The break counts a value once, however many lines match.
    for (const std::string& v : values)
        for (const std::string& line : controls)
            if (line.size() > v.size() && line.compare(line.size() - v.size(), v.size(), v) == 0 &&
                line[line.size() - v.size() - 1] == '\t') {
                ++found;
                break;
            }
    EXPECT_EQ(found, values.size()) << ::testing::PrintToString(controls);
    // Without this lower bound a settings table that lost its bindings would still pass, since
    // zero found equals zero wanted.
    EXPECT_GE(values.size(), size_t(kGameActionCount) + size_t(kPadActionCount));
    for (const char* label : {"Walk up", "Quit", "Pad: fire", "Pad: aim along", "Mouse sensitivity",
                              "Swap the buttons", "Wheel weapons", "Dead zone", "Crosshair speed", "Response curve",
                              "Reset controls to defaults"})
        EXPECT_TRUE(Has(Labels(menu, Page::kControls), label)) << label;

    // The [accessibility] section, whatever it holds.
    const std::vector<std::string> access = Labels(menu, Page::kAccess);
    size_t accessSettings = 0;
    // The comparison adds 1 for each setting of the section and 0 for others. The page must have
    // one item more than that, so a setting added to the table without an item on the page fails
    // here.
    for (const SettingDescription& d : DescribeSettings(defaults)) accessSettings += d.section == "accessibility";
    EXPECT_EQ(access.size(), accessSettings + 1);
    for (const char* label : {"Crosshair ring", "Ring colour", "Ring size", "Enemy-shot markers"})
        EXPECT_TRUE(Has(access, label)) << label;

    // Whole items this time, not labels, so the version and the licence are matched together with
    // the tab before them.
    const std::vector<std::string> about = menu.PageItems(Page::kAbout);
    for (const char* line : {"pexa\t9.8.7", "Licence\tGPL-3.0-or-later", "/home/p/.config/pexa/pexa.ini",
                             "/home/p/Pictures/pexa", "Replays:", "/home/p/.local/share/pexa/replays"})
        EXPECT_TRUE(Has(about, line)) << line;
}

// Key presses from the first page, and where they lead.
TEST_F(Menu, TheKeysAndThePadMoveThroughThePages) {
    const struct {
        const char* what;
        std::vector<uint8_t> keys;
        std::vector<int> pad;  // then these pad buttons
        Page page;
        const char* selected;
        bool open;
    } cases[] = {
        {"down twice", {DIK_DOWN, DIK_DOWN}, {}, Page::kMain, "Controls", true},
        {"S and W", {DIK_S, DIK_S, DIK_W}, {}, Page::kMain, "Sound", true},
        {"up wraps round", {DIK_UP}, {}, Page::kMain, "Back to the game", true},
        {"end and home", {DIK_END, DIK_HOME}, {}, Page::kMain, "Display", true},
        {"Enter opens a page", {DIK_DOWN, DIK_RETURN}, {}, Page::kSound, "Volume", true},
        {"the first item of the controls skips its heading", {DIK_DOWN, DIK_DOWN, DIK_RETURN}, {}, Page::kControls,
         "Walk up", true},
        {"Esc goes back to where the page was opened", {DIK_DOWN, DIK_RETURN, DIK_ESCAPE}, {}, Page::kMain, "Sound",
         true},
        {"Backspace goes back too", {DIK_RETURN, DIK_BACK}, {}, Page::kMain, "Display", true},
        {"Esc on the first page closes", {DIK_ESCAPE}, {}, Page::kMain, "Display", false},
        {"F10 closes from any page", {DIK_RETURN, DIK_F10}, {}, Page::kDisplay, "Full screen", false},
        {"Back to the game closes", {DIK_END, DIK_RETURN}, {}, Page::kMain, "Back to the game", false},
        {"the pad's d-pad and A", {}, {int(PadInput::kDpDown), int(PadInput::kA)}, Page::kSound, "Volume", true},
        {"the pad's B goes back", {}, {int(PadInput::kDpDown), int(PadInput::kA), int(PadInput::kB)}, Page::kMain,
         "Sound", true},
        {"the guide button closes", {}, {int(PadInput::kGuide)}, Page::kMain, "Display", false},
    };
    // Each row gets a fresh menu, so rows don't depend on their order. Keys go first, then pad
    // buttons. For "S and W" the selection goes from Display to Sound, to Controls, and back to
    // Sound.
    for (const auto& c : cases) {
        COptionsMenu m{PexaSettings{}, MenuInfo{}};
        m.Open();
        for (uint8_t k : c.keys) m.OnKey(k);
        for (int b : c.pad) m.OnPadButton(b);
        EXPECT_EQ(m.IsOpen(), c.open) << c.what;
        // For a row that closes the menu only the closing is checked; its page and selected label
        // are not compared.
        if (!c.open) continue;
        EXPECT_EQ(m.CurrentPage(), c.page) << c.what;
        EXPECT_EQ(m.SelectedLabel(), c.selected) << c.what;
    }
}

// Left and Right (and Enter, and a click) step a value within its range;
// each change is applied and saved as the file writes it.
TEST_F(Menu, ValuesStepWithinTheirRangesAndEveryChangeIsSaved) {
    // `shown` is the menu's wording and `saves` the file's: Vsync shows "off" but saves "false",
    // and a window scale of 0 shows "largest". Numbers stop at the ends of their range, and a
    // press that changes nothing saves nothing. Two presses make two saves: volume goes 100, 90,
    // 80.
    const struct {
        Page page;
        const char* label;
        std::vector<uint8_t> keys;
        const char* shown;
        std::vector<Saved> saves;
    } cases[] = {
        {Page::kSound, "Volume", {DIK_RIGHT}, "100", {}},  // at its top already
        {Page::kSound, "Volume", {DIK_LEFT, DIK_A}, "80", {{"sound", "volume", "90"}, {"sound", "volume", "80"}}},
        {Page::kSound, "Music", {DIK_LEFT}, "90", {{"sound", "music_volume", "90"}}},
        {Page::kSound, "Mute", {DIK_RETURN}, "on", {{"sound", "mute", "true"}}},
        {Page::kDisplay, "Scale mode", {DIK_RIGHT}, "integer", {{"display", "scale", "integer"}}},  // wraps
        {Page::kDisplay, "Scale mode", {DIK_LEFT}, "sharp", {{"display", "scale", "sharp"}}},
        {Page::kDisplay, "Window scale", {DIK_LEFT}, "largest", {}},                               // at 0
        {Page::kDisplay, "Window scale", {DIK_D, DIK_D}, "2",
         {{"display", "window_scale", "1"}, {"display", "window_scale", "2"}}},
        {Page::kDisplay, "Vsync", {DIK_SPACE}, "off", {{"display", "vsync", "false"}}},
        {Page::kControls, "Mouse sensitivity", {DIK_RIGHT}, "1.1", {{"mouse", "sensitivity", "1.1"}}},
        {Page::kControls, "Dead zone", {DIK_LEFT}, "7000", {{"controller", "dead_zone", "7000"}}},
        {Page::kControls, "Response curve", {DIK_RIGHT}, "1.6", {{"controller", "crosshair_acceleration", "1.6"}}},
        {Page::kControls, "Pad: walk across", {DIK_RIGHT}, "lefty", {{"controller", "walk_x", "lefty"}}},
        {Page::kGame, "Pause on focus loss", {DIK_RETURN}, "off", {{"game", "pause_on_focus_loss", "false"}}},
        {Page::kAccess, "Crosshair ring", {DIK_RIGHT}, "on", {{"accessibility", "crosshair_outline", "true"}}},
        {Page::kAccess, "Ring colour", {DIK_RIGHT}, "black", {{"accessibility", "crosshair_outline_colour", "black"}}},
        {Page::kAccess, "Ring colour", {DIK_LEFT}, "orange", {{"accessibility", "crosshair_outline_colour", "orange"}}},
        {Page::kAccess, "Ring size", {DIK_RIGHT}, "36", {{"accessibility", "crosshair_outline_size", "36"}}},
    };
    for (const auto& c : cases) {
        COptionsMenu m{PexaSettings{}, MenuInfo{}};
        Attach(m);
        // The recorder is shared by all the rows, so the saves of the row before must go first.
        saved.clear();
        m.Go(c.page);
        while (m.SelectedLabel() != c.label) m.OnKey(DIK_DOWN);
        for (uint8_t k : c.keys) m.OnKey(k);
        EXPECT_EQ(m.SelectedValue(), c.shown) << c.label;
        EXPECT_EQ(saved, c.saves) << c.label;
    }
}

TEST_F(Menu, ALevelChangedPlaysASampleOfIt) {
    Select(Page::kSound, "Volume");
    // Left lowers the volume, the music and the effects in turn, with Down between them; then
    // Enter mutes and unmutes. That makes five changes but four samples, as muting gives none.
    Keys({DIK_LEFT, DIK_DOWN, DIK_LEFT, DIK_DOWN, DIK_LEFT, DIK_DOWN, DIK_RETURN, DIK_RETURN});
    // Volume and effects: an effect; music: the music; muting: nothing,
    // unmuting: an effect.
    EXPECT_EQ(samples, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(applied, (std::vector<std::string>{"sound.volume", "sound.music_volume", "sound.effects_volume",
                                                 "sound.mute", "sound.mute"}));
}

TEST_F(Menu, AKeyIsBoundByPressingIt) {
    const uint8_t keyI = input::KeyCodeFromName("I");
    ASSERT_NE(keyI, 0);
    Select(Page::kControls, "Walk up");
    const struct {
        const char* what;
        uint8_t key;
        const char* shown;
        const char* note;  // its start
        std::vector<Saved> saves;
    } cases[] = {
        {"Esc cancels", DIK_ESCAPE, "Up, W", "Not changed", {}},
        {"a key of the program's own is refused", DIK_F1, "Up, W", "F1 is kept for help", {}},
        {"so is the menu's own", DIK_F10, "Up, W", "F10 is kept for the options menu", {}},
        {"and the pause", DIK_P, "Up, W", "P is kept for pause", {}},
        {"a free key is bound", keyI, "I", "Left, Right: change", {{"keys", "up", "I"}}},
        {"a key used elsewhere is bound and named", DIK_S, "S", "S is also used for Walk down",
         {{"keys", "up", "S"}}},
    };
    for (const auto& c : cases) {
        saved.clear();
        menu.OnKey(DIK_RETURN);
        ASSERT_TRUE(menu.Capturing()) << c.what;
        EXPECT_EQ(menu.SelectedValue(), "...");
        // rfind from position 0 can match only at the very start, so this asks whether the note
        // begins with the text.
        EXPECT_EQ(menu.Note().rfind("Press a key for Walk up", 0), 0u) << menu.Note();
        // While capturing, the key is taken as the answer and not as a command: S would otherwise
        // move the selection down, and F10 would close the menu.
        menu.OnKey(c.key);
        EXPECT_FALSE(menu.Capturing()) << c.what;
        EXPECT_TRUE(menu.IsOpen()) << c.what;  // Esc only cancelled
        EXPECT_EQ(menu.SelectedValue(), c.shown) << c.what;
        EXPECT_EQ(menu.Note().rfind(c.note, 0), 0u) << c.what << ": " << menu.Note();
        EXPECT_EQ(saved, c.saves) << c.what;
    }
    // The binding is the game's: its key code drives the action.
    EXPECT_EQ(menu.Settings().keys.m_nKeys[kActionUp], 1);
    EXPECT_EQ(menu.Settings().keys.m_anKeys[kActionUp][0], DIK_S);
}

TEST_F(Menu, APadButtonIsBoundByPressingItButNotTheGuide) {
    Select(Page::kControls, "Pad: fire");
    menu.OnKey(DIK_RETURN);
    ASSERT_TRUE(menu.Capturing());
    // Outside a capture this button closes the menu. Here it ends the capture with the old binding
    // kept.
    menu.OnPadButton(int(PadInput::kGuide));
    EXPECT_FALSE(menu.Capturing());
    EXPECT_EQ(menu.SelectedValue(), "righttrigger");
    EXPECT_EQ(menu.Note().rfind("The guide button opens this menu", 0), 0u) << menu.Note();
    menu.OnKey(DIK_RETURN);
    menu.OnPadButton(int(PadInput::kX));
    EXPECT_EQ(menu.SelectedValue(), "x");
    // One save in all: the refused guide button wrote nothing.
    EXPECT_EQ(saved, (std::vector<Saved>{{"controller", "fire", "x"}}));
    // The list steps over the guide button too.
    Select(Page::kControls, "Pad: quit");
    for (int i = 0; i < 30; ++i) {
        menu.OnKey(DIK_RIGHT);
        EXPECT_NE(menu.SelectedValue(), "guide");
    }
}

TEST_F(Menu, AFailedSaveIsShownAndTheChangeHolds) {
    failure = "cannot write /x/pexa.ini: Read-only file system";
    Select(Page::kSound, "Effects");
    menu.OnKey(DIK_LEFT);
    EXPECT_EQ(menu.SelectedValue(), "90");
    EXPECT_EQ(menu.Settings().sound.nEffectsVolume, 90);
    // Applying doesn't depend on saving: the new level is in use although the save failed.
    EXPECT_EQ(applied, (std::vector<std::string>{"sound.effects_volume"}));
    EXPECT_EQ(menu.Note(), "Not saved: cannot write /x/pexa.ini: Read-only file system");
    // It is shown where the menu is drawn.
    failure.clear();
    // The next save works, and the old failure must not linger in the note.
    menu.OnKey(DIK_LEFT);
    EXPECT_EQ(menu.Note().find("Not saved"), std::string::npos);
}

TEST_F(Menu, TheRulesAreSavedForTheNextStartOnly) {
    Select(Page::kGame, "Rule: restart on game over");
    EXPECT_NE(menu.Note().find("named in every recording"), std::string::npos) << menu.Note();
    EXPECT_NE(menu.Note().find("next start of the program"), std::string::npos) << menu.Note();
    menu.OnKey(DIK_RETURN);
    EXPECT_EQ(saved, (std::vector<Saved>{{"game", "restart", "true"}}));
    // The apply callback is not called for a rule, so the running game is not told of the change.
    EXPECT_TRUE(applied.empty());
    EXPECT_NE(menu.Note().find("next start of the program"), std::string::npos) << menu.Note();
}

TEST_F(Menu, ResetPutsEveryControlBackAndSavesOnlyWhatChanged) {
    Select(Page::kControls, "Walk up");
    Keys({DIK_RETURN, DIK_S});
    Select(Page::kControls, "Swap the buttons");
    Keys({DIK_RETURN});
    // Drops the saves made by the two changes above, so that what is compared below was written by
    // the reset alone.
    saved.clear();
    Select(Page::kControls, "Reset controls to defaults");
    Keys({DIK_RETURN});
    EXPECT_EQ(saved, (std::vector<Saved>{{"keys", "up", "Up, W"}, {"mouse", "swap_buttons", "false"}}));
    EXPECT_EQ(menu.Settings().keys, CKeyBindings{});
    EXPECT_FALSE(menu.Settings().mouse.bSwapButtons);
}

// The pointer: hovering selects, a click opens or changes (the right button
// the other way), the title goes back; a long page scrolls with the wheel.
TEST_F(Menu, ThePointerHoversClicksAndScrolls) {
    const std::vector<std::string> lines = menu.Lines();
    ASSERT_EQ(lines.front(), "OPTIONS");
    menu.OnPointerMove(2);  // Sound
    EXPECT_EQ(menu.SelectedLabel(), "Sound");
    EXPECT_EQ(menu.SelectedLine(), 2);
    menu.OnPointerMove(-1);  // off the panel: stays
    EXPECT_EQ(menu.SelectedLabel(), "Sound");
    menu.OnPointerClick(2, false);
    ASSERT_EQ(menu.CurrentPage(), Page::kSound);
    EXPECT_EQ(menu.Lines().front(), "< SOUND");
    menu.OnPointerClick(1, true);  // Volume, the other way
    EXPECT_EQ(menu.SelectedValue(), "90");
    menu.OnPointerClick(1, false);
    EXPECT_EQ(menu.SelectedValue(), "100");
    menu.OnPointerClick(0, false);
    EXPECT_EQ(menu.CurrentPage(), Page::kMain);

    // The controls are longer than a page: the selection keeps in view.
    menu.Go(Page::kControls);
    const size_t items = menu.PageItems(Page::kControls).size();
    ASSERT_GT(items, size_t(COptionsMenu::kVisibleItems));
    // After every notch the page shows at most its title and kVisibleItems items, and the selected
    // line is an index into those shown lines, not into the whole page. It is at least 1, as 0 is
    // the title. The two assertions must come before the line is used as an index.
    for (int i = 0; i < 40; ++i) {
        menu.OnWheel(-1);
        const std::vector<std::string> shown = menu.Lines();
        EXPECT_LE(shown.size(), size_t(COptionsMenu::kVisibleItems + 1));
        const int line = menu.SelectedLine();
        ASSERT_GE(line, 1);
        ASSERT_LT(size_t(line), shown.size());
        EXPECT_EQ(shown[size_t(line)].substr(0, shown[size_t(line)].find('\t')), menu.SelectedLabel());
    }
    EXPECT_NE(menu.Lines().front().find(" of " + std::to_string(items)), std::string::npos) << menu.Lines().front();
}

TEST_F(Menu, AValueChangedOutsideIsShown) {
    menu.SetValue("sound", "volume", "30");
    Select(Page::kSound, "Volume");
    EXPECT_EQ(menu.SelectedValue(), "30");
    // Select presses nothing but Down, so an empty list means that SetValue itself saves nothing.
    EXPECT_TRUE(saved.empty());
}

}  // namespace
