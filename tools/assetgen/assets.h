// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture and sound of the game, each made by one function.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

namespace assetgen {

// Pictures (sizes and cell layouts are fixed by the game's drawing code).
Canvas MakeBack();     // 400 x 1681 terrain strip, shown bottom first
Canvas MakeOpen();     // 640 x 480 title
Canvas MakeLeftP();    // 48 x 480 left frame
Canvas MakeRightP();   // 192 x 480 right panel
Canvas MakeChara();    // 192 x 128 gunman, 8 poses x 4 weapons
Canvas MakeTarget();   // 96 x 48 crosshairs
Canvas MakeGun();      // 128 x 216 weapon pictures
Canvas MakeEnemy();    // 277 x 47 enemy craft and boss
Canvas MakePokbalE();  // 128 x 64 enemy explosion
Canvas MakePokbalP();  // 576 x 64 gunman explosion, nine frames
Canvas MakeSplint();   // 48 x 48 dust and sparks
Canvas MakeInmag();    // 304 x 2356 loaded-gun gauges
Canvas MakeItem();     // 24 x 60 pickups
Canvas MakeMissile();  // 123 x 96 enemy shots
Canvas MakeLife();     // 32 x 32 life icon
Canvas MakeOver();     // 512 x 64 "GAME OVER"
Canvas MakeNumber();   // 200 x 40 digits and count mark
Canvas MakeFire();     // 400 x 1440 bomb flames

// Sounds: mono samples at kSampleRate.
using Samples = std::vector<int16_t>;
Samples MakeFire0();    // 011 revolver shot
Samples MakeHit0();     // 012 revolver hit
Samples MakeLoad0();    // 013 revolver cylinder click
Samples MakeFire1();    // 021 shotgun blast
Samples MakeHit1();     // 022 shotgun hit
Samples MakeLoad1();    // 023 shotgun pump
Samples MakeFire2();    // 031 automatic shot
Samples MakeHit2();     // 032 automatic hit
Samples MakeLoad2();    // 033 magazine click
Samples MakeBomb();     // 041 bomb
Samples MakeBombE();    // enemy exploding
Samples MakeBombP();    // gunman exploding
Samples MakeBgm();      // looping tune

}  // namespace assetgen
