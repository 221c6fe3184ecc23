#include "platform/input.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace plat {

namespace {

int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

class StateDevice final : public InputDevice {
public:
    StateDevice(DeviceKind kind, std::shared_ptr<InputState> state, std::shared_ptr<InputHooks> hooks)
        : kind_(kind), state_(std::move(state)), hooks_(std::move(hooks)) {}

    ~StateDevice() override {
        if (acquired_ && !Lost()) ReleaseMouse();
    }

    HRESULT SetDataFormat() override {
        if (hooks_) {
            const HRESULT hr = hooks_->OnSetDataFormat(kind_);
            if (FAILED(hr)) return hr;
        }
        formatSet_ = true;
        return S_OK;
    }

    HRESULT SetCooperativeLevel(HWND) override {
        return hooks_ ? hooks_->OnSetCooperativeLevel(kind_) : S_OK;
    }

    HRESULT Acquire() override {
        if (!formatSet_) return E_INVALIDARG;
        if (!state_->focused) return E_ACCESSDENIED;
        CheckLost();
        if (acquired_) return S_OK;
        acquired_ = true;
        lost_ = false;
        acquiredAt_ = state_->focusLosses;
        if (kind_ == DeviceKind::Mouse) {
            // Movement and clicks made before the acquire are not reported.
            state_->mouseAcquired = true;
            state_->mouseDx = 0;
            state_->mouseDy = 0;
            state_->mousePressed = 0;
            if (state_->onMouseGrab) state_->onMouseGrab(true);
        } else {
            state_->keysPressed.fill(0);
        }
        return S_OK;
    }

    HRESULT Unacquire() override {
        CheckLost();
        lost_ = false;
        if (!acquired_) return S_OK;
        acquired_ = false;
        ReleaseMouse();
        return S_OK;
    }

    HRESULT GetDeviceState(uint32_t size, void* data) override {
        const uint32_t want = kind_ == DeviceKind::Keyboard ? 256u : uint32_t{sizeof(MouseState)};
        if (data == nullptr || size != want) return E_INVALIDARG;
        CheckLost();
        if (lost_) return DIERR_INPUTLOST;
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (kind_ == DeviceKind::Keyboard) {
            auto* out = static_cast<uint8_t*>(data);
            for (size_t i = 0; i < 256; ++i) out[i] = state_->keys[i] | state_->keysPressed[i];
            state_->keysPressed.fill(0);
            return S_OK;
        }
        MouseState m{};
        const uint8_t buttons = state_->mouseButtons | state_->mousePressed;
        m.lX = state_->mouseDx;
        m.lY = state_->mouseDy;
        m.lZ = 0;
        m.rgbButtons[0] = (buttons & 1) ? 0x80 : 0;
        m.rgbButtons[1] = (buttons & 2) ? 0x80 : 0;
        state_->mouseDx = 0;
        state_->mouseDy = 0;
        state_->mousePressed = 0;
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
        }
    }

    void ReleaseMouse() {
        if (kind_ != DeviceKind::Mouse || !state_->mouseAcquired) return;
        state_->mouseAcquired = false;
        if (state_->onMouseGrab) state_->onMouseGrab(false);
    }

    const DeviceKind kind_;
    std::shared_ptr<InputState> state_;
    std::shared_ptr<InputHooks> hooks_;
    bool formatSet_ = false;
    bool acquired_ = false;
    bool lost_ = false;
    uint64_t acquiredAt_ = 0;
};

}  // namespace

void InputState::KeyDown(uint8_t code) {
    keys[code] = 0x80;
    keysPressed[code] = 0x80;
}

void InputState::ButtonDown(uint8_t bit) {
    mouseButtons |= bit;
    mousePressed |= bit;
}

void InputState::AddMouseMotion(int32_t dx, int32_t dy) {
    if (!focused || !mouseAcquired) return;
    mouseDx = SaturatingAdd(mouseDx, dx);
    mouseDy = SaturatingAdd(mouseDy, dy);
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
    if (mouseAcquired) {
        mouseAcquired = false;
        if (onMouseGrab) onMouseGrab(false);
    }
}

HRESULT StateInputSystem::CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>* out) {
    if (out == nullptr) return E_INVALIDARG;
    out->reset();
    if (kind != DeviceKind::Keyboard && kind != DeviceKind::Mouse) return E_INVALIDARG;
    if (hooks_) {
        const HRESULT hr = hooks_->OnCreateDevice(kind);
        if (FAILED(hr)) return hr;
    }
    out->reset(new (std::nothrow) StateDevice(kind, state_, hooks_));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace plat
