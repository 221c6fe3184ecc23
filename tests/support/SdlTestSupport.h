// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests on the SDL backend under SDL's own test drivers
// (set through ScopedEnv): a watchdog that ends a wait on the
// message queue, and SDL events pushed into SDL's queue.
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "support/ScopedEnv.h"

// A fresh folder under /tmp for one test (where the offscreen driver saves
// its frames when it is the working directory). Destroyed, it puts back the
// working directory it found and removes the folder with what it holds.
class TempWorkDir {
public:
    TempWorkDir() = default;
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;
    ~TempWorkDir();

    // Makes /tmp/PREFIX-XXXXXX; false when it cannot.
    bool Make(const std::string& prefix);
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_oldCwd;
};

// SDL's offscreen video driver with the software renderer, frames through
// the driver's own framebuffer (no GL behind them), and dummy audio.
void UseSdlTestDrivers(ScopedEnv& env);

// Posts `message` to the queue after `after` unless destroyed first, so that
// a GetMessage waiting for something that never comes returns.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds after, UINT message);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::thread m_thread;
};

// Events pushed into SDL's queue (each push must succeed).
namespace sdl_events {
void Push(const SDL_Event& e);
void PushWindowEvent(Uint8 which);
void PushKey(SDL_Scancode sc, bool down, Uint16 mod = 0, Uint8 repeat = 0);
void PushMotion(int dx, int dy);
void PushWheel(int y, bool flipped = false);
void PushButton(Uint8 button, bool down);
}  // namespace sdl_events
