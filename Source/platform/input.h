// Polled keyboard and relative mouse with exclusive-foreground rules, shared
// by every backend. The backend feeds InputState from its events (SDL, the
// browser) or from test calls (headless); devices read it. Main thread only.
//
// Between the physical devices and what the game reads sits the input
// configuration: key bindings, mouse sensitivity, wheel and button choices,
// and the game controller, which feeds the same keyboard snapshot and mouse
// state as the keyboard and the mouse.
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
// Configuration

// One physical key standing for one of the game's keys (both key codes of the
// key table).
struct KeyBinding {
    uint8_t key;      // the key pressed
    uint8_t gameKey;  // the key the game sees down
};

struct MouseConfig {
    // Factor on the movement, 0.1 to 10; fractions of a unit carry over to
    // the next read.
    float sensitivity = 1.0f;
    // A wheel notch selects the next (down) or previous (up) weapon.
    bool wheelWeapons = true;
    // The left button loads and the right one fires.
    bool swapButtons = false;
};

// The game controller (any pad SDL knows a mapping for). Controls are named
// as SDL names them: buttons a, b, x, y, back, guide, start, leftstick,
// rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright,
// misc1, paddle1..4, touchpad; axes leftx, lefty, rightx, righty,
// lefttrigger, righttrigger. A button action may name an axis (pressed beyond
// triggerThreshold; "-lefty" for the negative side). An empty name leaves the
// action unbound.
struct ControllerConfig {
    int32_t deadZone = 8000;            // 0 to 32767, of the sticks
    float crosshairSpeed = 12.0f;       // pixels per tick at full tilt
    float crosshairAcceleration = 1.5f; // exponent of the response curve, 0.2 to 5
    int32_t triggerThreshold = 8000;    // 0 to 32767

    std::string fire = "righttrigger";   // the left mouse button
    std::string load = "lefttrigger";    // the right mouse button
    std::string weapon_prev = "leftshoulder";
    std::string weapon_next = "rightshoulder";
    std::string weapon1 = "a";  // keypad 1
    std::string weapon2 = "b";  // keypad 2
    std::string weapon3 = "x";  // keypad 3
    std::string weapon4 = "y";  // keypad 4
    std::string start = "start";  // Enter
    std::string quit = "back";    // Escape
    // Axes: the walk stick works as the arrow keys (the d-pad always does
    // too), the aim stick moves the crosshair.
    std::string walk_x = "leftx";
    std::string walk_y = "lefty";
    std::string aim_x = "rightx";
    std::string aim_y = "righty";
};

// A controller's button or axis by SDL's name for it ("a", "leftx"), with a
// sign in front for one side of an axis ("-lefty"): a button action pressed by
// that side, or an axis turned the other way round.
struct PadControl {
    enum Kind : uint8_t { kNone, kButton, kAxis };
    Kind kind = kNone;
    int index = 0;  // SDL's button or axis number
    int sign = 1;
};
// kNone for an empty or unknown name.
PadControl PadControlFromName(const std::string& name);

struct InputConfig {
    // The game's snapshot has gameKey down while any key bound to it is down,
    // and shows no other key. Empty: every key stands for itself.
    std::vector<KeyBinding> keys;
    MouseConfig mouse;
    ControllerConfig controller;
};

// The bindings the program uses unless told otherwise: arrows and W/A/S/D
// walk, keypad 1-4 and the top row's 1-4 choose the weapons, Return and
// Keypad Enter start, Escape quits; the mouse and controller defaults above.
InputConfig DefaultInputConfig();

// What is wrong with a configuration, one sentence each (empty when
// nothing). Installing it anyway brings numbers into their range and leaves
// unknown controls and bindings of key code 0 unbound.
std::vector<std::string> CheckInputConfig(const InputConfig& config);

// Installs the configuration on the input service in use (call it after
// Install); it applies from the next read on. False when that service takes
// no configuration. Until it is called, the SDL backend uses
// DefaultInputConfig() and the headless backend InputConfig{} (keys as
// themselves).
bool SetInputConfig(const InputConfig& config);

// The game is paused (true) or goes on (false): mouse movement made while
// paused is dropped, so going on brings no jump of the crosshair. Keys still
// count (Escape quits from a pause). False when the service in use takes no
// configuration.
bool SetInputPaused(bool paused);

// An input service that takes a configuration.
class ConfigurableInput {
public:
    virtual ~ConfigurableInput() = default;
    virtual void SetInputConfig(const InputConfig& config) = 0;
    virtual void SetInputPaused(bool paused) = 0;
};

// ---------------------------------------------------------------------------
// State

// What a game controller reports, as the game's controls.
enum class PadAction : uint8_t {
    Fire, Load, WeaponPrev, WeaponNext,
    Weapon1, Weapon2, Weapon3, Weapon4,
    Start, Quit, Up, Down, Left, Right,
    Count
};
constexpr uint32_t PadBit(PadAction action) { return 1u << static_cast<unsigned>(action); }

// The mouse read's time unit: one tick of the game.
constexpr uint64_t kInputTickMs = 50;
// At most this many ticks of controller aiming are added by one read.
constexpr double kMaxAimTicks = 2.0;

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

    // The controllers' actions held now and pressed since the read that
    // reports them, and the aim stick (-32768..32767 each way).
    uint32_t padHeld = 0;
    uint32_t padPressed = 0;
    int32_t padAimX = 0;
    int32_t padAimY = 0;

    // The weapon chosen last through the input (0..3): the highest weapon
    // key in the last keyboard snapshot that had one, as the game decides.
    int weapon = 0;
    // A weapon chosen by the wheel or the shoulder buttons, delivered as its
    // key by the next keyboard read; -1 for none.
    int pendingWeapon = -1;

    // Milliseconds of a steady clock, for the controller's aiming speed; when
    // empty every mouse read counts as one tick.
    std::function<uint64_t()> clockMs;

    // Called with true when a mouse becomes acquired while focused, false
    // when it stops being so (the SDL backend grabs the pointer).
    std::function<void(bool)> onMouseGrab;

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
    void KeyUp(uint8_t code) { keys[code] = 0; }
    void ButtonDown(uint8_t bit);
    void ButtonUp(uint8_t bit) { mouseButtons = static_cast<uint8_t>(mouseButtons & ~bit); }
    void AddMouseMotion(int32_t dx, int32_t dy);
    // Whether movement reported now counts (the rule AddMouseMotion keeps).
    bool TakesMotion() const { return focused && mouseAcquired && !paused; }
    // Wheel notches, positive away from the user (SDL's sense): each one
    // chooses the previous weapon, each one toward the user the next, while
    // the wheel chooses weapons and a mouse is acquired.
    void Wheel(int notches);
    // Moves the chosen weapon by steps (wrapping), for the next keyboard read.
    void WeaponStep(int steps);
    // The controllers' state now: held actions (PadBit) and the aim stick.
    void SetPad(uint32_t held, int32_t aimX, int32_t aimY);
    void FocusLost();
    void FocusGained() { focused = true; }

    void SetConfig(const InputConfig& config);
    const InputConfig& Config() const { return config_; }

    // What the devices hand the game.
    void ReadKeyboard(uint8_t out[256]);
    void ReadMouse(MouseState* out);
    // afterLoss: the keyboard was lost with the focus and is taken up again.
    void OnKeyboardAcquired(bool afterLoss);
    void OnMouseAcquired();

private:
    InputConfig config_;
    bool bindKeys_ = false;
    double carryX_ = 0;  // fractions of a unit not reported yet
    double carryY_ = 0;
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
// the browser): the game's devices read that state, and the configuration
// and the pause go to it.
class StateInputService : public InputService, public ConfigurableInput {
public:
    explicit StateInputService(std::shared_ptr<InputState> state) : state_(std::move(state)) {}
    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) override;
    void SetInputConfig(const InputConfig& config) override { state_->SetConfig(config); }
    void SetInputPaused(bool paused) override { state_->paused = paused; }

protected:
    std::shared_ptr<InputState> state_;
};

}  // namespace plat
