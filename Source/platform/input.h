// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Polled keyboard and relative mouse with exclusive-foreground rules, shared
// by every backend. The backend feeds InputState from its events (SDL, the
// browser) or from test calls (headless); devices read it. Main thread only.
//
// Between the physical devices and what the game reads sit the controls,
// installed from above (bindings, mouse sensitivity, the wheel, the game
// controller): the platform knows no game action.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

// ---------------------------------------------------------------------------
// Controls

// One game controller's state, its buttons and axes numbered as SDL's
// GameController layer numbers them (buttons a = 0 ... touchpad = 20; axes
// leftx, lefty, rightx, righty, lefttrigger, righttrigger).
constexpr size_t kPadButtons = 21;
constexpr size_t kPadAxes = 6;
struct PadReading {
    std::array<bool, kPadButtons> buttons{};
    std::array<int16_t, kPadAxes> axes{};  // -32768..32767 (triggers 0..32767)
};

// The mouse read's time unit: one tick of the game.
constexpr uint64_t kInputTickMs = 50;
// At most this many ticks of controller aiming are added by one read.
constexpr double kMaxAimTicks = 2.0;

// The controls: what the devices' held state means to the game. The input
// state keeps what is held (keys by key code, mouse movement and buttons,
// the pads) under the window's rules, and the controls turn it into the
// keyboard snapshot and mouse state the game reads. Without controls every
// key stands for itself, the buttons for themselves, and the wheel and the
// pads do nothing. Main thread only.
class InputControls {
public:
    virtual ~InputControls() = default;
    // The pads' state now, every pad plugged in (all released while the
    // window has no focus).
    virtual void OnPads(const std::vector<PadReading>& pads) = 0;
    // Wheel notches, positive away from the user, turned while a mouse is
    // acquired and the window has the focus.
    virtual void OnWheel(int notches) = 0;
    // The focus went: whatever is held or chosen and not read yet is let go.
    virtual void OnFocusLost() = 0;
    // The game takes the keyboard (afterLoss: again, after a focus loss) or
    // the mouse.
    virtual void OnKeyboardAcquired(bool afterLoss) = 0;
    virtual void OnMouseAcquired() = 0;
    // The game's keyboard snapshot from the physical keys (bit 7: down now
    // or pressed since the last read, by key code).
    virtual void ReadKeyboard(const uint8_t physical[256], uint8_t snapshot[256]) = 0;
    // The game's mouse state from the movement since the last read, the
    // buttons (bit 0 left, bit 1 right; held now or pressed since) and the
    // time since the last read in ticks (0 to kMaxAimTicks).
    virtual void ReadMouse(int32_t dx, int32_t dy, uint8_t buttons, double ticks, MouseState* out) = 0;
};

// Installs the controls on the input service in use (call it after
// Install); they apply from the next read on. False when that service takes
// none.
bool SetInputControls(std::shared_ptr<InputControls> controls);

// The game is paused (true) or goes on (false): mouse movement made while
// paused is dropped, so going on brings no jump of the crosshair. Keys still
// count (Escape quits from a pause). False when the service in use takes no
// controls.
bool SetInputPaused(bool paused);

// Keys, mouse buttons and pad buttons down now reach the game only once
// they have been released, and presses not read yet are dropped (so are a
// wheel's weapon steps): the key that closed a menu over the game (Enter,
// Escape) never also starts or quits it. False when the service in use
// takes no controls.
bool WithholdHeldInput();

// The pointer is free (true): the cursor shows, the mouse leaves relative
// mode and the window hears of the pointer's moves, clicks and wheel at the
// frame pixel under it (WM_MOUSEMOVE ...), none of which reaches the game.
// False: the game's mouse again (taken up again when it is acquired). False
// when the service in use takes no controls.
bool SetPointerFree(bool free);

// An input service that takes controls.
class ConfigurableInput {
public:
    virtual ~ConfigurableInput() = default;
    virtual void SetInputControls(std::shared_ptr<InputControls> controls) = 0;
    virtual void SetInputPaused(bool paused) = 0;
    virtual void WithholdHeldInput() {}
    virtual void SetPointerFree(bool) {}
};

// ---------------------------------------------------------------------------
// State

struct InputState {
    bool focused = false;
    // Counts focus losses; a device acquired before the latest one is lost.
    uint64_t focusLosses = 0;

    std::array<uint8_t, 256> keys{};  // bit 7 = down, by physical key code
    // Keys pressed since the last keyboard read: a tap shorter than a tick
    // still reads as down once.
    std::array<uint8_t, 256> keysPressed{};

    // Movement gathered while a mouse is acquired, the window has the focus
    // and the game is not paused, reported and cleared by the next mouse read.
    bool mouseAcquired = false;
    bool paused = false;
    int32_t mouseDx = 0;
    int32_t mouseDy = 0;
    uint8_t mouseButtons = 0;  // bit 0 left, bit 1 right (physical)
    uint8_t mousePressed = 0;  // pressed since the last mouse read
    // Keys and buttons the game sees as up until they are released.
    std::array<uint8_t, 256> keysWithheld{};
    uint8_t buttonsWithheld = 0;
    // The pointer is the window's (see plat::SetPointerFree).
    bool pointerFree = false;

    // Milliseconds of a steady clock, for the controller's aiming speed; when
    // empty every mouse read counts as one tick.
    std::function<uint64_t()> clockMs;

    // Called with true when a mouse becomes acquired while focused, false
    // when it stops being so (the SDL backend grabs the pointer).
    std::function<void(bool)> onMouseGrab;
    // Called when the pointer becomes free (true) or the game's again.
    std::function<void(bool)> onPointerFree;

    // A key or a mouse button going down or up, as a window reports it
    // (each backend names its key in the key table's codes and its button
    // as the bit). A release always counts. A press counts only while the
    // window has the focus, once however long the key is held (not the
    // keyboard's repeats), and not for Enter with Alt held: Alt+Enter is the
    // window's (full screen), so it cannot also start the game.
    void KeyEvent(uint8_t code, bool down, bool repeat, bool alt);
    void ButtonEvent(uint8_t bit, bool down);

    // Events as the window reports them.
    void KeyDown(uint8_t code);
    void KeyUp(uint8_t code) {
        keys[code] = 0;
        keysWithheld[code] = 0;
    }
    void ButtonDown(uint8_t bit);
    void ButtonUp(uint8_t bit) {
        mouseButtons = static_cast<uint8_t>(mouseButtons & ~bit);
        buttonsWithheld = static_cast<uint8_t>(buttonsWithheld & ~bit);
    }
    // See plat::WithholdHeldInput and plat::SetPointerFree.
    void WithholdHeld();
    void SetPointerFree(bool free);
    void AddMouseMotion(int32_t dx, int32_t dy);
    // Whether movement reported now counts (the rule AddMouseMotion keeps).
    bool TakesMotion() const { return focused && mouseAcquired && !paused; }
    // Wheel notches, positive away from the user (SDL's sense), for the
    // controls while a mouse is acquired and the window has the focus.
    void Wheel(int notches);
    // The pads' state now (released while the window has no focus).
    void SetPads(std::vector<PadReading> pads);
    void FocusLost();
    void FocusGained() { focused = true; }

    void SetControls(std::shared_ptr<InputControls> controls);

    // What the devices hand the game.
    void ReadKeyboard(uint8_t out[256]);
    void ReadMouse(MouseState* out);
    // afterLoss: the keyboard was lost with the focus and is taken up again.
    void OnKeyboardAcquired(bool afterLoss);
    void OnMouseAcquired();

private:
    // The pads without their withheld buttons, to the controls.
    void PublishPads();

    std::shared_ptr<InputControls> controls_;
    std::vector<PadReading> pads_;  // as the translator handed them last
    std::vector<std::array<bool, kPadButtons>> padsWithheld_;
    uint64_t lastMouseReadMs_ = 0;
};

class StateInputSystem final : public InputSystem {
public:
    explicit StateInputSystem(std::shared_ptr<InputState> state) : state_(std::move(state)) {}
    HRESULT CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>* out) override;

private:
    std::shared_ptr<InputState> state_;
};

// The input service of a backend whose events feed one input state (SDL,
// the browser): the game's devices read that state, and the controls and
// the pause go to it.
class StateInputService : public InputService, public ConfigurableInput {
public:
    explicit StateInputService(std::shared_ptr<InputState> state) : state_(std::move(state)) {}
    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) override;
    void SetInputControls(std::shared_ptr<InputControls> controls) override {
        state_->SetControls(std::move(controls));
    }
    void SetInputPaused(bool paused) override { state_->paused = paused; }
    void WithholdHeldInput() override { state_->WithholdHeld(); }
    void SetPointerFree(bool free) override { state_->SetPointerFree(free); }

protected:
    std::shared_ptr<InputState> state_;
};

}  // namespace plat
