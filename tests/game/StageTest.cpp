// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The stage schedule: the table itself, and the interpreter through the real
// tick (guards, slot replacement, the boss phase and its rewind).
#include <gtest/gtest.h>

#include <set>

#include "StageScript.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "support/GameFixture.h"

namespace {

// ---------------------------------------------------------------------------
// The table

TEST(StageTable, HasExactlyTheFiftySixKeysInOrder) {
    const int keys[] = {20,  70,  85,  90,  95,  100, 105, 130, 160, 190, 200, 210,  220,  280,  340,  355,
                        365, 370, 375, 385, 390, 395, 400, 415, 420, 425, 460, 470,  475,  480,  490,  500,
                        520, 525, 545, 565, 570, 575, 580, 610, 670, 700, 710, 720,  730,  750,  770,  800,
                        850, 980, 1200, 1265, 1280, 1285, 1350, 1400};
    std::vector<int> got;
    for (int r = 0; r < g_nStageRows; ++r) {
        if (r > 0) {
            ASSERT_LE(g_stageRows[r - 1].frame, g_stageRows[r].frame) << "row " << r;
        }
        if (got.empty() || got.back() != g_stageRows[r].frame) got.push_back(g_stageRows[r].frame);
    }
    EXPECT_EQ(got.size(), 56u);
    EXPECT_EQ(got, std::vector<int>(std::begin(keys), std::end(keys)));
    for (int f = 0; f < 2000; ++f) {
        int first = 0;
        const int n = FindStageRows(f, &first);
        const bool isKey = std::find(std::begin(keys), std::end(keys), f) != std::end(keys);
        EXPECT_EQ(n > 0, isKey) << f;
        for (int i = 0; i < n; ++i) EXPECT_EQ(g_stageRows[first + i].frame, f);
    }
}

// Every enemy a row reads is the one its guard has just found present, slots
// stay inside the tables, and the random kinds get non-zero ranges.
TEST(StageTable, RowsAreWellFormed) {
    int actions = 0;
    for (int r = 0; r < g_nStageRows; ++r) {
        const StageRow& row = g_stageRows[r];
        ASSERT_GE(row.count, 1) << row.frame;
        ASSERT_LE(row.count, kMaxStageActions) << row.frame;
        for (int i = 0; i < row.count; ++i) {
            const StageAction& a = row.actions[i];
            ++actions;
            for (const StageArg* arg : {&a.x, &a.y, &a.dx, &a.dy}) {
                if (arg->ref == StageRef::Y || arg->ref == StageRef::CX || arg->ref == StageRef::CY) {
                    EXPECT_EQ(row.guard, StageGuard::Occupied) << row.frame;
                    EXPECT_EQ(arg->slot, row.guardSlot) << row.frame;
                }
            }
            switch (a.op) {
                case StageOp::Enemy:
                    EXPECT_TRUE(a.slot >= 0 && a.slot < kEnemySlots) << row.frame;
                    EXPECT_TRUE((a.a >= 0 && a.a <= 8) || a.a == kBossType) << row.frame;
                    EXPECT_TRUE((a.b >= 0 && a.b <= 4) || a.b == kNoEnemy) << row.frame;
                    break;
                case StageOp::Shot:
                    EXPECT_TRUE(a.slot >= 0 && a.slot < kShotSlots) << row.frame;
                    EXPECT_TRUE(a.a >= 0 && a.a <= 9) << row.frame;
                    if (a.a == 2 || a.a == 3 || a.a == 7 || a.a == 8) {
                        EXPECT_EQ(a.dx.ref, StageRef::Const);
                        EXPECT_EQ(a.dy.ref, StageRef::Const);
                        EXPECT_NE(a.dx.add, 0) << row.frame;
                        EXPECT_NE(a.dy.add, 0) << row.frame;
                    }
                    break;
                case StageOp::Fan:
                    EXPECT_TRUE(a.slot >= 0 && a.slot + kFanShots <= kShotSlots) << row.frame;
                    break;
                case StageOp::GameOver:
                    EXPECT_EQ(row.guard, StageGuard::Empty);
                    EXPECT_EQ(row.guardSlot, 19);
                    break;
                case StageOp::SetFrame:
                    EXPECT_EQ(row.frame, 1400);
                    EXPECT_EQ(a.a, 1231);
                    break;
            }
        }
    }
    EXPECT_GT(actions, 200);
}

std::string Describe(const StageArg& a) {
    static const char* names[] = {"", "y", "cx", "cy", "px", "py"};
    if (a.ref == StageRef::Const) return std::to_string(a.add);
    std::string s = names[int(a.ref)];
    if (a.ref != StageRef::PX && a.ref != StageRef::PY) s += "(" + std::to_string(a.slot) + ")";
    if (a.add > 0) s += "+" + std::to_string(a.add);
    if (a.add < 0) s += std::to_string(a.add);
    return s;
}

// The rows of one frame in the table's notation.
std::string DescribeFrame(int frame) {
    int first = 0;
    const int n = FindStageRows(frame, &first);
    std::string out;
    for (int r = first; r < first + n; ++r) {
        const StageRow& row = g_stageRows[r];
        if (!out.empty()) out += " | ";
        if (row.guard == StageGuard::Occupied) out += "E" + std::to_string(row.guardSlot) + "? ";
        if (row.guard == StageGuard::Empty) out += "!E" + std::to_string(row.guardSlot) + "? ";
        for (int i = 0; i < row.count; ++i) {
            const StageAction& a = row.actions[i];
            if (i) out += "; ";
            switch (a.op) {
                case StageOp::Enemy:
                    out += "E" + std::to_string(a.slot) + " (" + std::to_string(a.a) + "," + std::to_string(a.b) +
                           "," + Describe(a.x) + "," + Describe(a.y) + ")";
                    break;
                case StageOp::Shot:
                    out += "S" + std::to_string(a.slot) + " (" + std::to_string(a.a) + "," + Describe(a.x) + "," +
                           Describe(a.y) + "," + Describe(a.dx) + "," + Describe(a.dy) + ")";
                    break;
                case StageOp::Fan:
                    out += "fan (" + Describe(a.x) + "," + Describe(a.y) + ") S" + std::to_string(a.slot) + "-S" +
                           std::to_string(a.slot + 7);
                    break;
                case StageOp::GameOver: out += "SetGameOver"; break;
                case StageOp::SetFrame: out += "frame=" + std::to_string(a.a); break;
            }
        }
    }
    return out;
}

TEST(StageTable, SpotChecks) {
    struct Case {
        int frame;
        const char* rows;
    } cases[] = {
        {20, "E1 (1,2,20,-23); E2 (1,0,356,-23)"},
        {160, "E13? S0 (0,93,54,0,0) | E14? S1 (0,399,54,0,0)"},
        {220,
         "E15? S2 (0,80,y(15)+32,0,0) | E16? S3 (0,416,y(16)+32,0,0) | E17? S4 (0,120,y(17)+32,0,0) | "
         "E18? S5 (0,376,y(18)+32,0,0) | E19? S6 (2,236,y(19),3,5); S7 (3,236,y(19),3,5); "
         "S8 (0,236,y(19),0,0); fan (cx(19),cy(19)) S9-S16"},
        {355, "E20? S0 (1,cx(20),cy(20),px,py) | E21? S1 (1,cx(21),cy(21),px,py)"},
        {390,
         "E23? S5 (5,cx(23),cy(23),0,0); S6 (6,cx(23),cy(23),-1,6); S7 (6,cx(23),cy(23),3,4) | "
         "E25 (6,0,366,0)"},
        {480,
         "E28? S43 (5,cx(28),cy(28),0,0); S44 (6,cx(28),cy(28),-2,5); S45 (6,cx(28),cy(28),3,4) | "
         "E29? S46 (5,cx(29),cy(29),0,0); S47 (6,cx(29),cy(29),2,5); S48 (6,cx(29),cy(29),-3,4) | "
         "E30 (7,4,5,464); E31 (8,0,379,464); E32 (7,3,25,464); E33 (8,2,358,464)"},
        {520, "E38 (7,0,5,464); E39 (8,0,379,464); E40 (7,3,25,464); E41 (8,2,358,464); E42 (5,2,188,0)"},
        {580, "E47? S48 (8,cx(47),cy(47),5,5) | E48? S49 (7,cx(48),cy(48),5,5) | E49 (3,0,100,0); E0 (3,0,258,0)"},
        {730,
         "E3? S4 (0,80,y(3)+32,0,0) | E4? S5 (0,416,y(4)+32,0,0) | E5? S6 (0,120,y(5)+32,0,0) | "
         "E6? S7 (0,376,y(6)+32,0,0) | E7? S8 (2,236,y(7),3,5); S9 (3,236,y(7),3,5); S10 (0,236,y(7),0,0); "
         "fan (cx(7),cy(7)) S11-S18"},
        {1200, "E19 (40,4,176,0)"},
        {1265, "E19? S49 (9,cx(19)-50,cy(19),1,7) | !E19? SetGameOver"},
        {1280, "E19? S0 (9,cx(19)-146,cy(19),1,7); S1 (9,cx(19)+46,cy(19),1,7) | !E19? SetGameOver"},
        {1285,
         "E19? S2 (2,236,y(19),5,5); S3 (3,236,y(19),5,5); S4 (0,236,y(19),0,0); fan (cx(19),cy(19)) S5-S12 | "
         "!E19? SetGameOver"},
        {1350, "E20 (7,0,5,464); E21 (8,0,379,464); E22 (7,2,25,464); E23 (8,2,358,464) | !E19? SetGameOver"},
        {1400, "frame=1231 | !E19? SetGameOver"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeFrame(c.frame), c.rows) << c.frame;
}

// ---------------------------------------------------------------------------
// The interpreter through the tick

class Stage : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        game->TakeSounds();
    }
    // A tick in which the gunman cannot be hit, so that the game can end
    // only through the stage.
    void SafeTick() {
        view->m_bBlink = 1;
        view->m_nBlinkCount = 0;
        Tick();
    }
    // Runs ticks until the counter is `frame` (the next tick runs its entry).
    void RunTo(int frame) {
        while (view->m_nFrame < frame) SafeTick();
    }
    // Runs the tick of counter `frame` alone.
    void RunFrame(int frame) {
        view->m_nFrame = frame;
        SafeTick();
    }
    int Enemies() const {
        int n = 0;
        for (auto* e : view->m_enemy) n += e != nullptr;
        return n;
    }
    int Shots() const {
        int n = 0;
        for (auto* s : view->m_shot) n += s != nullptr;
        return n;
    }
};

TEST_F(Stage, FramesWithoutEntryCreateNothing) {
    RunTo(20);
    EXPECT_EQ(view->m_nFrame, 20);
    EXPECT_EQ(Enemies(), 0);
    EXPECT_EQ(Shots(), 0);
    Tick();
    EXPECT_EQ(Enemies(), 2);
    ASSERT_NE(view->m_enemy[1], nullptr);
    // Made and moved once in the same frame.
    EXPECT_EQ(view->m_enemy[1]->m_x, 68);
    EXPECT_EQ(view->m_enemy[1]->m_y, 0);
    EXPECT_EQ(view->m_enemy[1]->m_rcSprite.top, 18);
    EXPECT_EQ(view->m_enemy[1]->m_nAge, 1);
    for (int f = 21; f < 70; ++f) {
        RunFrame(f);
        ASSERT_EQ(Shots(), 0) << f;
    }
    EXPECT_EQ(view->m_enemy[0], nullptr);
    RunFrame(70);
    EXPECT_NE(view->m_enemy[0], nullptr);
}

// At 160, with E13 destroyed and E14 not, only S1 is made.
TEST_F(Stage, GuardsTestTheirSlot) {
    view->m_enemy[14] = new CEnemy(3, 3, 336, 0);
    RunFrame(160);
    EXPECT_EQ(view->m_shot[0], nullptr);
    ASSERT_NE(view->m_shot[1], nullptr);
    EXPECT_EQ(view->m_shot[1]->m_x, 399);
    EXPECT_EQ(view->m_shot[1]->m_y, 59);  // made at 54, then moved once

    // Positions are read from the enemy when the shot is made: y(k) + 32,
    // and the centre from the (trimmed) rectangle.
    view->m_enemy[15] = new CEnemy(4, 1, 20, 100);
    RunFrame(220);
    ASSERT_NE(view->m_shot[2], nullptr);
    EXPECT_EQ(view->m_shot[2]->m_x, 80);
    EXPECT_EQ(view->m_shot[2]->m_y, 132 + 5);
    view->m_enemy[20] = new CEnemy(1, 2, 20, -23);
    view->m_enemy[20]->Move();  // held at the top: rectangle (25, 18, 48, 32)
    RunFrame(355);
    ASSERT_NE(view->m_shot[0], nullptr);
    // cx = 68 + 23 / 2, cy = 0 + 14 / 2; aimed at the gunman.
    EXPECT_EQ(view->m_shot[0]->m_dx, 236);
    EXPECT_EQ(view->m_shot[0]->m_dy, 382);
    EXPECT_EQ(view->m_shot[0]->m_x, 68 + 11);
    EXPECT_EQ(view->m_shot[0]->m_y, 7 + 5);
}

// A spawn into an occupied slot replaces its object, which is never moved,
// drawn or hit again.
TEST_F(Stage, SpawnReplacesTheOccupant) {
    view->m_enemy[1] = new CEnemy(40, 999, 300, 200);
    view->m_shot[0] = new CEnemyShot(9, 100, 100, 0, 0);
    view->m_enemy[13] = new CEnemy(3, 2, 40, 0);
    RunFrame(20);
    ASSERT_NE(view->m_enemy[1], nullptr);
    EXPECT_EQ(view->m_enemy[1]->m_nType, 1);
    EXPECT_EQ(view->m_enemy[1]->m_nAge, 1);
    RunFrame(160);
    ASSERT_NE(view->m_shot[0], nullptr);
    EXPECT_EQ(view->m_shot[0]->m_nKind, 0);
    EXPECT_EQ(view->m_shot[0]->m_y, 59);
}

// A fan: eight kind-4 shots from the same point, the last two identical.
TEST_F(Stage, HeavyVolleyWithFan) {
    view->m_enemy[19] = new CEnemy(5, 3, 188, 100);
    RunFrame(220);
    const int cx = 236 + 12, cy = 100 + 16;
    const int dx[8] = {-4, 4, -3, 3, -2, 2, 1, 1}, dy[8] = {4, 4, 5, 5, 6, 6, 7, 7};
    for (int i = 0; i < 8; ++i) {
        const CEnemyShot* s = view->m_shot[9 + i];
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->m_nKind, 4);
        EXPECT_EQ(s->m_x, cx + dx[i]) << i;
        EXPECT_EQ(s->m_y, cy + dy[i]) << i;
    }
    EXPECT_EQ(view->m_shot[8]->m_nKind, 0);
    EXPECT_EQ(view->m_shot[8]->m_x, 236);
    EXPECT_EQ(view->m_shot[8]->m_y, 100 + 5);
    EXPECT_EQ(view->m_shot[6]->m_nKind, 2);
    EXPECT_EQ(view->m_shot[7]->m_nKind, 3);
}

// The boss's movement cycle and the counter's 169-frame phase stay in step:
// when the entry for counter c runs, the boss's age is c - 1200, and its
// shots come from the same points in every cycle.
TEST_F(Stage, BossCycleStaysInStepWithTheCounter) {
    RunFrame(1200);
    ASSERT_NE(view->m_enemy[19], nullptr);
    int cycles = 0;
    int checked = 0;
    while (cycles < 3) {
        const int c = view->m_nFrame;
        const CEnemy* boss = view->m_enemy[19];
        ASSERT_NE(boss, nullptr) << c;
        ASSERT_EQ(boss->m_nAge, c - 1200) << "counter " << c << " cycle " << cycles;
        ++checked;
        if (c >= 1260 && c <= 1289) {
            ASSERT_EQ(boss->m_x, 224) << c;  // holding still at its starting x
            ASSERT_EQ(boss->m_y, 30) << c;
        }
        SafeTick();
        if (c == 1265) {
            const CEnemyShot* s = view->m_shot[49];
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->m_nKind, 9);
            EXPECT_EQ(s->m_x, 189);
            EXPECT_EQ(s->m_y, 53 + 10);
        }
        if (c == 1280) {
            EXPECT_EQ(view->m_shot[0]->m_x, 93);
            EXPECT_EQ(view->m_shot[1]->m_x, 285);
            EXPECT_EQ(view->m_shot[1]->m_y, 63);
        }
        if (c == 1285) {
            EXPECT_EQ(view->m_shot[4]->m_x, 236);
            EXPECT_EQ(view->m_shot[4]->m_y, 35);
            EXPECT_EQ(view->m_shot[5]->m_x, 239 - 4);
            EXPECT_EQ(view->m_shot[5]->m_y, 53 + 4);
        }
        if (c == 1400) {
            EXPECT_EQ(view->m_nFrame, 1232);
            ++cycles;
        }
    }
    EXPECT_EQ(checked, 200 + 2 * 169);
    EXPECT_EQ(view->m_bGameOver, 0);
}

// After the frame with 1400 the next runs with 1232, and the next huge shot
// comes 34 frames after the frame with 1400.
TEST_F(Stage, RewindAfter1400) {
    view->m_enemy[19] = new CEnemy(40, 4, 176, 0);
    RunFrame(1400);
    EXPECT_EQ(view->m_nFrame, 1232);
    int frames = 0;
    while (!view->m_shot[49] && frames < 100) {
        SafeTick();
        ++frames;
    }
    EXPECT_EQ(frames, 34);
    EXPECT_EQ(view->m_nFrame, 1266);
}

// The game ends at the first check with slot 19 empty, however it was
// emptied; the rows of that frame still run.
TEST_F(Stage, GameEndsOnceTheBossIsGone) {
    RunFrame(1350);  // no boss: the risers still come, then the game ends
    EXPECT_EQ(view->m_bGameOver, 1);
    for (int k : {20, 21, 22, 23}) EXPECT_NE(view->m_enemy[k], nullptr) << k;

    // The boss is destroyed just before the frame with counter killedAt.
    struct Case {
        int killedAt;
        int endsAt;
    } cases[] = {{1210, 1265}, {1265, 1265}, {1266, 1280}, {1290, 1350}, {1351, 1400}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        RunFrame(1200);
        RunTo(c.killedAt);
        view->KillEnemy(19);
        int endedAt = -1;
        for (int i = 0; i < 200 && endedAt < 0; ++i) {
            const int frame = view->m_nFrame;
            SafeTick();
            if (view->m_bGameOver) endedAt = frame;
        }
        EXPECT_EQ(endedAt, c.endsAt) << "killed at " << c.killedAt;
    }
}

}  // namespace
