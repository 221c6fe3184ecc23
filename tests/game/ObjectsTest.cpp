// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The object classes on their own: the gunman's moves, pose and weapon
// pictures, the enemies' paths and edges, the enemy shots and the effects.
#include <gtest/gtest.h>

#include <cstdint>

#include "GameRandom.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "objects/Player.h"

namespace {

// The tests write EXPECT_TRUE(a == b) for rectangles because EXPECT_EQ would compare inside
// gtest's own templates, where lookup by argument type does not reach an operator in this unnamed
// namespace.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An independent copy of the game's generator, to predict draws.
struct RefRand {
    uint32_t state;
    int Next() {
        // Unsigned arithmetic lets the product wrap modulo 2^32, which the sequence depends on; a
        // signed state would overflow. From state 5 the new state is 1222621274, and dividing by
        // 65536 gives the draw 18655. Results lie in 0..32767.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }
};

// ---------------------------------------------------------------------------
// CPlayer

// What a new gunman holds and where he aims: the same after a respawn.
void ExpectStartLoadout(const CPlayer& p) {
    // Lives, the trigger flag, pose, position, damage and the picture rectangles are left out
    // here; the two callers check those themselves, since lives and the trigger differ after a
    // respawn.
    EXPECT_EQ(p.m_bHit, 0);
    EXPECT_EQ(p.m_nAmmo0, 42);
    EXPECT_EQ(p.m_nMag0, 6);
    EXPECT_EQ(p.m_nAmmo1, 5);
    EXPECT_EQ(p.m_bMag1, 1);
    EXPECT_EQ(p.m_nAmmo2, 0);
    EXPECT_EQ(p.m_nMag2, 30);
    EXPECT_EQ(p.m_nBombs, 3);
    EXPECT_EQ(p.m_nWeapon, 0);
    EXPECT_EQ(p.m_tx, 236);
    EXPECT_EQ(p.m_ty, 218);
}

TEST(Player, StartValues) {
    CPlayer p;
    EXPECT_EQ(p.m_nPose, 0);
    EXPECT_EQ(p.m_x, 236);
    EXPECT_EQ(p.m_y, 382);
    EXPECT_EQ(p.m_nLives, 3);
    EXPECT_EQ(p.m_nDamage, 10);
    EXPECT_EQ(p.m_bTriggerUp, 1);
    EXPECT_TRUE(p.m_rcChara == (RECT{0, 0, 24, 32}));
    EXPECT_TRUE(p.m_rcTarget == (RECT{0, 0, 24, 24}));
    ExpectStartLoadout(p);
}

// A step that would reach or pass a bound is refused whole.
TEST(Player, MovesStopStrictlyInsideThePlayfield) {
    // The member pointer lets one table drive all four directions. The refused rows give the
    // bounds: 52 - 4 = 48 on the left, 420 + 4 = 424 on the right, 4 - 4 = 0 at the top and 444 +
    // 4 = 448 at the bottom. The 60 step would land on 40, and x stays at 100 instead of being cut
    // to the nearest allowed place.
    struct Case {
        const char* name;
        int x, y;
        void (CPlayer::*move)(int);
        int step;
        int wantX, wantY;
    } cases[] = {
        {"left from 53", 53, 200, &CPlayer::MoveLeft, 4, 49, 200},
        {"left from 52 refused", 52, 200, &CPlayer::MoveLeft, 4, 52, 200},
        {"right from 419", 419, 200, &CPlayer::MoveRight, 4, 423, 200},
        {"right from 420 refused", 420, 200, &CPlayer::MoveRight, 4, 420, 200},
        {"up from 5", 100, 5, &CPlayer::MoveUp, 4, 100, 1},
        {"up from 4 refused", 100, 4, &CPlayer::MoveUp, 4, 100, 4},
        {"down from 443", 100, 443, &CPlayer::MoveDown, 4, 100, 447},
        {"down from 444 refused", 100, 444, &CPlayer::MoveDown, 4, 100, 444},
        {"a big step is refused whole", 100, 100, &CPlayer::MoveLeft, 60, 100, 100},
    };
    for (const Case& c : cases) {
        CPlayer p;
        p.m_x = c.x;
        p.m_y = c.y;
        (p.*c.move)(c.step);
        EXPECT_EQ(p.m_x, c.wantX) << c.name;
        EXPECT_EQ(p.m_y, c.wantY) << c.name;
    }
}

TEST(Player, MoveTargetClampsToThePlayfield) {
    struct Case {
        int dx, dy, wantX, wantY;
    } cases[] = {
        {-1000, 0, 48, 218},  {1000, 0, 424, 218}, {0, -1000, 236, 0},
        {0, 1000, 236, 456},  {5, -7, 241, 211},   {INT32_MIN, INT32_MAX, 48, 456},
    };
    for (const Case& c : cases) {
        CPlayer p;
        p.MoveTarget(c.dx, c.dy);
        EXPECT_EQ(p.m_tx, c.wantX) << c.dx << "," << c.dy;
        EXPECT_EQ(p.m_ty, c.wantY) << c.dx << "," << c.dy;
    }
}

// The crosshair's corner against (m_x, m_y + 4).
TEST(Player, PoseFollowsTheCrosshair) {
    // With the start position the level point is (236, 382 + 4) = (236, 386). Poses run clockwise
    // from 0 for straight up: 2 is right, 4 down, 6 left, and the odd numbers are the diagonals.
    // So (100, 400) is left and below, which gives 5.
    struct Case {
        int tx, ty, want;
    } cases[] = {
        {100, 100, 7}, {100, 386, 6}, {100, 400, 5}, {236, 100, 0}, {236, 400, 4},
        {300, 100, 1}, {300, 386, 2}, {300, 400, 3}, {236, 386, 3},  // exactly level: kept
    };
    for (const Case& c : cases) {
        CPlayer p;
        // A pose other than the starting 0 makes the exactly level case show that the old pose is
        // kept, not reset.
        p.m_nPose = 3;
        p.m_tx = c.tx;
        p.m_ty = c.ty;
        p.UpdatePose();
        EXPECT_EQ(p.m_nPose, c.want) << c.tx << "," << c.ty;
    }
}

// The gunman's cell is 24 * pose across and 32 * weapon down, so weapon 2 with pose 7 starts at
// (168, 64). The crosshair's column is 24 * weapon. In these rows an odd pose takes the upper
// crosshair picture and an even pose the lower one, which goes with the higher damage except for
// weapon 3, where both give 10.
TEST(Player, WeaponPicturesAndDamage) {
    struct Case {
        int weapon, pose;
        RECT chara, target;
        int damage;
    } cases[] = {
        {0, 1, {24, 0, 48, 32}, {0, 0, 24, 24}, 4},
        {0, 2, {48, 0, 72, 32}, {0, 25, 24, 48}, 10},
        {1, 3, {72, 32, 96, 64}, {24, 0, 48, 24}, 10},
        {1, 0, {0, 32, 24, 64}, {24, 25, 48, 48}, 30},
        {2, 7, {168, 64, 192, 96}, {48, 0, 72, 24}, 4},
        {2, 6, {144, 64, 168, 96}, {48, 25, 72, 48}, 10},
        {3, 5, {120, 96, 144, 128}, {72, 0, 96, 24}, 10},
        {3, 4, {96, 96, 120, 128}, {72, 25, 96, 48}, 10},
    };
    for (const Case& c : cases) {
        CPlayer p;
        p.m_nWeapon = c.weapon;
        p.m_nPose = c.pose;
        p.UpdateCharaRect();
        p.UpdateTarget();
        EXPECT_TRUE(p.m_rcChara == c.chara) << c.weapon << "/" << c.pose;
        EXPECT_TRUE(p.m_rcTarget == c.target) << c.weapon << "/" << c.pose;
        EXPECT_EQ(p.m_nDamage, c.damage) << c.weapon << "/" << c.pose;
    }
}

TEST(Player, RespawnRestoresAllButLivesAndTrigger) {
    // Every field below gets a value that differs from its starting one, so a field that Respawn
    // forgets shows up in the comparison with a new player.
    CPlayer p;
    p.m_nPose = 5;
    p.m_x = 60;
    p.m_y = 10;
    p.m_nLives = 4;
    p.m_nDamage = 30;
    p.m_bTriggerUp = 0;
    p.m_bHit = 1;
    p.m_nAmmo0 = 1;
    p.m_nMag0 = 0;
    p.m_nAmmo1 = 0;
    p.m_bMag1 = 0;
    p.m_nAmmo2 = 77;
    p.m_nMag2 = 3;
    p.m_nBombs = 0;
    p.m_rcChara = RECT{1, 2, 3, 4};
    p.m_nWeapon = 2;
    p.m_tx = 400;
    p.m_ty = 5;
    p.m_rcTarget = RECT{1, 2, 3, 4};
    p.Respawn();

    CPlayer fresh;
    EXPECT_EQ(p.m_nLives, 3);
    // A new player has 1 here, so the 0 set above shows that Respawn leaves the trigger state
    // alone.
    EXPECT_EQ(p.m_bTriggerUp, 0);
    EXPECT_EQ(p.m_nPose, fresh.m_nPose);
    EXPECT_EQ(p.m_x, fresh.m_x);
    EXPECT_EQ(p.m_y, fresh.m_y);
    EXPECT_EQ(p.m_nDamage, fresh.m_nDamage);
    EXPECT_TRUE(p.m_rcChara == fresh.m_rcChara);
    EXPECT_TRUE(p.m_rcTarget == fresh.m_rcTarget);
    ExpectStartLoadout(p);
}

// ---------------------------------------------------------------------------
// CEnemy

TEST(Enemy, TypeTable) {
    struct Case {
        int type, hp;
        RECT rc;
    } cases[] = {
        {0, 30, {0, 0, 24, 24}},     {1, 1, {25, 0, 48, 32}},     {2, 1, {25, 0, 48, 32}},
        {3, 9, {49, 0, 91, 42}},     {4, 6, {92, 0, 116, 32}},    {5, 30, {117, 0, 141, 32}},
        {6, 20, {142, 0, 166, 32}},  {7, 7, {167, 0, 183, 16}},   {8, 7, {167, 0, 183, 16}},
        {40, 300, {184, 0, 215, 47}}, {9, 0, {0, 0, 0, 0}},       {-1, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CEnemy e(c.type, 3, 10, -5);
        EXPECT_EQ(e.m_nHP, c.hp) << c.type;
        EXPECT_TRUE(e.m_rcSprite == c.rc) << c.type;
        EXPECT_EQ(e.m_x, 58);  // measured from the playfield's edge
        EXPECT_EQ(e.m_y, -5);
        EXPECT_EQ(e.m_nAge, 0);
        EXPECT_EQ(e.m_nDrop, 3);
        EXPECT_EQ(e.m_nType, c.type);
    }
}

// Checkpoints along a path: after `moves` calls of Move.
struct PathPoint {
    int moves, x, y;
    RECT rc;
};

// The move count carries over from point to point, so points must be listed in rising order of
// moves: 10 then 56 means 46 further moves. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void FollowPath(CEnemy& e, const PathPoint* points, int n, const char* name) {
    int done = 0;
    for (int i = 0; i < n; ++i) {
        for (; done < points[i].moves; ++done) ASSERT_EQ(e.Move(), 0) << name << " move " << done + 1;
        EXPECT_EQ(e.m_x, points[i].x) << name << " after " << points[i].moves;
        EXPECT_EQ(e.m_y, points[i].y) << name << " after " << points[i].moves;
        EXPECT_TRUE(e.m_rcSprite == points[i].rc) << name << " after " << points[i].moves;
    }
}

// The checkpoints work out at 3 down per move for 10 moves, then 4 left and 8 down for 46, 8 right
// for 45, and 4 left and 8 up for 50. That last leg ends at 398 - 400 = -2, so the enemy is held
// at y = 0 with the top 2 rows of its picture trimmed.
TEST(Enemy, TypeZeroLoop) {
    CEnemy e(0, 1, 188, 0);
    const PathPoint points[] = {
        {10, 236, 30, {0, 0, 24, 24}},   {56, 52, 398, {0, 0, 24, 24}}, {101, 412, 398, {0, 0, 24, 24}},
        {151, 212, 0, {0, 2, 24, 24}},   {152, 208, 0, {0, 8, 24, 24}}, {155, 200, 0, {0, 0, 24, 24}},
    };
    FollowPath(e, points, 6, "type 0");
    EXPECT_EQ(e.Move(), 1);  // the 156th
}

// For this type the drop number also selects the path. Falling 5 per move, the first step goes
// from -23 to -18, shown as y = 0 with 18 rows trimmed; the second reaches y = 5 with the full
// picture.
TEST(Enemy, TypeOneSwerves) {
    CEnemy right(1, 2, 20, -23);
    const PathPoint points[] = {{1, 68, 0, {25, 18, 48, 32}}, {2, 68, 5, {25, 0, 48, 32}}};
    FollowPath(right, points, 2, "type 1 right");

    // Swerves left first and leaves at the left edge on its 140th move.
    CEnemy left(1, 0, 356, -23);
    for (int i = 1; i < 140; ++i) ASSERT_EQ(left.Move(), 0) << i;
    EXPECT_EQ(left.Move(), 1);
    EXPECT_LT(left.m_x, 48);

    // Another item: no movement at all.
    CEnemy still(1, 3, 100, 50);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(still.Move(), 0);
    EXPECT_EQ(still.m_x, 148);
    EXPECT_EQ(still.m_y, 50);
}

// Starting at 20 + 48 = 68 or 356 + 48 = 404, the enemy does not go back beyond its starting
// column, and it stops 15 short of x = 236 on either side: 221 or 251. The extremes are sampled
// only after moves that return 0, so the leaving move is not counted.
TEST(Enemy, TypeTwoClosesInOnTheCentre) {
    struct Case {
        int x, lo, hi;
    } cases[] = {{20, 68, 221}, {356, 251, 404}};
    for (const Case& c : cases) {
        CEnemy e(2, 999, c.x, 0);
        int maxX = e.m_x, minX = e.m_x;
        while (e.Move() == 0) {
            maxX = std::max(maxX, e.m_x);
            minX = std::min(minX, e.m_x);
        }
        EXPECT_EQ(minX, c.lo) << c.x;
        EXPECT_EQ(maxX, c.hi) << c.x;
        EXPECT_GT(e.m_y, 480);
    }
}

TEST(Enemy, StopGoDropCreepAndDrift) {
    // Twenty moves cover 20 pixels, the next twenty none, and the pattern repeats. After move 80
    // the pace changes: two moves cover another 20.
    CEnemy stopGo(3, 0, 100, 0);
    const PathPoint sg[] = {{20, 148, 20, {49, 0, 91, 42}},
                            {40, 148, 20, {49, 0, 91, 42}},
                            {60, 148, 40, {49, 0, 91, 42}},
                            {80, 148, 40, {49, 0, 91, 42}},
                            {82, 148, 60, {49, 0, 91, 42}}};
    FollowPath(stopGo, sg, 5, "type 3");

    // The first 15 moves cover 105, the sum of 0 to 14, and the next 15 stand still. The steps 6,
    // 7 and 0 that follow equal 30, 31 and 32 modulo 8.
    CEnemy creep(6, 0, 100, 0);
    const PathPoint cr[] = {{15, 148, 105, {142, 0, 166, 32}},
                            {30, 148, 105, {142, 0, 166, 32}},
                            {33, 148, 105 + 6 + 7 + 0, {142, 0, 166, 32}}};
    FollowPath(creep, cr, 3, "type 6");

    // Trimmed at the bottom edge, gone when y passes 480.
    CEnemy drift(4, 1, 20, 0);
    // The picture is 32 high, so at y = 448 it just fits (448 + 32 = 480). Below that the visible
    // height is 480 - y, for example 20 at 460. At exactly 480 the rectangle is whole again and
    // Move still returns 0.
    const PathPoint dr[] = {{448, 68, 448, {92, 0, 116, 32}},
                            {460, 68, 460, {92, 0, 116, 20}},
                            {479, 68, 479, {92, 0, 116, 1}},
                            {480, 68, 480, {92, 0, 116, 32}}};
    FollowPath(drift, dr, 4, "type 4");
    EXPECT_EQ(drift.Move(), 1);  // the 481st
    EXPECT_EQ(drift.m_y, 481);
}

// Types 7 and 8 rise for 45 frames, then draw r1 (down) and r2 (sideways).
TEST(Enemy, RisersScatterWithTwoDrawsPerFrame) {
    for (int type : {7, 8}) {
        // The generator is shared state, so it is seeded afresh for each type to match the
        // reference. The 45 rising moves (464 - 45 * 10 = 14) must draw nothing, or the two
        // sequences would be out of step afterwards.
        GameSrand(12345);
        RefRand ref{12345};
        CEnemy e(type, 0, 200, 464);
        for (int i = 0; i < 45; ++i) ASSERT_EQ(e.Move(), 0);
        EXPECT_EQ(e.m_y, 14);
        EXPECT_EQ(e.m_x, 248);
        int x = 248, y = 14;
        for (int i = 0; i < 10; ++i) {
            const int r1 = ref.Next();
            const int r2 = ref.Next();
            y += r1 % 15;
            x += type == 7 ? r2 % 15 : -(r2 % 15);
            ASSERT_EQ(e.Move(), 0);
            ASSERT_EQ(e.m_y, y) << type << " frame " << i;
            ASSERT_EQ(e.m_x, x) << type << " frame " << i;
        }
    }
}

// An enemy held at the top edge keeps only its last trim and leaves once the
// whole picture is above the screen.
TEST(Enemy, TopEdgeHoldAndLeave) {
    // Holding puts y back to 0, so each later move reaches only -10. The enemy can leave because
    // the height is taken from the picture as already trimmed: 16, then 11, then 6, and 10 is more
    // than 6.
    CEnemy e(7, 0, 100, 5);
    EXPECT_EQ(e.Move(), 0);  // y = -5: held with top 5
    EXPECT_EQ(e.m_y, 0);
    EXPECT_EQ(e.m_rcSprite.top, 5);
    EXPECT_EQ(e.Move(), 0);  // y = -10 against the trimmed height 11: held again
    EXPECT_EQ(e.m_y, 0);
    EXPECT_EQ(e.m_rcSprite.top, 10);
    EXPECT_EQ(e.Move(), 1);  // y = -10 against height 6: wholly above the screen
}

// From the centre column 176 + 48 = 224 the boss swings 165 to each side. The way from 389 to 59
// takes 22 moves, which is 15 per move.
TEST(Enemy, BossCycle) {
    CEnemy boss(40, 4, 176, 0);
    const PathPoint points[] = {{30, 224, 30, {184, 0, 215, 47}},
                                {31, 224, 30, {215, 0, 246, 47}},
                                {32, 224, 30, {246, 0, 277, 47}},
                                {60, 224, 30, {246, 0, 277, 47}},
                                {61, 224, 30, {184, 0, 215, 47}},
                                {101, 389, 30, {184, 0, 215, 47}},
                                {123, 59, 30, {184, 0, 215, 47}},
                                {200, 224, 30, {184, 0, 215, 47}}};
    FollowPath(boss, points, 8, "boss");
    EXPECT_EQ(boss.m_nAge, 200);
    EXPECT_EQ(boss.Move(), 0);
    // The age goes back to 32 and not to 0, so the descent and the first picture changes are not
    // repeated. Counting from 32 to 200 takes 168 moves and the wrap one more, hence 169.
    EXPECT_EQ(boss.m_nAge, 32);
    // Every later cycle is the same 169 moves and never reports the boss gone.
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (int i = 0; i < 169; ++i) ASSERT_EQ(boss.Move(), 0);
        EXPECT_EQ(boss.m_nAge, 32);
        EXPECT_EQ(boss.m_x, 224);
        EXPECT_EQ(boss.m_y, 30);
    }
}

// ---------------------------------------------------------------------------
// CEnemyShot

TEST(EnemyShot, KindTable) {
    struct Case {
        int kind;
        RECT rc;
    } cases[] = {{0, {0, 0, 9, 9}},    {1, {0, 0, 9, 9}},    {2, {0, 0, 9, 9}},     {3, {0, 0, 9, 9}},
                 {4, {0, 0, 9, 9}},    {5, {10, 0, 27, 17}}, {6, {10, 0, 27, 17}},  {7, {10, 0, 27, 17}},
                 {8, {10, 0, 27, 17}}, {9, {27, 0, 123, 96}}, {10, {0, 0, 0, 0}},   {-1, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        CEnemyShot s(c.kind, 93, 54, 3, 5);
        EXPECT_TRUE(s.m_rcSprite == c.rc) << c.kind;
        EXPECT_EQ(s.m_x, 93);  // screen x, no offset
        EXPECT_EQ(s.m_y, 54);
        EXPECT_EQ(s.m_dx, 3);
        EXPECT_EQ(s.m_dy, 5);
    }
}

// The move on which each shot leaves, and where it is then.
TEST(EnemyShot, LeavesThePlayfield) {
    // The return value is the reverse of CEnemy::Move: 1 means the shot is still in play. Kind 0
    // falls 5 per move, so it is at 479 after 85 moves and leaves at 484 on the 86th. Kind 1 going
    // right takes 57 moves down and 74 across: 80 + 74 * 5 = 450, while m_dx grows alike to 236 +
    // 370 = 606.
    struct Case {
        const char* name;
        int kind, x, y, dx, dy;
        int leaveMove, x2, y2, dx2;
    } cases[] = {
        {"kind 0 down", 0, 93, 54, 0, 0, 86, 93, 484, 0},
        {"kind 5 down", 5, 93, 54, 0, 0, 86, 93, 484, 0},
        {"kind 1 turns right", 1, 80, 100, 236, 382, 131, 450, 385, 606},
        {"kind 1 turns left", 1, 300, 100, 236, 382, 108, 45, 385, -19},
        {"kind 1 at its target runs left", 1, 236, 382, 236, 382, 38, 46, 382, 46},
        {"kind 4 diagonal", 4, 250, 100, -4, 4, 51, 46, 304, -4},
        {"kind 6 diagonal", 6, 250, 100, 3, 4, 67, 451, 368, 3},
        {"kind 9 huge", 9, 200, 100, 0, 0, 39, 200, 490, 0},
    };
    for (const Case& c : cases) {
        CEnemyShot s(c.kind, c.x, c.y, c.dx, c.dy);
        // Counting starts at 1 because the leaving move ends the loop without an increment. The
        // limit of 1000 turns a shot that stays in play into a failed check instead of an endless
        // loop.
        int moves = 1;
        while (s.Move() == 1 && moves < 1000) ++moves;
        EXPECT_EQ(moves, c.leaveMove) << c.name;
        EXPECT_EQ(s.m_x, c.x2) << c.name;
        EXPECT_EQ(s.m_y, c.y2) << c.name;
        if (c.kind == 1) {
            EXPECT_EQ(s.m_dx, c.dx2) << c.name;
        }
    }
}

// Here the last two arguments are the target point. After 56 moves y is 380, still above 382; the
// 57th gives 385, and the turn follows on the next move. m_dx then moves along with m_x, so their
// difference stays at 156 (236 - 80, 241 - 85) and the direction cannot flip as the shot passes
// the target column.
TEST(EnemyShot, KindOneTurnsOnceAtTheGunmansRow) {
    CEnemyShot s(1, 80, 100, 236, 382);
    for (int i = 0; i < 57; ++i) ASSERT_EQ(s.Move(), 1);
    EXPECT_EQ(s.m_x, 80);
    EXPECT_EQ(s.m_y, 385);
    ASSERT_EQ(s.Move(), 1);
    EXPECT_EQ(s.m_x, 85);  // sideways from now on, the same row
    EXPECT_EQ(s.m_y, 385);
    EXPECT_EQ(s.m_dx, 241);
}

// Kinds 2, 3, 7, 8 draw r1 for x and r2 for y, steps 0..range-1.
TEST(EnemyShot, RandomDrift) {
    // Only the x step takes the sign; y grows for all four kinds. Forty steps of at most 2 and 4
    // pixels keep the shot within 156..316 and above y = 190, so it must stay in play whatever is
    // drawn.
    struct Case {
        int kind, sign;
    } cases[] = {{2, 1}, {7, 1}, {3, -1}, {8, -1}};
    for (const Case& c : cases) {
        GameSrand(777);
        RefRand ref{777};
        CEnemyShot s(c.kind, 236, 30, 3, 5);
        int x = 236, y = 30;
        for (int i = 0; i < 40; ++i) {
            const int r1 = ref.Next();
            const int r2 = ref.Next();
            x += c.sign * (r1 % 3);
            y += r2 % 5;
            const int stays = s.Move();
            ASSERT_EQ(s.m_x, x) << c.kind;
            ASSERT_EQ(s.m_y, y) << c.kind;
            ASSERT_EQ(stays, 1);
        }
    }
    // Negative ranges use their size.
    GameSrand(5);
    // The reference has its own state, so its draws can be made after the Move. With seed 5 the
    // first draw is 18655, and 18655 % 3 = 1, so x becomes 237: a negative range still moves this
    // kind to the right.
    RefRand ref{5};
    CEnemyShot s(2, 236, 30, -3, -5);
    s.Move();
    const int r1 = ref.Next();
    const int r2 = ref.Next();
    EXPECT_EQ(s.m_x, 236 + r1 % 3);
    EXPECT_EQ(s.m_y, 30 + r2 % 5);
}

// A range of 0 would divide by zero: no step, but the draws are still made.
TEST(EnemyShot, ZeroRangeDoesNotDivideByZero) {
    GameSrand(9);
    CEnemyShot s(3, 236, 30, 0, 0);
    EXPECT_EQ(s.Move(), 1);
    EXPECT_EQ(s.m_x, 236);
    EXPECT_EQ(s.m_y, 30);
    // Skipping two reference draws and comparing the third proves that Move used up exactly two,
    // even though the shot did not move.
    RefRand ref{9};
    ref.Next();
    ref.Next();
    EXPECT_EQ(GameRand(), ref.Next());
}

TEST(EnemyShot, UnknownKindStandsStill) {
    CEnemyShot s(12, 100, 100, 5, 5);
    EXPECT_EQ(s.Move(), 1);
    EXPECT_EQ(s.m_x, 100);
    EXPECT_EQ(s.m_y, 100);
}

// ---------------------------------------------------------------------------
// Effects

TEST(Effects, BlastsAreTrimmedAtTheBottomEdge) {
    // The visible height is 480 - y, at most 64: 417 leaves 63, while 416 is the last row where
    // the whole picture fits.
    struct Case {
        int y, bottom;
    } cases[] = {{440, 40}, {416, 64}, {417, 63}, {0, 64}, {479, 1}};
    for (const Case& c : cases) {
        CEnemyBlast e(100, c.y);
        CPlayerBlast p(100, c.y);
        EXPECT_TRUE(e.m_rcSprite == (RECT{0, 0, 64, c.bottom})) << c.y;
        EXPECT_TRUE(p.m_rcSprite == (RECT{0, 0, 64, c.bottom})) << c.y;
        EXPECT_EQ(e.m_nFrame, 0);
        EXPECT_EQ(p.m_nFrame, 0);
    }
}

// The trim made on construction must survive the change of cell: at y = 440 the bottom stays at
// 40.
TEST(Effects, EnemyBlastShowsItsSecondCell) {
    CEnemyBlast e(100, 440);
    e.NextFrame();
    EXPECT_EQ(e.m_nFrame, 1);
    EXPECT_TRUE(e.m_rcSprite == (RECT{65, 0, 128, 40}));
}

// The first NextFrame moves from the starting rectangle at left 0 to the first cell at left 1,
// unlike the enemy's blast, which goes straight to its second cell. The ninth call gives 64 * 8 +
// 1 = 513.
TEST(Effects, PlayerBlastWalksItsNineCells) {
    CPlayerBlast p(100, 100);
    for (int n = 0; n < 9; ++n) {
        p.NextFrame();
        EXPECT_TRUE(p.m_rcSprite == (RECT{64 * n + 1, 0, 64 * n + 64, 64})) << n;
        EXPECT_EQ(p.m_nFrame, n + 1);
    }
    EXPECT_TRUE(p.m_rcSprite == (RECT{513, 0, 576, 64}));
}

// The first argument picks the row of the picture and the frame picks the column; both pairs start
// their second cell at 25.
TEST(Effects, Splinters) {
    CSplinter miss(0, 10, 20);
    CSplinter hit(1, 10, 20);
    EXPECT_TRUE(miss.m_rcSprite == (RECT{0, 0, 24, 24}));
    EXPECT_TRUE(hit.m_rcSprite == (RECT{0, 25, 24, 48}));
    miss.NextFrame();
    hit.NextFrame();
    EXPECT_TRUE(miss.m_rcSprite == (RECT{25, 0, 48, 24}));
    EXPECT_TRUE(hit.m_rcSprite == (RECT{25, 25, 48, 48}));
    EXPECT_EQ(hit.m_nFrame, 1);
}

// Item pictures are 12 high and stacked by type, so type 3 spans 36..48. Each Fall adds 2: at y =
// 472 there are 480 - 472 = 8 rows left, which gives a bottom of 36 + 8 = 44.
TEST(Effects, ItemFallsAndIsTrimmed) {
    CItem item(3, 100, 470);
    EXPECT_TRUE(item.m_rcSprite == (RECT{0, 36, 24, 48}));
    EXPECT_EQ(item.Fall(), 1);
    EXPECT_EQ(item.m_y, 472);
    EXPECT_TRUE(item.m_rcSprite == (RECT{0, 36, 24, 44}));
    EXPECT_EQ(item.Fall(), 1);
    EXPECT_EQ(item.Fall(), 1);
    EXPECT_EQ(item.Fall(), 1);
    EXPECT_TRUE(item.m_rcSprite == (RECT{0, 36, 24, 38}));
    EXPECT_EQ(item.Fall(), 0);  // the fifth
    EXPECT_EQ(item.m_y, 480);

    // One step lands on 480, so the item is finished at once and its rectangle is left untrimmed.
    CItem last(0, 100, 478);
    EXPECT_EQ(last.Fall(), 0);
    EXPECT_TRUE(last.m_rcSprite == (RECT{0, 0, 24, 12}));

    // An item made at y is drawn in (481 - y) / 2 frames.
    for (int y : {0, 100, 301, 467, 468, 469}) {
        CItem it(1, 0, y);
        // The final Fall, which returns 0, counts as a frame too. From 469 the steps are 471, 473,
        // 475, 477, 479 and 481, six in all, as is (481 - 469) / 2.
        int frames = 1;
        while (it.Fall() == 1) ++frames;
        EXPECT_EQ(frames, (481 - y) / 2) << y;
    }
}

// The first NextFrame shows the same picture the constructor set, so three calls return 1. The
// fourth returns 0 and changes neither the rectangle nor the frame count.
TEST(Effects, BombFireThreePicturesThenOver) {
    CBombFire f;
    EXPECT_TRUE(f.m_rcSprite == (RECT{0, 0, 400, 480}));
    const int tops[] = {0, 480, 960};
    for (int top : tops) {
        EXPECT_EQ(f.NextFrame(), 1);
        EXPECT_TRUE(f.m_rcSprite == (RECT{0, top, 400, top + 480}));
    }
    EXPECT_EQ(f.NextFrame(), 0);
    EXPECT_TRUE(f.m_rcSprite == (RECT{0, 960, 400, 1440}));
    EXPECT_EQ(f.m_nFrame, 3);
}

}  // namespace
