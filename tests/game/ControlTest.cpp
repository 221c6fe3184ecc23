// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Player control through the real tick: keys, the mouse, firing per weapon,
// loading, and the one-shot sound slots.
#include <gtest/gtest.h>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "support/GameFixture.h"

namespace {

constexpr int kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD;
constexpr int kPad1 = 0x4F, kPad2 = 0x50, kPad3 = 0x51, kPad4 = 0x4B;
constexpr uint8_t kLeftButton = 1, kRightButton = 2, kBothButtons = 3;

class Control : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        view->m_nFrame = 5000;  // no enemies
        game->TakeSounds();
    }
    // Shots fired in the last tick: each leaves one fresh kind-0 splinter
    // (after the enemy loop), stepped once by the splinter pass.
    int ShotsThisTick() const {
        int n = 0;
        for (const CSplinter* s : view->m_splinter) n += s && s->m_nFrame == 1;
        return n;
    }
};

TEST_F(Control, WeaponKeysLastTestWins) {
    struct Case {
        std::vector<int> keys;
        int want;
    } cases[] = {{{kPad1}, 0}, {{kPad2}, 1}, {{kPad3}, 2}, {{kPad4}, 3},
                 {{kPad1, kPad4}, 3}, {{kPad2, kPad3}, 2}, {{kPad4, kPad2}, 3}, {{}, 3}};
    for (const Case& c : cases) {
        game->Tick(c.keys, 0, 0, 0);
        EXPECT_EQ(view->m_player.m_nWeapon, c.want);
    }
}

TEST_F(Control, ArrowKeysWalkByTheMoveStep) {
    game->Tick({kUp, kLeft}, 0, 0, 0);
    EXPECT_EQ(view->m_player.m_x, 232);
    EXPECT_EQ(view->m_player.m_y, 378);
    game->Tick({kDown, kRight, kRight}, 0, 0, 0);
    EXPECT_EQ(view->m_player.m_x, 236);
    EXPECT_EQ(view->m_player.m_y, 382);
    // Opposite keys cancel; the bound refuses a whole step.
    view->m_player.m_x = 52;
    game->Tick({kLeft, kUp, kDown}, 0, 0, 0);
    EXPECT_EQ(view->m_player.m_x, 52);
    EXPECT_EQ(view->m_player.m_y, 382);
}

TEST_F(Control, MouseMovesTheCrosshairClamped) {
    struct Case {
        int dx, dy, wantX, wantY;
    } cases[] = {{5, -3, 241, 215}, {-1000, 0, 48, 215}, {1000, 1000, 424, 456}, {-10, -1000, 414, 0}};
    for (const Case& c : cases) {
        Tick({}, c.dx, c.dy, 0);
        EXPECT_EQ(view->m_player.m_tx, c.wantX) << c.dx << "," << c.dy;
        EXPECT_EQ(view->m_player.m_ty, c.wantY) << c.dx << "," << c.dy;
    }
}

// A failed read skips aiming, firing and loading, and keeps m_bTriggerUp.
TEST_F(Control, FailedMouseReadSkipsTheFrame) {
    view->m_player.m_bTriggerUp = 0;
    view->m_player.m_nMag0 = 3;
    headless->SetFocus(false);
    Tick({}, 30, 30, kBothButtons);
    EXPECT_EQ(view->m_player.m_tx, 236);
    EXPECT_EQ(view->m_player.m_nMag0, 3);
    EXPECT_EQ(view->m_player.m_bTriggerUp, 0);
    EXPECT_LT(view->ReadMouse(), 0);

    headless->SetFocus(true);
    Tick();  // acquired again: the button is up
    EXPECT_EQ(view->m_player.m_bTriggerUp, 1);
    Tick({}, 4, 0, 0);
    EXPECT_EQ(view->m_player.m_tx, 240);
}

TEST_F(Control, WeaponZeroFiresOncePerPress) {
    std::vector<int> shots;
    const uint8_t buttons[] = {1, 1, 1, 0, 1, 1, 0, 0, 1};
    for (uint8_t b : buttons) {
        Tick({}, 0, 0, b);
        shots.push_back(ShotsThisTick());
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(view->m_player.m_nMag0, 3);
}

TEST_F(Control, WeaponOneFiresOnceThenNeedsLoading) {
    game->Tick({kPad2}, 0, 0, 0);
    std::vector<int> shots;
    for (int i = 0; i < 4; ++i) {
        Tick({}, 0, 0, kLeftButton);
        shots.push_back(ShotsThisTick());
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(view->m_player.m_bMag1, 0);

    // Both buttons: a shot and a reload in every frame until the spare loads
    // are gone, then the last load is fired.
    shots.clear();
    for (int i = 0; i < 8; ++i) {
        Tick({}, 0, 0, kBothButtons);
        shots.push_back(ShotsThisTick());
    }
    EXPECT_EQ(shots, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(view->m_player.m_nAmmo1, 0);
    EXPECT_EQ(view->m_player.m_bMag1, 0);
}

TEST_F(Control, WeaponTwoFiresEveryFrame) {
    game->Tick({kPad3}, 0, 0, 0);
    int total = 0;
    for (int i = 0; i < 30; ++i) {
        Tick({}, 0, 0, kLeftButton);
        ASSERT_EQ(ShotsThisTick(), 1) << i;
        ++total;
    }
    Tick({}, 0, 0, kLeftButton);
    EXPECT_EQ(ShotsThisTick(), 0);
    EXPECT_EQ(total, 30);
    EXPECT_EQ(view->m_player.m_nMag2, 0);
}

TEST_F(Control, LoadingPerWeapon) {
    struct Case {
        int key;
        int mag0, ammo0;
        int frames;
        int wantMag, wantAmmo;
        int sounds;
    } cases[] = {
        {kPad1, 6, 42, 3, 6, 42, 0},  // full: no load, no sound
        {kPad1, 3, 42, 5, 6, 39, 3},  // one bullet per frame up to 6
        {kPad1, 0, 2, 4, 2, 0, 2},    // until the spare bullets run out
    };
    for (const Case& c : cases) {
        game->Tick({c.key}, 0, 0, 0);
        view->m_player.m_nMag0 = c.mag0;
        view->m_player.m_nAmmo0 = c.ammo0;
        game->TakeSounds();
        for (int i = 0; i < c.frames; ++i) Tick({}, 0, 0, kRightButton);
        EXPECT_EQ(view->m_player.m_nMag0, c.wantMag);
        EXPECT_EQ(view->m_player.m_nAmmo0, c.wantAmmo);
        EXPECT_EQ(game->TakeSounds(), std::vector<std::string>(c.sounds, "013.wav"));
    }

    // Weapon 2 loads from its spare bullets; weapon 3 never loads.
    game->Tick({kPad3}, 0, 0, 0);
    view->m_player.m_nMag2 = 28;
    view->m_player.m_nAmmo2 = 10;
    for (int i = 0; i < 4; ++i) Tick({}, 0, 0, kRightButton);
    EXPECT_EQ(view->m_player.m_nMag2, 30);
    EXPECT_EQ(view->m_player.m_nAmmo2, 8);
    EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"033.wav", "033.wav"}));
    game->Tick({kPad4}, 0, 0, 0);
    Tick({}, 0, 0, kRightButton);
    EXPECT_TRUE(game->TakeSounds().empty());
}

// The bullet is loaded even when every sound slot is taken.
TEST_F(Control, LoadingWithFullSoundSlots) {
    for (int i = 0; i < kWeapon0SoundSlots; ++i) view->PlayOneShot(view->m_sndReload0, kWeapon0SoundSlots, "013.wav");
    CSound* before[kWeapon0SoundSlots];
    std::copy(std::begin(view->m_sndReload0), std::end(view->m_sndReload0), before);
    game->TakeSounds();
    view->m_player.m_nMag0 = 4;
    Tick({}, 0, 0, kRightButton);
    EXPECT_EQ(view->m_player.m_nMag0, 5);
    EXPECT_TRUE(game->TakeSounds().empty());  // not made, not played
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(view->m_sndReload0)));
}

// The one-shot helper: first empty slot, marked playing even when the file
// cannot be played; the named slot replaces its sound.
TEST_F(Control, OneShotSounds) {
    CSound* table[3] = {};
    view->PlayOneShot(table, 3, "no-such-file.wav");
    ASSERT_NE(table[0], nullptr);
    EXPECT_EQ(table[0]->m_bPlaying, 1);
    EXPECT_EQ(table[0]->m_nAge, 0);
    EXPECT_EQ(table[0]->m_pBuffer, nullptr);
    view->PlayOneShot(table, 3, "a.wav");
    delete table[0];
    table[0] = nullptr;
    view->PlayOneShot(table, 3, "b.wav");  // into the freed first slot
    EXPECT_EQ(table[0]->m_strFileName, "b.wav");
    EXPECT_EQ(table[1]->m_strFileName, "a.wav");
    view->PlayOneShot(table, 3, "c.wav");
    view->PlayOneShot(table, 3, "d.wav");  // no free slot: not made, not played
    EXPECT_EQ(table[2]->m_strFileName, "c.wav");
    EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"no-such-file.wav", "a.wav", "b.wav", "c.wav"}));
    for (CSound*& s : table) {
        delete s;
        s = nullptr;
    }

    CSound* single = nullptr;
    view->PlayOneShotInto(&single, "023.wav");
    view->PlayOneShotInto(&single, "022.wav");  // destroys the first (a leak would show under LSan)
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->m_strFileName, "022.wav");
    EXPECT_EQ(single->m_bPlaying, 1);
    delete single;
}

// A shot uses the damage worked out when the previous frame was drawn.
TEST_F(Control, DamageComesFromThePreviousFramesAim) {
    auto placeTarget = [&](int hp) {
        delete view->m_enemy[0];
        // A big boss picture under the aim point, away from the gunman.
        view->m_enemy[0] = new CEnemy(40, 999, 230 - 48, 100);
        view->m_enemy[0]->m_nHP = hp;
    };
    // Aim straight up from the gunman (on-axis): damage 10 once drawn.
    view->m_player.m_tx = view->m_player.m_x;
    view->m_player.m_ty = 110;
    Tick();
    EXPECT_EQ(view->m_player.m_nPose, 0);
    EXPECT_EQ(view->m_player.m_nDamage, 10);

    // This frame's mouse moves the aim off-axis, but the shot still does 10.
    placeTarget(10);
    Tick({}, 1, 0, kLeftButton);
    EXPECT_EQ(view->m_enemy[0], nullptr);
    EXPECT_EQ(view->m_player.m_nDamage, 4);

    // The next shot does 4.
    view->m_player.m_tx = view->m_player.m_x + 1;
    view->m_player.m_ty = 110;
    placeTarget(10);
    Tick({}, 0, 0, 0);
    Tick({}, 0, 0, kLeftButton);
    ASSERT_NE(view->m_enemy[0], nullptr);
    EXPECT_EQ(view->m_enemy[0]->m_nHP, 6);
}

}  // namespace
