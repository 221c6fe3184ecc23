// Input devices that stand between the game and the real ones: while a demo
// plays they hand the game the demo's keys and mouse of the current tick, and
// while a game is recorded they note what the mouse reads reported.
#pragma once

#include <cstdint>
#include <memory>

#include "replay/Demo.h"
#include "platform/platform.h"

// The input of the current tick, shared by the devices.
class CDemoInput {
public:
    // Starts a tick with the demo's line for it: its keys, its mouse movement
    // for the first mouse read, its buttons; null (after the demo's last
    // tick, or when recording only) for no key, no movement, no button.
    void StartTick(const DemoTick* pTick);

    uint8_t m_abKeys[256] = {};
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    uint8_t m_nButtons = 0;

    // Recording: what the successful mouse reads of this tick reported.
    bool m_bMouseRead = false;
    int64_t m_nReadDx = 0;
    int64_t m_nReadDy = 0;
    uint8_t m_nReadButtons = 0;
};

// A keyboard or mouse that reads from the demo; it keeps the real device
// (already set up) only to release it with itself. It never loses the
// focus, so a demo plays the same in a window and headless.
std::unique_ptr<plat::InputDevice> MakePlaybackDevice(plat::DeviceKind kind,
                                                      std::unique_ptr<plat::InputDevice> inner,
                                                      CDemoInput* pInput);

// A mouse that passes everything to the inner device and notes what each
// successful read reported.
std::unique_ptr<plat::InputDevice> MakeRecordingMouse(std::unique_ptr<plat::InputDevice> inner,
                                                      CDemoInput* pInput);
