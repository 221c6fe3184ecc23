/*
 * Forwards scancode lookups to the shared input key table.
 */
#include "platform/keytable.h"

#include <SDL_scancode.h>

namespace plat {

static_assert(SDL_NUM_SCANCODES == 512, "the key table is sized for SDL's 512 scancodes");

// Without the input:: qualifier this would call itself forever.
uint8_t KeyCodeFromScancode(int scancode) { return input::KeyCodeFromScancode(scancode); }

}  // namespace plat
