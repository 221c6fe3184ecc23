// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tick and the frame: title, play and game over, the hits on the gunman,
// the quit operation, and ticks without devices.
#include <gtest/gtest.h>

#include "GameRandom.h"
#include "display/CDD.h"
#include "input/CKeyboard.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "support/GameFixture.h"
#include "timer/CMMTimer.h"

namespace {

constexpr int kEnter = 0x1C;
constexpr int kEscape = 0x01;
constexpr int kLeft = 0xCB;

// A frame counter that no schedule entry ever matches: no enemy comes.
constexpr int kQuietFrame = 5000;

class GameTick : public GameFixture {
protected:
    // Play has begun, the blink period is over and the stage is quiet.
    void StartUnprotected() {
        StartPlay();
        view->m_bBlink = 0;
        view->m_nFrame = kQuietFrame;
        game->TakeSounds();
    }
    // An enemy with its top-left corner at screen (x, y).
    CEnemy* PlaceEnemy(int k, int type, int drop, int x, int y) {
        delete view->m_enemy[k];
        view->m_enemy[k] = new CEnemy(type, drop, x - 48, y);
        return view->m_enemy[k];
    }
    CEnemyShot* PlaceShot(int k, int kind, int x, int y) {
        delete view->m_shot[k];
        view->m_shot[k] = new CEnemyShot(kind, x, y, 0, 0);
        return view->m_shot[k];
    }
    bool GunmanShown() const {
        // Middle of the gunman's picture.
        return Pixel(view->m_player.m_x + 12, view->m_player.m_y + 16) == PictureColor(4);
    }
    bool OverShown() const { return Pixel(48 + 256, 200 + 32) == PictureColor(15); }
    int CountObjects() const {
        int n = 0;
        for (auto* p : view->m_enemy) n += p != nullptr;
        for (auto* p : view->m_shot) n += p != nullptr;
        for (auto* p : view->m_item) n += p != nullptr;
        for (auto* p : view->m_enemyBlast) n += p != nullptr;
        for (auto* p : view->m_playerBlast) n += p != nullptr;
        for (auto* p : view->m_splinter) n += p != nullptr;
        for (auto* p : view->m_fire) n += p != nullptr;
        for (auto* p : view->m_sndEnemyBomb) n += p != nullptr;
        for (auto* p : view->m_sndFire0) n += p != nullptr;
        for (auto* p : view->m_sndHit0) n += p != nullptr;
        for (auto* p : view->m_sndReload0) n += p != nullptr;
        for (auto* p : view->m_sndFire2) n += p != nullptr;
        for (auto* p : view->m_sndHit2) n += p != nullptr;
        for (auto* p : view->m_sndReload2) n += p != nullptr;
        for (auto* p : view->m_sndBomb) n += p != nullptr;
        n += view->m_sndFire1 != nullptr;
        n += view->m_sndHit1 != nullptr;
        n += view->m_sndReload1 != nullptr;
        return n;
    }
};

TEST_F(GameTick, TitleShowsOnceMoreAfterEnterThenPlayBegins) {
    Tick();
    EXPECT_EQ(view->m_bTitle, 1);
    EXPECT_EQ(Pixel(320, 240), PictureColor(1));
    EXPECT_TRUE(game->TakeSounds().empty());

    StartPlay();
    EXPECT_EQ(view->m_bTitle, 0);
    EXPECT_EQ(view->m_nFrame, 0);                   // no game frame yet
    EXPECT_EQ(view->m_rcBack.top, 1681 - 480);     // not scrolled
    EXPECT_EQ(Pixel(320, 240), PictureColor(1));  // the title picture once more
    EXPECT_EQ(game->TakeSounds(), std::vector<std::string>{"BGM.wav"});

    Tick();
    EXPECT_EQ(view->m_nFrame, 1);
    EXPECT_EQ(view->m_rcBack.top, 1681 - 481);
    EXPECT_EQ(Pixel(200, 100), PictureColor(0));   // the background
    EXPECT_EQ(Pixel(10, 100), PictureColor(2));    // the left panel
    EXPECT_EQ(Pixel(600, 460), PictureColor(3));   // the right panel
}

TEST_F(GameTick, TicksArriveThroughTheMessageMap) {
    StartPlay();
    for (int i = 0; i < 3; ++i) game->PostAndDispatchTick();
    EXPECT_EQ(view->m_nFrame, 3);
}

// A ram costs the gunman a life; the enemy loses 30 hit points or dies.
TEST_F(GameTick, RamCostsThirtyHitPointsOrKills) {
    struct Case {
        int hp;
        int drop;
        bool killed;
    } cases[] = {{31, 3, false}, {300, 3, false}, {30, 3, true}, {1, 2, true}, {30, 999, true}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();  // a fresh game for each case
        StartUnprotected();
        CEnemy* e = PlaceEnemy(7, 5, c.drop, 236, 382);
        e->m_nHP = c.hp;
        Tick();
        EXPECT_EQ(view->m_player.m_nLives, 2) << c.hp;
        EXPECT_EQ(view->m_player.m_bHit, 1) << c.hp;
        ASSERT_NE(view->m_playerBlast[2], nullptr) << c.hp;
        EXPECT_EQ(view->m_playerBlast[2]->m_x, 236);
        EXPECT_EQ(view->m_playerBlast[2]->m_y, 382);
        if (c.killed) {
            EXPECT_EQ(view->m_enemy[7], nullptr) << c.hp;
            ASSERT_NE(view->m_enemyBlast[7], nullptr) << c.hp;
            EXPECT_EQ(view->m_enemyBlast[7]->m_x, 236);
            EXPECT_EQ(view->m_enemyBlast[7]->m_y, 382);
            EXPECT_NE(view->m_sndEnemyBomb[7], nullptr);
            if (c.drop == 999) {
                EXPECT_EQ(view->m_item[7], nullptr);
            } else {
                ASSERT_NE(view->m_item[7], nullptr);
                EXPECT_EQ(view->m_item[7]->m_nKind, c.drop);
                EXPECT_EQ(view->m_item[7]->m_y, 384);  // drawn, then fallen once
            }
            EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"Bomb_e.wav", "Bomb_p.wav"}));
        } else {
            ASSERT_NE(view->m_enemy[7], nullptr) << c.hp;
            EXPECT_EQ(view->m_enemy[7]->m_nHP, c.hp - 30);
            EXPECT_EQ(view->m_enemyBlast[7], nullptr);
            EXPECT_EQ(game->TakeSounds(), std::vector<std::string>{"Bomb_p.wav"});
        }
        EXPECT_FALSE(GunmanShown());
    }
}

// A ram and a shot in the same frame count once.
TEST_F(GameTick, OneHitPerFrame) {
    StartUnprotected();
    PlaceEnemy(3, 5, 3, 236, 382)->m_nHP = 100;
    PlaceShot(0, 0, 240, 390);
    Tick();
    EXPECT_EQ(view->m_player.m_nLives, 2);
    EXPECT_NE(view->m_shot[0], nullptr);  // still there, moved once
    int blasts = 0;
    for (auto* p : view->m_playerBlast) blasts += p != nullptr;
    EXPECT_EQ(blasts, 1);
}

TEST_F(GameTick, ShotHitTakesTheShotAndALifeSilently) {
    StartUnprotected();
    PlaceShot(4, 5, 250, 400);
    Tick();
    EXPECT_EQ(view->m_shot[4], nullptr);
    EXPECT_EQ(view->m_player.m_nLives, 2);
    EXPECT_EQ(view->m_player.m_bHit, 1);
    ASSERT_NE(view->m_playerBlast[2], nullptr);
    EXPECT_EQ(game->TakeSounds(), std::vector<std::string>{"Bomb_p.wav"});
}

// While blinking neither test can hit; the blink ends after 51 drawn frames.
TEST_F(GameTick, NoHitWhileBlinking) {
    StartPlay();
    view->m_nFrame = kQuietFrame;
    for (int i = 0; i < 51; ++i) {
        ASSERT_EQ(view->m_bBlink, 1) << i;
        PlaceEnemy(0, 5, 3, 236, 382);
        PlaceShot(0, 0, 240, 390);
        Tick();
        ASSERT_EQ(view->m_player.m_nLives, 3) << i;
    }
    EXPECT_EQ(view->m_bBlink, 0);
    PlaceShot(0, 0, 240, 390);
    Tick();
    EXPECT_EQ(view->m_player.m_nLives, 2);
}

// From 3 lives: a hit (2), the respawn (1), a hit (0): the game ends in that
// very frame.
TEST_F(GameTick, SecondHitFromThreeLivesEndsTheGame) {
    StartUnprotected();
    PlaceShot(0, 0, 240, 390);
    Tick();
    ASSERT_EQ(view->m_player.m_nLives, 2);
    for (int i = 0; i < 8; ++i) {
        Tick();
        ASSERT_EQ(view->m_player.m_bHit, 1) << i;
    }
    Tick();
    EXPECT_EQ(view->m_player.m_nLives, 1);  // respawned in the tenth frame
    EXPECT_EQ(view->m_player.m_bHit, 0);
    EXPECT_EQ(view->m_bBlink, 1);
    view->m_bBlink = 0;
    view->m_nBlinkCount = 0;
    game->TakeSounds();

    PlaceEnemy(5, 5, 999, 240, 390)->m_nHP = 10;  // a ram that also kills
    Tick();
    EXPECT_EQ(view->m_player.m_nLives, 0);
    EXPECT_EQ(view->m_bGameOver, 1);
    EXPECT_TRUE(OverShown());
    EXPECT_FALSE(GunmanShown());
    ASSERT_NE(view->m_playerBlast[0], nullptr);
    // The ram that ends the game starts a Bomb_e.wav, and the kill another in
    // the same slot, replacing the first.
    EXPECT_EQ(game->TakeSounds(), (std::vector<std::string>{"Bomb_e.wav", "Bomb_e.wav", "Bomb_p.wav"}));
    EXPECT_NE(view->m_sndEnemyBomb[5], nullptr);
}

// With 0 lives left a hit would store the explosion at index -1: nothing is
// stored, and the game ends.
TEST_F(GameTick, HitWithNoLivesLeftStoresNoExplosion) {
    StartUnprotected();
    view->m_player.m_nLives = 0;
    PlaceShot(0, 0, 240, 390);
    Tick();
    EXPECT_EQ(view->m_player.m_nLives, -1);
    EXPECT_EQ(view->m_bGameOver, 1);
    for (auto* p : view->m_playerBlast) EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(OverShown());
    Idle(20);  // no respawn and nothing else from the missing explosion
    EXPECT_EQ(view->m_player.m_nLives, -1);
}

TEST_F(GameTick, AfterGameOver) {
    StartUnprotected();
    view->SetGameOver();
    const int tx = view->m_player.m_tx;
    const int x = view->m_player.m_x;

    // No mouse: the crosshair stands still and nothing fires.
    Tick({}, 50, 50, 1);
    EXPECT_EQ(view->m_player.m_tx, tx);
    EXPECT_EQ(view->m_player.m_nMag0, 6);
    // No hits.
    PlaceShot(0, 0, 240, 390);
    PlaceEnemy(0, 5, 3, 236, 382);
    Tick();
    EXPECT_EQ(view->m_player.m_nLives, 3);
    // The arrow keys still move the invisible gunman, items are still taken.
    view->m_item[9] = new CItem(3, x - 4, 390);
    Tick({kLeft});
    EXPECT_EQ(view->m_player.m_x, x - 4);
    EXPECT_EQ(view->m_item[9], nullptr);
    EXPECT_EQ(view->m_player.m_nBombs, 4);
    EXPECT_FALSE(GunmanShown());
    EXPECT_TRUE(OverShown());
    // The stage and the background go on.
    view->m_nFrame = 0;
    const int top = view->m_rcBack.top;
    Idle(21);
    EXPECT_EQ(view->m_nFrame, 21);
    EXPECT_NE(view->m_enemy[1], nullptr);
    EXPECT_EQ(view->m_rcBack.top, top - 21);
    EXPECT_EQ(view->m_bGameOver, 1);
}

// Games one after another in one process, each with its own seed and rules:
// Enter on the game-over screen restarts only under the restart rule, and the
// new game draws the random numbers of its own seed.
TEST(GameRuns, EachGameHasTheSeedAndRulesOfItsRun) {
    struct Case {
        uint32_t seed;
        bool restart;
    };
    const Case cases[] = {{11, true}, {23, false}, {5, true}, {11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.restart ? " with the restart rule" : ""));
        GameOptions options;
        options.seed = c.seed;
        options.rules.bRestart = c.restart ? 1 : 0;
        GameHarness game(options);
        game.Tick({kEnter});
        for (int i = 0; i < 30; ++i) game.Tick();
        game.view->SetGameOver();
        game.Tick({kEnter});
        EXPECT_EQ(game.view->m_bGameOver, c.restart ? 0 : 1);
        if (!c.restart) continue;
        // The restart tick is a title tick: no random number drawn yet.
        const int drawn = GameRand();
        GameSrand(c.seed);
        EXPECT_EQ(drawn, GameRand());
    }
}

// The quit operation: timer stopped, every table empty, WM_CLOSE to the frame.
TEST_F(GameTick, QuitFromTheTitle) {
    view->m_pTimer = new CMMTimer(10);
    g_hWndView = view->GetSafeHwnd();
    ASSERT_TRUE(view->m_pTimer->Start(50, false, TimerProc));
    headless->FireTimers();
    game->TakeMessages();  // the tick that timer posted

    Tick({kEnter, kEscape});
    EXPECT_EQ(game->TakeSounds(), std::vector<std::string>{"BGM.wav"});  // music, then quit
    EXPECT_EQ(view->m_bTitle, 0);
    EXPECT_EQ(Pixel(320, 240), PictureColor(1));  // the title still drawn
    std::vector<plat::Message> messages = game->TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].hwnd, game->frame->GetSafeHwnd());
    EXPECT_EQ(messages[0].message, WM_CLOSE);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(messages[0].lParam, 0);
    headless->FireTimers();
    EXPECT_TRUE(game->TakeMessages().empty());  // the timer no longer ticks
    g_hWndView = nullptr;
}

TEST_F(GameTick, QuitFromPlayEmptiesEveryTable) {
    StartUnprotected();
    PlaceEnemy(0, 5, 3, 100, 100);
    PlaceShot(1, 0, 100, 100);
    view->m_item[2] = new CItem(0, 100, 100);
    view->m_enemyBlast[3] = new CEnemyBlast(100, 100);
    view->m_playerBlast[4] = new CPlayerBlast(100, 100);
    view->m_splinter[5] = new CSplinter(0, 100, 100);
    view->m_fire[1] = new CBombFire;
    view->PlayOneShotInto(&view->m_sndEnemyBomb[6], "Bomb_e.wav");
    view->PlayOneShot(view->m_sndFire0, kWeapon0SoundSlots, "011.wav");
    view->PlayOneShot(view->m_sndHit0, kWeapon0SoundSlots, "012.wav");
    view->PlayOneShot(view->m_sndReload0, kWeapon0SoundSlots, "013.wav");
    view->PlayOneShotInto(&view->m_sndFire1, "021.wav");
    view->PlayOneShotInto(&view->m_sndHit1, "022.wav");
    view->PlayOneShotInto(&view->m_sndReload1, "023.wav");
    view->PlayOneShot(view->m_sndFire2, kWeapon2SoundSlots, "031.wav");
    view->PlayOneShot(view->m_sndHit2, kWeapon2SoundSlots, "032.wav");
    view->PlayOneShot(view->m_sndReload2, kWeapon2SoundSlots, "033.wav");
    view->PlayOneShot(view->m_sndBomb, kBombSoundSlots, "041.wav");
    ASSERT_EQ(CountObjects(), 18);

    Tick({kEscape});
    EXPECT_EQ(CountObjects(), 0);
    std::vector<plat::Message> messages = game->TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_CLOSE);
    EXPECT_EQ(view->m_nFrame, kQuietFrame + 1);  // the frame still ran
    EXPECT_EQ(Pixel(200, 100), PictureColor(0));
}

// Without a frame window the quit posts to the main window, or nowhere.
TEST_F(GameTick, QuitWithoutFrameWindow) {
    view->DestroyHandle();
    view->CreateHandle(nullptr);
    view->Quit();
    EXPECT_TRUE(game->TakeMessages().empty());
}

// Start-up failures leave devices missing: their calls are skipped.
TEST_F(GameTick, TicksWithoutDevices) {
    delete view->m_pKeyboard;
    view->m_pKeyboard = nullptr;
    view->m_pMouse.reset();
    delete view->m_pCDD;
    view->m_pCDD = nullptr;

    Tick({kEnter});
    EXPECT_EQ(view->m_bTitle, 1);  // no keyboard: Enter is not seen
    view->m_bTitle = 0;
    for (int i = 0; i < 600; ++i) Tick({}, 10, 10, 3);
    EXPECT_EQ(view->m_nFrame, 600);
    EXPECT_EQ(view->m_player.m_tx, 236);  // no mouse: no aim, no fire
    EXPECT_EQ(view->m_player.m_nMag0, 6);
    EXPECT_EQ(view->ReadMouse(), E_FAIL);
    view->Quit();  // no timer
    EXPECT_EQ(CountObjects(), 0);
}

}  // namespace
