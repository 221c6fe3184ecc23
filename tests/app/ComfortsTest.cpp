// Pause, help and volume keys: what each key does to the pause, the screen
// over the frame, the sound and the volumes.
#include <gtest/gtest.h>

#include <vector>

#include "app/Comforts.h"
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

}  // namespace
