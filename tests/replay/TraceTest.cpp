// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The trace line of one tick: keys in their order, no spaces, the occupied
// slots only and in slot order, the sounds of the tick.
#include <gtest/gtest.h>

#include "replay/Trace.h"
#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "pexaView.h"

namespace {

TEST(TraceLine, WritesTheStateInItsFixedForm) {
    CPexaView view;
    view.m_bTitle = 0;
    view.m_bGameOver = 1;
    view.m_nFrame = 123;
    view.m_bBlink = 1;
    view.m_nBlinkCount = 7;
    view.m_rcBack = RECT{0, 900, 400, 1380};
    view.m_player.m_nLives = -1;

    // Slots are written in slot order, whatever order they were filled in.
    view.m_enemy[9] = new CEnemy(40, 999, 100, 20);
    view.m_enemy[2] = new CEnemy(0, 3, 0, -23);
    view.m_enemy[2]->m_nAge = 5;
    view.m_shot[49] = new CEnemyShot(4, 60, 70, -2, 3);
    view.m_item[0] = new CItem(3, 50, 470);
    view.m_enemyBlast[1] = new CEnemyBlast(60, 440);
    view.m_playerBlast[4] = new CPlayerBlast(236, 382);
    view.m_splinter[3] = new CSplinter(1, 200, 100);
    view.m_fire[0] = new CBombFire();
    view.m_fire[0]->NextFrame();

    const std::string want =
        "{\"tick\":42,\"title\":0,\"over\":1,\"frame\":123,"
        "\"player\":[236,382,-1,0,236,218,0,10,0,1,42,6,5,1,0,30,3],"
        "\"blink\":[1,7],\"back\":900,"
        "\"enemies\":[[2,0,5,30,48,-23,0,0,24,24,3],[9,40,0,300,148,20,184,0,215,47,999]],"
        "\"shots\":[[49,4,60,70,-2,3]],"
        "\"items\":[[0,3,50,470,36,48]],"
        "\"eblasts\":[[1,60,440,0]],"
        "\"pblasts\":[[4,236,382,0]],"
        "\"splinters\":[[3,1,200,100,0]],"
        "\"fires\":[[0,1]],"
        "\"sounds\":[\"BGM.wav\",\"011.wav\",\"011.wav\"]}";
    EXPECT_EQ(FormatTraceLine(42, view, {"BGM.wav", "011.wav", "011.wav"}), want);
}

TEST(TraceLine, EmptyTablesAreEmptyListsAndNamesAreEscaped) {
    CPexaView view;
    std::string line = FormatTraceLine(1, view, {"a\"b\\c.wav"});
    EXPECT_NE(line.find("\"enemies\":[],\"shots\":[],\"items\":[],\"eblasts\":[],\"pblasts\":[],"
                        "\"splinters\":[],\"fires\":[],"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"sounds\":[\"a\\\"b\\\\c.wav\"]}"), std::string::npos) << line;
    EXPECT_EQ(line.find(' '), std::string::npos);
}

}  // namespace
