// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One whole play frame drawn headless, read back from the presented frame:
// what covers what. Every picture is one solid colour, PictureColor(id).
#include <gtest/gtest.h>

#include <initializer_list>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "support/GameFixture.h"

namespace {

enum Pic { Back, Open, LeftP, RightP, Chara, Target, Gun, Enemy, PokbalE, PokbalP, Splint, Inmag, Item, Missile,
           Life, Over, Number, Fire };

class DrawFrame : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        view->m_nFrame = 5000;
        view->m_bBlink = 0;
        // Strays over the playfield's edges: a heavy across the right edge, a
        // shot across the left one (drawn, then gone), an explosion across the right.
        view->m_enemy[0] = new CEnemy(5, 3, 436 - 48, 100);
        view->m_shot[0] = new CEnemyShot(0, 40, 150, -5, 0);
        view->m_enemyBlast[1] = new CEnemyBlast(420, 300);
        // An enemy over an explosion, an item, a shot over the item.
        view->m_enemyBlast[2] = new CEnemyBlast(100, 40);
        view->m_enemy[2] = new CEnemy(4, 1, 110 - 48, 50);
        view->m_item[3] = new CItem(0, 200, 300);
        view->m_shot[4] = new CEnemyShot(4, 210, 302, 0, 0);
        // The crosshair away from the gunman, a splinter over the gunman.
        view->m_player.m_tx = 300;
        view->m_player.m_ty = 200;
        view->m_splinter[0] = new CSplinter(0, view->m_player.m_x + 12, view->m_player.m_y + 16);
    }
    int At(int x, int y) const { return Pixel(x, y); }
    static int C(Pic p) { return PictureColor(p); }

    // A point of the shown frame and the picture that must show there.
    struct Probe {
        int x, y;
        Pic pic;
    };
    void ExpectShown(std::initializer_list<Probe> probes) const {
        for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), C(p.pic)) << "at (" << p.x << ", " << p.y << ")";
    }
};

TEST_F(DrawFrame, PlayFrameLayers) {
    Tick();
    const int gx = view->m_player.m_x, gy = view->m_player.m_y;

    ExpectShown({
        {60, 10, Back},
        {447, 470, Back},
        // The panels cover whatever strays past the playfield's edges.
        {20, 10, LeftP},
        {44, 155, LeftP},
        {48, 155, Missile},
        {440, 110, Enemy},
        {452, 110, RightP},
        {440, 305, PokbalE},
        {470, 305, RightP},
        // Back to front: explosion, enemy, item, shot.
        {105, 45, PokbalE},
        {120, 60, Enemy},
        {202, 305, Item},
        {212, 305, Missile},
        // The gunman, the crosshair, and the splinter above the gunman.
        {gx + 2, gy + 2, Chara},
        {gx + 20, gy + 20, Splint},
        {312, 212, Target},
        // The panel's contents over the right panel.
        {506 + 64, 56 + 27, Gun},
        {506 + 64, 266 + 20, Gun},
        {506 + 38, 115 + 38, Inmag},
        {506 + 10, 196 + 10, Number},
        {572 + 10, 196 + 10, Number},
        {452 + 16, 430 + 16, Life},
        {452 + 16, 230 + 16, RightP},  // 3 lives: no fifth icon
        {600, 470, RightP},
    });
    EXPECT_NE(At(300, 230), C(Over));
}

// Bomb flames cover the playfield below the gunman, crosshair and splinters.
TEST_F(DrawFrame, BombFlamesUnderTheGunman) {
    view->m_fire[2] = new CBombFire;
    Tick();
    const int gx = view->m_player.m_x, gy = view->m_player.m_y;
    ExpectShown({
        {60, 10, Fire},
        {440, 110, Fire},
        {212, 305, Fire},
        {gx + 2, gy + 2, Chara},
        {312, 212, Target},
        {20, 10, LeftP},
        {452, 110, RightP},
    });
}

// The game-over picture goes on top of everything, panel included; the
// gunman is no longer drawn.
TEST_F(DrawFrame, GameOverOnTop) {
    view->SetGameOver();
    view->m_player.m_y = 210;
    Tick();
    ExpectShown({
        {48, 200, Over},
        {300, 230, Over},
        {520, 230, Over},  // over the right panel too (512 wide from 48)
        {559, 263, Over},
        {560, 230, RightP},
        {300, 264, Back},
        {312, 190, Back},  // no crosshair either
    });
    EXPECT_NE(At(view->m_player.m_x + 2, view->m_player.m_y + 40), C(Chara));
}

}  // namespace
