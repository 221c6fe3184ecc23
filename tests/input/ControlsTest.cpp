// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The controls between the held state of the devices and what the game
// reads, as the game runs them (installed on the platform's input, read
// through the game's devices): key bindings, mouse sensitivity, the wheel,
// swapped buttons, the controller's uses and aiming, and the release of
// everything when the focus goes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "input/Controls.h"
#include "input/KeyTable.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "support/InputHelpers.h"

namespace {

constexpr uint8_t kW = 0x11, kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21, kQ = 0x10, kSpace = 0x39;
constexpr uint8_t kTop1 = 0x02, kTop2 = 0x03, kTop4 = 0x05;

ControlsConfig Bound(std::function<void(CKeyBindings&)> bind) {
    ControlsConfig config;
    bind(config.keys);
    return config;
}

void Install(const ControlsConfig& config) { ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>(config))); }

// The headless backend with an acquired keyboard and mouse, read through
// the default controls unless a test installs others.
class HeadlessControls : public HeadlessKeyboardAndMouse {
protected:
    void InstallControls() override { Install(ControlsConfig{}); }
};

TEST_F(HeadlessControls, BindingsMakeTheSnapshot) {
    const uint8_t space = kSpace, top1 = kTop1;
    struct Case {
        const char* what;
        ControlsConfig config;
        std::vector<uint8_t> held;
        std::set<int> want;
    } cases[] = {
        {"defaults: W walks up", ControlsConfig{}, {kW}, {DIK_UP}},
        {"defaults: A and S", ControlsConfig{}, {kA, kS}, {DIK_LEFT, DIK_DOWN}},
        {"defaults: D and the right arrow", ControlsConfig{}, {kD, DIK_RIGHT}, {DIK_RIGHT}},
        {"defaults: top-row 2 is keypad 2", ControlsConfig{}, {kTop2}, {DIK_NUMPAD2}},
        {"defaults: top-row 4 is keypad 4", ControlsConfig{}, {kTop4}, {DIK_NUMPAD4}},
        {"defaults: keypad, Return, Escape", ControlsConfig{}, {DIK_NUMPAD3, DIK_RETURN, DIK_ESCAPE},
         {DIK_NUMPAD3, DIK_RETURN, DIK_ESCAPE}},
        {"defaults: Keypad Enter starts", ControlsConfig{}, {DIK_NUMPADENTER}, {DIK_RETURN}},
        {"defaults: an unbound key shows nothing", ControlsConfig{}, {kF, DIK_F12}, {}},
        {"space walks up; the arrow itself is unbound",
         Bound([&](CKeyBindings& k) { ASSERT_TRUE(k.Bind(kActionUp, &space, 1)); }), {kSpace, DIK_DOWN, DIK_UP},
         {DIK_UP, DIK_DOWN}},
        {"the arrow alone walks no more",
         Bound([&](CKeyBindings& k) { ASSERT_TRUE(k.Bind(kActionUp, &space, 1)); }), {DIK_UP}, {}},
        {"one key for two actions", Bound([&](CKeyBindings& k) {
             ASSERT_TRUE(k.Bind(kActionWeapon1, &top1, 1));
             ASSERT_TRUE(k.Bind(kActionStart, &top1, 1));
         }),
         {kTop1}, {DIK_NUMPAD1, DIK_RETURN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Install(c.config));
        uint8_t keys[256] = {};
        for (uint8_t k : c.held) keys[k] = 0x80;
        headless->SetKeys(keys);
        EXPECT_EQ(ReadKeys(), c.want);
    }
}

TEST_F(HeadlessControls, AnActionBoundToSeveralKeysStaysDownWhileAnyIsHeld) {
    Hold({DIK_UP, kW});
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});
    Hold({DIK_UP});  // W released
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});
    Hold({kW});  // the arrow released, W pressed again
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});
    Hold({});
    EXPECT_EQ(ReadKeys(), std::set<int>{});
}

TEST_F(HeadlessControls, ATapBetweenTwoReadsIsReadOnceUnderItsAction) {
    const uint8_t q = kQ;
    ASSERT_NO_FATAL_FAILURE(Install(Bound([&](CKeyBindings& k) { ASSERT_TRUE(k.Bind(kActionQuit, &q, 1)); })));
    headless->PressKey(kQ, true);
    headless->PressKey(kQ, false);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_ESCAPE});
    EXPECT_EQ(ReadKeys(), std::set<int>{});
}

TEST_F(HeadlessControls, SensitivityCarriesFractionsOver) {
    struct Case {
        float sensitivity;
        int perRead;
        int reads;
        int wantTotal;
    } cases[] = {
        {0.25f, 1, 10, 2},    {0.25f, -1, 10, -2}, {0.5f, 3, 3, 4},  {1.0f, 7, 2, 14},
        {3.0f, 1, 4, 12},     {2.5f, -1, 3, -7},
        {0.01f, 1, 20, 2},    // below the range: 0.1
        {100.0f, 1, 2, 20},   // above the range: 10
        {NAN, 5, 2, 10},      // not a number: the default 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensitivity << " x " << c.perRead);
        ControlsConfig config;
        config.fSensitivity = c.sensitivity;
        ASSERT_NO_FATAL_FAILURE(Install(config));
        ASSERT_EQ(mouse->Unacquire(), S_OK);  // a new acquire drops fractions of before
        ASSERT_EQ(mouse->Acquire(), S_OK);
        int total = 0;
        for (int i = 0; i < c.reads; ++i) {
            headless->SetMouse(c.perRead, -c.perRead, 0);
            const plat::MouseState m = ReadMouse();
            EXPECT_EQ(m.lY, -m.lX);
            total += m.lX;
        }
        EXPECT_EQ(total, c.wantTotal);
    }
}

TEST_F(HeadlessControls, AWheelNotchIsTheNextWeaponsKeyForOneRead) {
    // The controls start at weapon 1 (keypad 1). A notch toward the user is
    // the next weapon, away from them the previous one, wrapping round.
    struct Step {
        std::vector<uint8_t> held;  // keys held for this read
        int notches;                // turned before it
        std::set<int> want;
    } steps[] = {
        {{}, -1, {DIK_NUMPAD2}},
        {{}, 0, {}},  // one read only
        {{}, -1, {DIK_NUMPAD3}},
        {{}, 1, {DIK_NUMPAD2}},
        {{}, 1, {DIK_NUMPAD1}},
        {{}, 1, {DIK_NUMPAD4}},  // 1 -> 4
        {{}, -1, {DIK_NUMPAD1}},  // 4 -> 1
        {{}, -2, {DIK_NUMPAD3}},  // two notches before a read
        {{DIK_NUMPAD4}, 0, {DIK_NUMPAD4}},  // a key chose weapon 4
        {{}, -1, {DIK_NUMPAD1}},  // 4 -> 1
        {{kTop2}, 0, {DIK_NUMPAD2}},  // the top row too
        {{}, -3, {DIK_NUMPAD1}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        uint8_t keys[256] = {};
        for (uint8_t k : steps[i].held) keys[k] = 0x80;
        headless->SetKeys(keys);
        headless->TurnWheel(steps[i].notches);
        EXPECT_EQ(ReadKeys(), steps[i].want);
    }
}

TEST_F(HeadlessControls, TheWheelChoosesNothingWhenItMayNot) {
    ControlsConfig off;
    off.bWheelWeapons = false;
    ASSERT_NO_FATAL_FAILURE(Install(off));
    headless->TurnWheel(-1);
    EXPECT_EQ(ReadKeys(), std::set<int>{});

    // Only an acquired mouse turns (the title screen does not read the mouse).
    ASSERT_NO_FATAL_FAILURE(Install(ControlsConfig{}));
    ASSERT_EQ(mouse->Unacquire(), S_OK);
    headless->TurnWheel(-1);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    ASSERT_EQ(mouse->Acquire(), S_OK);
    headless->TurnWheel(-1);
    // A notch not read yet is gone with the focus.
    headless->SetFocus(false);
    headless->SetFocus(true);
    ASSERT_EQ(keyboard->GetDeviceState(256, std::vector<uint8_t>(256).data()), S_OK);  // the release
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
}

TEST_F(HeadlessControls, SwappedButtons) {
    struct Case {
        bool swap;
        uint8_t held;
        uint8_t wantLeft, wantRight;
    } cases[] = {
        {false, 1, 0x80, 0}, {false, 2, 0, 0x80}, {true, 1, 0, 0x80}, {true, 2, 0x80, 0}, {true, 3, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.swap << " " << int(c.held));
        ControlsConfig config;
        config.bSwapButtons = c.swap;
        ASSERT_NO_FATAL_FAILURE(Install(config));
        headless->SetMouse(0, 0, c.held);
        const plat::MouseState m = ReadMouse();
        EXPECT_EQ(m.rgbButtons[0], c.wantLeft);
        EXPECT_EQ(m.rgbButtons[1], c.wantRight);
    }
}

TEST_F(HeadlessControls, FocusLossReleasesTheBoundKeys) {
    Hold({kD, kTop2});
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RIGHT, DIK_NUMPAD2}));
    headless->SetFocus(false);
    uint8_t state[256];
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(Down(state), std::set<int>{});
    EXPECT_EQ(keyboard->GetDeviceState(256, state), DIERR_INPUTLOST);
    headless->SetFocus(true);
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});  // released elsewhere, not pressed again
}

TEST(ControlsConfigCheck, NamesWhatIsWrong) {
    EXPECT_TRUE(CheckControlsConfig(ControlsConfig{}).empty());

    ControlsConfig bad;
    bad.fSensitivity = 20;
    bad.nDeadZone = 40000;
    bad.pad[kPadWeapon1] = PadBinding{PadInput::kLeftY, true};  // one side of an axis: fine
    bad.pad[kPadQuit] = PadBinding{};                           // unbound: fine
    bad.pad[kPadAimX] = PadBinding{PadInput::kA};               // a button where an axis is needed
    bad.pad[kPadWalkY] = PadBinding{PadInput::kLeftY, true};    // an axis turned round: fine
    const std::vector<std::string> problems = CheckControlsConfig(bad);
    auto mentions = [&](const std::string& text) {
        for (const std::string& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
    for (const char* field : {"mouse.sensitivity 20", "controller.deadZone 40000", "takes an axis"})
        EXPECT_TRUE(mentions(field)) << field << " in " << ::testing::PrintToString(problems);
}

// ---------------------------------------------------------------------------
// The controller, its pads' state as the platform hands it up

// A pad's state with inputs held or moved (a button pressed, an axis at
// `value`).
struct PadInputs {
    std::vector<std::pair<PadInput, int>> held;
};
plat::PadReading Reading(const PadInputs& inputs) {
    plat::PadReading r;
    for (const auto& [input, value] : inputs.held) {
        if (int(input) < kPadFirstAxis) {
            r.buttons[size_t(input)] = value != 0;
        } else {
            r.axes[size_t(int(input) - kPadFirstAxis)] = int16_t(value);
        }
    }
    return r;
}

class PadControls : public ::testing::Test {
protected:
    void SetUp() override {
        state->focused = true;
        state->clockMs = [this] { return now; };
        state->SetControls(std::make_shared<CControls>());
        plat::StateInputSystem system(state);
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(system, &keyboard, &mouse));
        ASSERT_NO_FATAL_FAILURE(AcquireKeyboardAndMouse(*keyboard, *mouse));
    }
    void Pads(std::vector<PadInputs> pads) {
        std::vector<plat::PadReading> readings;
        for (const PadInputs& p : pads) readings.push_back(Reading(p));
        state->SetPads(std::move(readings));
    }
    void Pad(PadInputs inputs) { Pads({std::move(inputs)}); }
    std::set<int> ReadKeys() { return ::ReadKeys(*keyboard); }
    // A mouse read `ms` after the previous one.
    plat::MouseState ReadMouseAfter(uint64_t ms) {
        now += ms;
        return ReadMouse(*mouse);
    }
    // The crosshair's travel over `reads` reads `ms` apart with the aim stick
    // at (x, y).
    std::pair<int, int> Aim(int32_t x, int32_t y, int reads, uint64_t ms = 50) {
        Pad({{{PadInput::kRightX, x}, {PadInput::kRightY, y}}});
        int dx = 0, dy = 0;
        for (int i = 0; i < reads; ++i) {
            const plat::MouseState m = ReadMouseAfter(ms);
            dx += m.lX;
            dy += m.lY;
        }
        return {dx, dy};
    }
    void Configure(const ControlsConfig& config) {
        state->SetControls(std::make_shared<CControls>(config));
        // A new acquire starts without fractions.
        ASSERT_EQ(mouse->Unacquire(), S_OK);
        ASSERT_EQ(mouse->Acquire(), S_OK);
    }

    std::shared_ptr<plat::InputState> state = std::make_shared<plat::InputState>();
    uint64_t now = 1000;
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
};

TEST_F(PadControls, TheDefaultUsesAreTheGamesKeysAndButtons) {
    struct Case {
        const char* what;
        PadInputs inputs;
        std::set<int> keys;
        uint8_t buttons;
    } cases[] = {
        {"a", {{{PadInput::kA, 1}}}, {DIK_NUMPAD1}, 0},
        {"b", {{{PadInput::kB, 1}}}, {DIK_NUMPAD2}, 0},
        {"x", {{{PadInput::kX, 1}}}, {DIK_NUMPAD3}, 0},
        {"y", {{{PadInput::kY, 1}}}, {DIK_NUMPAD4}, 0},
        {"start", {{{PadInput::kStart, 1}}}, {DIK_RETURN}, 0},
        {"back", {{{PadInput::kBack, 1}}}, {DIK_ESCAPE}, 0},
        {"d-pad up", {{{PadInput::kDpUp, 1}}}, {DIK_UP}, 0},
        {"d-pad down", {{{PadInput::kDpDown, 1}}}, {DIK_DOWN}, 0},
        {"d-pad left", {{{PadInput::kDpLeft, 1}}}, {DIK_LEFT}, 0},
        {"d-pad right", {{{PadInput::kDpRight, 1}}}, {DIK_RIGHT}, 0},
        {"left stick left", {{{PadInput::kLeftX, -32768}}}, {DIK_LEFT}, 0},
        {"left stick down", {{{PadInput::kLeftY, 20000}}}, {DIK_DOWN}, 0},
        {"left stick diagonal", {{{PadInput::kLeftX, 30000}, {PadInput::kLeftY, -30000}}}, {DIK_RIGHT, DIK_UP}, 0},
        {"left stick inside the dead zone", {{{PadInput::kLeftX, 7000}}}, {}, 0},
        {"right trigger fires", {{{PadInput::kRightTrigger, 32767}}}, {}, 1},
        {"left trigger loads", {{{PadInput::kLeftTrigger, 9000}}}, {}, 2},
        {"a trigger inside its threshold", {{{PadInput::kRightTrigger, 7000}}}, {}, 0},
        {"guide does nothing", {{{PadInput::kGuide, 1}}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pad(c.inputs);
        EXPECT_EQ(ReadKeys(), c.keys);
        const plat::MouseState m = ReadMouseAfter(50);
        EXPECT_EQ(m.rgbButtons[0], (c.buttons & 1) ? 0x80 : 0);
        EXPECT_EQ(m.rgbButtons[1], (c.buttons & 2) ? 0x80 : 0);
        EXPECT_EQ(ReadKeys(), c.keys);  // held: down on every read
        Pad({});
        EXPECT_EQ(ReadKeys(), std::set<int>{});
        EXPECT_EQ(ReadMouseAfter(50).rgbButtons[0], 0);
    }
}

TEST_F(PadControls, APressBetweenTwoReadsIsSeenOnce) {
    Pad({{{PadInput::kStart, 1}, {PadInput::kRightTrigger, 32767}}});
    Pad({});
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_RETURN});
    EXPECT_EQ(ReadMouseAfter(50).rgbButtons[0], 0x80);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    EXPECT_EQ(ReadMouseAfter(50).rgbButtons[0], 0);
}

TEST_F(PadControls, ShouldersStepThroughTheWeaponsWithTheKeyboardAndTheWheel) {
    const PadInputs next{{{PadInput::kRightShoulder, 1}}};
    const PadInputs prev{{{PadInput::kLeftShoulder, 1}}};
    Pad(prev);  // 1 -> 4
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD4});
    EXPECT_EQ(ReadKeys(), std::set<int>{});  // held, but one step per press
    Pad({});
    Pad(next);  // 4 -> 1
    Pad({});
    state->Wheel(-1);  // and the wheel goes on from there: 2
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD2});
    state->KeyDown(DIK_NUMPAD4);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD4});
    state->KeyUp(DIK_NUMPAD4);
    Pad(next);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD1});
}

TEST_F(PadControls, TheAimStickMovesTheCrosshairAtItsSpeedPerTick) {
    // Full tilt: crosshairSpeed (12) pixels per tick, whether the game reads
    // every tick, twice a tick or every other tick.
    EXPECT_EQ(Aim(32767, 0, 10), std::make_pair(120, 0));
    EXPECT_EQ(Aim(0, -32767, 20, 25), std::make_pair(0, -120));
    EXPECT_EQ(Aim(-32767, 0, 5, 100), std::make_pair(-120, 0));
    // A long pause between reads adds at most two ticks.
    EXPECT_EQ(Aim(32767, 0, 1, 10000), std::make_pair(24, 0));
    // Diagonally no faster than straight: 12 / sqrt(2) a tick each way.
    EXPECT_EQ(Aim(32767, 32767, 10), std::make_pair(84, 84));
    // Inside the dead zone nothing moves; the zone is round, so a diagonal
    // tilt whose axes are each inside it moves.
    EXPECT_EQ(Aim(7900, 0, 10), std::make_pair(0, 0));
    EXPECT_EQ(Aim(-5000, 5000, 10), std::make_pair(0, 0));
    const auto [dx, dy] = Aim(6500, 6500, 100);
    EXPECT_GT(dx, 0);
    EXPECT_EQ(dy, dx);
}

TEST_F(PadControls, TheResponseCurve) {
    struct Case {
        int32_t deadZone;
        float acceleration;
        int32_t tilt;
        int wantPerTenTicks;
    } cases[] = {
        {0, 1.0f, 16384, 60},      // linear: half tilt, half speed
        {0, 2.0f, 16384, 30},      // squared: a quarter
        {0, 1.5f, 32767, 120},     // full tilt is full speed whatever the curve
        {16384, 1.0f, 24576, 60},  // the speed rises from the dead zone's edge
        {16384, 1.0f, 16000, 0},
        {0, 1.0f, 328, 1},         // slow movement is not lost: 0.12 a tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deadZone << " " << c.acceleration << " " << c.tilt);
        ControlsConfig config;
        config.nDeadZone = c.deadZone;
        config.fCrosshairAcceleration = c.acceleration;
        ASSERT_NO_FATAL_FAILURE(Configure(config));
        EXPECT_EQ(Aim(c.tilt, 0, 10).first, c.wantPerTenTicks);
    }
}

TEST_F(PadControls, TheStickAndTheMouseMoveTheCrosshairTogether) {
    Pad({{{PadInput::kRightTrigger, 32767}, {PadInput::kRightX, 32767}}});
    state->AddMouseMotion(5, -3);
    state->ButtonDown(2);
    const plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.lX, 17);
    EXPECT_EQ(m.lY, -3);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
}

TEST_F(PadControls, TheMappingIsRemappable) {
    ControlsConfig config;
    config.pad[kPadFire] = PadBinding{PadInput::kA};
    config.pad[kPadLoad] = PadBinding{PadInput::kLeftY, true};
    config.pad[kPadWeapon1] = PadBinding{};
    config.pad[kPadStart] = PadBinding{PadInput::kRightTrigger};
    config.pad[kPadAimX] = PadBinding{PadInput::kLeftX, true};
    config.pad[kPadWalkX] = PadBinding{PadInput::kRightX};
    config.pad[kPadWalkY] = PadBinding{};
    config.pad[kPadQuit] = PadBinding{PadInput::kGuide, true};  // no side of a button: unbound
    ASSERT_NO_FATAL_FAILURE(Configure(config));
    Pad({{{PadInput::kA, 1}, {PadInput::kGuide, 1}, {PadInput::kLeftY, -32768}, {PadInput::kRightTrigger, 32767},
          {PadInput::kLeftX, 32767}, {PadInput::kRightX, 32767}}});
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RETURN, DIK_RIGHT}));
    const plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
    EXPECT_EQ(m.lX, -12);
}

TEST_F(PadControls, OfTwoPadsEachPressesAndTheOneTiltedFurtherAims) {
    Pads({{{{PadInput::kY, 1}, {PadInput::kRightX, 10000}}}, {{{PadInput::kDpUp, 1}, {PadInput::kRightX, -32767}}}});
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_NUMPAD4, DIK_UP}));
    EXPECT_EQ(ReadMouseAfter(50).lX, -12);
}

TEST_F(PadControls, FocusLossReleasesThePad) {
    Pad({{{PadInput::kDpRight, 1}, {PadInput::kRightTrigger, 32767}, {PadInput::kRightX, 32767}}});
    state->FocusLost();
    state->FocusGained();
    ASSERT_EQ(keyboard->GetDeviceState(256, std::vector<uint8_t>(256).data()), S_OK);  // the release
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0);
    // Unfocused, nothing the pad reports is held, then or later.
    state->FocusLost();
    Pad({{{PadInput::kDpRight, 1}, {PadInput::kRightX, 32767}}});
    state->FocusGained();
    ASSERT_EQ(keyboard->GetDeviceState(256, std::vector<uint8_t>(256).data()), S_OK);
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    EXPECT_EQ(ReadMouseAfter(50).lX, 0);
}

// ---------------------------------------------------------------------------
// Fire, load and aim on keys, to play without a mouse

class KeyMouseControls : public PadControls {
protected:
    static constexpr uint8_t kI = 0x17, kJ = 0x24, kK = 0x25, kL = 0x26, kR = 0x13;
    static ControlsConfig KeysConfig() {
        ControlsConfig config;
        std::string error;
        EXPECT_TRUE(config.keys.BindNames(kActionFire, "Space", &error)) << error;
        EXPECT_TRUE(config.keys.BindNames(kActionLoad, "R", &error)) << error;
        EXPECT_TRUE(config.keys.BindNames(kActionAimUp, "I", &error)) << error;
        EXPECT_TRUE(config.keys.BindNames(kActionAimDown, "K", &error)) << error;
        EXPECT_TRUE(config.keys.BindNames(kActionAimLeft, "J", &error)) << error;
        EXPECT_TRUE(config.keys.BindNames(kActionAimRight, "L", &error)) << error;
        return config;
    }
    void Hold(std::initializer_list<uint8_t> codes) {
        for (int k = 0; k < 256; ++k) state->KeyUp(uint8_t(k));
        for (uint8_t c : codes) state->KeyDown(c);
    }
    // What `reads` game ticks 50 ms apart read with the keys held: the
    // keyboard first, then the mouse, as the game reads them.
    struct Read {
        int dx = 0, dy = 0;
        bool fire = false, load = false;
        std::set<int> keys;
    };
    Read Ticks(std::initializer_list<uint8_t> held, int reads = 10) {
        Hold(held);
        Read r;
        for (int i = 0; i < reads; ++i) {
            const std::set<int> keys = ReadKeys();
            r.keys.insert(keys.begin(), keys.end());
            const plat::MouseState m = ReadMouseAfter(50);
            r.dx += m.lX;
            r.dy += m.lY;
            r.fire = r.fire || m.rgbButtons[0] == 0x80;
            r.load = r.load || m.rgbButtons[1] == 0x80;
        }
        return r;
    }
};

TEST_F(KeyMouseControls, TheKeysAreTheButtonsAndTheAimStickAtFullTilt) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> held;
        int dx, dy;
        bool fire, load;
    } cases[] = {
        {"nothing held", {}, 0, 0, false, false},
        {"right: the crosshair speed a tick", {kL}, 120, 0, false, false},
        {"up", {kI}, 0, -120, false, false},
        {"down and left", {kK, kJ}, -84, 84, false, false},  // no faster diagonally
        {"left and right cancel", {kJ, kL}, 0, 0, false, false},
        {"fire", {kSpace}, 0, 0, true, false},
        {"load", {kR}, 0, 0, false, true},
        {"fire, load and aim at once", {kSpace, kR, kI}, 0, -120, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Configure(KeysConfig()));  // no fractions carried in
        const Read r = Ticks(c.held);
        EXPECT_EQ(r.dx, c.dx);
        EXPECT_EQ(r.dy, c.dy);
        EXPECT_EQ(r.fire, c.fire);
        EXPECT_EQ(r.load, c.load);
        // None of them is a key of the game.
        EXPECT_EQ(r.keys, std::set<int>{});
    }
}

TEST_F(KeyMouseControls, TheAimKeysFollowTheCrosshairSpeedWhateverTheStickSettings) {
    struct Case {
        float speed;
        int deadZone;
        float acceleration;
        int want;  // over ten ticks
    } cases[] = {{12, 8000, 1.5f, 120}, {30, 8000, 1.5f, 300}, {12, 32767, 1.5f, 120}, {12, 0, 4.0f, 120},
                 {0, 8000, 1.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.deadZone << " " << c.acceleration);
        ControlsConfig config = KeysConfig();
        config.fCrosshairSpeed = c.speed;
        config.nDeadZone = c.deadZone;
        config.fCrosshairAcceleration = c.acceleration;
        ASSERT_NO_FATAL_FAILURE(Configure(config));
        EXPECT_EQ(Ticks({kL}).dx, c.want);
    }
}

TEST_F(KeyMouseControls, TheKeysAddToTheMouseAndAreNotSwapped) {
    ControlsConfig config = KeysConfig();
    config.bSwapButtons = true;
    ASSERT_NO_FATAL_FAILURE(Configure(config));
    Hold({kSpace, kL});
    ReadKeys();
    state->AddMouseMotion(5, -3);
    const plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.lX, 17);
    EXPECT_EQ(m.lY, -3);
    EXPECT_EQ(m.rgbButtons[0], 0x80);  // the fire key fires, swapped or not
    EXPECT_EQ(m.rgbButtons[1], 0);
}

TEST_F(KeyMouseControls, FocusLossReleasesThemBeforeTheNextKeyboardRead) {
    ASSERT_NO_FATAL_FAILURE(Configure(KeysConfig()));
    Hold({kSpace, kL});
    ReadKeys();
    state->FocusLost();
    state->FocusGained();
    ASSERT_EQ(mouse->Acquire(), S_OK);
    const plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0);
}

}  // namespace
