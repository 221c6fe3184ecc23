// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input devices that stand between the game and the real ones: while a demo
// plays they hand the game the demo's keys and mouse of the current tick, and
// while a game is recorded they note what the keyboard and mouse reads
// reported. CReplayInput makes them where the game's devices are made.
#pragma once

#include <cstdint>
#include <memory>

#include "replay/Demo.h"
#include "platform/input.h"
#include "platform/platform.h"

// The input of the current tick, shared by the devices.
class CDemoInput {
public:
    // Starts a tick with the demo's line for it: its keys, its mouse movement
    // for the first mouse read, its buttons; null (after the demo's last
    // tick, or when recording only) for no key, no movement, no button.
    void StartTick(const DemoTick* pTick);

    // The devices pass the live input through (a live game, or a demo
    // taken over) instead of the demo's.
    bool m_bLive = false;
    uint8_t m_abKeys[256] = {};
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    uint8_t m_nButtons = 0;

    // Recording: what the successful mouse reads of this tick reported.
    bool m_bMouseRead = false;
    int64_t m_nReadDx = 0;
    int64_t m_nReadDy = 0;
    uint8_t m_nReadButtons = 0;
    // Recording: the snapshot of the last successful keyboard read (the game
    // keeps its snapshot when a read fails, so this one stays too).
    uint8_t m_abReadKeys[256] = {};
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
// The same for a keyboard.
std::unique_ptr<plat::InputDevice> MakeRecordingKeyboard(std::unique_ptr<plat::InputDevice> inner,
                                                         CDemoInput* pInput);

// The input service the session puts in place of the platform's: the
// devices made through it play the demo (playback) and note what the game
// read (recording), around the devices the platform makes. The controls
// and the pause go on to the platform's service.
class CReplayInput final : public plat::InputService, public plat::ConfigurableInput {
public:
    CReplayInput(std::shared_ptr<plat::InputService> inner, CDemoInput* pInput, bool bPlayback, bool bRecord)
        : m_inner(std::move(inner)), m_pInput(pInput), m_bPlayback(bPlayback), m_bRecord(bRecord) {}
    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<plat::InputSystem>* out) override;
    void SetInputControls(std::shared_ptr<plat::InputControls> controls) override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(m_inner.get()))
            inner->SetInputControls(std::move(controls));
    }
    void SetInputPaused(bool paused) override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(m_inner.get())) inner->SetInputPaused(paused);
    }
    void WithholdHeldInput() override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(m_inner.get())) inner->WithholdHeldInput();
    }
    void SetPointerFree(bool free) override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(m_inner.get())) inner->SetPointerFree(free);
    }

private:
    std::shared_ptr<plat::InputService> m_inner;
    CDemoInput* m_pInput;
    bool m_bPlayback;
    bool m_bRecord;
};
