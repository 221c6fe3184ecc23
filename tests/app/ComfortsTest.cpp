// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pause, help and volume keys: what each key does to the pause, the screen
// over the frame, the sound and the volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/Comforts.h"
#include "app/Labels.h"
#include "app/OptionsMenu.h"
#include "input/PadInput.h"
#include "input/KeyTable.h"

namespace {

struct Recorder {
    std::vector<plat::Overlay> screens;
    std::vector<bool> soundPauses;
    std::vector<std::vector<int>> volumes;
    void Attach(CComforts& c) {
        c.show = [this](const plat::Overlay& s) { screens.push_back(s); };
        c.pauseSound = [this](bool p) { soundPauses.push_back(p); };
        c.setVolumes = [this](int v, int m, int e, bool mute) { volumes.push_back({v, m, e, mute ? 1 : 0}); };
    }
};

ComfortOptions Options() {
    ComfortOptions o;
    o.helpLines = {"Walk: Up, W"};
    return o;
}

// Options for a game with its playfield at columns 48 to 448.
ComfortOptions PlayfieldOptions() {
    ComfortOptions o = Options();
    o.nAreaLeft = 48;
    o.nAreaRight = 448;
    o.nGameOverCaptionTop = 280;
    return o;
}

constexpr uint8_t kQ = 0x10;

CKeyBindings QuitOnQ() {
    CKeyBindings keys;
    const uint8_t q = kQ;
    EXPECT_TRUE(keys.Bind(kActionQuit, &q, 1));
    return keys;
}

constexpr GameScreen kTitle{true, false, false};
constexpr GameScreen kPlay{false, false, false};
constexpr GameScreen kOver{false, true, false};
constexpr GameScreen kOverWithRestart{false, true, true};

TEST(Comforts, PAndPauseToggleThePauseWithItsScreenAndTheSound) {
    for (uint8_t key : {DIK_P, DIK_PAUSE}) {
        CComforts c(Options());
        Recorder r;
        r.Attach(c);
        EXPECT_TRUE(c.OnKeyDown(key, false));
        EXPECT_TRUE(c.Paused());
        ASSERT_FALSE(r.screens.empty());
        EXPECT_TRUE(r.screens.back().dim);
        EXPECT_EQ(r.screens.back().lines.front(), "PAUSED");
        EXPECT_TRUE(c.OnKeyDown(key, false));
        EXPECT_FALSE(c.Paused());
        EXPECT_EQ(r.screens.back(), plat::Overlay{});
        EXPECT_EQ(r.soundPauses, (std::vector<bool>{true, false}));
    }
}

TEST(Comforts, KeysWithModifiersAndGameKeysAreNotOurs) {
    CComforts c(Options());
    EXPECT_FALSE(c.OnKeyDown(DIK_P, true));
    EXPECT_FALSE(c.OnKeyDown(DIK_UP, false));
    EXPECT_FALSE(c.Paused());
}

// Losing the focus pauses, but getting it back must not resume play on its own; the player does
// that with a key. With bPauseOnFocusLoss off, the loss changes nothing.
TEST(Comforts, FocusLossPausesAndItsReturnDoesNotGoOn) {
    CComforts c(Options());
    c.OnFocus(false);
    EXPECT_TRUE(c.Paused());
    c.OnFocus(true);
    EXPECT_TRUE(c.Paused());

    ComfortOptions off = Options();
    off.bPauseOnFocusLoss = false;
    CComforts d(off);
    d.OnFocus(false);
    EXPECT_FALSE(d.Paused());
}

TEST(Comforts, HelpIsAPauseShowingTheBindings) {
    CComforts c(Options());
    Recorder r;
    r.Attach(c);
    c.OnKeyDown(DIK_F1, false);
    EXPECT_TRUE(c.Paused());
    EXPECT_TRUE(c.HelpShown());
    EXPECT_EQ(r.screens.back().lines.front(), "Walk: Up, W");
    // P from the help screen goes back to the game; F1 from a pause shows help.
    c.OnKeyDown(DIK_P, false);
    EXPECT_FALSE(c.Paused());
    c.OnKeyDown(DIK_P, false);
    c.OnKeyDown(DIK_F1, false);
    EXPECT_TRUE(c.HelpShown());
    c.OnKeyDown(DIK_F1, false);
    EXPECT_FALSE(c.Paused());
    EXPECT_EQ(r.soundPauses, (std::vector<bool>{true, false, true, false}));
}

TEST(Comforts, QuitKeyEndsThePauseSoTheGameSeesIt) {
    CComforts c(Options());
    c.OnKeyDown(DIK_P, false);
    EXPECT_FALSE(c.OnKeyDown(DIK_ESCAPE, false));  // still the game's key
    EXPECT_FALSE(c.Paused());
}

TEST(Comforts, VolumeKeysStepClampAndMuteWithANoticeThatGoes) {
    ComfortOptions o = Options();
    o.nVolume = 95;
    CComforts c(o);
    Recorder r;
    r.Attach(c);
    const auto t0 = CComforts::Clock::now();
    c.OnKeyDown(DIK_EQUALS, false, t0);
    EXPECT_EQ(c.Volume(), 100);
    EXPECT_EQ(r.screens.back().notice, "Volume 100%");
    for (int i = 0; i < 12; ++i) c.OnKeyDown(DIK_MINUS, false, t0);
    EXPECT_EQ(c.Volume(), 0);
    c.OnKeyDown(DIK_M, false, t0);
    EXPECT_TRUE(c.Muted());
    EXPECT_EQ(r.screens.back().notice, "Sound off");
    EXPECT_EQ(r.volumes.back(), (std::vector<int>{0, 100, 100, 1}));
    // A volume key unmutes.
    c.OnKeyDown(DIK_EQUALS, false, t0);
    EXPECT_FALSE(c.Muted());
    EXPECT_EQ(r.volumes.back(), (std::vector<int>{10, 100, 100, 0}));
    c.OnTick(t0 + CComforts::kNoticeTime / 2);
    EXPECT_FALSE(r.screens.back().notice.empty());
    c.OnTick(t0 + CComforts::kNoticeTime);
    EXPECT_TRUE(r.screens.back().notice.empty());
    EXPECT_FALSE(c.Paused());
}

TEST(Comforts, TheGameOverLineComesTwoSecondsAfterGameOverAndGoesWithIt) {
    CComforts c(PlayfieldOptions());
    Recorder r;
    r.Attach(c);
    const auto t0 = CComforts::Clock::now();
    const CKeyBindings keys;
    c.OnGameScreen(kPlay, t0);
    c.OnGameScreen(kOver, t0);
    c.OnGameScreen(kOver, t0 + std::chrono::milliseconds(1500));
    c.OnTick(t0 + CComforts::kGameOverHintDelay - std::chrono::milliseconds(1));
    EXPECT_TRUE(c.Screen().caption.empty());
    const size_t shownBefore = r.screens.size();
    c.OnTick(t0 + CComforts::kGameOverHintDelay);
    EXPECT_EQ(c.Screen().caption, GameOverCaption(keys, false));
    EXPECT_EQ(c.Screen().captionTop, 280);
    EXPECT_EQ(c.Screen().areaLeft, 48);
    EXPECT_EQ(c.Screen().areaRight, 448);
    EXPECT_EQ(r.screens.size(), shownBefore + 1);
    // Shown again only when it changes.
    c.OnGameScreen(kOver, t0 + std::chrono::seconds(3));
    c.OnTick(t0 + std::chrono::seconds(3));
    EXPECT_EQ(r.screens.size(), shownBefore + 1);
    // The restart rule adds its line; a new game takes the line away, and
    // the next game over waits its two seconds again.
    c.OnGameScreen(kOverWithRestart, t0 + std::chrono::seconds(3));
    EXPECT_EQ(c.Screen().caption, GameOverCaption(keys, true));
    EXPECT_EQ(c.Screen().caption.size(), 2u);
    c.OnGameScreen(kTitle, t0 + std::chrono::seconds(4));
    EXPECT_TRUE(c.Screen().caption.empty());
    c.OnGameScreen(kPlay, t0 + std::chrono::seconds(4));
    c.OnGameScreen(kOver, t0 + std::chrono::seconds(5));
    c.OnTick(t0 + std::chrono::seconds(6));
    EXPECT_TRUE(c.Screen().caption.empty());
    c.OnTick(t0 + std::chrono::seconds(7));
    EXPECT_FALSE(c.Screen().caption.empty());
}

TEST(Comforts, TheTitleLineShowsOnlyWithStartOrQuitReboundAndPanelsKeepToTheirArea) {
    CComforts plain(PlayfieldOptions());
    plain.OnGameScreen(kTitle);
    EXPECT_TRUE(plain.Screen().caption.empty());

    ComfortOptions o = PlayfieldOptions();
    o.keys = QuitOnQ();
    CComforts c(o);
    c.OnGameScreen(kTitle);
    EXPECT_EQ(c.Screen().caption, (std::vector<std::string>{"Enter/Keypad Enter: start", "Q: quit"}));
    // The title fills the frame: its line and a pause there are centred on
    // it; the pause, naming the keys itself, hides the line.
    c.OnKeyDown(DIK_P, false);
    EXPECT_TRUE(c.Screen().caption.empty());
    EXPECT_EQ(c.Screen().areaLeft, 0);
    EXPECT_EQ(c.Screen().areaRight, 640);
    EXPECT_EQ(c.Screen().lines.back(), "F1: keys   Q: quit");
    c.OnKeyDown(DIK_P, false);
    EXPECT_FALSE(c.Screen().caption.empty());
    // In play the pause is centred on the playfield and the line is gone.
    c.OnGameScreen(kPlay);
    c.OnKeyDown(DIK_P, false);
    EXPECT_EQ(c.Screen().areaLeft, 48);
    EXPECT_EQ(c.Screen().areaRight, 448);
    EXPECT_TRUE(c.Screen().caption.empty());
}

TEST(Comforts, TheTextSizeScalesEveryOverlay) {
    struct Want {
        int pause, help, caption, notice;
    };
    for (const auto& [size, want] : {std::pair{1, Want{2, 1, 2, 2}}, std::pair{2, Want{3, 2, 3, 3}}}) {
        SCOPED_TRACE(size);
        ComfortOptions o = Options();
        o.nTextSize = size;
        CComforts c(o);
        c.OnKeyDown(DIK_P, false);
        EXPECT_EQ(c.Screen().linesScale, want.pause);
        c.OnKeyDown(DIK_F1, false);
        EXPECT_EQ(c.Screen().linesScale, want.help);
        EXPECT_EQ(c.Screen().captionScale, want.caption);
        EXPECT_EQ(c.Screen().noticeScale, want.notice);
    }
    // Changed while running: at once.
    CComforts c(Options());
    Recorder r;
    r.Attach(c);
    c.OnKeyDown(DIK_P, false);
    c.SetTextSize(2);
    EXPECT_EQ(r.screens.back().linesScale, 3);
}

TEST(Comforts, KeysReboundWhileRunningAreNamedAndQuitAtOnce) {
    CComforts c(Options());
    Recorder r;
    r.Attach(c);
    c.OnKeyDown(DIK_P, false);
    EXPECT_EQ(r.screens.back().lines.back(), "F1: keys   Esc: quit");
    c.SetKeys(QuitOnQ(), {kQ}, {"Walk: I"});
    EXPECT_EQ(r.screens.back().lines.back(), "F1: keys   Q: quit");
    c.OnKeyDown(DIK_F1, false);
    EXPECT_EQ(r.screens.back().lines.front(), "Walk: I");
    EXPECT_FALSE(c.OnKeyDown(kQ, false));
    EXPECT_FALSE(c.Paused());
}

// What the volume and mute keys hand over to be kept: each change once, the
// unmuting of a volume key with it, nothing when the level did not move.
TEST(Comforts, VolumeAndMuteKeysHandTheirValuesToTheSaver) {
    ComfortOptions o = Options();
    o.nVolume = 90;
    CComforts c(o);
    std::vector<std::vector<SettingChange>> saved;
    c.save = [&](const std::vector<SettingChange>& changes) {
        saved.push_back(changes);
        return true;
    };
    const auto t0 = CComforts::Clock::now();
    const struct {
        uint8_t key;
        std::vector<SettingChange> want;  // empty: nothing saved
    } steps[] = {
        {DIK_EQUALS, {{"sound", "volume", "100"}}},
        {DIK_EQUALS, {}},  // already at 100
        {DIK_MINUS, {{"sound", "volume", "90"}}},
        {DIK_M, {{"sound", "mute", "true"}}},
        {DIK_MINUS, {{"sound", "volume", "80"}, {"sound", "mute", "false"}}},
        {DIK_M, {{"sound", "mute", "true"}}},
        {DIK_M, {{"sound", "mute", "false"}}},
        {DIK_P, {}},
        {DIK_P, {}},
    };
    for (const auto& step : steps) {
        saved.clear();
        c.OnKeyDown(step.key, false, t0);
        if (step.want.empty())
            EXPECT_TRUE(saved.empty()) << int(step.key);
        else
            EXPECT_EQ(saved, std::vector<std::vector<SettingChange>>{step.want}) << int(step.key);
    }
}

// A file that cannot be written: the notice says so, the new level is in
// effect all the same, and the next key tries again.
TEST(Comforts, ALevelThatCannotBeSavedHoldsAndTheNoticeSaysSo) {
    ComfortOptions o = Options();
    o.nVolume = 50;
    CComforts c(o);
    Recorder r;
    r.Attach(c);
    bool writable = false;
    int tries = 0;
    c.save = [&](const std::vector<SettingChange>&) {
        ++tries;
        return writable;
    };
    const auto t0 = CComforts::Clock::now();
    const struct {
        uint8_t key;
        bool writable;
        const char* notice;
        std::vector<int> volumes;  // volume, music, effects, mute
    } steps[] = {
        {DIK_MINUS, false, "Volume 40% (not saved)", {40, 100, 100, 0}},
        {DIK_M, false, "Sound off (not saved)", {40, 100, 100, 1}},
        {DIK_M, true, "Volume 40%", {40, 100, 100, 0}},
        {DIK_EQUALS, true, "Volume 50%", {50, 100, 100, 0}},
    };
    for (const auto& step : steps) {
        writable = step.writable;
        c.OnKeyDown(step.key, false, t0);
        EXPECT_EQ(r.screens.back().notice, step.notice);
        EXPECT_EQ(r.volumes.back(), step.volumes) << step.notice;
    }
    EXPECT_EQ(tries, 4);
}

// F12's notice stays longer than the volume's and replaces it.
TEST(Comforts, TheProgramsOwnNoticeStaysForItsTime) {
    CComforts c(Options());
    Recorder r;
    r.Attach(c);
    const auto t0 = CComforts::Clock::now();
    c.OnKeyDown(DIK_MINUS, false, t0);
    c.ShowNotice("Saved pexa-0003.bmp", CComforts::kScreenshotNoticeTime, t0);
    EXPECT_EQ(r.screens.back().notice, "Saved pexa-0003.bmp");
    c.OnTick(t0 + CComforts::kNoticeTime);
    EXPECT_EQ(r.screens.back().notice, "Saved pexa-0003.bmp");
    c.OnTick(t0 + CComforts::kScreenshotNoticeTime - std::chrono::milliseconds(1));
    EXPECT_EQ(r.screens.back().notice, "Saved pexa-0003.bmp");
    c.OnTick(t0 + CComforts::kScreenshotNoticeTime);
    EXPECT_EQ(r.screens.back().notice, "");
    EXPECT_FALSE(c.Paused());
}

// The options menu over the game: F10 and the guide button open it, the
// game is held while it is open (no ticks, no sound, the pointer freed), Esc
// goes back and never reaches the game, and what was held when it closed
// waits for its release. Opened from the pause it goes back to the pause.
struct MenuRecorder : Recorder {
    std::vector<bool> pointers;
    int withheld = 0;
    void Attach(CComforts& c) {
        Recorder::Attach(c);
        c.freePointer = [this](bool free) { pointers.push_back(free); };
        c.withholdInput = [this] { ++withheld; };
    }
};

TEST(Comforts, TheMenuHoldsTheGameWhileOpenAndItsKeysNeverReachIt) {
    const struct {
        const char* what;
        uint8_t key;  // 0: the guide button
    } openers[] = {{"F10", DIK_F10}, {"the guide button", 0}};
    for (const auto& o : openers) {
        CComforts c(Options());
        COptionsMenu menu{PexaSettings{}, MenuInfo{}};
        c.SetMenu(&menu);
        MenuRecorder r;
        r.Attach(c);
        EXPECT_TRUE(o.key ? c.OnKeyDown(o.key, false) : c.OnPadButton(int(PadInput::kGuide))) << o.what;
        ASSERT_TRUE(c.MenuOpen()) << o.what;
        EXPECT_TRUE(c.HoldsGame());
        EXPECT_FALSE(c.Paused());
        const plat::Overlay shown = r.screens.back();
        EXPECT_TRUE(shown.dim);
        EXPECT_TRUE(shown.lines.empty());
        ASSERT_FALSE(shown.menu.empty());
        EXPECT_EQ(shown.menu.front(), "OPTIONS");
        EXPECT_EQ(shown.menuSelected, 1);
        EXPECT_FALSE(shown.menuNote.empty());
        // Every key is the menu's: the game's keys, the pause, Enter, Esc.
        for (uint8_t k : {DIK_DOWN, DIK_P, DIK_RETURN, DIK_ESCAPE}) EXPECT_TRUE(c.OnKeyDown(k, false)) << int(k);
        EXPECT_TRUE(c.MenuOpen());  // Enter opened Sound, Esc came back
        EXPECT_TRUE(c.OnKeyDown(DIK_ESCAPE, false));
        EXPECT_FALSE(c.MenuOpen());
        EXPECT_FALSE(c.HoldsGame());
        EXPECT_EQ(r.screens.back(), plat::Overlay{});
        EXPECT_EQ(r.soundPauses, (std::vector<bool>{true, false}));
        EXPECT_EQ(r.pointers, (std::vector<bool>{true, false}));
        EXPECT_EQ(r.withheld, 1);
    }
}

TEST(Comforts, TheMenuOpenedFromThePauseGoesBackToIt) {
    CComforts c(Options());
    COptionsMenu menu{PexaSettings{}, MenuInfo{}};
    c.SetMenu(&menu);
    MenuRecorder r;
    r.Attach(c);
    c.OnKeyDown(DIK_P, false);
    const std::vector<std::string> pause = r.screens.back().lines;
    ASSERT_FALSE(pause.empty());
    EXPECT_TRUE(std::any_of(pause.begin(), pause.end(),
                            [](const std::string& l) { return l.find("F10: options") != std::string::npos; }))
        << ::testing::PrintToString(pause);
    c.OnKeyDown(DIK_F10, false);
    EXPECT_TRUE(c.MenuOpen());
    c.OnKeyDown(DIK_F10, false);
    EXPECT_FALSE(c.MenuOpen());
    EXPECT_TRUE(c.Paused());
    EXPECT_EQ(r.screens.back().lines, pause);
    EXPECT_EQ(r.soundPauses, (std::vector<bool>{true}));
    c.OnKeyDown(DIK_P, false);
    EXPECT_EQ(r.soundPauses, (std::vector<bool>{true, false}));
}

// Going on from the pause or the help waits for the held keys' release,
// but a quit key ending the pause is the game's at once.
TEST(Comforts, ClosingThePauseOrTheHelpWithholdsWhatIsHeldButNotAQuit) {
    const struct {
        std::vector<uint8_t> keys;
        int withheld;
    } cases[] = {
        {{DIK_P, DIK_P}, 1},
        {{DIK_F1, DIK_F1}, 1},
        {{DIK_F1, DIK_P}, 1},
        {{DIK_P, DIK_F1}, 0},  // from the pause to the help: still paused
        {{DIK_P, DIK_ESCAPE}, 0},
    };
    for (const auto& k : cases) {
        CComforts c(Options());
        MenuRecorder r;
        r.Attach(c);
        for (uint8_t key : k.keys) c.OnKeyDown(key, false);
        EXPECT_EQ(r.withheld, k.withheld) << ::testing::PrintToString(k.keys);
    }
}

TEST(Comforts, InTheMenuTheVolumeKeysAndScreenshotsStillWork) {
    CComforts c(Options());
    COptionsMenu menu{PexaSettings{}, MenuInfo{}};
    c.SetMenu(&menu);
    MenuRecorder r;
    r.Attach(c);
    c.OnKeyDown(DIK_F10, false);
    c.OnKeyDown(DIK_DOWN, false);
    c.OnKeyDown(DIK_RETURN, false);  // Sound
    ASSERT_EQ(menu.SelectedLabel(), "Volume");
    EXPECT_TRUE(c.OnKeyDown(DIK_MINUS, false));
    EXPECT_EQ(c.Volume(), 90);
    EXPECT_EQ(menu.SelectedValue(), "90");
    EXPECT_EQ(r.screens.back().menu[1], "Volume\t90");
    EXPECT_FALSE(c.OnKeyDown(DIK_F12, false));  // the frame's own key
    // The menu's own change reaches the volumes.
    c.OnKeyDown(DIK_LEFT, false);
    EXPECT_EQ(r.volumes.back(), (std::vector<int>{90, 100, 100, 0}));
}

// The free pointer over the menu's panel: lines under it are hovered and
// clicked, where the platform draws them.
TEST(Comforts, ThePointerWorksTheMenuWhereItIsDrawn) {
    ComfortOptions o = Options();
    o.nAreaLeft = 48;  // the playfield
    o.nAreaRight = 448;
    CComforts c(o);
    COptionsMenu menu{PexaSettings{}, MenuInfo{}};
    c.SetMenu(&menu);
    MenuRecorder r;
    r.Attach(c);
    EXPECT_FALSE(c.OnPointer(WM_MOUSEMOVE, 200, 200, 0));  // closed: not ours
    c.OnKeyDown(DIK_F10, false);
    // Find the Sound line by moving down the playfield's middle column.
    int soundY = -1;
    for (int y = 0; y < 480 && soundY < 0; ++y) {
        c.OnPointer(WM_MOUSEMOVE, 248, y, 0);
        if (menu.SelectedLabel() == "Sound") soundY = y;
    }
    ASSERT_GE(soundY, 0);
    EXPECT_EQ(plat::MenuLineAt(c.Screen(), 248, soundY), 2);
    EXPECT_EQ(plat::MenuLineAt(c.Screen(), 20, soundY), -1);  // the left panel
    c.OnPointer(WM_LBUTTONDOWN, 248, soundY, 0);
    EXPECT_EQ(menu.CurrentPage(), COptionsMenu::Page::kSound);

    // Freeing the pointer reports where it rests: that selects nothing until
    // it moves, so the keys start where the menu was left.
    c.OnKeyDown(DIK_ESCAPE, false);
    c.OnKeyDown(DIK_ESCAPE, false);
    ASSERT_FALSE(menu.IsOpen());
    c.OnKeyDown(DIK_F10, false);
    const std::string first = menu.SelectedLabel();
    c.OnPointer(WM_MOUSEMOVE, 248, soundY + 40, 0);
    c.OnPointer(WM_MOUSEMOVE, 248, soundY + 40, 0);
    EXPECT_EQ(menu.SelectedLabel(), first);
    c.OnPointer(WM_MOUSEMOVE, 248, soundY, 0);
    EXPECT_EQ(menu.SelectedLabel(), "Sound");
}

}  // namespace
