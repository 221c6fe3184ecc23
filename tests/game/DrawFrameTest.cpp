// One whole play frame drawn headless, read back from the presented frame:
// what covers what. Every picture is one solid colour, PictureColor(id).
#include <gtest/gtest.h>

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
};

TEST_F(DrawFrame, PlayFrameLayers) {
    Tick();
    const int gx = view->m_player.m_x, gy = view->m_player.m_y;

    EXPECT_EQ(At(60, 10), C(Back));
    EXPECT_EQ(At(447, 470), C(Back));
    // The panels cover whatever strays past the playfield's edges.
    EXPECT_EQ(At(20, 10), C(LeftP));
    EXPECT_EQ(At(44, 155), C(LeftP));
    EXPECT_EQ(At(48, 155), C(Missile));
    EXPECT_EQ(At(440, 110), C(Enemy));
    EXPECT_EQ(At(452, 110), C(RightP));
    EXPECT_EQ(At(440, 305), C(PokbalE));
    EXPECT_EQ(At(470, 305), C(RightP));
    // Back to front: explosion, enemy, item, shot.
    EXPECT_EQ(At(105, 45), C(PokbalE));
    EXPECT_EQ(At(120, 60), C(Enemy));
    EXPECT_EQ(At(202, 305), C(Item));
    EXPECT_EQ(At(212, 305), C(Missile));
    // The gunman, the crosshair, and the splinter above the gunman.
    EXPECT_EQ(At(gx + 2, gy + 2), C(Chara));
    EXPECT_EQ(At(gx + 20, gy + 20), C(Splint));
    EXPECT_EQ(At(312, 212), C(Target));
    // The panel's contents over the right panel.
    EXPECT_EQ(At(506 + 64, 56 + 27), C(Gun));
    EXPECT_EQ(At(506 + 64, 266 + 20), C(Gun));
    EXPECT_EQ(At(506 + 38, 115 + 38), C(Inmag));
    EXPECT_EQ(At(506 + 10, 196 + 10), C(Number));
    EXPECT_EQ(At(572 + 10, 196 + 10), C(Number));
    EXPECT_EQ(At(452 + 16, 430 + 16), C(Life));
    EXPECT_EQ(At(452 + 16, 230 + 16), C(RightP));  // 3 lives: no fifth icon
    EXPECT_EQ(At(600, 470), C(RightP));
    EXPECT_NE(At(300, 230), C(Over));
}

// Bomb flames cover the playfield below the gunman, crosshair and splinters.
TEST_F(DrawFrame, BombFlamesUnderTheGunman) {
    view->m_fire[2] = new CBombFire;
    Tick();
    const int gx = view->m_player.m_x, gy = view->m_player.m_y;
    EXPECT_EQ(At(60, 10), C(Fire));
    EXPECT_EQ(At(440, 110), C(Fire));
    EXPECT_EQ(At(212, 305), C(Fire));
    EXPECT_EQ(At(gx + 2, gy + 2), C(Chara));
    EXPECT_EQ(At(312, 212), C(Target));
    EXPECT_EQ(At(20, 10), C(LeftP));
    EXPECT_EQ(At(452, 110), C(RightP));
}

// The game-over picture goes on top of everything, panel included; the
// gunman is no longer drawn.
TEST_F(DrawFrame, GameOverOnTop) {
    view->SetGameOver();
    view->m_player.m_y = 210;
    Tick();
    EXPECT_EQ(At(48, 200), C(Over));
    EXPECT_EQ(At(300, 230), C(Over));
    EXPECT_EQ(At(520, 230), C(Over));  // over the right panel too (512 wide from 48)
    EXPECT_EQ(At(559, 263), C(Over));
    EXPECT_EQ(At(560, 230), C(RightP));
    EXPECT_EQ(At(300, 264), C(Back));
    EXPECT_NE(At(view->m_player.m_x + 2, view->m_player.m_y + 40), C(Chara));
    EXPECT_EQ(At(312, 190), C(Back));  // no crosshair either
}

}  // namespace
