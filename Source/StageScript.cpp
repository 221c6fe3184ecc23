// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "StageScript.h"

namespace {
// Notation of the table: E(k, type, item, x, y) an enemy into slot k (x from
// the playfield's left edge); S(k, kind, x, y, dx, dy) a shot into slot k
// (screen coordinates); Fan(j, x, y) eight kind-4 shots into j..j+7.
// Y(k), CX(k), CY(k) read the enemy in slot k; PX, PY the gunman.
constexpr StageArg Y(int k, int add = 0) { return StageArg(StageRef::Y, k, add); }
// These make a reference, not a number: the enemy moves, so its place is looked up when the action
// is performed. The addend shifts the result, as in CX(19, -50), which is 50 left of the centre of
// the enemy in slot 19.
constexpr StageArg CX(int k, int add = 0) { return StageArg(StageRef::CX, k, add); }
constexpr StageArg CY(int k, int add = 0) { return StageArg(StageRef::CY, k, add); }
// There is one gunman, so slot and addend stay 0. In the two kind-1 shots of frame 355 these stand
// where other shots have their steps dx and dy.
constexpr StageArg PX{StageRef::PX, 0, 0};
constexpr StageArg PY{StageRef::PY, 0, 0};

// The type goes into field a and the item into b. The plain numbers x and y turn into constant
// StageArgs by the converting constructor, and dx and dy are left at 0.
constexpr StageAction E(int k, int type, int item, int x, int y) {
    return StageAction{StageOp::Enemy, k, type, item, x, y, 0, 0};
}
// Each of the four places takes either a number or a reference, so one shot can mix them: S(2, 0,
// 80, Y(15, 32), 0, 0) starts at x 80 and 32 below the m_y of enemy 15. Here k is a shot slot,
// while the number inside Y, CX or CY is an enemy slot.
constexpr StageAction S(int k, int kind, StageArg x, StageArg y, StageArg dx, StageArg dy) {
    return StageAction{StageOp::Shot, k, kind, 0, x, y, dx, dy};
}
// One action that takes up eight shot slots, so the numbers after it must skip them: Fan(9, ...)
// at frame 220 fills 9 to 16, and the shots of frame 280 go on at 17. The steps come from kFanDx
// and kFanDy, hence the zeros here.
constexpr StageAction Fan(int j, StageArg x, StageArg y) { return StageAction{StageOp::Fan, j, 4, 0, x, y, 0, 0}; }
constexpr StageAction GameOver() { return StageAction{StageOp::GameOver, 0, 0, 0, 0, 0, 0, 0}; }
// The new counter value travels in field a. SetFrame(1231) at frame 1400 takes the counter back by
// 169, so the rows from 1265 on come round again, while the boss's own row at 1200 lies before
// that point and does not.
constexpr StageAction SetFrame(int value) { return StageAction{StageOp::SetFrame, 0, value, 0, 0, 0, 0, 0}; }

// Copies the list into the row's fixed array and counts it. Entries past count stay zeroed, and a
// zeroed op equals StageOp::Enemy, so a reader must stop at count.
constexpr StageRow Row(int frame, StageGuard guard, int slot, std::initializer_list<StageAction> actions) {
    StageRow row{frame, guard, slot, 0, {}};
    // There is room for kMaxStageActions (6) actions, a Fan counting as one. A seventh would write
    // past the array, which is an error in constant evaluation, so such a table does not compile.
    for (const StageAction& a : actions) row.actions[row.count++] = a;
    return row;
}
// Always; only if E k is occupied; only if E k is empty.
constexpr StageRow R(int frame, std::initializer_list<StageAction> actions) {
    return Row(frame, StageGuard::Always, 0, actions);
}
// The guard's k is an enemy slot and has nothing to do with the slots the actions fill: If(160,
// 13, {S(0, ...)}) looks at enemy 13 and fills shot slot 0. Actions that read Y(k), CX(k) or CY(k)
// need this guard on the same k, since the enemy may be gone by then.
constexpr StageRow If(int frame, int k, std::initializer_list<StageAction> actions) {
    return Row(frame, StageGuard::Occupied, k, actions);
}
// The counterpart of If: with the same frame and slot, one of the two rows applies and the other
// does not. The boss checks use such pairs, firing while slot 19 is held and ending the game once
// it is empty.
constexpr StageRow IfGone(int frame, int k, std::initializer_list<StageAction> actions) {
    return Row(frame, StageGuard::Empty, k, actions);
}
}  // namespace

// Rows must stay in ascending frame order, because FindStageRows bisects them; a row out of place
// could be missed. Slot numbers are used again as the stage goes on: enemy slot 19 is a heavy from
// frame 210 and the boss from 1200, and slot 0 is filled at 70 and again at 580. A guard sees just
// whether the slot is held, not by which enemy, so a change of slot or frame has to be checked
// against the other rows naming that slot. With constinit the table is ready before any code runs.
constinit const StageRow g_stageRows[] = {
    // Swervers, a looper, five pairs of divers, stop-and-go craft.
    R(20, {E(1, 1, 2, 20, -23), E(2, 1, 0, 356, -23)}),
    R(70, {E(0, 0, 1, 188, 0)}),
    R(85, {E(3, 2, 999, 20, 0), E(4, 2, 999, 356, 0)}),
    R(90, {E(5, 2, 999, 40, 0), E(6, 2, 999, 336, 0)}),
    R(95, {E(7, 2, 999, 60, 0), E(8, 2, 999, 316, 0)}),
    R(100, {E(9, 2, 999, 80, 0), E(10, 2, 999, 296, 0)}),
    R(105, {E(11, 2, 999, 100, 0), E(12, 2, 999, 270, 0)}),
    R(130, {E(13, 3, 2, 40, 0), E(14, 3, 3, 336, 0)}),
    If(160, 13, {S(0, 0, 93, 54, 0, 0)}),
    If(160, 14, {S(1, 0, 399, 54, 0, 0)}),

    // Four drifters and a heavy in slot 19.
    R(190, {E(15, 4, 1, 20, 0), E(16, 4, 1, 356, 0)}),
    R(200, {E(17, 4, 999, 60, 0), E(18, 4, 999, 316, 0)}),
    R(210, {E(19, 5, 3, 188, 0)}),
    If(220, 15, {S(2, 0, 80, Y(15, 32), 0, 0)}),
    If(220, 16, {S(3, 0, 416, Y(16, 32), 0, 0)}),
    If(220, 17, {S(4, 0, 120, Y(17, 32), 0, 0)}),
    If(220, 18, {S(5, 0, 376, Y(18, 32), 0, 0)}),
    If(220, 19,
       {S(6, 2, 236, Y(19), 3, 5), S(7, 3, 236, Y(19), 3, 5), S(8, 0, 236, Y(19), 0, 0), Fan(9, CX(19), CY(19))}),
    If(280, 15, {S(17, 0, 80, Y(15, 32), 0, 0)}),
    If(280, 16, {S(18, 0, 416, Y(16, 32), 0, 0)}),
    If(280, 17, {S(19, 0, 120, Y(17, 32), 0, 0)}),
    If(280, 18, {S(20, 0, 376, Y(18, 32), 0, 0)}),
    If(280, 19, {S(21, 2, 236, Y(19, 32), 3, 5), S(22, 3, 236, Y(19, 32), 3, 5), S(23, 0, 236, Y(19, 32), 0, 0)}),
    If(340, 15, {S(24, 0, 80, Y(15, 32), 0, 0)}),
    If(340, 16, {S(25, 0, 416, Y(16, 32), 0, 0)}),
    If(340, 17, {S(26, 0, 120, Y(17, 32), 0, 0)}),
    If(340, 18, {S(27, 0, 376, Y(18, 32), 0, 0)}),
    If(340, 19, {S(28, 2, 236, Y(19, 32), 3, 5), S(29, 3, 236, Y(19, 32), 3, 5), S(30, 0, 236, Y(19, 32), 0, 0)}),
    R(340, {E(20, 1, 2, 20, -23), E(21, 1, 0, 326, -23)}),
    If(355, 20, {S(0, 1, CX(20), CY(20), PX, PY)}),
    If(355, 21, {S(1, 1, CX(21), CY(21), PX, PY)}),

    // Six drop-and-creep craft, each firing a three-shot spread.
    R(365, {E(22, 6, 0, 10, 0)}),
    R(370, {E(23, 6, 1, 45, 0)}),
    R(375, {E(24, 6, 2, 80, 0)}),
    If(385, 22, {S(2, 5, CX(22), CY(22), 0, 0), S(3, 6, CX(22), CY(22), -1, 6), S(4, 6, CX(22), CY(22), 3, 4)}),
    If(390, 23, {S(5, 5, CX(23), CY(23), 0, 0), S(6, 6, CX(23), CY(23), -1, 6), S(7, 6, CX(23), CY(23), 3, 4)}),
    R(390, {E(25, 6, 0, 366, 0)}),
    If(395, 24, {S(8, 5, CX(24), CY(24), 0, 0), S(9, 6, CX(24), CY(24), -1, 6), S(10, 6, CX(24), CY(24), 3, 4)}),
    R(395, {E(26, 6, 1, 331, 0)}),
    If(400, 15, {S(11, 0, 80, Y(15, 32), 0, 0)}),
    If(400, 16, {S(12, 0, 416, Y(16, 32), 0, 0)}),
    If(400, 17, {S(13, 0, 120, Y(17, 32), 0, 0)}),
    If(400, 18, {S(14, 0, 376, Y(18, 32), 0, 0)}),
    If(400, 19, {S(15, 2, 236, Y(19, 32), 3, 5), S(16, 3, 236, Y(19, 32), 3, 5), S(17, 0, 236, Y(19, 32), 0, 0)}),
    R(400, {E(27, 6, 2, 298, 0)}),
    If(415, 25, {S(18, 5, CX(25), CY(25), 0, 0), S(19, 6, CX(25), CY(25), 1, 6), S(20, 6, CX(25), CY(25), -3, 4)}),
    If(420, 26, {S(21, 5, CX(26), CY(26), 0, 0), S(22, 6, CX(26), CY(26), 1, 6), S(23, 6, CX(26), CY(26), -3, 4)}),
    If(425, 27, {S(24, 5, CX(27), CY(27), 0, 0), S(25, 6, CX(27), CY(27), 1, 6), S(26, 6, CX(27), CY(27), -3, 4)}),
    If(460, 15, {S(28, 0, 80, Y(15, 32), 0, 0)}),
    If(460, 16, {S(29, 0, 416, Y(16, 32), 0, 0)}),
    If(460, 17, {S(30, 0, 120, Y(17, 32), 0, 0)}),
    If(460, 18, {S(31, 0, 376, Y(18, 32), 0, 0)}),
    If(460, 19, {S(32, 2, 236, Y(19, 32), 3, 5), S(33, 3, 236, Y(19, 32), 3, 5), S(34, 0, 236, Y(19, 32), 0, 0)}),

    // Two heavies, three waves of risers, a heavy in the middle.
    R(470, {E(28, 5, 3, 37, 0), E(29, 5, 3, 312, 0)}),
    If(475, 28, {S(37, 0, CX(28), CY(28), 0, 0), S(38, 4, CX(28), CY(28), -2, 5), S(39, 4, CX(28), CY(28), 3, 4)}),
    If(475, 29, {S(40, 0, CX(29), CY(29), 0, 0), S(41, 4, CX(29), CY(29), 2, 5), S(42, 4, CX(29), CY(29), -3, 4)}),
    If(480, 28, {S(43, 5, CX(28), CY(28), 0, 0), S(44, 6, CX(28), CY(28), -2, 5), S(45, 6, CX(28), CY(28), 3, 4)}),
    If(480, 29, {S(46, 5, CX(29), CY(29), 0, 0), S(47, 6, CX(29), CY(29), 2, 5), S(48, 6, CX(29), CY(29), -3, 4)}),
    R(480, {E(30, 7, 4, 5, 464), E(31, 8, 0, 379, 464), E(32, 7, 3, 25, 464), E(33, 8, 2, 358, 464)}),
    If(490, 28, {S(49, 0, CX(28), CY(28), 0, 0), S(0, 4, CX(28), CY(28), -2, 5), S(1, 4, CX(28), CY(28), 3, 4)}),
    If(490, 29, {S(2, 0, CX(29), CY(29), 0, 0), S(3, 4, CX(29), CY(29), 2, 5), S(4, 4, CX(29), CY(29), -3, 4)}),
    If(500, 28, {S(5, 0, CX(28), CY(28), 0, 0), S(6, 4, CX(28), CY(28), -2, 5), S(7, 4, CX(28), CY(28), 3, 4)}),
    If(500, 29, {S(8, 0, CX(29), CY(29), 0, 0), S(9, 4, CX(29), CY(29), 2, 5), S(10, 4, CX(29), CY(29), -3, 4)}),
    R(500, {E(34, 7, 0, 5, 464), E(35, 8, 0, 379, 464), E(36, 7, 3, 25, 464), E(37, 8, 2, 358, 464)}),
    R(520, {E(38, 7, 0, 5, 464), E(39, 8, 0, 379, 464), E(40, 7, 3, 25, 464), E(41, 8, 2, 358, 464),
            E(42, 5, 2, 188, 0)}),
    If(525, 42,
       {S(11, 2, 236, Y(42), 3, 5), S(12, 3, 236, Y(42), 3, 5), S(13, 0, 236, Y(42), 0, 0), Fan(14, CX(42), CY(42))}),
    If(545, 42,
       {S(22, 2, 236, Y(42), 3, 5), S(23, 3, 236, Y(42), 3, 5), S(24, 0, 236, Y(42), 0, 0), Fan(25, CX(42), CY(42))}),
    If(565, 42,
       {S(33, 2, 236, Y(42), 3, 5), S(34, 3, 236, Y(42), 3, 5), S(35, 0, 236, Y(42), 0, 0), Fan(36, CX(42), CY(42))}),

    // Three pairs of swervers, two pairs of stop-and-go craft.
    R(565, {E(43, 1, 2, 20, -23), E(44, 1, 0, 356, -23)}),
    If(570, 43, {S(44, 0, CX(43), CY(43), 1, 7)}),
    If(570, 44, {S(45, 0, CX(44), CY(44), 1, 7)}),
    R(570, {E(45, 1, 2, 20, -23), E(46, 1, 0, 356, -23)}),
    If(575, 45, {S(46, 7, CX(45), CY(45), 5, 5)}),
    If(575, 46, {S(47, 8, CX(46), CY(46), 5, 5)}),
    R(575, {E(47, 1, 2, 20, -23), E(48, 1, 0, 356, -23)}),
    If(580, 47, {S(48, 8, CX(47), CY(47), 5, 5)}),
    If(580, 48, {S(49, 7, CX(48), CY(48), 5, 5)}),
    R(580, {E(49, 3, 0, 100, 0), E(0, 3, 0, 258, 0)}),
    If(610, 49, {S(0, 0, CX(49), CY(49), 1, 7)}),
    If(610, 0, {S(1, 0, CX(0), CY(0), 1, 7)}),
    R(670, {E(1, 3, 0, 100, 0), E(2, 3, 0, 258, 0)}),

    // Drifters and a heavy again, risers, swervers, a looper.
    If(700, 49, {S(2, 0, CX(49), CY(49), 1, 7)}),
    If(700, 0, {S(3, 0, CX(0), CY(0), 1, 7)}),
    R(700, {E(3, 4, 1, 20, 0), E(4, 4, 1, 356, 0)}),
    R(710, {E(5, 4, 999, 60, 0), E(6, 4, 999, 316, 0)}),
    R(720, {E(7, 5, 3, 188, 0)}),
    If(730, 3, {S(4, 0, 80, Y(3, 32), 0, 0)}),
    If(730, 4, {S(5, 0, 416, Y(4, 32), 0, 0)}),
    If(730, 5, {S(6, 0, 120, Y(5, 32), 0, 0)}),
    If(730, 6, {S(7, 0, 376, Y(6, 32), 0, 0)}),
    If(730, 7, {S(8, 2, 236, Y(7), 3, 5), S(9, 3, 236, Y(7), 3, 5), S(10, 0, 236, Y(7), 0, 0), Fan(11, CX(7), CY(7))}),
    If(750, 3, {S(19, 0, 80, Y(3, 32), 0, 0)}),
    If(750, 4, {S(20, 0, 416, Y(4, 32), 0, 0)}),
    If(750, 5, {S(21, 0, 120, Y(5, 32), 0, 0)}),
    If(750, 6, {S(22, 0, 376, Y(6, 32), 0, 0)}),
    If(750, 7,
       {S(23, 2, 236, Y(7), 3, 5), S(24, 3, 236, Y(7), 3, 5), S(25, 0, 236, Y(7), 0, 0), Fan(26, CX(7), CY(7))}),
    R(750, {E(8, 7, 0, 5, 464), E(9, 8, 0, 379, 464), E(10, 7, 3, 25, 464), E(11, 8, 2, 358, 464)}),
    R(770, {E(12, 1, 2, 20, -23), E(13, 1, 0, 356, -23)}),
    If(800, 3, {S(34, 0, 80, Y(3, 32), 0, 0)}),
    If(800, 4, {S(35, 0, 416, Y(4, 32), 0, 0)}),
    If(800, 5, {S(36, 0, 120, Y(5, 32), 0, 0)}),
    If(800, 6, {S(37, 0, 376, Y(6, 32), 0, 0)}),
    If(800, 7,
       {S(38, 2, 236, Y(7), 3, 5), S(39, 3, 236, Y(7), 3, 5), S(40, 0, 236, Y(7), 0, 0), Fan(41, CX(7), CY(7))}),
    R(800, {E(14, 1, 2, 20, -23), E(15, 1, 0, 356, -23)}),
    R(850, {E(16, 1, 2, 20, -23), E(17, 1, 0, 356, -23)}),
    R(980, {E(18, 0, 1, 188, 0)}),

    // The boss, then its phase of 169 frames (1232 to 1400) for ever. Each
    // check ends the game once slot 19 is empty.
    R(1200, {E(19, 40, 4, 176, 0)}),
    If(1265, 19, {S(49, 9, CX(19, -50), CY(19), 1, 7)}),
    IfGone(1265, 19, {GameOver()}),
    If(1280, 19, {S(0, 9, CX(19, -146), CY(19), 1, 7), S(1, 9, CX(19, 46), CY(19), 1, 7)}),
    IfGone(1280, 19, {GameOver()}),
    If(1285, 19,
       {S(2, 2, 236, Y(19), 5, 5), S(3, 3, 236, Y(19), 5, 5), S(4, 0, 236, Y(19), 0, 0), Fan(5, CX(19), CY(19))}),
    IfGone(1285, 19, {GameOver()}),
    R(1350, {E(20, 7, 0, 5, 464), E(21, 8, 0, 379, 464), E(22, 7, 2, 25, 464), E(23, 8, 2, 358, 464)}),
    IfGone(1350, 19, {GameOver()}),
    R(1400, {SetFrame(1231)}),
    IfGone(1400, 19, {GameOver()}),
};

// Counted here because the header declares the array without a size, so sizeof works just where
// the table is defined.
const int g_nStageRows = static_cast<int>(sizeof(g_stageRows) / sizeof(g_stageRows[0]));

// Frame 160 gives *pFirst = 8 and returns 2, for its two guarded rows. A frame without rows
// returns 0 and leaves *pFirst at the next later row: frame 21 gives 1, the row of frame 70. Past
// the last frame *pFirst equals g_nStageRows, which is no valid index, so look at the count first.
// pFirst must not be null.
int FindStageRows(int nFrame, int* pFirst) {
    // Rows are in frame order: find the first of this frame by bisection.
    int lo = 0;
    // One past the last row, since the answer may be that no row is as late as nFrame.
    int hi = g_nStageRows;
    while (lo < hi) {
        // Rows before lo are earlier than nFrame, and rows from hi on are not. As mid is below hi,
        // either branch makes the range smaller, so the loop ends with lo equal to hi.
        const int mid = lo + (hi - lo) / 2;
        // Strictly less, so that a row of the frame itself keeps the search going to the left and
        // it stops at the first of several equal rows. With <= it would end behind them.
        if (g_stageRows[mid].frame < nFrame) lo = mid + 1;
        else hi = mid;
    }
    // Counts the rows of the same frame that follow. The bound is tested before the row is read,
    // which matters for frame 1400: its two rows are the last of the table.
    int n = 0;
    while (lo + n < g_nStageRows && g_stageRows[lo + n].frame == nFrame) ++n;
    *pFirst = lo;
    return n;
}
