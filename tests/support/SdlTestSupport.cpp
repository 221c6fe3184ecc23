// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SdlTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

// Gives SDL tests a temporary folder, driver settings, a timed message and synthetic events. Make
// only creates the folder and notes the current one; entering it is left to the caller, and the
// destructor steps back out before deleting. The event builders zero an SDL_Event, fill in a few
// fields and hand it to Push.
TempWorkDir::~TempWorkDir() {
    // Without a successful Make there is no folder to leave or remove.
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(m_oldCwd, ec);
    std::filesystem::remove_all(m_path, ec);
}

bool TempWorkDir::Make(const std::string& prefix) {
    const std::string name = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    if (mkdtemp(pattern.data()) == nullptr) return false;
    m_path = pattern.data();
    m_oldCwd = std::filesystem::current_path();
    return true;
}

void UseSdlTestDrivers(ScopedEnv& env) {
    env.Set("SDL_VIDEODRIVER", "offscreen");
    env.Set("SDL_RENDER_DRIVER", "software");
    env.Set("SDL_FRAMEBUFFER_ACCELERATION", "0");
    env.Set("SDL_AUDIODRIVER", "dummy");
}

Watchdog::Watchdog(std::chrono::milliseconds after, UINT message)
    : m_thread([this, after, message] {
          std::unique_lock<std::mutex> lock(m_mutex);
          // False only when the time ran out uncancelled; the predicate also catches a cancel made
          // before the wait began and ignores spurious wake-ups.
          if (!m_wake.wait_for(lock, after, [this] { return m_cancelled; })) {
              plat::Window().PostMessage(nullptr, message, 0, 0);
          }
      }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    // The thread uses this object's members, so it must end before they are destroyed.
    m_thread.join();
}

namespace sdl_events {

void Push(const SDL_Event& e) {
    SDL_Event copy = e;
    // SDL returns 1 for a queued event, 0 for a filtered one and a negative value on error.
    ASSERT_EQ(SDL_PushEvent(&copy), 1);
}

void PushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    Push(e);
}

void PushKey(SDL_Scancode sc, bool down, Uint16 mod, Uint8 repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    Push(e);
}

void PushMotion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    Push(e);
}

void PushWheel(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(e);
}

void PushButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
}

}  // namespace sdl_events
