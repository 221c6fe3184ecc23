// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one translation of input, fed as the desktop feeds it (SDL events) and
// as the page feeds it (DOM events): the same key, button, wheel and focus
// sequences give the same keyboard snapshot, mouse state and key presses for
// the window, through the controls the program installs. A pad is SDL's
// game controller on the desktop and the Gamepad API's standard mapping in
// the page.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/Controls.h"
#include "input/KeyTable.h"
#include "platform/input.h"
#include "platform/input_events.h"
#include "platform/sdl/sdl_context.h"
#include "platform/web/dom_codes.h"
#include "platform/web/standard_pad.h"
#include "support/InputHelpers.h"

namespace {

// A physical key as each source names it.
struct Key {
    // Both members must mean the same physical key, or the two routes would be fed different input
    // and a case would fail for no fault of the translation.
    SDL_Scancode scancode;
    // The value of the DOM event's code property, which names a position on the keyboard and not
    // the letter typed, just as a scancode does.
    const char* dom;
};
constexpr Key kKeyW{SDL_SCANCODE_W, "KeyW"};
constexpr Key kKeyD{SDL_SCANCODE_D, "KeyD"};
constexpr Key kKey3{SDL_SCANCODE_3, "Digit3"};
constexpr Key kKeyUp{SDL_SCANCODE_UP, "ArrowUp"};
constexpr Key kKeyEnter{SDL_SCANCODE_RETURN, "Enter"};
constexpr Key kKeyPadEnter{SDL_SCANCODE_KP_ENTER, "NumpadEnter"};
constexpr Key kKeyEscape{SDL_SCANCODE_ESCAPE, "Escape"};
constexpr Key kKeyF12{SDL_SCANCODE_F12, "F12"};
constexpr Key kKeyP{SDL_SCANCODE_P, "KeyP"};
constexpr Key kKeyAltLeft{SDL_SCANCODE_LALT, "AltLeft"};

// One thing the player does.
struct Step {
    // kRead is no input: it makes the game read its devices at that point, which matters because a
    // tap is kept only until the next read.
    enum Kind { kKeyDown, kKeyRepeat, kKeyUp, kButtonDown, kButtonUp, kWheel, kMotion, kFocus, kRead, kPadButton,
                kPadAxis };
    Kind kind;
    Key key{};
    // The modifier as the event reports it. It does not follow from an earlier Alt press, so a
    // step made while Alt is held has to set it.
    bool alt = false;
    // For the pad steps this is SDL's button or axis number, on both routes; the page's route
    // converts it.
    int value = 0;   // button: 1 left, 2 right; wheel: notches away from the user; focus: 1 gained
    // For a pad button 1 means pressed and 0 released.
    int value2 = 0;  // motion: dy; pad: the axis's value
};
Step Down(Key k, bool alt = false) { return Step{Step::kKeyDown, k, alt}; }
Step Repeat(Key k) { return Step{Step::kKeyRepeat, k}; }
Step Up(Key k, bool alt = false) { return Step{Step::kKeyUp, k, alt}; }
Step ButtonDown(int button) { return Step{Step::kButtonDown, {}, false, button}; }
Step ButtonUp(int button) { return Step{Step::kButtonUp, {}, false, button}; }
Step Wheel(int notches) { return Step{Step::kWheel, {}, false, notches}; }
Step Motion(int dx, int dy) { return Step{Step::kMotion, {}, false, dx, dy}; }
Step Focus(bool gained) { return Step{Step::kFocus, {}, false, gained ? 1 : 0}; }
Step Read() { return Step{Step::kRead}; }
Step PadButton(SDL_GameControllerButton b, bool down) { return Step{Step::kPadButton, {}, false, b, down}; }
Step PadAxis(SDL_GameControllerAxis a, int value) { return Step{Step::kPadAxis, {}, false, a, value}; }

// What the game and the window saw at the last read.
struct Seen {
    // The codes the game reads after the controls have done their work, not the physical keys: W
    // shows up here as DIK_UP.
    std::set<int> keys;
    int32_t dx = 0, dy = 0;
    uint8_t left = 0, right = 0;
    // Grows over the whole run, while the other members are overwritten at each read. The second
    // number holds the modifiers.
    std::vector<std::pair<int, LPARAM>> windowKeys;  // every key press the window heard of
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    // Lets gtest print both sides of a failed comparison. The buttons are cast to int because a
    // uint8_t would be written as a character.
    out << "keys " << ::testing::PrintToString(s.keys) << " motion " << s.dx << "," << s.dy << " buttons "
        << int(s.left) << "," << int(s.right) << " window " << ::testing::PrintToString(s.windowKeys);
    return out;
}

// The shared translator over an input state read through the default
// controls, with a keyboard and a mouse acquired; one pad plugged in.
class Translation {
public:
    // Both routes must use this id, since it is the pad the constructor announces.
    static constexpr int kPad = 7;

    Translation() {
        // The window has the focus before the devices are acquired, so a run starts with the game
        // in front; a case about another window begins with its own focus loss.
        state_->focused = true;
        state_->SetControls(std::make_shared<CControls>());
        // Needed only to open the two devices. It is gone when the constructor ends, while the
        // devices live on as members.
        plat::StateInputSystem system(state_);
        OpenKeyboardAndMouse(system, &keyboard_, &mouse_);
        AcquireKeyboardAndMouse(*keyboard_, *mouse_);
        events_.Handle(plat::InputEvent::PadAdded(kPad));
    }

    void Handle(const plat::InputEvent& e) {
        // The translator updates the shared state and hands back what the window should hear, if
        // anything. Only plain key presses are noted; a repeat or a release must not add to the
        // list.
        const std::optional<plat::WindowKey> key = events_.Handle(e);
        if (key && key->kind == plat::WindowKey::Kind::kKey) seen_.windowKeys.emplace_back(key->code, key->mods);
    }

    void Read() {
        // A focus loss makes the devices lost: the game acquires them again.
        uint8_t keys[256];
        // After a focus loss the first call fails, so the device is acquired and read a second
        // time within the same step. Keyboard and mouse are separate devices and each needs this.
        if (keyboard_->GetDeviceState(256, keys) != S_OK) {
            keyboard_->Acquire();
            keyboard_->GetDeviceState(256, keys);
        }
        plat::MouseState m{};
        if (mouse_->GetDeviceState(sizeof m, &m) != S_OK) {
            mouse_->Acquire();
            mouse_->GetDeviceState(sizeof m, &m);
        }
        // The leading :: picks the helper that takes a key array; inside this namespace the plain
        // name would find the step builder above.
        seen_.keys = ::Down(keys);
        seen_.dx = m.lX;
        seen_.dy = m.lY;
        seen_.left = m.rgbButtons[0];
        seen_.right = m.rgbButtons[1];
    }

    Seen Final() {
        // One more read after the last step, so a case is judged by what that read sees. A tap
        // with no read after it is still found here, while an explicit Read() step uses it up
        // first.
        Read();
        return seen_;
    }

private:
    // Must stay declared before the translator: members are initialised in the order of
    // declaration, and the translator is built from this pointer.
    std::shared_ptr<plat::InputState> state_ = std::make_shared<plat::InputState>();
    plat::InputTranslator events_{state_};
    std::unique_ptr<plat::InputDevice> keyboard_;
    std::unique_ptr<plat::InputDevice> mouse_;
    Seen seen_;
};

// The desktop: each step as the SDL event SDL would deliver.
Seen ThroughSdl(const std::vector<Step>& steps) {
    Translation t;
    for (const Step& s : steps) {
        // Zeroed for each step, so a field the switch does not set cannot carry over from the step
        // before.
        SDL_Event e{};
        switch (s.kind) {
        case Step::kKeyDown:
        case Step::kKeyRepeat:
        case Step::kKeyUp:
            e.type = s.kind == Step::kKeyUp ? SDL_KEYUP : SDL_KEYDOWN;
            // SDL has no event type for a repeat: it is a key-down with this flag set.
            e.key.repeat = s.kind == Step::kKeyRepeat;
            e.key.keysym.scancode = s.key.scancode;
            e.key.keysym.mod = s.alt ? KMOD_LALT : KMOD_NONE;
            break;
        case Step::kButtonDown:
        case Step::kButtonUp:
            e.type = s.kind == Step::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = s.value == 1 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
            break;
        case Step::kWheel:
            e.type = SDL_MOUSEWHEEL;
            // Passed on as it is, since SDL too counts away from the user as positive.
            e.wheel.y = s.value;
            break;
        case Step::kMotion:
            e.type = SDL_MOUSEMOTION;
            e.motion.xrel = s.value;
            e.motion.yrel = s.value2;
            break;
        case Step::kFocus:
            e.type = SDL_WINDOWEVENT;
            e.window.event = s.value ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
            break;
        case Step::kPadButton:
            e.type = s.value2 ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.which = Translation::kPad;
            e.cbutton.button = Uint8(s.value);
            break;
        case Step::kPadAxis:
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.which = Translation::kPad;
            e.caxis.axis = Uint8(s.value);
            e.caxis.value = Sint16(s.value2);
            break;
        case Step::kRead:
            t.Read();
            // Continues the loop over the steps: a read is not an event and must not reach the
            // translation below.
            continue;
        }
        const std::optional<plat::InputEvent> neutral = plat::InputEventFromSdl(e);
        // Each step here has to have a translation. A missing one is recorded as a failure, and
        // the test below keeps the empty optional from being read.
        EXPECT_TRUE(neutral) << "step " << int(s.kind);
        if (neutral) t.Handle(*neutral);
    }
    return t.Final();
}

// The standard mapping's button for an SDL button, and its analogue value.
void SetStandardButton(plat::StandardPad* pad, int sdlButton, bool down) {
    // The two numberings agree for the first four buttons and then part: the d-pad's up is 11 in
    // SDL and 12 in the standard mapping. 6 and 7 are left out because they are the triggers,
    // which SDL reports as axes.
    static const std::map<int, size_t> kStandard = {
        {SDL_CONTROLLER_BUTTON_A, 0},           {SDL_CONTROLLER_BUTTON_B, 1},
        {SDL_CONTROLLER_BUTTON_X, 2},           {SDL_CONTROLLER_BUTTON_Y, 3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_BACK, 8},        {SDL_CONTROLLER_BUTTON_START, 9},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 10},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 11},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 12},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 13},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 14},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 15},
        {SDL_CONTROLLER_BUTTON_GUIDE, 16},
    };
    // at() throws for a button not listed, so a new case cannot press the wrong one unnoticed.
    const size_t i = kStandard.at(sdlButton);
    pad->pressed[i] = down;
    pad->values[i] = down ? 1.0 : 0.0;
}

// The sticks are the standard mapping's axes, the triggers its buttons 6
// and 7 (their values).
void SetStandardAxis(plat::StandardPad* pad, int sdlAxis, int value) {
    if (sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // SDL's trigger range of 0 to 32767 becomes 0.0 to 1.0, so 20000 is about 0.61. Any pull
        // above 0 also marks the button as pressed.
        const size_t i = sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 6 : 7;
        pad->values[i] = value / 32767.0;
        pad->pressed[i] = value > 0;
    } else {
        // The number can be used as the index because both sides order the sticks alike: left x,
        // left y, right x, right y. -32767 becomes -1.0 and 4000 about 0.12.
        pad->axes[size_t(sdlAxis)] = value / 32767.0;
    }
}

// The page: each step as the DOM event the browser would deliver (the
// focus as the page's hold hands it on).
Seen ThroughDom(const std::vector<Step>& steps) {
    Translation t;
    plat::DomWheel wheel;
    // The pad as the Gamepad API reports it, read after each change.
    plat::StandardPad pad{Translation::kPad, std::vector<bool>(plat::kStandardButtons),
                          std::vector<double>(plat::kStandardButtons), std::vector<double>(plat::kStandardAxes)};
    plat::StandardPads pads;
    // Update takes the pad's whole state and returns events. The idle pad goes in once before the
    // first step, so that the later calls start from a pad already known.
    for (const plat::InputEvent& e : pads.Update({pad})) t.Handle(e);
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::kKeyDown:
        case Step::kKeyRepeat:
        case Step::kKeyUp: {
            plat::DomKey key;
            key.code = s.key.dom;
            key.down = s.kind != Step::kKeyUp;
            key.repeat = s.kind == Step::kKeyRepeat;
            key.alt = s.alt;
            t.Handle(plat::InputEventFromDomKey(key));
            break;
        }
        case Step::kButtonDown:
        case Step::kButtonUp:
            // The DOM numbers the buttons 0 left, 1 middle and 2 right.
            t.Handle(plat::InputEventFromDomButton(s.value == 1 ? 0 : 2, s.kind == Step::kButtonDown));
            break;
        // The sign is turned round: Wheel(-1), a notch toward the user, is a deltaY of 100, and
        // Notches has to bring it back to -1.
        case Step::kWheel:
            // deltaY: 100 pixels a notch, positive toward the user.
            t.Handle(plat::InputEvent::Wheel(wheel.Notches(-100.0 * s.value, plat::DomWheel::kPixel)));
            break;
        case Step::kMotion:
            t.Handle(plat::InputEvent::Motion(s.value, s.value2));  // movementX/Y under pointer lock
            break;
        case Step::kFocus:
            t.Handle(plat::InputEvent::Focus(s.value != 0));
            break;
        case Step::kRead:
            t.Read();
            break;
        case Step::kPadButton:
            // Only the one button changes in the local pad; the whole pad is then handed over
            // again, as a page polling it would do.
            SetStandardButton(&pad, s.value, s.value2 != 0);
            for (const plat::InputEvent& e : pads.Update({pad})) t.Handle(e);
            break;
        case Step::kPadAxis:
            SetStandardAxis(&pad, s.value, s.value2);
            for (const plat::InputEvent& e : pads.Update({pad})) t.Handle(e);
            break;
        }
    }
    return t.Final();
}

struct Case {
    const char* what;
    std::vector<Step> steps;
    // Filled by position in the table: keys, dx, dy, left, right, window keys. One expectation
    // serves both routes.
    Seen want;
};

using W = std::vector<std::pair<int, LPARAM>>;

// Weapons run from 1 to 4 and wrap: from 1, two notches away go to 4 and then 3; from 3, two
// toward the user go to 4 and then 1. Stick and mouse add up: a fully pushed right stick gives 12
// in one read, and with the mouse's 3 that makes 15. A left stick at 4000 of 32767 stays inside
// the dead zone, so only its x axis walks. The window list still holds presses made without the
// focus, though the game sees none of them.
const Case kCases[] = {
    {"W walks up, the window hears of W", {Down(kKeyW)}, {{DIK_UP}, 0, 0, 0, 0, W{{DIK_W, 0}}}},
    {"the arrow and W hold one action", {Down(kKeyW), Down(kKeyUp), Up(kKeyW)}, {{DIK_UP}, 0, 0, 0, 0, W{{DIK_W, 0}, {DIK_UP, 0}}}},
    {"a tap between two reads is read once", {Down(kKeyD), Up(kKeyD)}, {{DIK_RIGHT}, 0, 0, 0, 0, W{{DIK_D, 0}}}},
    {"... and only once", {Down(kKeyD), Up(kKeyD), Read()}, {{}, 0, 0, 0, 0, W{{DIK_D, 0}}}},
    {"the top row's 3 is the third weapon", {Down(kKey3)}, {{DIK_NUMPAD3}, 0, 0, 0, 0, W{{DIK_3, 0}}}},
    {"Keypad Enter starts", {Down(kKeyPadEnter)}, {{DIK_RETURN}, 0, 0, 0, 0, W{{DIK_NUMPADENTER, 0}}}},
    {"a repeat is neither a press nor the window's", {Down(kKeyEscape), Read(), Up(kKeyEscape), Repeat(kKeyEscape)},
     {{}, 0, 0, 0, 0, W{{DIK_ESCAPE, 0}}}},
    {"Alt+Enter is the window's, not the game's start",
     {Down(kKeyAltLeft), Down(kKeyEnter, true), Up(kKeyEnter, true), Up(kKeyAltLeft)},
     {{}, 0, 0, 0, 0, W{{DIK_LMENU, 0}, {DIK_RETURN, plat::kModAlt}}}},
    {"Enter alone starts", {Down(kKeyEnter)}, {{DIK_RETURN}, 0, 0, 0, 0, W{{DIK_RETURN, 0}}}},
    {"the program's keys are the window's only", {Down(kKeyF12), Down(kKeyP)},
     {{}, 0, 0, 0, 0, W{{DIK_F12, 0}, {DIK_P, 0}}}},
    {"a notch toward the user is the next weapon", {Wheel(-1)}, {{DIK_NUMPAD2}, 0, 0, 0, 0, {}}},
    {"two notches away from weapon 1 wrap to 3", {Wheel(1), Wheel(1)}, {{DIK_NUMPAD3}, 0, 0, 0, 0, {}}},
    {"the wheel goes on from the key's weapon", {Down(kKey3), Up(kKey3), Read(), Wheel(-1)},
     {{DIK_NUMPAD4}, 0, 0, 0, 0, W{{DIK_3, 0}}}},
    {"4 wraps to 1", {Down(kKey3), Up(kKey3), Read(), Wheel(-1), Read(), Wheel(-1)},
     {{DIK_NUMPAD1}, 0, 0, 0, 0, W{{DIK_3, 0}}}},
    {"buttons and movement", {ButtonDown(1), Motion(5, -3), Motion(2, 1), ButtonDown(2), ButtonUp(2)},
     {{}, 7, -2, 0x80, 0x80, {}}},
    {"a focus loss releases everything and drops a notch not read",
     {Down(kKeyW), ButtonDown(1), Wheel(-1), Focus(false), Focus(true)}, {{}, 0, 0, 0, 0, W{{DIK_W, 0}}}},
    {"presses for another window are not the game's",
     {Focus(false), Down(kKeyD), ButtonDown(2), Motion(9, 9), Focus(true)}, {{}, 0, 0, 0, 0, W{{DIK_D, 0}}}},
    {"pressed again after the focus came back, a key counts",
     {Down(kKeyD), Focus(false), Focus(true), Read(), Up(kKeyD), Down(kKeyD)},
     {{DIK_RIGHT}, 0, 0, 0, 0, W{{DIK_D, 0}, {DIK_D, 0}}}},
    {"pad: y is the fourth weapon, the d-pad walks",
     {PadButton(SDL_CONTROLLER_BUTTON_Y, true), PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true)},
     {{DIK_NUMPAD4, DIK_UP}, 0, 0, 0, 0, {}}},
    {"pad: the right shoulder steps from the wheel's weapon",
     {Wheel(-1), Read(), PadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true)},
     {{DIK_NUMPAD3}, 0, 0, 0, 0, {}}},
    {"pad: the right trigger fires, the stick aims with the mouse",
     {PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), Motion(3, 0)},
     {{}, 15, 0, 0x80, 0, {}}},
    {"pad: held through a focus loss, released until pressed again",
     {PadButton(SDL_CONTROLLER_BUTTON_START, true), Focus(false), Focus(true)}, {{}, 0, 0, 0, 0, {}}},
    {"pad: the left stick walks past the dead zone, the left trigger loads, the left shoulder steps back",
     {PadAxis(SDL_CONTROLLER_AXIS_LEFTX, -32767), PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 4000),
      PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000), PadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)},
     {{DIK_LEFT, DIK_NUMPAD4}, 0, 0, 0, 0x80, {}}},
    {"pad: back quits, start starts",
     {PadButton(SDL_CONTROLLER_BUTTON_BACK, true), PadButton(SDL_CONTROLLER_BUTTON_START, true)},
     {{DIK_ESCAPE, DIK_RETURN}, 0, 0, 0, 0, {}}},
};

TEST(InputTranslation, TheDesktopAndThePageGiveTheSameSnapshot) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Seen sdl = ThroughSdl(c.steps);
        // Each route is compared with the written expectation and not just with the other, so a
        // mistake common to both still fails. Each run builds its own Translation, so nothing
        // carries over between routes or cases.
        EXPECT_EQ(sdl, c.want) << "SDL";
        EXPECT_EQ(ThroughDom(c.steps), c.want) << "DOM";
    }
}

}  // namespace
