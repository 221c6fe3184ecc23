// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "platform/keytable.h"

namespace plat {

namespace {

// Adds in 64 bits and clamps, since signed overflow is undefined: 2147483647 plus 1 stays
// 2147483647.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

class StateDevice final : public InputDevice {
public:
    StateDevice(DeviceKind kind, std::shared_ptr<InputState> state) : kind_(kind), state_(std::move(state)) {}

    ~StateDevice() override {
        // After a focus loss the grab has already been released, and mouseAcquired may by now
        // belong to a newer mouse device, so a lost device must leave it alone.
        if (acquired_ && !Lost()) ReleaseMouse();
    }

    HRESULT SetDataFormat() override {
        formatSet_ = true;
        return S_OK;
    }

    HRESULT SetCooperativeLevel(HWND) override { return S_OK; }

    HRESULT Acquire() override {
        if (!formatSet_) return E_INVALIDARG;
        if (!state_->focused) return E_ACCESSDENIED;
        CheckLost();
        if (acquired_) return S_OK;
        const bool afterLoss = lost_;
        acquired_ = true;
        lost_ = false;
        releaseOwed_ = false;
        acquiredAt_ = state_->focusLosses;
        if (kind_ == DeviceKind::Mouse) {
            state_->OnMouseAcquired();
        } else {
            state_->OnKeyboardAcquired(afterLoss);
        }
        return S_OK;
    }

    HRESULT Unacquire() override {
        CheckLost();
        // Giving up a lost device ends the lost state, so later reads report DIERR_NOTACQUIRED
        // instead of DIERR_INPUTLOST.
        lost_ = false;
        releaseOwed_ = false;
        if (!acquired_) return S_OK;
        acquired_ = false;
        ReleaseMouse();
        return S_OK;
    }

    HRESULT GetDeviceState(uint32_t size, void* data) override {
        // The size must match exactly: 256 bytes for the keyboard, one MouseState for the mouse.
        const uint32_t want = kind_ == DeviceKind::Keyboard ? 256u : uint32_t{sizeof(MouseState)};
        if (data == nullptr || size != want) return E_INVALIDARG;
        CheckLost();
        if (lost_) {
            // The keys went up elsewhere: the first read after the loss says
            // so, or a reader that keeps its last snapshot through failed
            // reads would hold them down while the window is away.
            if (!releaseOwed_) return DIERR_INPUTLOST;
            releaseOwed_ = false;
            std::memset(data, 0, size);
            return S_OK;
        }
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (kind_ == DeviceKind::Keyboard) {
            state_->ReadKeyboard(static_cast<uint8_t*>(data));
            return S_OK;
        }
        MouseState m{};
        state_->ReadMouse(&m);
        std::memcpy(data, &m, sizeof m);
        return S_OK;
    }

private:
    bool Lost() const { return acquiredAt_ != state_->focusLosses; }

    // An acquired device that saw a focus loss is lost until acquired again.
    void CheckLost() {
        if (acquired_ && Lost()) {
            acquired_ = false;
            lost_ = true;
            // Just the keyboard is owed an all-up read; a lost mouse reports DIERR_INPUTLOST
            // straight away.
            releaseOwed_ = kind_ == DeviceKind::Keyboard;
        }
    }

    void ReleaseMouse() {
        // The shared flag keeps the grab callback from being told of the same release twice.
        if (kind_ != DeviceKind::Mouse || !state_->mouseAcquired) return;
        state_->mouseAcquired = false;
        if (state_->onMouseGrab) state_->onMouseGrab(false);
    }

    const DeviceKind kind_;
    std::shared_ptr<InputState> state_;
    bool formatSet_ = false;
    bool acquired_ = false;
    bool lost_ = false;
    bool releaseOwed_ = false;  // a lost keyboard's one all-keys-up read
    uint64_t acquiredAt_ = 0;
};

}  // namespace

void InputState::KeyEvent(uint8_t code, bool down, bool repeat, bool alt) {
    if (code == 0) return;
    if (!down) {
        KeyUp(code);
        return;
    }
    if (!focused || repeat || (code == key::kReturn && alt)) return;
    KeyDown(code);
}

void InputState::ButtonEvent(uint8_t bit, bool down) {
    if (bit == 0) return;
    if (down && focused) {
        ButtonDown(bit);
    } else {
        ButtonUp(bit);
    }
}

void InputState::KeyDown(uint8_t code) {
    // Two records: keys is the held state, and keysPressed keeps the press until the next keyboard
    // read, so a tap shorter than the gap between reads still shows once.
    keys[code] = 0x80;
    keysPressed[code] = 0x80;
}

void InputState::ButtonDown(uint8_t bit) {
    mouseButtons |= bit;
    mousePressed |= bit;
}

void InputState::AddMouseMotion(int32_t dx, int32_t dy) {
    if (!TakesMotion()) return;
    mouseDx = SaturatingAdd(mouseDx, dx);
    mouseDy = SaturatingAdd(mouseDy, dy);
}

void InputState::Wheel(int notches) {
    if (!focused || !mouseAcquired || notches == 0 || !controls_) return;
    controls_->OnWheel(notches);
}

void InputState::SetPads(std::vector<PadReading> pads) {
    if (!focused) {
        for (PadReading& pad : pads) pad = PadReading{};
    }
    pads_ = std::move(pads);
    PublishPads();
}

void InputState::PublishPads() {
    if (!controls_) return;
    // A pad plugged in or out renumbers them: what is withheld goes.
    if (padsWithheld_.size() != pads_.size()) padsWithheld_.clear();
    if (padsWithheld_.empty()) {
        controls_->OnPads(pads_);
        return;
    }
    std::vector<PadReading> seen = pads_;
    for (size_t p = 0; p < seen.size(); ++p)
        for (size_t b = 0; b < kPadButtons; ++b) {
            bool& withheld = padsWithheld_[p][b];
            withheld = withheld && seen[p].buttons[b];
            if (withheld) seen[p].buttons[b] = false;
        }
    controls_->OnPads(seen);
}

void InputState::FocusLost() {
    focused = false;
    ++focusLosses;
    // Keys and buttons released elsewhere would never be seen going up.
    keys.fill(0);
    keysPressed.fill(0);
    mouseButtons = 0;
    mousePressed = 0;
    mouseDx = 0;
    mouseDy = 0;
    for (PadReading& pad : pads_) pad = PadReading{};
    if (controls_) controls_->OnFocusLost();
    if (mouseAcquired) {
        mouseAcquired = false;
        if (onMouseGrab) onMouseGrab(false);
    }
}

void InputState::WithholdHeld() {
    keysWithheld = keys;
    keysPressed.fill(0);
    buttonsWithheld = mouseButtons;
    mousePressed = 0;
    padsWithheld_.assign(pads_.size(), {});
    for (size_t p = 0; p < pads_.size(); ++p) padsWithheld_[p] = pads_[p].buttons;
    // The controls let go of what they hold and have chosen; the pads come
    // back without what is withheld.
    if (controls_) controls_->OnFocusLost();
    PublishPads();
}

void InputState::SetPointerFree(bool free) {
    if (free == pointerFree) return;
    pointerFree = free;
    if (focused && mouseAcquired && onMouseGrab) onMouseGrab(!free);
    if (onPointerFree) onPointerFree(free);
}

void InputState::SetControls(std::shared_ptr<InputControls> controls) {
    controls_ = std::move(controls);
    PublishPads();
}

void InputState::ReadKeyboard(uint8_t out[256]) {
    uint8_t physical[256];
    for (size_t i = 0; i < 256; ++i) {
        // A withheld key seen up (the test controls set the keys directly)
        // counts again from its next press.
        if ((keys[i] & 0x80) == 0) keysWithheld[i] = 0;
        physical[i] = static_cast<uint8_t>((keys[i] & ~keysWithheld[i]) | keysPressed[i]);
    }
    keysPressed.fill(0);
    if (controls_) {
        controls_->ReadKeyboard(physical, out);
    } else {
        std::memcpy(out, physical, 256);
    }
}

void InputState::ReadMouse(MouseState* out) {
    buttonsWithheld &= mouseButtons;
    const uint8_t buttons = static_cast<uint8_t>((mouseButtons & ~buttonsWithheld) | mousePressed);
    double ticks = 1.0;
    if (clockMs) {
        const uint64_t now = clockMs();
        const uint64_t elapsed = now >= lastMouseReadMs_ ? now - lastMouseReadMs_ : 0;
        lastMouseReadMs_ = now;
        ticks = std::min(double(elapsed) / double(kInputTickMs), kMaxAimTicks);
    }
    if (controls_) {
        controls_->ReadMouse(mouseDx, mouseDy, buttons, ticks, out);
    } else {
        out->lX = mouseDx;
        out->lY = mouseDy;
        out->lZ = 0;
        out->rgbButtons[0] = (buttons & 1) ? 0x80 : 0;
        out->rgbButtons[1] = (buttons & 2) ? 0x80 : 0;
    }
    mouseDx = 0;
    mouseDy = 0;
    mousePressed = 0;
}

void InputState::OnKeyboardAcquired(bool afterLoss) {
    // Presses made before the game first takes the keyboard are not the
    // game's. Taken up again after a focus loss it keeps those made since the
    // focus came back (the loss cleared the others): the game reads nothing
    // while paused, so the short tap of Escape that ends a focus-loss pause
    // comes before the re-acquire, and must still quit.
    if (!afterLoss) keysPressed.fill(0);
    if (controls_) controls_->OnKeyboardAcquired(afterLoss);
}

void InputState::OnMouseAcquired() {
    // Movement and clicks made before the acquire are not reported.
    mouseAcquired = true;
    mouseDx = 0;
    mouseDy = 0;
    mousePressed = 0;
    if (clockMs) lastMouseReadMs_ = clockMs();
    if (controls_) controls_->OnMouseAcquired();
    if (onMouseGrab && !pointerFree) onMouseGrab(true);
}

HRESULT StateInputSystem::CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset();
    if (kind != DeviceKind::Keyboard && kind != DeviceKind::Mouse) return E_INVALIDARG;
    out->reset(new (std::nothrow) StateDevice(kind, state_));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT StateInputService::CreateInputSystem(uint32_t, std::unique_ptr<InputSystem>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset(new (std::nothrow) StateInputSystem(state_));
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool SetInputControls(std::shared_ptr<InputControls> controls) {
    auto* target = dynamic_cast<ConfigurableInput*>(&Input());
    if (target == nullptr) return false;
    target->SetInputControls(std::move(controls));
    return true;
}

bool WithholdHeldInput() {
    auto* target = dynamic_cast<ConfigurableInput*>(&Input());
    if (target == nullptr) return false;
    target->WithholdHeldInput();
    return true;
}

bool SetPointerFree(bool free) {
    auto* target = dynamic_cast<ConfigurableInput*>(&Input());
    if (target == nullptr) return false;
    target->SetPointerFree(free);
    return true;
}

bool SetInputPaused(bool paused) {
    auto* target = dynamic_cast<ConfigurableInput*>(&Input());
    if (target == nullptr) return false;
    target->SetInputPaused(paused);
    return true;
}

}  // namespace plat
