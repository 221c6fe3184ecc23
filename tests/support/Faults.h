// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected from the test side: a decorator over a backend's video,
// audio, input and timer services that makes chosen steps fail and counts
// the locks and flips, for tests of the game's start-up failures and retry
// loops. The backends themselves know nothing of it.
#pragma once

#include <memory>

#include "platform/headless/headless.h"
#include "platform/platform.h"

// Each flag fails that step with E_FAIL (the timer's with its own failure);
// they apply to calls made after they are set.
struct Faults {
    bool displayCreate = false;        // VideoService::CreateDisplay
    bool displayCooperative = false;   // Display::SetCooperativeLevel
    bool displayMode = false;          // Display::SetDisplayMode
    bool primarySurface = false;       // Display::CreatePrimarySurface
    bool backBuffer = false;           // PrimarySurface::GetBackBuffer
    bool surfaceCreate = false;        // Display::CreateSurface
    bool paletteSet = false;           // PrimarySurface::SetPalette
    bool soundCreate = false;          // AudioService::CreateSoundDevice
    bool soundCooperative = false;     // SoundDevice::SetCooperativeLevel
    bool soundBuffer = false;          // SoundDevice::CreateSoundBuffer
    bool inputCreate = false;          // InputService::CreateInputSystem (keyboard and mouse)
    bool keyboardDevice = false;       // InputSystem::CreateDevice(Keyboard)
    bool keyboardFormat = false;
    bool keyboardCooperative = false;
    bool mouseInputCreate = false;     // the second CreateInputSystem call onwards
    bool mouseDevice = false;          // InputSystem::CreateDevice(Mouse)
    bool mouseFormat = false;
    bool mouseCooperative = false;
    bool timerCaps = false;            // TimeGetDevCaps
    bool timerEvent = false;           // TimeSetEvent

    // The next `count` Lock calls (any surface of the decorated displays) /
    // Flip calls report `result` without reaching the backend.
    void FailNextLocks(HRESULT result, int count);
    void FailNextFlips(HRESULT result, int count);
    // Lock and Flip calls so far (those failed here included).
    int LockCalls() const { return lockCalls; }
    int FlipCalls() const { return flipCalls; }

    // Kept by the decorator.
    HRESULT lockFailResult = S_OK;
    int lockFailCount = 0;
    int lockCalls = 0;
    HRESULT flipFailResult = S_OK;
    int flipFailCount = 0;
    int flipCalls = 0;
    int inputSystems = 0;  // CreateInputSystem calls
};

// `services` with the video, audio, input and timer services wrapped so that
// `faults` applies to them; the window and the message boxes stay as they are.
plat::Services WithFaults(plat::Services services, std::shared_ptr<Faults> faults);

// A headless backend behind the fault decorator, installed.
struct FaultyHeadless {
    plat::Headless* headless;       // alive while its services are installed
    std::shared_ptr<Faults> faults;
};
FaultyHeadless InstallHeadlessWithFaults();
