// Polled keyboard and relative mouse with exclusive-foreground rules, shared
// by both backends. The backend feeds InputState from its events (SDL) or
// from test calls (headless); devices read it. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace plat {

struct InputState {
    bool focused = false;
    // Counts focus losses; a device acquired before the latest one is lost.
    uint64_t focusLosses = 0;

    std::array<uint8_t, 256> keys{};  // bit 7 = down, by key code
    // Keys pressed since the last keyboard read: a tap shorter than a tick
    // still reads as down once.
    std::array<uint8_t, 256> keysPressed{};

    // Movement gathered while a mouse is acquired and the window has the
    // focus, reported and cleared by the next mouse read.
    bool mouseAcquired = false;
    int32_t mouseDx = 0;
    int32_t mouseDy = 0;
    uint8_t mouseButtons = 0;  // bit 0 left, bit 1 right
    uint8_t mousePressed = 0;  // pressed since the last mouse read

    // Called with true when a mouse becomes acquired while focused, false
    // when it stops being so (the SDL backend grabs the pointer).
    std::function<void(bool)> onMouseGrab;

    // Events as the window reports them.
    void KeyDown(uint8_t code);
    void KeyUp(uint8_t code) { keys[code] = 0; }
    void ButtonDown(uint8_t bit);
    void ButtonUp(uint8_t bit) { mouseButtons = static_cast<uint8_t>(mouseButtons & ~bit); }
    void AddMouseMotion(int32_t dx, int32_t dy);
    void FocusLost();
    void FocusGained() { focused = true; }
};

// What the owner wants to refuse (the headless backend's faults). The
// defaults allow everything.
class InputHooks {
public:
    virtual ~InputHooks() = default;
    virtual HRESULT OnCreateDevice(DeviceKind) { return S_OK; }
    virtual HRESULT OnSetDataFormat(DeviceKind) { return S_OK; }
    virtual HRESULT OnSetCooperativeLevel(DeviceKind) { return S_OK; }
};

class StateInputSystem final : public InputSystem {
public:
    StateInputSystem(std::shared_ptr<InputState> state, std::shared_ptr<InputHooks> hooks)
        : state_(std::move(state)), hooks_(std::move(hooks)) {}
    HRESULT CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>* out) override;

private:
    std::shared_ptr<InputState> state_;
    std::shared_ptr<InputHooks> hooks_;
};

}  // namespace plat
