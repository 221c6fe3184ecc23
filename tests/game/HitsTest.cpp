// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What touches what: shots and bombs against enemies, enemy destruction, the
// box tests against the gunman, and item pickups.
#include <gtest/gtest.h>

#include "GameRandom.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "support/GameFixture.h"

namespace {

struct RefRand {
    uint32_t state;
    int Next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }
};

class Hits : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        view->m_nFrame = 5000;
        game->TakeSounds();
    }
    CEnemy* PlaceEnemy(int k, int type, int drop, int x, int y) {
        delete view->m_enemy[k];
        view->m_enemy[k] = new CEnemy(type, drop, x - 48, y);
        return view->m_enemy[k];
    }
    // Puts the aim point (crosshair centre) at (x, y).
    void AimAt(int x, int y) {
        view->m_player.m_tx = x - 12;
        view->m_player.m_ty = y - 12;
    }
    std::vector<int> SplinterKinds() const {
        std::vector<int> kinds;
        for (const CSplinter* s : view->m_splinter)
            if (s) kinds.push_back(s->m_nKind);
        return kinds;
    }
};

// No enemy: the bullet is spent, no sound, one splinter, and the recoil.
TEST_F(Hits, ShotIntoEmptySky) {
    GameSrand(42);
    RefRand ref{42};
    view->Fire();
    EXPECT_EQ(view->m_player.m_nMag0, 5);
    EXPECT_EQ(view->m_player.m_bTriggerUp, 0);
    EXPECT_TRUE(game->TakeSounds().empty());
    ASSERT_NE(view->m_splinter[0], nullptr);
    EXPECT_EQ(view->m_splinter[0]->m_nKind, 0);
    EXPECT_EQ(view->m_splinter[0]->m_x, 236);
    EXPECT_EQ(view->m_splinter[0]->m_y, 218);
    EXPECT_EQ(SplinterKinds().size(), 1u);
    const int r1 = ref.Next(), r2 = ref.Next(), r3 = ref.Next(), r4 = ref.Next();
    EXPECT_EQ(view->m_player.m_tx, 236 - r1 % 10 + r2 % 10);
    EXPECT_EQ(view->m_player.m_ty, 218 - r3 % 10 + r4 % 10);
    EXPECT_EQ(GameRand(), ref.Next());  // exactly four draws

    // The trigger must come up again for weapon 0.
    view->Fire();
    EXPECT_EQ(view->m_player.m_nMag0, 5);
}

// Three enemies, one under the aim: two misses, one hit, and the splinters
// in slot order, then one more after the loop.
TEST_F(Hits, OneShotAgainstThreeEnemies) {
    PlaceEnemy(2, 5, 3, 100, 100);
    PlaceEnemy(5, 5, 3, 240, 200)->m_nHP = 100;
    PlaceEnemy(9, 5, 3, 400, 100);
    AimAt(250, 210);
    view->Fire();
    EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"011.wav", "012.wav", "011.wav"}));
    EXPECT_EQ(SplinterKinds(), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(view->m_enemy[5]->m_nHP, 90);
    EXPECT_NE(view->m_sndFire0[0], nullptr);
    EXPECT_NE(view->m_sndFire0[1], nullptr);
    EXPECT_NE(view->m_sndHit0[0], nullptr);
}

// Sounds by weapon: miss and hit.
TEST_F(Hits, WeaponSounds) {
    struct Case {
        int weapon;
        const char* miss;
        const char* hit;
    } cases[] = {{0, "011.wav", "012.wav"}, {1, "021.wav", "022.wav"}, {2, "031.wav", "032.wav"}};
    for (const Case& c : cases) {
        PlaceEnemy(0, 40, 999, 400, 100);
        PlaceEnemy(1, 40, 999, 240, 200);
        AimAt(250, 210);
        view->m_player.m_nWeapon = c.weapon;
        view->m_player.m_bTriggerUp = 1;
        view->Fire();
        EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{c.miss, c.hit})) << c.weapon;
    }
    EXPECT_NE(view->m_sndFire1, nullptr);
    EXPECT_NE(view->m_sndHit1, nullptr);
    EXPECT_NE(view->m_sndFire2[0], nullptr);
    EXPECT_NE(view->m_sndHit2[0], nullptr);
}

// Both ends of the box count: a box of width w takes w + 1 aim positions.
TEST_F(Hits, AimPointOnTheBoxEdges) {
    // Type 5 at (200, 100): 24 x 32.
    struct Case {
        int ax, ay;
        bool hit;
    } cases[] = {{200, 100, true}, {224, 132, true}, {225, 120, false}, {199, 120, false},
                 {210, 99, false}, {210, 133, false}, {212, 116, true}};
    for (const Case& c : cases) {
        PlaceEnemy(0, 5, 3, 200, 100)->m_nHP = 100;
        AimAt(c.ax, c.ay);
        view->m_player.m_bTriggerUp = 1;
        view->m_player.m_nMag0 = 6;
        view->Fire();
        EXPECT_EQ(view->m_enemy[0]->m_nHP, c.hit ? 90 : 100) << c.ax << "," << c.ay;
    }
}

TEST_F(Hits, DamageAgainstHitPoints) {
    struct Case {
        int hp;
        bool destroyed;
        int left;
    } cases[] = {{10, true, 0}, {11, false, 1}, {1, true, 0}, {300, false, 290}};
    for (const Case& c : cases) {
        PlaceEnemy(3, 5, 1, 200, 100)->m_nHP = c.hp;
        view->m_player.m_nDamage = 10;
        view->m_player.m_bTriggerUp = 1;
        view->m_player.m_nMag0 = 6;
        AimAt(210, 110);
        view->Fire();
        if (c.destroyed) {
            EXPECT_EQ(view->m_enemy[3], nullptr) << c.hp;
        } else {
            ASSERT_NE(view->m_enemy[3], nullptr) << c.hp;
            EXPECT_EQ(view->m_enemy[3]->m_nHP, c.left);
        }
    }
}

TEST_F(Hits, OverlappingEnemiesBothTakeTheShot) {
    PlaceEnemy(4, 40, 999, 200, 100)->m_nHP = 50;
    PlaceEnemy(8, 40, 999, 210, 110)->m_nHP = 50;
    AimAt(220, 120);
    view->m_player.m_nDamage = 10;
    view->Fire();
    EXPECT_EQ(view->m_enemy[4]->m_nHP, 40);
    EXPECT_EQ(view->m_enemy[8]->m_nHP, 40);
    EXPECT_EQ(SplinterKinds(), (std::vector<int>{1, 1, 0}));
}

// The explosion, the item (unless 999) and the sound go into slot k,
// replacing what was there.
TEST_F(Hits, KillEnemyFillsTheParallelSlots) {
    view->m_item[6] = new CItem(0, 1, 1);  // an item still falling from an earlier death
    view->m_enemyBlast[6] = new CEnemyBlast(1, 1);
    PlaceEnemy(6, 5, 2, 150, 440);
    view->KillEnemy(6);
    EXPECT_EQ(view->m_enemy[6], nullptr);
    ASSERT_NE(view->m_enemyBlast[6], nullptr);
    EXPECT_EQ(view->m_enemyBlast[6]->m_x, 150);
    EXPECT_EQ(view->m_enemyBlast[6]->m_rcSprite.bottom, 40);
    ASSERT_NE(view->m_item[6], nullptr);
    EXPECT_EQ(view->m_item[6]->m_nKind, 2);
    EXPECT_EQ(view->m_item[6]->m_y, 440);
    ASSERT_NE(view->m_sndEnemyBomb[6], nullptr);
    EXPECT_EQ(view->m_sndEnemyBomb[6]->m_bPlaying, 1);

    PlaceEnemy(6, 5, 999, 100, 100);
    view->KillEnemy(6);
    EXPECT_EQ(view->m_item[6]->m_nKind, 2);  // no new item: the old one stays
    EXPECT_EQ(view->m_enemyBlast[6]->m_x, 100);
    EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"Bomb_e.wav", "Bomb_e.wav"}));
    view->KillEnemy(6);  // an empty slot: nothing happens
    EXPECT_TRUE(game->TakeSounds().empty());
}

TEST_F(Hits, BombClearsShotsAndDamagesEveryEnemy) {
    view->m_player.m_nWeapon = 3;
    view->m_player.m_nDamage = 10;
    for (int k : {0, 17, 49}) view->m_shot[k] = new CEnemyShot(0, 100, 100, 0, 0);
    PlaceEnemy(1, 40, 4, 100, 100);  // 300 hit points
    PlaceEnemy(2, 5, 3, 300, -20);   // above the screen: still hit
    PlaceEnemy(3, 4, 999, 200, 300)->m_nHP = 10;
    GameSrand(7);
    RefRand ref{7};
    const int tx = view->m_player.m_tx;
    view->Fire();
    for (auto* s : view->m_shot) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(view->m_enemy[1]->m_nHP, 290);
    EXPECT_EQ(view->m_enemy[2]->m_nHP, 20);
    EXPECT_EQ(view->m_enemy[3], nullptr);
    EXPECT_NE(view->m_enemyBlast[3], nullptr);
    EXPECT_EQ(view->m_player.m_nBombs, 2);
    EXPECT_NE(view->m_fire[0], nullptr);
    EXPECT_TRUE(SplinterKinds().empty());
    EXPECT_EQ(view->m_player.m_tx, tx);  // no recoil
    EXPECT_EQ(GameRand(), ref.Next());   // no draws
    EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"041.wav", "Bomb_e.wav"}));
}

// Only three bomb sounds are ever heard; a bomb needs the trigger up; with
// no bombs nothing happens.
TEST_F(Hits, FourthBombIsSilent) {
    view->m_player.m_nWeapon = 3;
    view->m_player.m_nBombs = 5;
    std::vector<std::vector<std::string>> sounds;
    for (int i = 0; i < 4; ++i) {
        view->m_player.m_bTriggerUp = 1;
        view->Fire();
        sounds.push_back(game->TakeSounds());
        view->Fire();  // trigger still down: nothing
    }
    EXPECT_EQ(sounds[0], std::vector<std::string>{"041.wav"});
    EXPECT_EQ(sounds[2], std::vector<std::string>{"041.wav"});
    EXPECT_TRUE(sounds[3].empty());
    EXPECT_EQ(view->m_player.m_nBombs, 1);
    int fires = 0;
    for (auto* f : view->m_fire) fires += f != nullptr;
    EXPECT_EQ(fires, 4);

    view->m_player.m_nBombs = 0;
    view->m_player.m_bTriggerUp = 1;
    view->Fire();
    EXPECT_EQ(view->m_player.m_bTriggerUp, 0);
    fires = 0;
    for (auto* f : view->m_fire) fires += f != nullptr;
    EXPECT_EQ(fires, 4);
}

// Boxes that only meet along an edge do not overlap.
TEST_F(Hits, RamBoxEdges) {
    view->m_bBlink = 0;
    // The gunman's box: (236, 382) 24 x 32. A type-5 enemy is 24 x 32 too.
    struct Case {
        int x, y;
        bool rams;
    } cases[] = {{212, 382, false}, {213, 382, true}, {260, 382, false}, {259, 382, true},
                 {236, 350, false}, {236, 351, true}, {236, 414, false}, {236, 413, true}};
    for (const Case& c : cases) {
        PlaceEnemy(10, 5, 3, c.x, c.y);
        EXPECT_EQ(view->FindRammingEnemy(), c.rams ? 10 : kNoEnemy) << c.x << "," << c.y;
    }
    PlaceEnemy(4, 5, 3, 240, 390);
    EXPECT_EQ(view->FindRammingEnemy(), 4);  // the lowest slot
    view->m_player.m_bHit = 1;
    EXPECT_EQ(view->FindRammingEnemy(), kNoEnemy);
    view->m_player.m_bHit = 0;
    view->m_bBlink = 1;
    EXPECT_EQ(view->FindRammingEnemy(), kNoEnemy);
}

// Only the shot in the lowest touching slot is taken.
TEST_F(Hits, TwoShotsOnTheGunman) {
    view->m_bBlink = 0;
    view->m_shot[30] = new CEnemyShot(5, 240, 390, 0, 0);
    view->m_shot[12] = new CEnemyShot(0, 250, 400, 0, 0);
    view->m_shot[3] = new CEnemyShot(0, 100, 100, 0, 0);
    EXPECT_EQ(view->CheckShotHit(), 1);
    EXPECT_EQ(view->m_shot[12], nullptr);
    EXPECT_NE(view->m_shot[30], nullptr);
    EXPECT_NE(view->m_shot[3], nullptr);
    EXPECT_EQ(view->CheckShotHit(), 1);
    EXPECT_EQ(view->m_shot[30], nullptr);
    EXPECT_EQ(view->CheckShotHit(), 0);
    view->m_shot[0] = new CEnemyShot(0, 240, 390, 0, 0);
    view->m_bBlink = 1;
    EXPECT_EQ(view->CheckShotHit(), 0);
    EXPECT_NE(view->m_shot[0], nullptr);
}

TEST_F(Hits, ItemEffects) {
    struct Case {
        int kind;
        int lives;
        int wantAmmo0, wantAmmo1, wantAmmo2, wantBombs, wantLives;
    } cases[] = {
        {0, 3, 60, 5, 0, 3, 3}, {1, 3, 42, 13, 0, 3, 3}, {2, 3, 42, 5, 30, 3, 3},
        {3, 3, 42, 5, 0, 4, 3}, {4, 3, 42, 5, 0, 3, 4},  {4, 4, 42, 5, 0, 3, 5},
        {4, 5, 42, 5, 0, 3, 5}, {7, 3, 42, 5, 0, 3, 3},
    };
    for (const Case& c : cases) {
        CPlayer fresh;
        view->m_player = fresh;
        view->m_player.m_nLives = c.lives;
        view->m_item[20] = new CItem(c.kind, 240, 400);
        view->PickUpItems();
        EXPECT_EQ(view->m_item[20], nullptr) << c.kind;  // taken in every case
        EXPECT_EQ(view->m_player.m_nAmmo0, c.wantAmmo0) << c.kind;
        EXPECT_EQ(view->m_player.m_nAmmo1, c.wantAmmo1) << c.kind;
        EXPECT_EQ(view->m_player.m_nAmmo2, c.wantAmmo2) << c.kind;
        EXPECT_EQ(view->m_player.m_nBombs, c.wantBombs) << c.kind;
        EXPECT_EQ(view->m_player.m_nLives, c.wantLives) << c.kind;
    }
}

// Blinking does not prevent pickups, being hit does; two items are both taken.
TEST_F(Hits, PickupRules) {
    ASSERT_EQ(view->m_bBlink, 1);
    view->m_item[1] = new CItem(3, 230, 380);
    view->m_item[2] = new CItem(3, 250, 410);
    view->m_item[3] = new CItem(3, 260, 410);  // meets the gunman's right edge only
    view->m_item[4] = new CItem(3, 240, 370);  // its bottom edge (382) meets his top
    view->PickUpItems();
    EXPECT_EQ(view->m_item[1], nullptr);
    EXPECT_EQ(view->m_item[2], nullptr);
    EXPECT_NE(view->m_item[3], nullptr);
    EXPECT_NE(view->m_item[4], nullptr);
    EXPECT_EQ(view->m_player.m_nBombs, 5);

    view->m_item[1] = new CItem(3, 240, 400);
    view->m_player.m_bHit = 1;
    view->PickUpItems();
    EXPECT_NE(view->m_item[1], nullptr);
}

}  // namespace
