// What the headless backend can be told to make fail, for tests of the
// game's start-up failures.
#pragma once

namespace plat {

// Each flag fails that step with E_FAIL.
struct HeadlessFaults {
    bool displayCreate = false;        // CreateDisplay
    bool displayCooperative = false;   // Display::SetCooperativeLevel
    bool displayMode = false;          // Display::SetDisplayMode
    bool primarySurface = false;       // Display::CreatePrimarySurface
    bool backBuffer = false;           // PrimarySurface::GetBackBuffer
    bool surfaceCreate = false;        // Display::CreateSurface
    bool paletteSet = false;           // PrimarySurface::SetPalette
    bool soundCreate = false;          // CreateSoundDevice
    bool soundCooperative = false;     // SoundDevice::SetCooperativeLevel
    bool soundBuffer = false;          // SoundDevice::CreateSoundBuffer
    bool inputCreate = false;          // CreateInputSystem (keyboard and mouse)
    bool keyboardDevice = false;       // CreateDevice(Keyboard)
    bool keyboardFormat = false;
    bool keyboardCooperative = false;
    bool mouseInputCreate = false;     // the second CreateInputSystem call onwards
    bool mouseDevice = false;          // CreateDevice(Mouse)
    bool mouseFormat = false;
    bool mouseCooperative = false;
    bool timerCaps = false;            // TimeGetDevCaps
    bool timerEvent = false;           // TimeSetEvent
};

}  // namespace plat
