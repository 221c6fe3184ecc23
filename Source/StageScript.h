// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The stage schedule as data: rows keyed by the frame counter, each with an
// optional guard on one enemy slot and a list of actions. RunStageScript
// (pexaViewStage.cpp) is the interpreter.
#pragma once

#include <initializer_list>

// When a row's actions happen.
enum class StageGuard {
    Always,    // "-"
    Occupied,  // only if the guard's enemy slot holds an enemy
    Empty,     // only if it holds none
};

// Where an argument's value comes from; read when the action is performed.
enum class StageRef {
    Const,  // add
    Y,      // m_y of the enemy in slot + add
    CX,     // centre x (m_x + width / 2) of the enemy in slot + add
    CY,     // centre y (m_y + height / 2) of the enemy in slot + add
    PX,     // the gunman's m_x
    PY,     // the gunman's m_y
};

struct StageArg {
    constexpr StageArg() : ref(StageRef::Const), slot(0), add(0) {}
    constexpr StageArg(int value) : ref(StageRef::Const), slot(0), add(value) {}
    constexpr StageArg(StageRef r, int s, int a) : ref(r), slot(s), add(a) {}

    StageRef ref;
    int slot;
    int add;
};

enum class StageOp {
    Enemy,     // a new CEnemy(type, item, x, y) into enemy slot `slot`
    Shot,      // a new CEnemyShot(kind, x, y, dx, dy) into shot slot `slot`
    Fan,       // eight kind-4 shots at (x, y) into shot slots slot..slot+7
    GameOver,  // SetGameOver
    SetFrame,  // the frame counter becomes `a`
};

struct StageAction {
    StageOp op;
    int slot;
    int a;  // enemy type / shot kind / frame value
    int b;  // enemy item
    StageArg x, y, dx, dy;
};

constexpr int kMaxStageActions = 6;

struct StageRow {
    int frame;
    StageGuard guard;
    int guardSlot;
    int count;
    StageAction actions[kMaxStageActions];
};

// The steps of a fan, in slot order. The last two are the same: two identical
// shots fly together.
constexpr int kFanShots = 8;
constexpr int kFanDx[kFanShots] = {-4, 4, -3, 3, -2, 2, 1, 1};
constexpr int kFanDy[kFanShots] = {4, 4, 5, 5, 6, 6, 7, 7};

// The schedule, rows in frame order (rows of one frame in their order).
extern const StageRow g_stageRows[];
extern const int g_nStageRows;

// The rows of one frame value: [*pFirst, *pFirst + return value).
int FindStageRows(int nFrame, int* pFirst);
