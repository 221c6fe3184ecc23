// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "input/KeyTable.h"

namespace {

// The game's weapon keys, in the order the game tests them (a later one wins).
constexpr uint8_t kWeaponKeys[4] = {DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD4};

// Ranges of the numbers of a configuration.
constexpr float kMinSensitivity = 0.1f;
constexpr float kMaxSensitivity = 10.0f;
constexpr float kMaxCrosshairSpeed = 200.0f;
constexpr float kMinAcceleration = 0.2f;
constexpr float kMaxAcceleration = 5.0f;
constexpr int kAxisMax = 32767;

// NaN and the infinities take the fallback, because std::clamp would hand a NaN straight back.
// Finite values go to the nearer limit: a sensitivity of 25 becomes 10, while NaN becomes the
// default 1.
float Clamped(float value, float low, float high, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

// Relies on the axes forming the tail of PadInput, from kLeftX up to kCount. kCount itself, the
// unbound mark, is no axis.
bool IsAxis(PadInput input) { return input >= PadInput::kLeftX && input < PadInput::kCount; }

// Both ways of setting m_config go through here, so the other methods use its numbers without
// checking them again. A binding that does not fit its use is reset to unbound, not replaced by
// the default one.
ControlsConfig Sanitized(const ControlsConfig& in) {
    const ControlsConfig defaults;
    ControlsConfig out = in;
    out.fSensitivity = Clamped(in.fSensitivity, kMinSensitivity, kMaxSensitivity, defaults.fSensitivity);
    out.nDeadZone = std::clamp(in.nDeadZone, 0, kAxisMax);
    out.nTriggerThreshold = std::clamp(in.nTriggerThreshold, 0, kAxisMax);
    out.fCrosshairSpeed = Clamped(in.fCrosshairSpeed, 0.0f, kMaxCrosshairSpeed, defaults.fCrosshairSpeed);
    out.fCrosshairAcceleration =
        Clamped(in.fCrosshairAcceleration, kMinAcceleration, kMaxAcceleration, defaults.fCrosshairAcceleration);
    // Walking and aiming take axes; a button use is no button when inverted.
    for (int use = 0; use < kPadActionCount; ++use) {
        PadBinding& b = out.pad[size_t(use)];
        const bool axisUse = use >= kPadWalkX;
        if (b.input >= PadInput::kCount || (axisUse && !IsAxis(b.input)) ||
            (!axisUse && b.bInverted && !IsAxis(b.input)))
            b = PadBinding{};
    }
    return out;
}

}  // namespace

std::vector<std::string> CheckControlsConfig(const ControlsConfig& config) {
    std::vector<std::string> problems;
    // Integers are widened to double for the test. The float limits are widened in the same way as
    // the float values, so a setting of exactly 0.1f still passes its lower limit of 0.1f.
    auto number = [&](const char* name, double value, double low, double high) {
        if (std::isfinite(value) && value >= low && value <= high) return;
        char text[160];
        std::snprintf(text, sizeof text, "%s %g is outside %g to %g", name, value, low, high);
        problems.push_back(text);
    };
    number("mouse.sensitivity", config.fSensitivity, kMinSensitivity, kMaxSensitivity);
    number("controller.deadZone", config.nDeadZone, 0, kAxisMax);
    number("controller.crosshairSpeed", config.fCrosshairSpeed, 0, kMaxCrosshairSpeed);
    number("controller.crosshairAcceleration", config.fCrosshairAcceleration, kMinAcceleration,
           kMaxAcceleration);
    number("controller.triggerThreshold", config.nTriggerThreshold, 0, kAxisMax);
    for (int use = kPadWalkX; use < kPadActionCount; ++use) {
        const PadInput input = config.pad[size_t(use)].input;
        // kCount passes, since leaving a walk or aim use unbound is allowed.
        if (input != PadInput::kCount && !IsAxis(input))
            problems.push_back("controller: a walk or aim use takes an axis, not a button");
    }
    return problems;
}

CControls::CControls(const ControlsConfig& config) : m_config(Sanitized(config)) {}

void CControls::SetConfig(const ControlsConfig& config) { m_config = Sanitized(config); }

// The kCount test has to come before the indexing, as an unbound use has no slot in either array.
// An axis counts as pressed only strictly beyond the threshold on its chosen side: inverted at
// -9000 with a threshold of 8000 gives 9000, which is pressed.
bool CControls::Pressed(const plat::PadReading& pad, const PadBinding& binding) const {
    const int n = int(binding.input);
    if (binding.input >= PadInput::kCount) return false;
    if (n < kPadFirstAxis) return !binding.bInverted && pad.buttons[size_t(n)];
    const int sign = binding.bInverted ? -1 : 1;
    return sign * int32_t{pad.axes[size_t(n - kPadFirstAxis)]} > m_config.nTriggerThreshold;
}

// An unbound use reads as a centred axis, so it neither walks nor aims.
int32_t CControls::Axis(const plat::PadReading& pad, const PadBinding& binding) const {
    if (!IsAxis(binding.input)) return 0;
    // -32768 turned round is 32768: within the range the aim takes.
    const int32_t value = pad.axes[size_t(int(binding.input) - kPadFirstAxis)];
    return binding.bInverted ? -value : value;
}

// Merges all pads into one set of held uses and finds new presses by comparing it with the set of
// the previous call. A use already held on one pad therefore gives no new press when a second pad
// joins in. An empty list releases everything and centres the aim.
void CControls::OnPads(const std::vector<plat::PadReading>& pads) {
    uint32_t held = 0;
    int32_t aimX = 0;
    int32_t aimY = 0;
    // Starts below any real tilt, so the first pad is taken even when its stick is centred. On a
    // tie the earlier pad keeps the aim.
    int64_t aimTilt = -1;
    const int deadZone = m_config.nDeadZone;
    for (const plat::PadReading& pad : pads) {
        // The loop index serves both as the pad action and as the Use bit, so the actions from
        // kPadFire to kPadQuit must keep the same order as kFire to kQuit.
        for (int use = kPadFire; use <= kPadQuit; ++use) {
            if (Pressed(pad, m_config.pad[size_t(use)])) held |= 1u << use;
        }
        // The d-pad always walks.
        if (pad.buttons[size_t(PadInput::kDpUp)]) held |= Bit(kUp);
        if (pad.buttons[size_t(PadInput::kDpDown)]) held |= Bit(kDown);
        if (pad.buttons[size_t(PadInput::kDpLeft)]) held |= Bit(kLeft);
        if (pad.buttons[size_t(PadInput::kDpRight)]) held |= Bit(kRight);
        const int32_t walkX = Axis(pad, m_config.pad[kPadWalkX]);
        const int32_t walkY = Axis(pad, m_config.pad[kPadWalkY]);
        if (walkX < -deadZone) held |= Bit(kLeft);
        if (walkX > deadZone) held |= Bit(kRight);
        if (walkY < -deadZone) held |= Bit(kUp);
        if (walkY > deadZone) held |= Bit(kDown);
        // With two pads, the one tilted further aims.
        const int32_t x = Axis(pad, m_config.pad[kPadAimX]);
        const int32_t y = Axis(pad, m_config.pad[kPadAimY]);
        // Needs 64 bits: with both axes at -32768 the sum is 2147483648, one more than int32_t
        // holds.
        const int64_t tilt = int64_t{x} * x + int64_t{y} * y;
        if (tilt > aimTilt) {
            aimTilt = tilt;
            aimX = x;
            aimY = y;
        }
    }
    // Only uses that were up before count as pressed. They pile up in m_padPressed until a read
    // reports them, so a tap that begins and ends between two reads is not lost.
    const uint32_t pressed = held & ~m_padHeld;
    m_padHeld = held;
    m_padPressed |= pressed;
    m_nAimX = aimX;
    m_nAimY = aimY;
    // Steps on the press and not while held, so holding a shoulder button moves one weapon. Both
    // pressed in the same call cancel out.
    if (pressed & Bit(kWeaponNext)) WeaponStep(1);
    if (pressed & Bit(kWeaponPrev)) WeaponStep(-1);
}

void CControls::OnWheel(int notches) {
    // A notch away from the user is the previous weapon, toward them the next.
    if (m_config.bWheelWeapons) WeaponStep(-notches);
}

// Counts from the weapon still waiting to be read, if there is one, so several notches between two
// reads add up.
void CControls::WeaponStep(int steps) {
    if (steps == 0) return;
    const int from = m_nPendingWeapon >= 0 ? m_nPendingWeapon : m_nWeapon;
    // The remainder of a negative number is negative in C++, hence the second round: from weapon
    // 0, a step of -1 gives -1, then 3.
    m_nPendingWeapon = ((from + steps) % 4 + 4) % 4;
}

// Drops what is held or queued, but m_nWeapon stays. As m_padHeld is cleared too, a button still
// down at the next OnPads counts as a new press.
void CControls::OnFocusLost() {
    m_bKeyFire = m_bKeyLoad = false;
    m_nKeyAimX = m_nKeyAimY = 0;
    m_padHeld = 0;
    m_padPressed = 0;
    m_nAimX = m_nAimY = 0;
    m_nPendingWeapon = -1;
    m_carryX = m_carryY = 0;
}

// Unless the device is being regained after a loss, queued presses meant for the keyboard snapshot
// are dropped. Fire and load stay queued, since they belong to the mouse and OnMouseAcquired
// discards them.
void CControls::OnKeyboardAcquired(bool afterLoss) {
    if (!afterLoss) m_padPressed &= kMouseUses;
}

void CControls::OnMouseAcquired() {
    m_padPressed &= ~kMouseUses;
    m_carryX = m_carryY = 0;
}

// Apply clears the whole snapshot, so it must run before the pad's keys and the pending weapon are
// added. The mouse's actions found on keys are stored here for the ReadMouse that follows.
void CControls::ReadKeyboard(const uint8_t physical[256], uint8_t snapshot[256]) {
    const CKeyBindings& keys = m_config.keys;
    keys.Apply(physical, snapshot);
    m_bKeyFire = keys.Held(kActionFire, physical);
    m_bKeyLoad = keys.Held(kActionLoad, physical);
    // Opposite keys held together cancel to 0.
    m_nKeyAimX = int(keys.Held(kActionAimRight, physical)) - int(keys.Held(kActionAimLeft, physical));
    m_nKeyAimY = int(keys.Held(kActionAimDown, physical)) - int(keys.Held(kActionAimUp, physical));

    // The pad's uses that are the game's keys.
    constexpr std::pair<Use, uint8_t> kPadKeys[] = {
        {kWeapon1, DIK_NUMPAD1}, {kWeapon2, DIK_NUMPAD2}, {kWeapon3, DIK_NUMPAD3}, {kWeapon4, DIK_NUMPAD4},
        {kStart, DIK_RETURN},    {kQuit, DIK_ESCAPE},     {kUp, DIK_UP},           {kDown, DIK_DOWN},
        {kLeft, DIK_LEFT},       {kRight, DIK_RIGHT},
    };
    // Held uses show in every snapshot; a use pressed and already released shows in just one,
    // because its bit is cleared below.
    const uint32_t pad = (m_padHeld | m_padPressed) & ~kMouseUses;
    for (const auto& [use, code] : kPadKeys) {
        if (pad & Bit(use)) snapshot[code] = 0x80;
    }
    m_padPressed &= kMouseUses;

    // The choice is sent as one press of its weapon key and then forgotten.
    if (m_nPendingWeapon >= 0) {
        snapshot[kWeaponKeys[m_nPendingWeapon]] = 0x80;
        m_nPendingWeapon = -1;
    }
    // Follows the final snapshot, whatever set its keys. With weapon 2 pending while the key of
    // weapon 4 is held, both keys are down and m_nWeapon becomes 3. With no weapon key down it
    // keeps its value.
    for (int w = 0; w < 4; ++w) {
        if (snapshot[kWeaponKeys[w]] & 0x80) m_nWeapon = w;
    }
}

// Adds to *aimX and *aimY without resetting them, so the stick and the aim keys can both
// contribute to one read.
void CControls::StickAim(double x, double y, double dead, double ticks, double* aimX, double* aimY) const {
    x = std::clamp(x, -1.0, 1.0);
    y = std::clamp(y, -1.0, 1.0);
    // A stick pushed into a corner can reach a length of 1.41; the cap keeps diagonals from moving
    // faster than full tilt.
    const double tilt = std::min(std::hypot(x, y), 1.0);
    // Also keeps the divisions below from dividing by zero: a centred stick has tilt 0 and returns
    // here, as does a dead zone of full tilt.
    if (tilt <= dead || dead >= 1.0) return;
    // Beyond the dead zone the speed rises from 0 along the curve.
    const double beyond = (tilt - dead) / (1.0 - dead);
    // With a dead zone of 0.2 and a tilt of 0.6, beyond is 0.5; at speed 12 and exponent 1.5 that
    // makes about 4.24 pixels per tick.
    const double speed = m_config.fCrosshairSpeed * std::pow(beyond, double(m_config.fCrosshairAcceleration)) * ticks;
    const double norm = std::hypot(x, y);
    *aimX += x / norm * speed;
    *aimY += y / norm * speed;
}

void CControls::ReadMouse(int32_t dx, int32_t dy, uint8_t buttons, double ticks, plat::MouseState* out) {
    // Swaps only the mouse's own buttons. It must come before the pad and the keys are merged in,
    // whose fire and load are not swapped.
    if (m_config.bSwapButtons) buttons = static_cast<uint8_t>(((buttons & 1) << 1) | ((buttons & 2) >> 1));
    const uint32_t pad = (m_padHeld | m_padPressed) & kMouseUses;
    if (pad & Bit(kFire)) buttons |= 1;
    if (pad & Bit(kLoad)) buttons |= 2;
    // Fire and load are used up here, just as ReadKeyboard uses up the other presses.
    m_padPressed &= ~kMouseUses;
    if (m_bKeyFire) buttons |= 1;
    if (m_bKeyLoad) buttons |= 2;

    // The controller's aim stick and the aim keys (the stick at full tilt in
    // their direction, past any dead zone), for the time since the last read.
    double aimX = 0;
    double aimY = 0;
    StickAim(m_nAimX / double(kAxisMax), m_nAimY / double(kAxisMax), m_config.nDeadZone / double(kAxisMax), ticks,
             &aimX, &aimY);
    if (m_nKeyAimX != 0 || m_nKeyAimY != 0) {
        // Brings a diagonal to length 1: two keys give about 0.71 each way, the same speed as one
        // key.
        const double norm = std::hypot(m_nKeyAimX, m_nKeyAimY);
        StickAim(m_nKeyAimX / norm, m_nKeyAimY / norm, 0.0, ticks, &aimX, &aimY);
    }

    const double sensitivity = m_config.fSensitivity;
    // Reports whole units and keeps the rest for the next read. At sensitivity 0.3, a movement of
    // 1 per read gives 0, 0, 0 and then 1, with 0.2 carried on. Truncating toward zero treats both
    // directions alike.
    auto take = [](double* carry, double add) {
        constexpr double kLimit = std::numeric_limits<int32_t>::max();
        // The limit makes the cast to int32_t below well defined even for a huge movement.
        const double total = std::clamp(*carry + add, -kLimit, kLimit);
        const double whole = std::trunc(total);
        *carry = total - whole;
        return static_cast<int32_t>(whole);
    };
    out->lX = take(&m_carryX, dx * sensitivity + aimX);
    out->lY = take(&m_carryY, dy * sensitivity + aimY);
    out->lZ = 0;
    out->rgbButtons[0] = (buttons & 1) ? 0x80 : 0;
    out->rgbButtons[1] = (buttons & 2) ? 0x80 : 0;
}
