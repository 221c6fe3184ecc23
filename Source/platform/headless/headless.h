// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: no window, no audio output, ticks on request. Its
// services are the game's as on SDL; the controls below are for tests and
// tools only (the game never includes this header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct PlayedSound {
    const SoundBuffer* buffer;
    bool looping;
};

class Headless {
public:
    virtual ~Headless() = default;

    // Timer caps reported by TimeGetDevCaps.
    virtual void SetTimerCaps(UINT periodMin, UINT periodMax) = 0;
    // Resolutions currently begun with TimeBeginPeriod (for tests).
    virtual std::vector<UINT> ActivePeriods() const = 0;

    // Input for the following reads.
    virtual void SetKeys(const uint8_t keys[256]) = 0;
    // One key going down or up, as the window reports it: a key pressed and
    // released between two reads reads as down once; a key pressed while the
    // window has no focus is not seen.
    virtual void PressKey(uint8_t code, bool down) = 0;
    // As with a real mouse, movement counts only while a mouse is acquired,
    // the window has the focus and the game is not paused (the first acquire
    // drops what came before).
    // The movement the next mouse read reports (replacing any movement not
    // read yet) and the buttons held from now on: bit 0 left, bit 1 right.
    virtual void SetMouse(int32_t dx, int32_t dy, uint8_t buttons) = 0;
    // The window starts with the focus. Losing it makes acquired devices lost
    // (and releases every key and button); they must be acquired again.
    virtual void SetFocus(bool focused) = 0;
    // Turns the mouse wheel: notches away from the user (positive) or toward
    // them, as SDL counts them.
    virtual void TurnWheel(int notches) = 0;
    // The pointer at a frame pixel, and a mouse button (bit 0 left, bit 1
    // right) going down or up there. While the pointer is free the main
    // window hears of them (WM_MOUSEMOVE, WM_LBUTTONDOWN ...), as of the
    // wheel; the buttons count for the game's mouse as SetMouse's do.
    virtual void MovePointer(int32_t x, int32_t y) = 0;
    virtual void PressButton(uint8_t bit, bool down) = 0;
    // A button of one game controller (plugged in at the first call),
    // numbered as SDL numbers them; a press goes to the main window too
    // (WM_PADBUTTONDOWN).
    virtual void PressPadButton(int button, bool down) = 0;
    // Whether the pointer is free now (plat::SetPointerFree).
    virtual bool PointerFree() const = 0;

    // Marks every surface lost, as when another program takes the display:
    // Lock, BltFast and Flip fail with DDERR_SURFACELOST until restored
    // (restoring the primary restores its back buffer too).
    virtual void LoseSurfaces() = 0;

    // The current back buffer (640 x 480 bytes, pitch 640; empty when there is
    // none) and the palette set last (empty when none).
    virtual std::vector<uint8_t> BackBufferPixels() const = 0;
    virtual std::vector<PaletteEntry> Palette() const = 0;
    // The overlay set last through the video service (headless draws none).
    virtual Overlay CurrentOverlay() const = 0;
    // The marks set last (headless draws none).
    virtual std::vector<Mark> CurrentMarks() const = 0;

    // Mixes `frames` frames of every playing buffer (16-bit stereo at
    // kHeadlessAudioRate), advancing their positions as the real device would.
    virtual std::vector<int16_t> MixAudio(uint32_t frames) = 0;

    // Every SoundBuffer::Play call since the last Clear, in order.
    virtual const std::vector<PlayedSound>& PlayedSounds() const = 0;
    virtual void ClearPlayedSounds() = 0;
    // Texts of the message boxes shown, in order.
    virtual const std::vector<std::string>& MessageBoxes() const = 0;

    // Runs the callbacks of every live timer event once (one-shot events end).
    // GetMessage does this itself when its queue is empty.
    virtual void FireTimers() = 0;
    // Messages waiting in the queue.
    virtual size_t PendingMessages() const = 0;
};

// A headless backend: its services and its controls (both share one state;
// the controls stay valid while any of the services lives).
struct HeadlessBackend {
    Services services;
    std::shared_ptr<Headless> controls;
};
HeadlessBackend CreateHeadlessBackend();

// Creates a headless backend, installs its services and returns its
// controls (kept alive by the installed services until the next Install or
// Reset).
Headless* InstallHeadless();

}  // namespace plat
