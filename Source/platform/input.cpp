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

int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The game's weapon keys, in the order the game tests them (a later one wins).
constexpr uint8_t kWeaponKeys[4] = {key::kNumpad1, key::kNumpad2, key::kNumpad3, key::kNumpad4};

// The controller actions that become keys of the snapshot.
constexpr std::pair<PadAction, uint8_t> kPadKeys[] = {
    {PadAction::Weapon1, key::kNumpad1}, {PadAction::Weapon2, key::kNumpad2},
    {PadAction::Weapon3, key::kNumpad3}, {PadAction::Weapon4, key::kNumpad4},
    {PadAction::Start, key::kReturn},    {PadAction::Quit, key::kEscape},
    {PadAction::Up, key::kUp},           {PadAction::Down, key::kDown},
    {PadAction::Left, key::kLeft},       {PadAction::Right, key::kRight},
};
constexpr uint32_t kPadKeyboardBits = ~(PadBit(PadAction::Fire) | PadBit(PadAction::Load));
constexpr uint32_t kPadMouseBits = PadBit(PadAction::Fire) | PadBit(PadAction::Load);

float Clamped(float value, float low, float high, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

// Ranges of the numbers of a configuration.
constexpr float kMinSensitivity = 0.1f;
constexpr float kMaxSensitivity = 10.0f;
constexpr float kMaxCrosshairSpeed = 200.0f;
constexpr float kMinAcceleration = 0.2f;
constexpr float kMaxAcceleration = 5.0f;
constexpr int32_t kAxisMax = 32767;

InputConfig Sanitized(const InputConfig& in) {
    InputConfig out = in;
    const InputConfig defaults;
    out.keys.erase(std::remove_if(out.keys.begin(), out.keys.end(),
                                  [](const KeyBinding& b) { return b.key == 0 || b.gameKey == 0; }),
                   out.keys.end());
    out.mouse.sensitivity =
        Clamped(in.mouse.sensitivity, kMinSensitivity, kMaxSensitivity, defaults.mouse.sensitivity);
    ControllerConfig& c = out.controller;
    c.deadZone = std::clamp(in.controller.deadZone, 0, kAxisMax);
    c.triggerThreshold = std::clamp(in.controller.triggerThreshold, 0, kAxisMax);
    c.crosshairSpeed =
        Clamped(in.controller.crosshairSpeed, 0.0f, kMaxCrosshairSpeed, defaults.controller.crosshairSpeed);
    c.crosshairAcceleration = Clamped(in.controller.crosshairAcceleration, kMinAcceleration, kMaxAcceleration,
                                      defaults.controller.crosshairAcceleration);
    return out;
}

class StateDevice final : public InputDevice {
public:
    StateDevice(DeviceKind kind, std::shared_ptr<InputState> state) : kind_(kind), state_(std::move(state)) {}

    ~StateDevice() override {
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
        lost_ = false;
        releaseOwed_ = false;
        if (!acquired_) return S_OK;
        acquired_ = false;
        ReleaseMouse();
        return S_OK;
    }

    HRESULT GetDeviceState(uint32_t size, void* data) override {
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
            releaseOwed_ = kind_ == DeviceKind::Keyboard;
        }
    }

    void ReleaseMouse() {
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

InputConfig DefaultInputConfig() {
    InputConfig config;
    config.keys = {
        {key::kUp, key::kUp},         {key::kDown, key::kDown},
        {key::kLeft, key::kLeft},     {key::kRight, key::kRight},
        {key::kW, key::kUp},          {key::kA, key::kLeft},
        {key::kS, key::kDown},        {key::kD, key::kRight},
        {key::kNumpad1, key::kNumpad1}, {key::kNumpad2, key::kNumpad2},
        {key::kNumpad3, key::kNumpad3}, {key::kNumpad4, key::kNumpad4},
        {key::k1, key::kNumpad1},     {key::k2, key::kNumpad2},
        {key::k3, key::kNumpad3},     {key::k4, key::kNumpad4},
        {key::kReturn, key::kReturn}, {key::kNumpadEnter, key::kReturn},
        {key::kEscape, key::kEscape},
    };
    return config;
}

std::vector<std::string> CheckInputConfig(const InputConfig& config) {
    std::vector<std::string> problems;
    auto number = [&](const char* name, double value, double low, double high) {
        if (std::isfinite(value) && value >= low && value <= high) return;
        char text[160];
        std::snprintf(text, sizeof text, "%s %g is outside %g to %g", name, value, low, high);
        problems.push_back(text);
    };
    for (const KeyBinding& b : config.keys) {
        if (b.key == 0 || b.gameKey == 0) {
            char text[96];
            std::snprintf(text, sizeof text, "keys: the binding 0x%02X to 0x%02X has key code 0, it is left out",
                          b.key, b.gameKey);
            problems.push_back(text);
        }
    }
    number("mouse.sensitivity", config.mouse.sensitivity, kMinSensitivity, kMaxSensitivity);
    const ControllerConfig& c = config.controller;
    number("controller.deadZone", c.deadZone, 0, kAxisMax);
    number("controller.crosshairSpeed", c.crosshairSpeed, 0, kMaxCrosshairSpeed);
    number("controller.crosshairAcceleration", c.crosshairAcceleration, kMinAcceleration, kMaxAcceleration);
    number("controller.triggerThreshold", c.triggerThreshold, 0, kAxisMax);
    const std::pair<const char*, const std::string*> buttons[] = {
        {"fire", &c.fire},         {"load", &c.load},       {"weapon_prev", &c.weapon_prev},
        {"weapon_next", &c.weapon_next}, {"weapon1", &c.weapon1}, {"weapon2", &c.weapon2},
        {"weapon3", &c.weapon3},   {"weapon4", &c.weapon4}, {"start", &c.start},
        {"quit", &c.quit},
    };
    for (const auto& [field, name] : buttons) {
        if (!name->empty() && PadControlFromName(*name).kind == PadControl::kNone)
            problems.push_back("controller." + std::string(field) + ": \"" + *name +
                               "\" is no button or axis of a controller");
    }
    const std::pair<const char*, const std::string*> axes[] = {
        {"walk_x", &c.walk_x}, {"walk_y", &c.walk_y}, {"aim_x", &c.aim_x}, {"aim_y", &c.aim_y}};
    for (const auto& [field, name] : axes) {
        if (!name->empty() && PadControlFromName(*name).kind != PadControl::kAxis)
            problems.push_back("controller." + std::string(field) + ": \"" + *name +
                               "\" is no axis of a controller");
    }
    return problems;
}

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
    if (!focused || !mouseAcquired || !config_.mouse.wheelWeapons) return;
    WeaponStep(-notches);
}

void InputState::WeaponStep(int steps) {
    if (!focused || steps == 0) return;
    const int from = pendingWeapon >= 0 ? pendingWeapon : weapon;
    pendingWeapon = ((from + steps) % 4 + 4) % 4;
}

void InputState::SetPad(uint32_t held, int32_t aimX, int32_t aimY) {
    if (!focused) {
        held = 0;
        aimX = aimY = 0;
    }
    const uint32_t pressed = held & ~padHeld;
    padHeld = held;
    padPressed |= pressed;
    padAimX = aimX;
    padAimY = aimY;
    if (pressed & PadBit(PadAction::WeaponNext)) WeaponStep(1);
    if (pressed & PadBit(PadAction::WeaponPrev)) WeaponStep(-1);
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
    padHeld = 0;
    padPressed = 0;
    padAimX = padAimY = 0;
    pendingWeapon = -1;
    carryX_ = carryY_ = 0;
    if (mouseAcquired) {
        mouseAcquired = false;
        if (onMouseGrab) onMouseGrab(false);
    }
}

void InputState::SetConfig(const InputConfig& config) {
    config_ = Sanitized(config);
    // Bindings that were all left out still bind: no key shows.
    bindKeys_ = !config.keys.empty();
}

void InputState::ReadKeyboard(uint8_t out[256]) {
    if (!bindKeys_) {
        for (size_t i = 0; i < 256; ++i) out[i] = keys[i] | keysPressed[i];
    } else {
        std::memset(out, 0, 256);
        for (const KeyBinding& b : config_.keys) {
            if ((keys[b.key] | keysPressed[b.key]) & 0x80) out[b.gameKey] = 0x80;
        }
    }
    keysPressed.fill(0);

    const uint32_t pad = (padHeld | padPressed) & kPadKeyboardBits;
    for (const auto& [action, code] : kPadKeys) {
        if (pad & PadBit(action)) out[code] = 0x80;
    }
    padPressed &= ~kPadKeyboardBits;

    if (pendingWeapon >= 0) {
        out[kWeaponKeys[pendingWeapon]] = 0x80;
        pendingWeapon = -1;
    }
    for (int w = 0; w < 4; ++w) {
        if (out[kWeaponKeys[w]] & 0x80) weapon = w;
    }
}

void InputState::ReadMouse(MouseState* out) {
    uint8_t buttons = mouseButtons | mousePressed;
    if (config_.mouse.swapButtons) buttons = static_cast<uint8_t>(((buttons & 1) << 1) | ((buttons & 2) >> 1));
    const uint32_t pad = (padHeld | padPressed) & kPadMouseBits;
    if (pad & PadBit(PadAction::Fire)) buttons |= 1;
    if (pad & PadBit(PadAction::Load)) buttons |= 2;
    padPressed &= ~kPadMouseBits;

    // The controller's aim, for the time since the last read.
    double ticks = 1.0;
    if (clockMs) {
        const uint64_t now = clockMs();
        const uint64_t elapsed = now >= lastMouseReadMs_ ? now - lastMouseReadMs_ : 0;
        lastMouseReadMs_ = now;
        ticks = std::min(double(elapsed) / double(kInputTickMs), kMaxAimTicks);
    }
    double aimX = 0;
    double aimY = 0;
    const ControllerConfig& c = config_.controller;
    const double x = std::clamp(padAimX / double(kAxisMax), -1.0, 1.0);
    const double y = std::clamp(padAimY / double(kAxisMax), -1.0, 1.0);
    const double tilt = std::min(std::hypot(x, y), 1.0);
    const double dead = c.deadZone / double(kAxisMax);
    if (tilt > dead && dead < 1.0) {
        // Beyond the dead zone the speed rises from 0 along the curve.
        const double beyond = (tilt - dead) / (1.0 - dead);
        const double speed = c.crosshairSpeed * std::pow(beyond, double(c.crosshairAcceleration)) * ticks;
        const double norm = std::hypot(x, y);
        aimX = x / norm * speed;
        aimY = y / norm * speed;
    }

    const double sensitivity = config_.mouse.sensitivity;
    auto take = [](double* carry, double add) {
        constexpr double kLimit = std::numeric_limits<int32_t>::max();
        const double total = std::clamp(*carry + add, -kLimit, kLimit);
        const double whole = std::trunc(total);
        *carry = total - whole;
        return static_cast<int32_t>(whole);
    };
    out->lX = take(&carryX_, mouseDx * sensitivity + aimX);
    out->lY = take(&carryY_, mouseDy * sensitivity + aimY);
    out->lZ = 0;
    out->rgbButtons[0] = (buttons & 1) ? 0x80 : 0;
    out->rgbButtons[1] = (buttons & 2) ? 0x80 : 0;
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
    if (afterLoss) return;
    keysPressed.fill(0);
    padPressed &= ~kPadKeyboardBits;
}

void InputState::OnMouseAcquired() {
    // Movement and clicks made before the acquire are not reported.
    mouseAcquired = true;
    mouseDx = 0;
    mouseDy = 0;
    mousePressed = 0;
    padPressed &= ~kPadMouseBits;
    carryX_ = carryY_ = 0;
    if (clockMs) lastMouseReadMs_ = clockMs();
    if (onMouseGrab) onMouseGrab(true);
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

bool SetInputConfig(const InputConfig& config) {
    auto* target = dynamic_cast<ConfigurableInput*>(&Input());
    if (target == nullptr) return false;
    target->SetInputConfig(config);
    return true;
}

bool SetInputPaused(bool paused) {
    auto* target = dynamic_cast<ConfigurableInput*>(&Input());
    if (target == nullptr) return false;
    target->SetInputPaused(paused);
    return true;
}

}  // namespace plat
