// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Headless backend: registry, messages, timer, input rules; and the faults
// that the test-side decorator injects over it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/HeadlessFixture.h"
#include "timer/CMMTimer.h"

namespace {

using plat::Message;

// EXPECT_DEATH runs its statement in a child process, so the abort does not end the test run, and
// matches the text against what the child wrote to stderr. The Reset comes first so that services
// left by an earlier test cannot hide the abort. Installed() may be asked at any time and then
// gives a table of empty pointers; Window() and Timer() end the process instead.
TEST(RegistryTest, ServicesWithoutInstallAbortWithAMessage) {
    plat::Reset();
    EXPECT_FALSE(plat::Installed().window);
    EXPECT_DEATH(plat::Window(), "before its services were installed");
    EXPECT_DEATH(plat::Timer(), "before its services were installed");
}

TEST(RegistryTest, AnIncompleteTableIsRefused) {
    plat::Services services = plat::CreateHeadlessBackend().services;
    // Only one pointer is emptied in an otherwise filled table, so the refusal must come from a
    // check of the single service. The Install runs in the child process and leaves this process's
    // registry as it was.
    services.audio.reset();
    EXPECT_DEATH(plat::Install(services), "service is missing");
}

TEST(RegistryTest, InstallReplacesAndResetClears) {
    plat::Headless* first = plat::InstallHeadless();
    ASSERT_NE(first, nullptr);
    plat::Headless* second = plat::InstallHeadless();
    EXPECT_NE(second, nullptr);
    // The cast goes sideways, from the Headless interface to the WindowService one of the same
    // object, so equal pointers mean that the table now holds the second backend.
    EXPECT_EQ(plat::Installed().window.get(), dynamic_cast<plat::WindowService*>(second));
    plat::Reset();
    EXPECT_FALSE(plat::Installed().window);
}

// One service replaced on its own: the others stay those of the backend, and
// a timer kept by the new table goes on ticking.
class QuietDialogs final : public plat::DialogService {
public:
    void MessageBox(const std::string& text, const std::string&) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(RegistryTest, OneServiceIsReplacedAlone) {
    plat::Headless* headless = plat::InstallHeadless();
    plat::Services services = plat::Installed();
    auto quiet = std::make_shared<QuietDialogs>();
    services.dialogs = quiet;
    // The event is set before the new table goes in, on the timer that both tables share. The
    // callback asks for plat::Window() when it fires, not when it is set, so it posts to whatever
    // window service is installed by then.
    const UINT id = plat::Timer().TimeSetEvent(50, 10, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        plat::Window().PostMessage(nullptr, WM_GAME_TICK, 0, 0);
    }, 0, plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    plat::Install(services);
    plat::Dialogs().MessageBox("Failed Create CDD", "pexa");
    EXPECT_EQ(quiet->texts, std::vector<std::string>{"Failed Create CDD"});
    // The backend's own record stays empty: the call went to the replacement alone and was not
    // passed on.
    EXPECT_TRUE(headless->MessageBoxes().empty());
    Message m;
    // The test posted nothing itself, so a message here can only come from the timer event that
    // was set before the table was replaced.
    ASSERT_TRUE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, WM_GAME_TICK);
    plat::Reset();
}

// ---------------------------------------------------------------------------
// Messages

class MessageTest : public HeadlessTest {};

TEST_F(MessageTest, PostQuitEndsTheLoopAfterEarlierMessages) {
    auto& b = plat::Window();
    ASSERT_TRUE(b.PostMessage(nullptr, WM_USER + 1, 10, 20));
    // The quit keeps its place in the queue: the message posted before it is read first, then
    // GetMessage returns false with the exit code in wParam. The message posted after it is not
    // thrown away, which is the one still pending at the end.
    b.PostQuit(3);
    ASSERT_TRUE(b.PostMessage(nullptr, WM_USER + 5, 0, 0));
    Message m;
    ASSERT_TRUE(b.GetMessage(&m));
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_EQ(m.wParam, 10u);
    EXPECT_EQ(m.lParam, 20);
    EXPECT_FALSE(b.GetMessage(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(headless->PendingMessages(), 1u);
}

TEST_F(MessageTest, EmptyQueueNeverBlocks) {
    // Every field starts non-zero, so a zero afterwards shows that GetMessage wrote to the
    // message. That zero also tells an empty queue from a quit, since both return false.
    Message m{reinterpret_cast<HWND>(1), 99, 1, 1};
    EXPECT_FALSE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, 0u);
}

// Several threads post while the main thread reads: every message arrives
// once and each thread's messages keep their order.
TEST_F(MessageTest, PostsFromManyThreadsArriveInPerThreadOrder) {
    constexpr int kThreads = 6;
    constexpr int kEach = 5000;
    // The posting threads only count refusals and the main thread checks the sum. The counter is
    // declared before the threads, so it is destroyed after their destructors have joined them,
    // also when an ASSERT leaves the test early.
    std::atomic<int> refused{0};
    std::vector<std::jthread> posters;  // joined however the test ends
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t, &refused] {
            for (int i = 0; i < kEach; ++i) {
                if (!plat::Window().PostMessage(nullptr, WM_USER, static_cast<WPARAM>(t), i)) ++refused;
            }
        });
    }
    // next[t] is the number expected next from thread t, which sends itself in wParam and its
    // counter in lParam. After 0 and 1 from thread 2, next[2] is 2: a lost message would show as 3
    // and a repeated one as 1.
    std::vector<int> next(kThreads, 0);
    int received = 0;
    // The time limit ends the loop if a message is lost; the count checked at the end then fails
    // instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < kThreads * kEach && std::chrono::steady_clock::now() < deadline) {
        Message m;
        // False only means that the queue is empty for the moment, because the posters may not
        // have run yet.
        if (!plat::Window().GetMessage(&m)) {
            std::this_thread::yield();
            continue;
        }
        // This must stay ahead of the next check, which uses wParam as an index.
        ASSERT_LT(m.wParam, static_cast<WPARAM>(kThreads));
        ASSERT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
        ++next[m.wParam];
        ++received;
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(received, kThreads * kEach);
}

TEST_F(MessageTest, FullQueueRefusesPostsButKeepsQuit) {
    auto& b = plat::Window();
    int accepted = 0;
    while (b.PostMessage(nullptr, WM_USER, 0, 0) && accepted < 1000000) ++accepted;
    // The first bound asks for a queue of useful size. The second shows that a refused post ended
    // the loop and not the loop's own limit, which is there for a queue that would grow without
    // end.
    EXPECT_GT(accepted, 1000);
    EXPECT_LT(accepted, 1000000);
    b.PostQuit(0);
    Message m;
    int taken = 0;
    while (b.GetMessage(&m)) ++taken;
    // Equal counts mean that the refused post left nothing behind and that the quit pushed out no
    // accepted message. The loop above would also stop at an empty queue, hence the check for
    // WM_QUIT.
    EXPECT_EQ(taken, accepted);
    EXPECT_EQ(m.message, WM_QUIT);
}

// ---------------------------------------------------------------------------
// Timer

std::atomic<int> g_fired{0};

// Counts the call and posts a tick to the window handle carried in the user value. The count lets
// a test tell that an event fired without reading the queue.
void PostTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    ++g_fired;
    plat::Window().PostMessage(reinterpret_cast<HWND>(user), WM_GAME_TICK, 0, 0);
}

class TimerTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The counter is global to the process and would otherwise carry over from the test
        // before.
        g_fired = 0;
    }
};

TEST_F(TimerTest, GetMessageFiresEventsOnlyWhenTheQueueIsEmpty) {
    auto& window = plat::Window();
    auto& timer = plat::Timer();
    // A made-up handle that is only compared: it travels as the event's user value through
    // PostTick into the message's hwnd.
    const auto view = reinterpret_cast<HWND>(0x1234);
    const UINT id = timer.TimeSetEvent(50, 10, PostTick, reinterpret_cast<DWORD_PTR>(view), plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    window.PostMessage(nullptr, WM_USER, 0, 0);
    Message m;
    ASSERT_TRUE(window.GetMessage(&m));
    EXPECT_EQ(m.message, WM_USER);
    // The timer event was already set when this message was read, yet it has not fired: a waiting
    // message goes first.
    EXPECT_EQ(g_fired.load(), 0);
    for (int tick = 1; tick <= 3; ++tick) {
        // The queue is empty on each pass, so this one call fires the event once and returns the
        // tick that its callback posted. The count therefore rises exactly with the loop.
        ASSERT_TRUE(window.GetMessage(&m));
        EXPECT_EQ(m.message, WM_GAME_TICK);
        EXPECT_EQ(m.hwnd, view);
        EXPECT_EQ(g_fired.load(), tick);
    }
    EXPECT_EQ(timer.TimeKillEvent(id), plat::kTimerNoError);
    EXPECT_FALSE(window.GetMessage(&m));
    EXPECT_EQ(timer.TimeKillEvent(id), plat::kTimerError);
}

TEST_F(TimerTest, OneShotFiresOnce) {
    auto& b = plat::Timer();
    const UINT id = b.TimeSetEvent(50, 0, PostTick, 0, plat::kTimeOneShot);
    ASSERT_NE(id, 0u);
    headless->FireTimers();
    headless->FireTimers();
    EXPECT_EQ(g_fired.load(), 1);
    // The event removed itself when it fired, so its id is no longer known.
    EXPECT_EQ(b.TimeKillEvent(id), plat::kTimerError);
}

TEST_F(TimerTest, CapsPeriodsAndRefusedEvents) {
    auto& b = plat::Timer();
    headless->SetTimerCaps(15, 500);
    plat::TimerCaps caps{};
    ASSERT_EQ(b.TimeGetDevCaps(&caps, sizeof caps), plat::kTimerNoError);
    EXPECT_EQ(caps.periodMin, 15u);
    EXPECT_EQ(caps.periodMax, 500u);
    // The size argument is checked: 4 bytes cannot hold both limits.
    EXPECT_EQ(b.TimeGetDevCaps(&caps, 4), plat::kTimerError);

    EXPECT_EQ(b.TimeBeginPeriod(20), plat::kTimerNoError);
    EXPECT_EQ(b.TimeBeginPeriod(5), plat::kTimerError);
    // With a range of 15 to 500, the period 20 is accepted and recorded, while 5 is refused and
    // leaves no entry. An end must match a period that was begun, so 30 fails and 20 empties the
    // list.
    EXPECT_EQ(headless->ActivePeriods(), std::vector<UINT>{20});
    EXPECT_EQ(b.TimeEndPeriod(30), plat::kTimerError);
    EXPECT_EQ(b.TimeEndPeriod(20), plat::kTimerNoError);
    EXPECT_TRUE(headless->ActivePeriods().empty());

    EXPECT_EQ(b.TimeSetEvent(10, 0, PostTick, 0, plat::kTimePeriodic), 0u);   // below the minimum
    EXPECT_EQ(b.TimeSetEvent(501, 0, PostTick, 0, plat::kTimePeriodic), 0u);  // above the maximum
    EXPECT_EQ(b.TimeSetEvent(50, 0, nullptr, 0, plat::kTimePeriodic), 0u);
    // Zero is what a refused TimeSetEvent returns, so it must not pass as the id of an event.
    EXPECT_EQ(b.TimeKillEvent(0), plat::kTimerError);
}

TEST_F(TimerTest, TwoEventsBothFireAndKillingOneKeepsTheOther) {
    auto& b = plat::Timer();
    const UINT a = b.TimeSetEvent(50, 0, PostTick, 0, plat::kTimePeriodic);
    const UINT c = b.TimeSetEvent(50, 0, PostTick, 0, plat::kTimePeriodic);
    ASSERT_NE(a, c);
    headless->FireTimers();
    EXPECT_EQ(g_fired.load(), 2);
    EXPECT_EQ(b.TimeKillEvent(a), plat::kTimerNoError);
    headless->FireTimers();
    // Two events fired in the first round and only the remaining one in the second: 2 + 1 = 3.
    EXPECT_EQ(g_fired.load(), 3);
}

// ---------------------------------------------------------------------------
// Input

class InputTest : public HeadlessTest {
protected:
    // Returns a device that is ready to be acquired but not yet acquired, so each test chooses
    // what happens before that. The input system is destroyed on return, so the device must work
    // without it. The checks are EXPECT because ASSERT needs a function that returns void.
    std::unique_ptr<plat::InputDevice> Make(plat::DeviceKind kind) {
        std::unique_ptr<plat::InputSystem> system;
        EXPECT_EQ(plat::Input().CreateInputSystem(0x0700, &system), S_OK);
        std::unique_ptr<plat::InputDevice> device;
        EXPECT_EQ(system->CreateDevice(kind, &device), S_OK);
        EXPECT_EQ(device->SetDataFormat(), S_OK);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr), S_OK);
        return device;
    }
};

TEST_F(InputTest, KeyboardFollowsTheForegroundRules) {
    auto kb = Make(plat::DeviceKind::Keyboard);
    uint8_t keys[256] = {};
    keys[0x1C] = 0x80;
    headless->SetKeys(keys);
    uint8_t state[256];
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    ASSERT_EQ(kb->Acquire(), S_OK);
    ASSERT_EQ(kb->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[0x1C], 0x80);
    EXPECT_EQ(state[0x01], 0);
    // The size must be that of the whole key table, even for an acquired keyboard.
    EXPECT_EQ(kb->GetDeviceState(16, state), E_INVALIDARG);

    headless->SetFocus(false);
    // One read tells that every key went up, then the device is lost.
    std::memset(state, 0xFF, sizeof state);
    ASSERT_EQ(kb->GetDeviceState(256, state), S_OK);
    // The buffer was filled with 0xFF, so 256 zeros prove that the read wrote every key.
    EXPECT_EQ(std::count(state, state + 256, 0), 256);
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_INPUTLOST);
    EXPECT_EQ(kb->Acquire(), E_ACCESSDENIED);
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_INPUTLOST);
    headless->SetFocus(true);
    // The focus alone does not bring the device back; it stays lost until an Acquire succeeds, and
    // that is refused without the focus.
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_INPUTLOST);
    ASSERT_EQ(kb->Acquire(), S_OK);
    ASSERT_EQ(kb->GetDeviceState(256, state), S_OK);
    // Keys held when the focus went are released.
    EXPECT_EQ(state[0x1C], 0);

    EXPECT_EQ(kb->Unacquire(), S_OK);
    // Giving the device up on purpose is reported differently from losing it with the focus.
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_NOTACQUIRED);
}

TEST_F(InputTest, MouseReportsMovementSinceTheLastReadAndHeldButtons) {
    auto mouse = Make(plat::DeviceKind::Mouse);
    plat::MouseState m{};
    // Movement before the acquire is not reported.
    headless->SetMouse(50, 50, 0);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.lY, 0);

    headless->SetMouse(3, -4, 1);
    ASSERT_EQ(mouse->Acquire(), S_OK);  // acquiring again keeps the movement
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.lX, 3);
    EXPECT_EQ(m.lY, -4);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    EXPECT_EQ(m.rgbButtons[1], 0);
    // A read uses up the movement but not the buttons: lX falls back to 0 while the held button
    // still shows 0x80.
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0x80);

    headless->SetMouse(1, 1, 2);
    headless->SetMouse(7, 8, 2);  // replaces what was not read
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.lX, 7);
    EXPECT_EQ(m.lY, 8);
    EXPECT_EQ(m.rgbButtons[0], 0);
    EXPECT_EQ(m.rgbButtons[1], 0x80);

    headless->SetFocus(false);
    headless->SetMouse(9, 9, 1);
    // The mouse reports the loss at the first read, without the one all-released read that the
    // keyboard gives.
    EXPECT_EQ(mouse->GetDeviceState(sizeof m, &m), DIERR_INPUTLOST);
    headless->SetFocus(true);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), S_OK);
    EXPECT_EQ(m.lX, 0);
}

TEST_F(InputTest, AcquireNeedsADataFormat) {
    std::unique_ptr<plat::InputSystem> system;
    ASSERT_EQ(plat::Input().CreateInputSystem(0x0700, &system), S_OK);
    std::unique_ptr<plat::InputDevice> device;
    ASSERT_EQ(system->CreateDevice(plat::DeviceKind::Keyboard, &device), S_OK);
    // Any failure code will do. This is the same sequence as in Make, but without SetDataFormat.
    EXPECT_TRUE(FAILED(device->Acquire()));
}

// ---------------------------------------------------------------------------
// Faults of the test-side decorator over the headless backend: each flag
// fails its own step and nothing else.

struct FaultCase {
    const char* name;
    // Pointer to the flag's member, so one test body can switch any flag on the fixture's Faults
    // object.
    bool Faults::*flag;
    HRESULT (*step)();
};
// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the case.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Goes through the display set-up as far as the given stage and returns that stage's result, or an
// earlier failure that stands in its way. Stages 3 to 6 pass over the cooperative level and the
// display mode. Everything is local and released on return, so a step can run again from the
// start.
HRESULT DisplayStep(int stage) {
    std::unique_ptr<plat::Display> d;
    HRESULT hr = plat::Video().CreateDisplay(&d);
    if (stage == 0 || FAILED(hr)) return hr;
    if (stage == 1) return d->SetCooperativeLevel(nullptr);
    if (stage == 2) return d->SetDisplayMode(640, 480, 8);
    std::unique_ptr<plat::PrimarySurface> p;
    hr = d->CreatePrimarySurface(&p);
    if (stage == 3 || FAILED(hr)) return hr;
    if (stage == 4) {
        plat::Surface* back;
        return p->GetBackBuffer(&back);
    }
    if (stage == 5) {
        std::unique_ptr<plat::Surface> s;
        return d->CreateSurface(4, 4, &s);
    }
    plat::PaletteEntry pal[256] = {};
    return p->SetPalette(pal);
}

HRESULT SoundStep(int stage) {
    std::unique_ptr<plat::SoundDevice> d;
    HRESULT hr = plat::Audio().CreateSoundDevice(&d);
    if (stage == 0 || FAILED(hr)) return hr;
    if (stage == 1) return d->SetCooperativeLevel(nullptr);
    std::unique_ptr<plat::SoundBuffer> b;
    return d->CreateSoundBuffer(plat::WaveFormat{1, 1, 22050, 22050, 1, 8, 0}, 100, &b);
}

HRESULT InputStep(plat::DeviceKind kind, int stage) {
    std::unique_ptr<plat::InputSystem> s;
    HRESULT hr = plat::Input().CreateInputSystem(0x0700, &s);
    // The mouse's fault spares the first creation and strikes from the second, so the mouse path
    // creates the system twice. With one call, the mouseInputCreate case could succeed with its
    // flag set.
    if (kind == plat::DeviceKind::Mouse && SUCCEEDED(hr)) hr = plat::Input().CreateInputSystem(0x0700, &s);
    if (stage == 0 || FAILED(hr)) return hr;
    std::unique_ptr<plat::InputDevice> d;
    hr = s->CreateDevice(kind, &d);
    if (stage == 1 || FAILED(hr)) return hr;
    if (stage == 2) return d->SetDataFormat();
    return d->SetCooperativeLevel(nullptr);
}

// The timer reports errors by its own codes or by a zero id; both become an HRESULT here to fit
// FaultCase::step.
HRESULT TimerStep(int stage) {
    if (stage == 0) {
        plat::TimerCaps caps;
        return plat::Timer().TimeGetDevCaps(&caps, sizeof caps) == plat::kTimerNoError ? S_OK : E_FAIL;
    }
    const UINT id = plat::Timer().TimeSetEvent(50, 10, PostTick, 0, plat::kTimePeriodic);
    return id != 0 ? S_OK : E_FAIL;
}

using F = Faults;
using K = plat::DeviceKind;

class FaultTest : public HeadlessTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FlagFailsItsStep) {
    const FaultCase& c = GetParam();
    // The step must succeed before the flag is set, or the E_FAIL that follows would prove
    // nothing. The last run, with the flag cleared, shows that the fault leaves no trace in the
    // backend.
    EXPECT_EQ(c.step(), S_OK);
    (*faults).*c.flag = true;
    EXPECT_EQ(c.step(), E_FAIL);
    (*faults).*c.flag = false;
    EXPECT_EQ(c.step(), S_OK);
}

// Each flag must be paired with the stage it breaks. The name becomes part of the test's name, as
// in Flags/FaultTest.FlagFailsItsStep/displayMode, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Flags, FaultTest,
    ::testing::Values(
        FaultCase{"displayCreate", &F::displayCreate, [] { return DisplayStep(0); }},
        FaultCase{"displayCooperative", &F::displayCooperative, [] { return DisplayStep(1); }},
        FaultCase{"displayMode", &F::displayMode, [] { return DisplayStep(2); }},
        FaultCase{"primarySurface", &F::primarySurface, [] { return DisplayStep(3); }},
        FaultCase{"backBuffer", &F::backBuffer, [] { return DisplayStep(4); }},
        FaultCase{"surfaceCreate", &F::surfaceCreate, [] { return DisplayStep(5); }},
        FaultCase{"paletteSet", &F::paletteSet, [] { return DisplayStep(6); }},
        FaultCase{"soundCreate", &F::soundCreate, [] { return SoundStep(0); }},
        FaultCase{"soundCooperative", &F::soundCooperative, [] { return SoundStep(1); }},
        FaultCase{"soundBuffer", &F::soundBuffer, [] { return SoundStep(2); }},
        FaultCase{"inputCreate", &F::inputCreate, [] { return InputStep(K::Keyboard, 0); }},
        FaultCase{"keyboardDevice", &F::keyboardDevice, [] { return InputStep(K::Keyboard, 1); }},
        FaultCase{"keyboardFormat", &F::keyboardFormat, [] { return InputStep(K::Keyboard, 2); }},
        FaultCase{"keyboardCooperative", &F::keyboardCooperative, [] { return InputStep(K::Keyboard, 3); }},
        FaultCase{"mouseInputCreate", &F::mouseInputCreate, [] { return InputStep(K::Mouse, 0); }},
        FaultCase{"mouseDevice", &F::mouseDevice, [] { return InputStep(K::Mouse, 1); }},
        FaultCase{"mouseFormat", &F::mouseFormat, [] { return InputStep(K::Mouse, 2); }},
        FaultCase{"mouseCooperative", &F::mouseCooperative, [] { return InputStep(K::Mouse, 3); }},
        FaultCase{"timerCaps", &F::timerCaps, [] { return TimerStep(0); }},
        FaultCase{"timerEvent", &F::timerEvent, [] { return TimerStep(1); }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(HeadlessTest, MouseInputCreateFailsOnlyFromTheSecondCall) {
    faults->mouseInputCreate = true;
    std::unique_ptr<plat::InputSystem> s;
    EXPECT_EQ(plat::Input().CreateInputSystem(0x0700, &s), S_OK);
    EXPECT_EQ(plat::Input().CreateInputSystem(0x0700, &s), E_FAIL);
    // The third call shows that the fault lasts and does not strike the second call alone.
    EXPECT_EQ(plat::Input().CreateInputSystem(0x0700, &s), E_FAIL);
}

TEST_F(HeadlessTest, MessageBoxesAreRecordedAndPrinted) {
    ::testing::internal::CaptureStderr();
    plat::Dialogs().MessageBox("SetDisplayMode", "pexa");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(headless->MessageBoxes(), std::vector<std::string>{"SetDisplayMode"});
    // The caption comes before the text on stderr. Searching for a part of the output allows for
    // other text around it.
    EXPECT_NE(err.find("pexa: SetDisplayMode"), std::string::npos);
}

}  // namespace
