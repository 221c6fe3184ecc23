// The input configuration below the game's keyboard snapshot and mouse
// state, on the headless backend and on the shared input state: key
// bindings, mouse sensitivity, the wheel, swapped buttons, the controller's
// actions and aiming, and the release of everything when the focus goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "input/KeyTable.h"
#include "platform/keytable.h"
#include "support/GameFixture.h"
#include "support/InputHelpers.h"

namespace {

constexpr uint8_t kW = 0x11, kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21, kSpace = 0x39;
constexpr uint8_t kTop1 = 0x02, kTop2 = 0x03, kTop4 = 0x05;

// The headless backend with an acquired keyboard and mouse.
class HeadlessInput : public ::testing::Test {
protected:
    void SetUp() override {
        headless = plat::InstallHeadless();
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(&keyboard, &mouse));
        ASSERT_NO_FATAL_FAILURE(AcquireKeyboardAndMouse(*keyboard, *mouse));
    }
    void TearDown() override {
        keyboard.reset();
        mouse.reset();
        plat::Reset();
    }

    void Hold(std::initializer_list<uint8_t> codes) {
        uint8_t keys[256] = {};
        for (uint8_t c : codes) keys[c] = 0x80;
        headless->SetKeys(keys);
    }
    std::set<int> ReadKeys() { return ::ReadKeys(*keyboard); }
    plat::MouseState ReadMouse() { return ::ReadMouse(*mouse); }

    plat::Headless* headless = nullptr;
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
};

plat::InputConfig Bindings(std::vector<plat::KeyBinding> keys) {
    plat::InputConfig config;
    config.keys = std::move(keys);
    return config;
}

TEST_F(HeadlessInput, BindingsMakeTheSnapshot) {
    struct Case {
        const char* what;
        plat::InputConfig config;
        std::vector<uint8_t> held;
        std::set<int> want;
    } cases[] = {
        {"no bindings: W is W", plat::InputConfig{}, {kW}, {kW}},
        {"no bindings: top-row 2 is itself", plat::InputConfig{}, {kTop2, DIK_UP}, {kTop2, DIK_UP}},
        {"defaults: W walks up", plat::DefaultInputConfig(), {kW}, {DIK_UP}},
        {"defaults: A and S", plat::DefaultInputConfig(), {kA, kS}, {DIK_LEFT, DIK_DOWN}},
        {"defaults: D and the right arrow", plat::DefaultInputConfig(), {kD, DIK_RIGHT}, {DIK_RIGHT}},
        {"defaults: top-row 2 is keypad 2", plat::DefaultInputConfig(), {kTop2}, {DIK_NUMPAD2}},
        {"defaults: top-row 4 is keypad 4", plat::DefaultInputConfig(), {kTop4}, {DIK_NUMPAD4}},
        {"defaults: keypad, Return, Escape", plat::DefaultInputConfig(),
         {DIK_NUMPAD3, DIK_RETURN, DIK_ESCAPE}, {DIK_NUMPAD3, DIK_RETURN, DIK_ESCAPE}},
        {"defaults: an unbound key shows nothing", plat::DefaultInputConfig(), {kF, DIK_F12}, {}},
        {"space fires the up arrow; the arrow itself is unbound", Bindings({{kSpace, DIK_UP}}),
         {kSpace, DIK_DOWN}, {DIK_UP}},
        {"one key for two game keys", Bindings({{kTop1, DIK_NUMPAD1}, {kTop1, DIK_RETURN}}), {kTop1},
         {DIK_NUMPAD1, DIK_RETURN}},
        {"bindings that are all left out still bind", Bindings({{0, DIK_UP}, {kW, 0}}), {kW, DIK_UP}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::SetInputConfig(c.config));
        uint8_t keys[256] = {};
        for (uint8_t k : c.held) keys[k] = 0x80;
        headless->SetKeys(keys);
        EXPECT_EQ(ReadKeys(), c.want);
    }
}

TEST_F(HeadlessInput, AGameKeyBoundToSeveralKeysStaysDownWhileAnyIsHeld) {
    ASSERT_TRUE(plat::SetInputConfig(plat::DefaultInputConfig()));
    Hold({DIK_UP, kW});
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});
    Hold({DIK_UP});  // W released
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});
    Hold({kW});  // the arrow released, W pressed again
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});
    Hold({});
    EXPECT_EQ(ReadKeys(), std::set<int>{});
}

TEST_F(HeadlessInput, SensitivityCarriesFractionsOver) {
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
        plat::InputConfig config;
        config.mouse.sensitivity = c.sensitivity;
        ASSERT_TRUE(plat::SetInputConfig(config));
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

TEST_F(HeadlessInput, AWheelNotchIsTheNextWeaponsKeyForOneRead) {
    // The input starts at weapon 1 (keypad 1). A notch toward the user is the
    // next weapon, away from them the previous one, wrapping round.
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
        {{DIK_NUMPAD2}, 0, {DIK_NUMPAD2}},
        {{}, -3, {DIK_NUMPAD1}},
    };
    ASSERT_TRUE(plat::SetInputConfig(plat::InputConfig{}));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        uint8_t keys[256] = {};
        for (uint8_t k : steps[i].held) keys[k] = 0x80;
        headless->SetKeys(keys);
        headless->TurnWheel(steps[i].notches);
        EXPECT_EQ(ReadKeys(), steps[i].want);
    }
}

TEST_F(HeadlessInput, TheTopRowAndTheWheelFollowTheSameWeapon) {
    ASSERT_TRUE(plat::SetInputConfig(plat::DefaultInputConfig()));
    Hold({kTop4});
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD4});
    Hold({});
    headless->TurnWheel(-1);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD1});
}

TEST_F(HeadlessInput, TheWheelChoosesNothingWhenItMayNot) {
    plat::InputConfig off;
    off.mouse.wheelWeapons = false;
    ASSERT_TRUE(plat::SetInputConfig(off));
    headless->TurnWheel(-1);
    EXPECT_EQ(ReadKeys(), std::set<int>{});

    // Only an acquired mouse turns (the title screen does not read the mouse).
    ASSERT_TRUE(plat::SetInputConfig(plat::InputConfig{}));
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

TEST_F(HeadlessInput, SwappedButtons) {
    struct Case {
        bool swap;
        uint8_t held;
        uint8_t wantLeft, wantRight;
    } cases[] = {
        {false, 1, 0x80, 0}, {false, 2, 0, 0x80}, {true, 1, 0, 0x80}, {true, 2, 0x80, 0}, {true, 3, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.swap << " " << int(c.held));
        plat::InputConfig config;
        config.mouse.swapButtons = c.swap;
        ASSERT_TRUE(plat::SetInputConfig(config));
        headless->SetMouse(0, 0, c.held);
        const plat::MouseState m = ReadMouse();
        EXPECT_EQ(m.rgbButtons[0], c.wantLeft);
        EXPECT_EQ(m.rgbButtons[1], c.wantRight);
    }
}

TEST_F(HeadlessInput, FocusLossReleasesTheBoundKeys) {
    ASSERT_TRUE(plat::SetInputConfig(plat::DefaultInputConfig()));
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

// The rules both windows' key and button events go through (the desktop's
// SDL events and the page's DOM events), on the input state alone.
TEST(WindowEvents, KeysAndButtonsCountAsTheWindowsRulesSay) {
    struct Case {
        const char* what;
        bool focused;
        bool down, repeat, alt;
        uint8_t code;
        bool heldBefore;
        bool wantHeld;
    } cases[] = {
        {"a press", true, true, false, false, kW, false, true},
        {"a release", true, false, false, false, kW, true, false},
        {"a release while another window has the focus", false, false, false, false, kW, true, false},
        {"a press for another window", false, true, false, false, kW, false, false},
        {"a repeat", true, true, true, false, kW, false, false},
        {"Alt+Enter is the window's", true, true, false, true, DIK_RETURN, false, false},
        {"Alt with another key", true, true, false, true, kW, false, true},
        {"Enter", true, true, false, false, DIK_RETURN, false, true},
        {"a key outside the table", true, true, false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::InputState state;
        state.focused = true;
        uint8_t out[256];
        if (c.heldBefore) state.KeyEvent(c.code, true, false, false);
        state.ReadKeyboard(out);
        state.focused = c.focused;
        state.KeyEvent(c.code, c.down, c.repeat, c.alt);
        state.ReadKeyboard(out);
        EXPECT_EQ((out[c.code] & 0x80) != 0, c.wantHeld && c.code != 0);
    }

    struct Button {
        bool focused, down, heldBefore, wantHeld;
    } buttons[] = {
        {true, true, false, true}, {true, false, true, false}, {false, true, false, false}, {false, false, true, false},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(testing::Message() << "focused " << b.focused << " down " << b.down);
        plat::InputState state;
        state.focused = true;
        state.OnMouseAcquired();
        if (b.heldBefore) state.ButtonEvent(2, true);
        plat::MouseState m{};
        state.ReadMouse(&m);
        state.focused = b.focused;
        state.ButtonEvent(2, b.down);
        state.ButtonEvent(0, true);  // a button the game has none for
        state.ReadMouse(&m);
        EXPECT_EQ(m.rgbButtons[1] != 0, b.wantHeld);
        EXPECT_EQ(m.rgbButtons[0], 0);
    }
}

TEST(InputConfigCheck, NamesWhatIsWrong) {
    EXPECT_TRUE(plat::CheckInputConfig(plat::InputConfig{}).empty());
    EXPECT_TRUE(plat::CheckInputConfig(plat::DefaultInputConfig()).empty());

    plat::InputConfig bad;
    bad.keys = {{0, DIK_UP}};
    bad.mouse.sensitivity = 20;
    bad.controller.deadZone = 40000;
    bad.controller.fire = "trigger";
    bad.controller.weapon1 = "-lefty";  // one side of an axis: fine
    bad.controller.quit = "";           // unbound: fine
    bad.controller.aim_x = "a";         // a button where an axis is needed
    bad.controller.walk_y = "-lefty";   // an axis turned round: fine
    const std::vector<std::string> problems = plat::CheckInputConfig(bad);
    auto mentions = [&](const std::string& text) {
        for (const std::string& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_EQ(problems.size(), 5u) << ::testing::PrintToString(problems);
    for (const char* field : {"keys", "mouse.sensitivity 20", "controller.deadZone 40000", "controller.fire",
                              "controller.aim_x"})
        EXPECT_TRUE(mentions(field)) << field << " in " << ::testing::PrintToString(problems);
}

TEST(InputConfigCheck, ControllerNamesAreSdls) {
    struct Case {
        const char* name;
        plat::PadControl::Kind kind;
        int sign;
    } cases[] = {
        {"a", plat::PadControl::kButton, 1},       {"rightshoulder", plat::PadControl::kButton, 1},
        {"dpleft", plat::PadControl::kButton, 1},  {"righttrigger", plat::PadControl::kAxis, 1},
        {"leftx", plat::PadControl::kAxis, 1},     {"-lefty", plat::PadControl::kAxis, -1},
        {"+rightx", plat::PadControl::kAxis, 1},   {"-a", plat::PadControl::kNone, 1},
        {"", plat::PadControl::kNone, 1},          {"-", plat::PadControl::kNone, 1},
        {"fire", plat::PadControl::kNone, 1},
    };
    for (const Case& c : cases) {
        const plat::PadControl control = plat::PadControlFromName(c.name);
        EXPECT_EQ(control.kind, c.kind) << c.name;
        if (control.kind != plat::PadControl::kNone) {
            EXPECT_EQ(control.sign, c.sign) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// The controller's part of the shared state, read through the game's devices

class PadState : public ::testing::Test {
protected:
    void SetUp() override {
        state->focused = true;
        state->clockMs = [this] { return now; };
        plat::StateInputSystem system(state);
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(system, &keyboard, &mouse));
        ASSERT_NO_FATAL_FAILURE(AcquireKeyboardAndMouse(*keyboard, *mouse));
    }
    std::set<int> ReadKeys() { return ::ReadKeys(*keyboard); }
    // A mouse read `ms` after the previous one.
    plat::MouseState ReadMouseAfter(uint64_t ms) {
        now += ms;
        return ReadMouse(*mouse);
    }
    // The crosshair's travel over `reads` reads `ms` apart with the aim stick
    // at (x, y).
    std::pair<int, int> Aim(int32_t x, int32_t y, int reads, uint64_t ms = 50) {
        state->SetPad(0, x, y);
        int dx = 0, dy = 0;
        for (int i = 0; i < reads; ++i) {
            const plat::MouseState m = ReadMouseAfter(ms);
            dx += m.lX;
            dy += m.lY;
        }
        return {dx, dy};
    }
    void Configure(int32_t deadZone, float acceleration) {
        plat::InputConfig config;
        config.controller.deadZone = deadZone;
        config.controller.crosshairAcceleration = acceleration;
        state->SetConfig(config);
        // A new acquire starts without fractions.
        ASSERT_EQ(mouse->Unacquire(), S_OK);
        ASSERT_EQ(mouse->Acquire(), S_OK);
    }

    std::shared_ptr<plat::InputState> state = std::make_shared<plat::InputState>();
    uint64_t now = 1000;
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
};

TEST_F(PadState, ActionsAreTheGamesKeysAndButtons) {
    using plat::PadAction;
    struct Case {
        PadAction action;
        std::set<int> keys;
        uint8_t buttons;
    } cases[] = {
        {PadAction::Weapon1, {DIK_NUMPAD1}, 0}, {PadAction::Weapon2, {DIK_NUMPAD2}, 0},
        {PadAction::Weapon3, {DIK_NUMPAD3}, 0}, {PadAction::Weapon4, {DIK_NUMPAD4}, 0},
        {PadAction::Start, {DIK_RETURN}, 0},    {PadAction::Quit, {DIK_ESCAPE}, 0},
        {PadAction::Up, {DIK_UP}, 0},           {PadAction::Down, {DIK_DOWN}, 0},
        {PadAction::Left, {DIK_LEFT}, 0},       {PadAction::Right, {DIK_RIGHT}, 0},
        {PadAction::Fire, {}, 1},                 {PadAction::Load, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        state->SetPad(plat::PadBit(c.action), 0, 0);
        EXPECT_EQ(ReadKeys(), c.keys);
        const plat::MouseState m = ReadMouseAfter(50);
        EXPECT_EQ(m.rgbButtons[0], (c.buttons & 1) ? 0x80 : 0);
        EXPECT_EQ(m.rgbButtons[1], (c.buttons & 2) ? 0x80 : 0);
        EXPECT_EQ(ReadKeys(), c.keys);  // held: down on every read
        state->SetPad(0, 0, 0);
        EXPECT_EQ(ReadKeys(), std::set<int>{});
        EXPECT_EQ(ReadMouseAfter(50).rgbButtons[0], 0);
    }
}

TEST_F(PadState, APressBetweenTwoReadsIsSeenOnce) {
    state->SetPad(plat::PadBit(plat::PadAction::Start) | plat::PadBit(plat::PadAction::Fire), 0, 0);
    state->SetPad(0, 0, 0);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_RETURN});
    EXPECT_EQ(ReadMouseAfter(50).rgbButtons[0], 0x80);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    EXPECT_EQ(ReadMouseAfter(50).rgbButtons[0], 0);
}

TEST_F(PadState, ShouldersStepThroughTheWeaponsWithTheKeyboardAndTheWheel) {
    const uint32_t next = plat::PadBit(plat::PadAction::WeaponNext);
    const uint32_t prev = plat::PadBit(plat::PadAction::WeaponPrev);
    state->SetPad(prev, 0, 0);  // 1 -> 4
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD4});
    EXPECT_EQ(ReadKeys(), std::set<int>{});  // held, but one step per press
    state->SetPad(0, 0, 0);
    state->SetPad(next, 0, 0);  // 4 -> 1
    state->SetPad(0, 0, 0);
    state->Wheel(-1);  // and the wheel goes on from there: 2
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD2});
    state->KeyDown(DIK_NUMPAD4);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD4});
    state->KeyUp(DIK_NUMPAD4);
    state->SetPad(next, 0, 0);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD1});
}

TEST_F(PadState, TheAimStickMovesTheCrosshairAtItsSpeedPerTick) {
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

TEST_F(PadState, TheResponseCurve) {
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
        Configure(c.deadZone, c.acceleration);
        EXPECT_EQ(Aim(c.tilt, 0, 10).first, c.wantPerTenTicks);
    }
}

TEST_F(PadState, TheStickAndTheMouseMoveTheCrosshairTogether) {
    state->SetPad(plat::PadBit(plat::PadAction::Fire), 32767, 0);
    state->AddMouseMotion(5, -3);
    state->ButtonDown(2);
    const plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.lX, 17);
    EXPECT_EQ(m.lY, -3);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
}

TEST_F(PadState, FocusLossReleasesThePad) {
    state->SetPad(plat::PadBit(plat::PadAction::Right) | plat::PadBit(plat::PadAction::Fire), 32767, 0);
    state->FocusLost();
    state->FocusGained();
    ASSERT_EQ(keyboard->GetDeviceState(256, std::vector<uint8_t>(256).data()), S_OK);  // the release
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    const plat::MouseState m = ReadMouseAfter(50);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0);
    // Unfocused, nothing the pad reports is held.
    state->FocusLost();
    state->SetPad(plat::PadBit(plat::PadAction::Right), 32767, 0);
    EXPECT_EQ(state->padHeld, 0u);
    EXPECT_EQ(state->padAimX, 0);
}

// ---------------------------------------------------------------------------
// The game over the headless backend

class GameInput : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartPlay();
        view->m_nFrame = 5000;  // no enemies
    }
};

// Right arrow held, the window goes to the background and the key is let go
// there: the gunman stops, and stays still when the window comes back.
TEST_F(GameInput, TheGunmanStopsWhenTheWindowLosesTheFocus) {
    Tick({DIK_RIGHT});
    const int x0 = view->m_player.m_x;
    Tick({DIK_RIGHT});
    ASSERT_EQ(view->m_player.m_x, x0 + 4);
    headless->SetFocus(false);
    for (int i = 0; i < 5; ++i) Tick({});
    EXPECT_EQ(view->m_player.m_x, x0 + 4);
    headless->SetFocus(true);
    for (int i = 0; i < 3; ++i) Tick({});
    EXPECT_EQ(view->m_player.m_x, x0 + 4);
    Tick({DIK_RIGHT});
    EXPECT_EQ(view->m_player.m_x, x0 + 8);
}

TEST_F(GameInput, DefaultBindingsWalkAndChooseWeapons) {
    ASSERT_TRUE(plat::SetInputConfig(plat::DefaultInputConfig()));
    const int x0 = view->m_player.m_x;
    const int y0 = view->m_player.m_y;
    Tick({kW, kA});
    EXPECT_EQ(view->m_player.m_x, x0 - 4);
    EXPECT_EQ(view->m_player.m_y, y0 - 4);
    Tick({kS, kD});
    EXPECT_EQ(view->m_player.m_x, x0);
    EXPECT_EQ(view->m_player.m_y, y0);
    Tick({kTop2});
    EXPECT_EQ(view->m_player.m_nWeapon, 1);
    Tick({DIK_NUMPAD3});  // the keypad too
    EXPECT_EQ(view->m_player.m_nWeapon, 2);
    Tick({kTop1});
    EXPECT_EQ(view->m_player.m_nWeapon, 0);
    Tick({kTop2});
    EXPECT_EQ(view->m_player.m_nWeapon, 1);
    headless->TurnWheel(-1);
    Tick();
    EXPECT_EQ(view->m_player.m_nWeapon, 2);
    headless->TurnWheel(2);
    Tick();
    EXPECT_EQ(view->m_player.m_nWeapon, 0);
}

}  // namespace
