// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The controls through the real SDL input path: events pushed
// into SDL's queue under its offscreen driver, and game controllers as SDL's
// own virtual joysticks (with SDL's automatic controller mapping), read
// through the game's keyboard and mouse devices. Last, a game played with a
// controller in a window records what the game read and replays headless to
// the same trace.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/PexaMain.h"
#include "input/Controls.h"
#include "platform/input.h"
#include "input/KeyTable.h"
#include "platform/keytable.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_context.h"
#include "support/InputHelpers.h"
#include "support/RunProgram.h"
#include "support/SdlTestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace sdl_events;
constexpr UINT kDeadline = WM_USER + 998;
constexpr UINT kMarker = WM_USER + 78;

class SdlControls : public ::testing::Test {
protected:
    void SetUp() override {
        UseSdlTestDrivers(env);
        auto services = plat::CreateSdlServices(plat::SdlOptions{false});
        ASSERT_TRUE(services);
        plat::Install(std::move(*services));
        // The controls the program installs.
        ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>()));
        sdl = dynamic_cast<plat::SdlInput*>(&plat::Input());
        ASSERT_NE(sdl, nullptr);
        sdl->SetClock([this] { return now; });
        ASSERT_NO_FATAL_FAILURE(OpenKeyboardAndMouse(&keyboard, &mouse));
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        Drain();
        ASSERT_NO_FATAL_FAILURE(AcquireKeyboardAndMouse(*keyboard, *mouse));
    }
    void TearDown() override {
        keyboard.reset();
        mouse.reset();
        plat::Reset();
    }

    // Lets the window take every event queued so far (SDL takes up the
    // virtual joysticks' new state on the way).
    static void Drain() {
        // The virtual joysticks' changes are queued as events here, ahead of
        // the marker.
        SDL_PumpEvents();
        ASSERT_TRUE(plat::Window().PostMessage(nullptr, kMarker, 0, 0));
        plat::Message m;
        {
            // Ends a wait for a marker that never comes.
            Watchdog watchdog{std::chrono::seconds(5), kDeadline};
            for (int i = 0; i < 10000; ++i) {
                plat::Window().GetMessage(&m);
                if (m.message == kMarker || m.message == kDeadline) break;
            }
        }
        EXPECT_EQ(m.message, kMarker) << "the marker did not come back";
    }

    std::set<int> ReadKeys() { return ::ReadKeys(*keyboard); }
    // A mouse read one tick after the previous one.
    plat::MouseState ReadMouse() {
        now += plat::kInputTickMs;
        return ::ReadMouse(*mouse);
    }

    ScopedEnv env;
    plat::SdlInput* sdl = nullptr;
    uint64_t now = 5000;
    std::unique_ptr<plat::InputDevice> keyboard;
    std::unique_ptr<plat::InputDevice> mouse;
};

TEST_F(SdlControls, TheDefaultBindings) {
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_2, true);
    PushKey(SDL_SCANCODE_F, true);  // bound to nothing
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_UP, DIK_NUMPAD2}));
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_W, false);
    PushKey(SDL_SCANCODE_2, false);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});  // the arrow holds it
    PushKey(SDL_SCANCODE_UP, false);
    // A tap between two reads is read once, under its game key.
    PushKey(SDL_SCANCODE_D, true);
    PushKey(SDL_SCANCODE_D, false);
    PushKey(SDL_SCANCODE_4, true);
    PushKey(SDL_SCANCODE_4, false);
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RIGHT, DIK_NUMPAD4}));
    EXPECT_EQ(ReadKeys(), std::set<int>{});
}

TEST_F(SdlControls, InstalledBindingsReplaceTheDefaults) {
    ControlsConfig config;
    const uint8_t space = DIK_SPACE, q = 0x10;
    ASSERT_TRUE(config.keys.Bind(kActionStart, &space, 1));
    ASSERT_TRUE(config.keys.Bind(kActionQuit, &q, 1));
    ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>(config)));
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_W, true);
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RETURN, DIK_UP}));  // Return starts no more; W still walks
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_Q, true);
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_ESCAPE, DIK_UP}));

    // No controls: every key as itself.
    ASSERT_TRUE(plat::SetInputControls(nullptr));
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RETURN, 0x10, 0x11}));
}

TEST_F(SdlControls, TheWheelChoosesTheNextOrPreviousWeapon) {
    struct Step {
        int y;
        bool flipped;
        std::set<int> want;
    } steps[] = {
        {-1, false, {DIK_NUMPAD2}},  // toward the user: next
        {0, false, {}},
        {1, false, {DIK_NUMPAD1}},
        {1, false, {DIK_NUMPAD4}},  // 1 -> 4
        {-1, false, {DIK_NUMPAD1}},  // 4 -> 1
        {1, true, {DIK_NUMPAD2}},  // a flipped wheel turns the other way
        {-3, false, {DIK_NUMPAD1}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].y != 0) PushWheel(steps[i].y, steps[i].flipped);
        Drain();
        EXPECT_EQ(ReadKeys(), steps[i].want);
    }
    // The top row's 3 chose weapon 3; the wheel goes on from there.
    PushKey(SDL_SCANCODE_3, true);
    PushKey(SDL_SCANCODE_3, false);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD3});
    PushWheel(-1);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_NUMPAD4});
}

TEST_F(SdlControls, SensitivityAndSwappedButtons) {
    ControlsConfig config;
    config.fSensitivity = 0.25f;
    config.bSwapButtons = true;
    ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>(config)));
    int x = 0, y = 0;
    for (int i = 0; i < 10; ++i) {
        PushMotion(1, -1);
        Drain();
        const plat::MouseState m = ReadMouse();
        x += m.lX;
        y += m.lY;
    }
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, -2);

    PushButton(SDL_BUTTON_LEFT, true);
    Drain();
    plat::MouseState m = ReadMouse();
    EXPECT_EQ(m.rgbButtons[0], 0);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
    PushButton(SDL_BUTTON_LEFT, false);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushMotion(40, 0);
    Drain();
    m = ReadMouse();
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0);
    EXPECT_EQ(m.lX, 10);
}

TEST_F(SdlControls, FocusLossReleasesEveryKeyUntilPressedAgain) {
    PushKey(SDL_SCANCODE_RIGHT, true);
    PushKey(SDL_SCANCODE_D, true);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_RIGHT});
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushKey(SDL_SCANCODE_A, true);  // for another window
    Drain();
    uint8_t state[256];
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);  // all up, once
    EXPECT_EQ(Down(state), std::set<int>{});
    EXPECT_EQ(keyboard->GetDeviceState(256, state), DIERR_INPUTLOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    PushKey(SDL_SCANCODE_RIGHT, false);
    PushKey(SDL_SCANCODE_RIGHT, true);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_RIGHT});
}

// The game reads nothing while paused: a keyboard lost with the focus is
// still lost when a pause that began with the loss ends. A tap made once the
// focus is back (Escape, which ends the pause) is read once the keyboard is
// taken up again, as the game's keyboard does it: one all-keys-up read, a
// failed read, the acquire, then the read that sees the tap.
TEST_F(SdlControls, ATapAfterTheFocusCameBackIsReadOnceTheKeyboardIsTakenUpAgain) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Drain();
    uint8_t state[256];
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(Down(state), std::set<int>{});
    EXPECT_EQ(keyboard->GetDeviceState(256, state), DIERR_INPUTLOST);
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_ESCAPE});
    EXPECT_EQ(ReadKeys(), std::set<int>{});
}

TEST_F(SdlControls, KeypadEnterStartsAsReturnDoes) {
    for (SDL_Scancode sc : {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_RETURN}) {
        SCOPED_TRACE(SDL_GetScancodeName(sc));
        PushKey(sc, true);
        PushKey(sc, false);
        Drain();
        EXPECT_EQ(ReadKeys(), std::set<int>{DIK_RETURN});
        EXPECT_EQ(ReadKeys(), std::set<int>{});
    }
}

// Movement while the game is paused is dropped; before and after it counts.
TEST_F(SdlControls, MovementWhilePausedIsDropped) {
    PushMotion(5, 0);
    Drain();
    ASSERT_TRUE(plat::SetInputPaused(true));
    PushMotion(-150, -100);
    Drain();
    ASSERT_TRUE(plat::SetInputPaused(false));
    PushMotion(1, 2);
    Drain();
    const plat::MouseState m = ReadMouse();
    EXPECT_EQ(m.lX, 6);
    EXPECT_EQ(m.lY, 2);
}

// ---------------------------------------------------------------------------
// Game controllers

// A virtual joystick laid out as a game controller: button n is SDL's
// controller button n, axis n its axis n, which SDL maps automatically.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.button_mask = (1u << desc.nbuttons) - 1;
        desc.axis_mask = (1u << desc.naxes) - 1;
        desc.name = "pexa test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return;
        joystick_ = SDL_JoystickOpen(index);
        id_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
        // Triggers rest at the bottom of the joystick's range.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Ok() const { return joystick_ != nullptr; }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void Axis(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    // A trigger pressed by `amount` of the controller's 0..32767.
    void Trigger(SDL_GameControllerAxis axis, int amount) {
        Axis(axis, static_cast<int16_t>(amount * 2 - 32768 + (amount > 0 ? 1 : 0)));
    }
    void Detach() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class SdlGamepad : public SdlControls {
protected:
    void SetUp() override {
        SdlControls::SetUp();
        if (HasFatalFailure()) return;
        pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad->Ok()) << SDL_GetError();
        Settle();
        ASSERT_EQ(sdl->Gamepads().Count(), 1u);
    }
    void TearDown() override {
        pad.reset();
        SdlControls::TearDown();
    }
    // Takes the pads' events and reads once, so that what the pads did
    // before (a plugged-in trigger's first report) is not seen later.
    void Settle() {
        Drain();
        ReadKeys();
        ReadMouse();
    }

    std::unique_ptr<VirtualPad> pad;
};

TEST_F(SdlGamepad, ButtonsAndSticksAreTheGamesKeys) {
    struct Case {
        const char* what;
        std::function<void(VirtualPad&, bool)> use;
        std::set<int> want;
    } cases[] = {
        {"a", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_A, on); }, {DIK_NUMPAD1}},
        {"b", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_B, on); }, {DIK_NUMPAD2}},
        {"x", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_X, on); }, {DIK_NUMPAD3}},
        {"y", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_Y, on); }, {DIK_NUMPAD4}},
        {"start", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_START, on); }, {DIK_RETURN}},
        {"back", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_BACK, on); }, {DIK_ESCAPE}},
        {"d-pad up", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, on); }, {DIK_UP}},
        {"d-pad right", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, on); },
         {DIK_RIGHT}},
        {"left stick left", [](VirtualPad& p, bool on) { p.Axis(SDL_CONTROLLER_AXIS_LEFTX, on ? -32768 : 0); },
         {DIK_LEFT}},
        {"left stick down", [](VirtualPad& p, bool on) { p.Axis(SDL_CONTROLLER_AXIS_LEFTY, on ? 20000 : 0); },
         {DIK_DOWN}},
        {"left stick diagonal",
         [](VirtualPad& p, bool on) {
             p.Axis(SDL_CONTROLLER_AXIS_LEFTX, on ? 30000 : 0);
             p.Axis(SDL_CONTROLLER_AXIS_LEFTY, on ? -30000 : 0);
         },
         {DIK_RIGHT, DIK_UP}},
        {"left stick inside the dead zone", [](VirtualPad& p, bool on) { p.Axis(SDL_CONTROLLER_AXIS_LEFTX, on ? 7000 : 0); },
         {}},
        {"the triggers are not keys",
         [](VirtualPad& p, bool on) {
             p.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, on ? 32767 : 0);
             p.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, on ? 32767 : 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.use(*pad, true);
        Drain();
        EXPECT_EQ(ReadKeys(), c.want);
        EXPECT_EQ(ReadKeys(), c.want);  // held
        c.use(*pad, false);
        Drain();
        EXPECT_EQ(ReadKeys(), std::set<int>{});
        ReadMouse();
    }
}

TEST_F(SdlGamepad, TriggersAreTheMouseButtonsBeyondTheThreshold) {
    struct Case {
        int right, left;
        uint8_t wantLeft, wantRight;
    } cases[] = {
        {32767, 0, 0x80, 0}, {0, 32767, 0, 0x80}, {9000, 9000, 0x80, 0x80}, {7000, 0, 0, 0}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << " " << c.left);
        pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, c.right);
        pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.left);
        Drain();
        const plat::MouseState m = ReadMouse();
        EXPECT_EQ(m.rgbButtons[0], c.wantLeft);
        EXPECT_EQ(m.rgbButtons[1], c.wantRight);
    }
}

TEST_F(SdlGamepad, TheRightStickMovesTheCrosshairWithTheMouse) {
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Drain();
    int x = 0;
    for (int i = 0; i < 5; ++i) x += ReadMouse().lX;
    EXPECT_EQ(x, 60);  // 12 pixels a tick
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    PushMotion(3, 4);
    Drain();
    const plat::MouseState m = ReadMouse();
    EXPECT_EQ(m.lX, 3);
    EXPECT_EQ(m.lY, 4 - 12);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, 3000);  // in the dead zone
    Drain();
    EXPECT_EQ(ReadMouse().lY, 0);
}

TEST_F(SdlGamepad, ShouldersStepThroughTheWeapons) {
    const std::pair<SDL_GameControllerButton, int> presses[] = {
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, DIK_NUMPAD2},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, DIK_NUMPAD3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, DIK_NUMPAD2},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, DIK_NUMPAD1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, DIK_NUMPAD4},
    };
    for (const auto& [button, want] : presses) {
        pad->Button(button, true);
        Drain();
        EXPECT_EQ(ReadKeys(), std::set<int>{want});
        pad->Button(button, false);
        Drain();
        EXPECT_EQ(ReadKeys(), std::set<int>{});
    }
}

TEST_F(SdlGamepad, TheMappingIsRemappableAsSdlNumbersThePad) {
    ControlsConfig config;
    config.pad[kPadFire] = PadBinding{PadInput::kA};
    config.pad[kPadLoad] = PadBinding{PadInput::kLeftY, true};
    config.pad[kPadWeapon1] = PadBinding{};
    config.pad[kPadStart] = PadBinding{PadInput::kRightTrigger};
    config.pad[kPadAimX] = PadBinding{PadInput::kLeftX, true};
    config.pad[kPadWalkX] = PadBinding{PadInput::kRightX};
    config.pad[kPadWalkY] = PadBinding{};
    ASSERT_TRUE(plat::SetInputControls(std::make_shared<CControls>(config)));
    pad->Button(SDL_CONTROLLER_BUTTON_A, true);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RETURN, DIK_RIGHT}));
    const plat::MouseState m = ReadMouse();
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
    EXPECT_EQ(m.lX, -12);
}

TEST_F(SdlGamepad, PadsComeAndGoWhileTheGameRuns) {
    VirtualPad second;
    ASSERT_TRUE(second.Ok());
    Settle();
    EXPECT_EQ(sdl->Gamepads().Count(), 2u);
    // Both pads play at once, with the keyboard.
    pad->Button(SDL_CONTROLLER_BUTTON_START, true);
    second.Button(SDL_CONTROLLER_BUTTON_A, true);
    second.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    PushKey(SDL_SCANCODE_W, true);
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RETURN, DIK_NUMPAD1, DIK_UP}));
    EXPECT_EQ(ReadMouse().rgbButtons[0], 0x80);

    // Unplugged with its buttons held: they are let go.
    second.Detach();
    Drain();
    EXPECT_EQ(sdl->Gamepads().Count(), 1u);
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_RETURN, DIK_UP}));
    EXPECT_EQ(ReadMouse().rgbButtons[0], 0);
    pad->Detach();
    Drain();
    EXPECT_EQ(sdl->Gamepads().Count(), 0u);
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_UP});

    // Plugged in again.
    VirtualPad third;
    ASSERT_TRUE(third.Ok());
    Settle();
    EXPECT_EQ(sdl->Gamepads().Count(), 1u);
    third.Button(SDL_CONTROLLER_BUTTON_Y, true);
    Drain();
    EXPECT_EQ(ReadKeys(), (std::set<int>{DIK_NUMPAD4, DIK_UP}));
}

TEST_F(SdlGamepad, FocusLossReleasesThePadUntilPressedAgain) {
    pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_LEFT});
    EXPECT_EQ(ReadMouse().lX, 12);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    pad->Button(SDL_CONTROLLER_BUTTON_B, true);  // pressed for another window
    Drain();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    uint8_t state[256];
    ASSERT_EQ(keyboard->GetDeviceState(256, state), S_OK);  // the release
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(ReadKeys(), std::set<int>{});
    plat::MouseState m = ReadMouse();
    EXPECT_EQ(m.rgbButtons[0], 0);
    EXPECT_EQ(m.lX, 0);

    // Pressed or moved again, they count.
    pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32000);
    Drain();
    pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Drain();
    EXPECT_EQ(ReadKeys(), std::set<int>{DIK_LEFT});
    m = ReadMouse();
    EXPECT_GT(m.lX, 10);
}

// ---------------------------------------------------------------------------
// A game played with a controller, recorded and replayed

// The number of lines of a file written as it grows, and its last line.
struct TraceTail {
    size_t lines = 0;
    std::string last;
};
TraceTail ReadTail(const std::string& path) {
    TraceTail tail;
    const std::vector<std::string> lines = Lines(ReadText(path));
    tail.lines = lines.size();
    if (!lines.empty()) tail.last = lines.back();
    return tail;
}

TEST(SdlPadRecording, AGamePlayedWithAPadReplaysToTheSameTrace) {
    ScopedEnv env;
    UseSdlTestDrivers(env);
    char pattern[] = "/tmp/pexa-pad-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string rec = dir + "/pad.demo";
    const std::string live = dir + "/live.jsonl";
    const std::string replay = dir + "/replay.jsonl";

    // The pad is plugged in before the program starts.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->Ok()) << SDL_GetError();

    // The player, on a thread of its own, paced by the ticks in the trace.
    std::string failure;
    std::thread player([&] {
        auto waitFor = [&](const char* what, const std::function<bool(const TraceTail&)>& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline) {
                if (done(ReadTail(live))) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (failure.empty()) failure = std::string("timed out waiting for ") + what;
            return false;
        };
        auto ticks = [&](size_t n) {
            const size_t from = ReadTail(live).lines;
            return waitFor("ticks", [&](const TraceTail& t) { return t.lines >= from + n; });
        };
        auto hold = [&](const std::function<void(bool)>& use, size_t n) {
            use(true);
            const bool ok = ticks(n);
            use(false);
            return ok && ticks(2);
        };
        auto button = [&](SDL_GameControllerButton b) { return [&, b](bool on) { pad->Button(b, on); }; };
        bool ok = ticks(3);
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&focus);
        ok = ok && ticks(2);
        pad->Button(SDL_CONTROLLER_BUTTON_START, true);
        ok = ok && waitFor("play to start", [](const TraceTail& t) {
                 return t.last.find("\"title\":0,") != std::string::npos;
             });
        pad->Button(SDL_CONTROLLER_BUTTON_START, false);
        ok = ok && ticks(3);
        ok = ok && hold([&](bool on) { pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, on ? 32767 : 0); }, 6);
        ok = ok && hold([&](bool on) { pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, on ? -32768 : 0); }, 5);
        ok = ok && hold(button(SDL_CONTROLLER_BUTTON_DPAD_UP), 4);
        ok = ok && hold(button(SDL_CONTROLLER_BUTTON_B), 2);
        ok = ok && hold(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), 2);
        ok = ok && hold([&](bool on) { pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, on ? 32767 : 0); }, 4);
        ok = ok && hold([&](bool on) { pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, on ? 32767 : 0); }, 4);
        (void)ok;
        // Back quits (also when something above went wrong).
        pad->Button(SDL_CONTROLLER_BUTTON_BACK, true);
    });
    const int status = PexaMain({"--windowed", "--data", PEXA_TEST_DATA_DIR, "--record", rec, "--trace", live,
                                 "--frames", "600"});
    player.join();
    pad.reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(status, 0);

    // The recording holds what the game read from the pad: Enter (start),
    // the left arrow (the stick), the up arrow (the d-pad), keypad 2 (b),
    // keypad 3 (the next weapon after it), the crosshair's movement, both
    // buttons (the triggers), and Escape (back) last.
    const std::vector<std::string> demo = DemoLines(ReadText(rec));
    ASSERT_GT(demo.size(), 2u);
    EXPECT_EQ(demo[0], "pexa-demo 1");
    auto anyTick = [&](const std::function<bool(int, int, int, const std::set<int>&)>& test) {
        for (size_t i = 2; i < demo.size(); ++i) {
            int dx = 0, dy = 0, buttons = 0, used = 0;
            if (std::sscanf(demo[i].c_str(), "%d %d %d%n", &dx, &dy, &buttons, &used) != 3) continue;
            std::set<int> keys;
            std::istringstream rest(demo[i].substr(size_t(used)));
            std::string hex;
            while (rest >> hex) keys.insert(std::stoi(hex, nullptr, 16));
            if (test(dx, dy, buttons, keys)) return true;
        }
        return false;
    };
    for (int code : {DIK_RETURN, DIK_LEFT, DIK_UP, DIK_NUMPAD2, DIK_NUMPAD3}) {
        EXPECT_TRUE(anyTick([code](int, int, int, const std::set<int>& k) { return k.count(code) != 0; }))
            << "no key " << code << " in the recording";
    }
    EXPECT_TRUE(anyTick([](int dx, int, int, const std::set<int>&) { return dx >= 12; }));
    EXPECT_TRUE(anyTick([](int, int, int b, const std::set<int>&) { return b == 1; }));
    EXPECT_TRUE(anyTick([](int, int, int b, const std::set<int>&) { return b == 2; }));
    EXPECT_NE(demo.back().find(" 01"), std::string::npos) << demo.back();

    // Replayed headless, it makes the very trace the live game wrote.
    const ProgramResult r = RunPexa({"--headless", "--demo", rec, "--trace", replay, "--data", PEXA_TEST_DATA_DIR});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string liveTrace = ReadText(live);
    EXPECT_GT(Lines(liveTrace).size(), 40u);
    EXPECT_TRUE(liveTrace == ReadText(replay)) << "the replay differs from the live trace";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

namespace {

// The crosshair ("player" fields 5 and 6) in a trace line, or {-1, -1}.
std::pair<int, int> Crosshair(const std::string& line) {
    const size_t at = line.find("\"player\":[");
    int v[6] = {};
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at + 10, "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return {-1, -1};
    return {v[4], v[5]};
}

// A game in a window with the settings' default bindings: Keypad Enter
// starts it; mouse movement made during a P pause does not move the
// crosshair when the game goes on; after a focus-loss pause a short tap of
// Escape quits within a few ticks.
TEST(SdlPlay, KeypadEnterStartsAndATapOfEscapeQuitsFromAFocusPause) {
    ScopedEnv env;
    UseSdlTestDrivers(env);
    char pattern[] = "/tmp/pexa-play-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string live = dir + "/live.jsonl";

    std::string failure;
    std::pair<int, int> beforePause{-1, -1};
    std::pair<int, int> afterPause{-2, -2};
    size_t linesAtTap = 0;
    std::thread player([&] {
        auto waitFor = [&](const char* what, const std::function<bool(const TraceTail&)>& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline) {
                if (done(ReadTail(live))) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (failure.empty()) failure = std::string("timed out waiting for ") + what;
            return false;
        };
        auto ticks = [&](size_t n) {
            const size_t from = ReadTail(live).lines;
            return waitFor("ticks", [&](const TraceTail& t) { return t.lines >= from + n; });
        };
        // Down and up at once: shorter than a tick.
        auto tap = [](SDL_Scancode sc) {
            PushKey(sc, true);
            PushKey(sc, false);
        };
        if (!ticks(3)) return;
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        if (!ticks(2)) return;
        tap(SDL_SCANCODE_KP_ENTER);
        const bool started = waitFor("play to start", [](const TraceTail& t) {
            return t.last.find("\"title\":0,") != std::string::npos;
        });
        // Escape, held, ends the run whatever went wrong.
        if (!started || !ticks(3)) return PushKey(SDL_SCANCODE_ESCAPE, true);
        beforePause = Crosshair(ReadTail(live).last);
        tap(SDL_SCANCODE_P);
        PushMotion(-150, -100);
        tap(SDL_SCANCODE_P);
        if (!ticks(3)) return PushKey(SDL_SCANCODE_ESCAPE, true);
        afterPause = Crosshair(ReadTail(live).last);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        linesAtTap = ReadTail(live).lines;
        tap(SDL_SCANCODE_ESCAPE);
    });
    const int status = PexaMain({"--windowed", "--data", PEXA_TEST_DATA_DIR, "--trace", live, "--frames", "400"});
    player.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_NE(beforePause.first, -1);
    EXPECT_EQ(afterPause, beforePause) << "the crosshair moved with the paused mouse";
    const size_t lines = Lines(ReadText(live)).size();
    EXPECT_LE(lines, linesAtTap + 6) << "Escape did not quit from the focus-loss pause";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
