// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A game controller's inputs and the game's uses of them. The inputs are
// numbered as SDL's GameController layer numbers them (and as the platform
// hands a pad's state up): the buttons first (a = 0 ... dpright = 14), then
// the axes (leftx = 15 ... righttrigger = 20, axis number + kPadFirstAxis).
#pragma once

#include <cstdint>

enum class PadInput : uint8_t {
    kA, kB, kX, kY, kBack, kGuide, kStart, kLeftStick, kRightStick,
    kLeftShoulder, kRightShoulder, kDpUp, kDpDown, kDpLeft, kDpRight,
    kLeftX, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger,
    kCount
};
constexpr int kPadFirstAxis = int(PadInput::kLeftX);

// What a controller input does. The buttons (fire ... quit) take a button or
// a trigger (a trigger counts as pressed beyond trigger_threshold); walking
// and aiming take a stick axis. The d-pad always walks as well.
enum PadAction : int {
    kPadFire, kPadLoad, kPadWeaponPrev, kPadWeaponNext,
    kPadWeapon1, kPadWeapon2, kPadWeapon3, kPadWeapon4,
    kPadStart, kPadQuit,
    kPadWalkX, kPadWalkY, kPadAimX, kPadAimY,
    kPadActionCount
};
