// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The controls: what the keys, the mouse and the game controller do in the
// game. The platform keeps what is held and hands it here; CControls turns
// it into the keyboard snapshot and mouse state the game reads: the key
// bindings (CKeyBindings::Apply), the mouse's sensitivity and buttons, the
// wheel and the shoulder buttons stepping through the weapons, the pad's
// buttons and sticks as the game's keys, buttons and crosshair, and the keys
// bound to fire, load and aim as the mouse's buttons and movement.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "input/KeyBindings.h"
#include "input/PadInput.h"
#include "platform/input.h"

// One pad input for one use; kCount leaves the use unbound. Inverted: the
// negative side of an axis presses a button use, or an axis use is turned
// round.
struct PadBinding {
    PadInput input = PadInput::kCount;
    bool bInverted = false;
    bool operator==(const PadBinding&) const = default;
};

struct ControlsConfig {
    // The game's snapshot shows the code of an action while any key bound
    // to it is down, and no other key.
    CKeyBindings keys;

    float fSensitivity = 1.0f;   // 0.1..10, a factor on the movement; fractions carry over
    bool bWheelWeapons = true;   // a notch selects the next (down) or previous (up) weapon
    bool bSwapButtons = false;   // the left button loads, the right one fires

    int nDeadZone = 8000;                 // 0..32767, of the sticks
    float fCrosshairSpeed = 12.0f;        // 0..200 pixels per tick at full tilt
    float fCrosshairAcceleration = 1.5f;  // 0.2..5, the exponent of the response curve
    int nTriggerThreshold = 8000;         // 0..32767, an axis beyond it presses a button use
    std::array<PadBinding, kPadActionCount> pad = {
        PadBinding{PadInput::kRightTrigger}, PadBinding{PadInput::kLeftTrigger},
        PadBinding{PadInput::kLeftShoulder}, PadBinding{PadInput::kRightShoulder},
        PadBinding{PadInput::kA},            PadBinding{PadInput::kB},
        PadBinding{PadInput::kX},            PadBinding{PadInput::kY},
        PadBinding{PadInput::kStart},        PadBinding{PadInput::kBack},
        PadBinding{PadInput::kLeftX},        PadBinding{PadInput::kLeftY},
        PadBinding{PadInput::kRightX},       PadBinding{PadInput::kRightY},
    };
    bool operator==(const ControlsConfig&) const = default;
};

// What is wrong with a configuration, one sentence each (empty when
// nothing). CControls brings the numbers into their range anyway and leaves
// a walk or aim use bound to no axis unbound.
std::vector<std::string> CheckControlsConfig(const ControlsConfig& config);

class CControls final : public plat::InputControls {
public:
    explicit CControls(const ControlsConfig& config = ControlsConfig{});
    // New bindings and numbers from the next read on; what is held and the
    // weapon chosen stay.
    void SetConfig(const ControlsConfig& config);

    void OnPads(const std::vector<plat::PadReading>& pads) override;
    void OnWheel(int notches) override;
    void OnFocusLost() override;
    void OnKeyboardAcquired(bool afterLoss) override;
    void OnMouseAcquired() override;
    void ReadKeyboard(const uint8_t physical[256], uint8_t snapshot[256]) override;
    void ReadMouse(int32_t dx, int32_t dy, uint8_t buttons, double ticks, plat::MouseState* out) override;

    // The weapon chosen last (0..3): the highest weapon key in the last
    // snapshot that had one, as the game decides.
    int Weapon() const { return m_nWeapon; }

private:
    // The pad's uses as the game's controls, one bit each.
    enum Use : uint8_t { kFire, kLoad, kWeaponPrev, kWeaponNext, kWeapon1, kWeapon2, kWeapon3, kWeapon4,
                         kStart, kQuit, kUp, kDown, kLeft, kRight, kUseCount };
    static constexpr uint32_t Bit(Use use) { return 1u << use; }
    static constexpr uint32_t kMouseUses = (1u << kFire) | (1u << kLoad);

    bool Pressed(const plat::PadReading& pad, const PadBinding& binding) const;
    int32_t Axis(const plat::PadReading& pad, const PadBinding& binding) const;
    // Adds the crosshair's movement over `ticks` for an aim stick at (x, y),
    // each -1..1, with the dead zone `dead` (0..1) of full tilt.
    void StickAim(double x, double y, double dead, double ticks, double* aimX, double* aimY) const;
    // Moves the chosen weapon by steps (wrapping), for the next keyboard read.
    void WeaponStep(int steps);

    ControlsConfig m_config;
    int m_nWeapon = 0;
    int m_nPendingWeapon = -1;  // chosen by the wheel or the shoulders, for the next read
    uint32_t m_padHeld = 0;     // Use bits held now
    uint32_t m_padPressed = 0;  // and pressed since the read that reports them
    int32_t m_nAimX = 0;        // the aim stick, -32768..32768 each way
    int32_t m_nAimY = 0;
    // The mouse's actions held on keys at the last keyboard read (the game
    // reads the keyboard before the mouse in every tick).
    bool m_bKeyFire = false;
    bool m_bKeyLoad = false;
    int m_nKeyAimX = 0;  // -1, 0 or 1
    int m_nKeyAimY = 0;
    double m_carryX = 0;  // fractions of a unit not reported yet
    double m_carryY = 0;
};
