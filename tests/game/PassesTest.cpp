// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The per-frame passes through the real tick: background scroll, effect
// lifetimes, sound ageing, the blink period and the side panel.
#include <gtest/gtest.h>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "support/GameFixture.h"

namespace {

constexpr int kQuietFrame = 5000;

// A picture pattern whose pixels tell their source position apart.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(1 + (x * 13 + y * 7) % 251); }

class Passes : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        view->m_nFrame = kQuietFrame;
        game->TakeSounds();
    }
    // Whether the frame shows source rectangle rc of a Pattern picture at (x, y).
    ::testing::AssertionResult Shows(int x, int y, const RECT& rc) const {
        for (int sy = rc.top; sy < rc.bottom; ++sy)
            for (int sx = rc.left; sx < rc.right; ++sx) {
                const int got = Pixel(x + sx - rc.left, y + sy - rc.top);
                if (got != Pattern(sx, sy))
                    return ::testing::AssertionFailure()
                           << "source (" << sx << "," << sy << ") at screen (" << x + sx - rc.left << ","
                           << y + sy - rc.top << "): got " << got << ", want " << int(Pattern(sx, sy));
            }
        return ::testing::AssertionSuccess();
    }
};

// The first frame shows back.bmp's bottom 480 rows; after H - 481 frames the
// window's top is 1 and stays.
TEST_F(Passes, BackgroundScrollsUpToRowOne) {
    game->PaintPicture(view->m_imgBack, Pattern);
    Tick();
    // (The rows above the crosshair: nothing else is drawn there yet.)
    EXPECT_TRUE(Shows(48, 0, RECT{0, 1681 - 480, 400, 1681 - 480 + 200}));
    EXPECT_EQ(view->m_rcBack.top, 1681 - 481);
    for (int i = 1; i < 1681 - 481; ++i) {
        view->m_nFrame = kQuietFrame;
        Tick();
    }
    EXPECT_EQ(view->m_rcBack.top, 1);
    EXPECT_EQ(view->m_rcBack.bottom, 481);
    Tick();
    Tick();
    EXPECT_EQ(view->m_rcBack.top, 1);
    EXPECT_TRUE(Shows(48, 0, RECT{0, 1, 400, 201}));
}

// Killed in frame N, the enemy's explosion is seen in frame N only.
TEST_F(Passes, EnemyExplosionShowsForOneFrame) {
    view->m_enemy[3] = new CEnemy(5, 999, 100 - 48, 100);
    view->m_enemy[3]->m_nHP = 1;
    view->m_player.m_tx = 100;
    view->m_player.m_ty = 100;
    Tick({}, 0, 0, 1);
    ASSERT_NE(view->m_enemyBlast[3], nullptr);
    EXPECT_EQ(view->m_enemyBlast[3]->m_nFrame, 1);
    EXPECT_EQ(view->m_enemyBlast[3]->m_rcSprite.left, 65);
    EXPECT_EQ(Pixel(100 + 40, 100 + 60), PictureColor(8));
    Tick();
    EXPECT_EQ(view->m_enemyBlast[3], nullptr);
    EXPECT_NE(Pixel(100 + 40, 100 + 60), PictureColor(8));
}

// Made in frame N, the gunman's explosion plays frames N to N + 8 with its
// sound; in N + 9 the gunman comes back, blinking.
TEST_F(Passes, PlayerExplosionAndRespawn) {
    view->m_player.m_bHit = 1;
    view->m_player.m_nWeapon = 2;
    view->m_player.m_nAmmo0 = 1;
    view->m_bBlink = 0;
    view->m_playerBlast[2] = new CPlayerBlast(200, 300);
    for (int n = 0; n < 9; ++n) {
        Tick();
        ASSERT_NE(view->m_playerBlast[2], nullptr) << n;
        EXPECT_EQ(view->m_playerBlast[2]->m_rcSprite.left, 64 * n + 1);
        EXPECT_EQ(Pixel(200 + 30, 300 + 30), PictureColor(9)) << n;
        EXPECT_EQ(game->TakeSounds(), std::vector<std::string>{"Bomb_p.wav"}) << n;
    }
    Tick();
    EXPECT_EQ(view->m_playerBlast[2], nullptr);
    EXPECT_TRUE(game->TakeSounds().empty());
    EXPECT_EQ(view->m_player.m_bHit, 0);
    EXPECT_EQ(view->m_player.m_nLives, 2);
    EXPECT_EQ(view->m_player.m_nWeapon, 0);
    EXPECT_EQ(view->m_player.m_nAmmo0, 42);
    EXPECT_EQ(view->m_bBlink, 1);
    EXPECT_EQ(view->m_nBlinkCount, 1);  // the respawn frame is the first of the period
}

// A splinter made in frame N is drawn in N and N + 1, gone in N + 2.
TEST_F(Passes, SplinterLivesTwoFrames) {
    game->PaintPicture(view->m_imgSplint, Pattern);
    view->m_player.m_tx = 300;
    view->m_player.m_ty = 100;
    Tick({}, 0, 0, 1);
    ASSERT_NE(view->m_splinter[0], nullptr);
    const int sx = view->m_splinter[0]->m_x, sy = view->m_splinter[0]->m_y;
    EXPECT_TRUE(Shows(sx + 12, sy + 12, RECT{12, 12, 24, 24}));  // the part beside the crosshair's centre
    Tick({}, 100, 0, 0);  // the crosshair moves away
    EXPECT_TRUE(Shows(sx, sy, RECT{25, 0, 48, 24}));
    EXPECT_EQ(view->m_splinter[0], nullptr);  // drawn, then removed
    Tick({}, 0, 0, 0);
    EXPECT_EQ(Pixel(sx + 12, sy + 12), PictureColor(0));
}

// An item made at y is drawn in (481 - y) / 2 frames, trimmed at the bottom.
TEST_F(Passes, ItemsFallOffTheScreen) {
    for (int y : {400, 469, 470}) {
        view->m_item[7] = new CItem(2, 60, y);
        int frames = 0;
        while (view->m_item[7] && frames < 300) {
            Tick();
            ++frames;
        }
        EXPECT_EQ(frames, (481 - y) / 2) << y;
    }
}

// Weapon sounds: through 16 ageing passes, gone after the 17th; enemy
// explosion sounds after the 22nd; weapon-1 and bomb sounds never.
TEST_F(Passes, SoundsAgeOut) {
    view->m_enemy[0] = new CEnemy(40, 999, 400 - 48, 50);  // so the shot makes a miss sound
    view->m_player.m_tx = 100;
    view->m_player.m_ty = 300;
    Tick({}, 0, 0, 1);  // the sound starts before this frame's ageing pass
    ASSERT_NE(view->m_sndFire0[0], nullptr);
    view->PlayOneShotInto(&view->m_sndEnemyBomb[4], "Bomb_e.wav");
    view->PlayOneShotInto(&view->m_sndFire1, "021.wav");
    view->PlayOneShot(view->m_sndBomb, kBombSoundSlots, "041.wav");
    delete view->m_enemy[0];
    view->m_enemy[0] = nullptr;
    for (int pass = 2; pass <= 16; ++pass) {
        Tick();
        ASSERT_NE(view->m_sndFire0[0], nullptr) << pass;
    }
    Tick();  // the 17th
    EXPECT_EQ(view->m_sndFire0[0], nullptr);
    // The explosion sound has had 16 passes so far.
    for (int pass = 17; pass <= 21; ++pass) {
        ASSERT_NE(view->m_sndEnemyBomb[4], nullptr) << pass;
        Tick();
    }
    EXPECT_NE(view->m_sndEnemyBomb[4], nullptr);
    Tick();  // the 22nd
    EXPECT_EQ(view->m_sndEnemyBomb[4], nullptr);
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_NE(view->m_sndFire1, nullptr);
    EXPECT_NE(view->m_sndBomb[0], nullptr);

    // A sound not marked playing is never aged.
    view->PlayOneShot(view->m_sndHit2, kWeapon2SoundSlots, "032.wav");
    view->m_sndHit2[0]->m_bPlaying = 0;
    for (int i = 0; i < 40; ++i) Tick();
    ASSERT_NE(view->m_sndHit2[0], nullptr);
    EXPECT_EQ(view->m_sndHit2[0]->m_nAge, 0);
}

// The blink period: 51 drawn frames, the gunman hidden at counts 5, 6, 12,
// 13, ... 47, 48; the crosshair never blinks.
TEST_F(Passes, BlinkFrames) {
    std::vector<int> hidden;
    for (int count = 0; count <= 52; ++count) {
        Tick();
        if (Pixel(view->m_player.m_x + 12, view->m_player.m_y + 16) != PictureColor(4)) hidden.push_back(count);
        EXPECT_EQ(Pixel(view->m_player.m_tx + 12, view->m_player.m_ty + 12), PictureColor(5)) << count;
    }
    EXPECT_EQ(hidden, (std::vector<int>{5, 6, 12, 13, 19, 20, 26, 27, 33, 34, 40, 41, 47, 48}));
    EXPECT_EQ(view->m_bBlink, 0);
    EXPECT_EQ(view->m_nBlinkCount, 0);
}

// The loaded-gun gauge's cell in inmag.bmp, by weapon and load.
TEST_F(Passes, PanelGauge) {
    game->PaintPicture(view->m_imgInmag, Pattern);
    struct Case {
        int weapon, mag0, mag1, mag2, bombs;
        RECT rc;
    } cases[] = {
        {0, 0, 1, 30, 3, {0, 0, 76, 76}},        {0, 6, 1, 30, 3, {0, 456, 76, 532}},
        {0, 3, 1, 30, 3, {0, 228, 76, 304}},     {1, 6, 0, 30, 3, {77, 0, 152, 76}},
        {1, 6, 1, 30, 3, {77, 77, 152, 153}},    {2, 6, 1, 0, 3, {153, 0, 228, 76}},
        {2, 6, 1, 30, 3, {153, 2280, 228, 2356}}, {2, 6, 1, 17, 3, {153, 1292, 228, 1368}},
        {3, 6, 1, 30, 0, {229, 0, 304, 76}},     {3, 6, 1, 30, 1, {229, 77, 304, 152}},
    };
    for (const Case& c : cases) {
        view->m_player.m_nWeapon = c.weapon;
        view->m_player.m_nMag0 = c.mag0;
        view->m_player.m_bMag1 = c.mag1;
        view->m_player.m_nMag2 = c.mag2;
        view->m_player.m_nBombs = c.bombs;
        Tick();
        EXPECT_TRUE(Shows(506, 115, c.rc)) << "weapon " << c.weapon;
    }
}

// Three digits with leading zeros (units at 572, tens 550, hundreds 528) and
// the mark at 506, for the selected weapon's spare count.
TEST_F(Passes, PanelDigits) {
    game->PaintPicture(view->m_imgNumber, Pattern);
    auto digit = [](int d) { return RECT{20 * d, 0, 20 * d + 20, 20}; };
    struct Case {
        int weapon, count;
        int hundreds, tens, units;
    } cases[] = {{0, 1234, 2, 3, 4}, {1, 7, 0, 0, 7}, {2, 90, 0, 9, 0}, {3, 0, 0, 0, 0}, {0, 999, 9, 9, 9}};
    for (const Case& c : cases) {
        view->m_player.m_nWeapon = c.weapon;
        view->m_player.m_nAmmo0 = view->m_player.m_nAmmo1 = view->m_player.m_nAmmo2 = 555;
        view->m_player.m_nBombs = 555;
        if (c.weapon == 0) view->m_player.m_nAmmo0 = c.count;
        if (c.weapon == 1) view->m_player.m_nAmmo1 = c.count;
        if (c.weapon == 2) view->m_player.m_nAmmo2 = c.count;
        if (c.weapon == 3) view->m_player.m_nBombs = c.count;
        Tick();
        EXPECT_TRUE(Shows(506, 196, RECT{0, 20, 20, 40})) << c.count;
        EXPECT_TRUE(Shows(528, 196, digit(c.hundreds))) << c.count;
        EXPECT_TRUE(Shows(550, 196, digit(c.tens))) << c.count;
        EXPECT_TRUE(Shows(572, 196, digit(c.units))) << c.count;
        EXPECT_EQ(view->m_rcNumber.left, 20 * c.hundreds);  // the last digit written
    }
}

// The selected weapon on top, the other three below in rising order.
TEST_F(Passes, PanelWeapons) {
    game->PaintPicture(view->m_imgGun, Pattern);
    const int others[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    for (int w = 0; w < 4; ++w) {
        view->m_player.m_nWeapon = w;
        Tick();
        EXPECT_TRUE(Shows(506, 56, view->m_rcGun[w])) << w;
        EXPECT_TRUE(Shows(506, 266, view->m_rcGun[others[w][0]])) << w;
        EXPECT_TRUE(Shows(506, 325, view->m_rcGun[others[w][1]])) << w;
        EXPECT_TRUE(Shows(506, 384, view->m_rcGun[others[w][2]])) << w;
    }
}

// One icon per life from the bottom of the column; none for 0 or fewer.
TEST_F(Passes, PanelLives) {
    const int ys[5] = {430, 380, 330, 280, 230};
    for (int lives : {-1, 0, 1, 2, 3, 4, 5}) {
        view->m_player.m_nLives = lives;
        Tick();
        for (int i = 0; i < 5; ++i) {
            const bool shown = Pixel(452 + 16, ys[i] + 16) == PictureColor(14);
            EXPECT_EQ(shown, i < lives) << lives << " lives, icon " << i + 1;
        }
    }
}

}  // namespace
