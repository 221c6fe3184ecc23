// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for tests that read the game's keyboard and mouse devices.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "platform/headless/headless.h"
#include "platform/platform.h"

// The keys a keyboard snapshot holds down.
inline std::set<int> Down(const uint8_t state[256]) {
    std::set<int> down;
    for (int k = 0; k < 256; ++k)
        if (state[k] & 0x80) down.insert(k);
    return down;
}

// A keyboard and a mouse of `system` with their data formats set, not yet
// acquired. Call under ASSERT_NO_FATAL_FAILURE.
inline void OpenKeyboardAndMouse(plat::InputSystem& system, std::unique_ptr<plat::InputDevice>* keyboard,
                                 std::unique_ptr<plat::InputDevice>* mouse) {
    ASSERT_EQ(system.CreateDevice(plat::DeviceKind::Keyboard, keyboard), S_OK);
    ASSERT_EQ(system.CreateDevice(plat::DeviceKind::Mouse, mouse), S_OK);
    ASSERT_EQ((*keyboard)->SetDataFormat(), S_OK);
    ASSERT_EQ((*mouse)->SetDataFormat(), S_OK);
}

// The same on the installed backend's input system.
inline void OpenKeyboardAndMouse(std::unique_ptr<plat::InputDevice>* keyboard,
                                 std::unique_ptr<plat::InputDevice>* mouse) {
    std::unique_ptr<plat::InputSystem> system;
    ASSERT_EQ(plat::Input().CreateInputSystem(0x0700, &system), S_OK);
    OpenKeyboardAndMouse(*system, keyboard, mouse);
}

// Acquires both devices. Call under ASSERT_NO_FATAL_FAILURE.
inline void AcquireKeyboardAndMouse(plat::InputDevice& keyboard, plat::InputDevice& mouse) {
    ASSERT_EQ(keyboard.Acquire(), S_OK);
    ASSERT_EQ(mouse.Acquire(), S_OK);
}

// The keys the keyboard device holds down now.
inline std::set<int> ReadKeys(plat::InputDevice& keyboard) {
    uint8_t state[256];
    EXPECT_EQ(keyboard.GetDeviceState(256, state), S_OK);
    return Down(state);
}

// The mouse device's state now.
inline plat::MouseState ReadMouse(plat::InputDevice& mouse) {
    plat::MouseState m{};
    EXPECT_EQ(mouse.GetDeviceState(sizeof m, &m), S_OK);
    return m;
}

// The headless backend with an acquired keyboard and mouse. InstallControls
// runs before the devices are opened (none by default).
class HeadlessKeyboardAndMouse : public ::testing::Test {
protected:
    void SetUp() override {
        headless = plat::InstallHeadless();
        ASSERT_NO_FATAL_FAILURE(InstallControls());
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(&keyboard, &mouse));
        ASSERT_NO_FATAL_FAILURE(AcquireKeyboardAndMouse(*keyboard, *mouse));
    }
    void TearDown() override {
        keyboard.reset();
        mouse.reset();
        plat::Reset();
    }
    virtual void InstallControls() {}

    void Hold(std::initializer_list<uint8_t> codes) {
        uint8_t keys[256] = {};
        for (uint8_t c : codes) keys[c] = 0x80;
        headless->SetKeys(keys);
    }
    std::set<int> ReadKeys() { return ::ReadKeys(*keyboard); }
    plat::MouseState ReadMouse() { return ::ReadMouse(*mouse); }

    plat::Headless* headless = nullptr;
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
};
