// The key codes of the keyboard state and of WM_KEYDOWN, as the platform
// layer names them: the one key table of input/KeyTable.h.
#pragma once

#include <cstdint>

#include "input/KeyTable.h"

namespace plat {

namespace key = ::input::key;

// The key code of an SDL scancode; 0 for keys outside the table.
uint8_t KeyCodeFromScancode(int scancode);

}  // namespace plat
