// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CMMTimer and TimerProc: the clamped resolution, Start and Stop on the
// headless timer service, and real ticks through the SDL backend's queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "support/HeadlessFixture.h"
#include "support/SdlTestSupport.h"
#include "timer/CMMTimer.h"

namespace {

// Checks CMMTimer against two timer services. The headless tests set device caps and faults, fire
// timers by hand or through GetMessage, and look at the messages queued. The SDL tests let a real
// timer thread post to the queue while the test thread takes messages, with a watchdog to end a
// wait that would hang. Both fixtures point g_hWndView at a made-up handle that is only compared,
// and clear it afterwards.
HWND FakeView() { return reinterpret_cast<HWND>(uintptr_t{0x5EE}); }

class TimerTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // The timer callbacks post to this global, so it must be set before a timer fires.
        g_hWndView = FakeView();
    }
    void TearDown() override {
        g_hWndView = nullptr;
        HeadlessFixture::TearDown();
    }
    // Takes every message now waiting (without firing the timers again).
    std::vector<plat::Message> Drain() {
        std::vector<plat::Message> out;
        // Asks for the count before each GetMessage, since GetMessage on an empty queue would
        // bring in new ticks from a running timer.
        while (headless->PendingMessages() > 0) {
            plat::Message m;
            plat::Window().GetMessage(&m);
            out.push_back(m);
        }
        return out;
    }
};

TEST_F(TimerTest, ResolutionIsClampedToTheDeviceCaps) {
    // Each row is caps minimum, caps maximum, wanted and expected. The last row needs an unsigned
    // comparison: taken as a signed -1, the wanted value would come out as 1 instead of 1000.
    struct Case {
        UINT min, max, wanted, expected;
    } cases[] = {
        {1, 1000000, 10, 10},  // the usual system
        {16, 1000000, 10, 16},  // minimum above 10: the minimum
        {1, 5, 10, 5},          // maximum below 10: the maximum
        {1, 1000, 0, 1},
        {10, 10, 10, 10},
        {1, 1000, 0xFFFFFFFFu, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " wanted " + std::to_string(c.wanted));
        // The caps must be in place before the timer is built, because the constructor settles the
        // resolution.
        headless->SetTimerCaps(c.min, c.max);
        {
            // The inner scope ends the timer's life before the check that no period is left
            // active.
            CMMTimer timer(c.wanted);
            EXPECT_EQ(timer.m_nResolution, c.expected);
            EXPECT_EQ(timer.m_nTimerID, 0u);
            EXPECT_EQ(headless->ActivePeriods(), std::vector<UINT>{c.expected});
        }
        // The destructor gives the resolution back.
        EXPECT_TRUE(headless->ActivePeriods().empty());
    }
}

TEST_F(TimerTest, FailedCapsSetNoResolution) {
    // Set before construction, so that the constructor's own caps query is the one that fails.
    faults->timerCaps = true;
    CMMTimer timer(10);
    EXPECT_EQ(timer.m_nResolution, 0u);
    EXPECT_TRUE(headless->ActivePeriods().empty());
    // The timer still runs, with resolution 0.
    EXPECT_TRUE(timer.Start(50, false, TimerProc));
    EXPECT_TRUE(timer.Stop());
}

TEST_F(TimerTest, StopWithoutAnEventReturnsFalse) {
    CMMTimer timer(10);
    EXPECT_FALSE(timer.Stop());
    EXPECT_EQ(timer.m_nTimerID, 0u);
    EXPECT_EQ(timer.m_nResolution, 10u);
}

TEST_F(TimerTest, PeriodicTicksArriveUntilStop) {
    CMMTimer timer(10);
    ASSERT_TRUE(timer.Start(50, false, TimerProc));
    EXPECT_NE(timer.m_nTimerID, 0u);
    // Nothing calls FireTimers here: GetMessage alone has to bring each tick.
    for (int i = 0; i < 5; ++i) {
        plat::Message m;
        ASSERT_TRUE(plat::Window().GetMessage(&m));
        EXPECT_EQ(m.message, WM_GAME_TICK);
        EXPECT_EQ(m.hwnd, FakeView());
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
    EXPECT_TRUE(timer.Stop());
    EXPECT_EQ(timer.m_nTimerID, 0u);
    plat::Message m;
    // With the event gone nothing can fill the queue, so GetMessage returns false.
    EXPECT_FALSE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, 0u);
    // The first Stop cleared the id, so a second one finds nothing to stop.
    EXPECT_FALSE(timer.Stop());
}

TEST_F(TimerTest, OneShotFiresOnce) {
    CMMTimer timer(10);
    // The second argument asks for a single shot; the second GetMessage below therefore finds
    // nothing.
    ASSERT_TRUE(timer.Start(50, true, TimerProc));
    plat::Message m;
    ASSERT_TRUE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, WM_GAME_TICK);
    EXPECT_FALSE(plat::Window().GetMessage(&m));
}

TEST_F(TimerTest, SecondStartKeepsOnlyTheNewIdWhileTheFirstFiresOn) {
    CMMTimer timer(10);
    ASSERT_TRUE(timer.Start(50, false, TimerProc));
    // Kept because the next Start overwrites m_nTimerID, and the first event can then be ended
    // only through the service.
    const UINT first = timer.m_nTimerID;
    ASSERT_TRUE(timer.Start(50, false, TimerProc));
    EXPECT_NE(timer.m_nTimerID, first);
    headless->FireTimers();
    // Both events are alive and each posts one tick.
    EXPECT_EQ(Drain().size(), 2u);
    EXPECT_TRUE(timer.Stop());
    headless->FireTimers();
    EXPECT_EQ(Drain().size(), 1u);  // the first event is not ours to stop any more
    // Success shows that the first event was still registered after Stop.
    EXPECT_EQ(plat::Timer().TimeKillEvent(first), plat::kTimerNoError);
}

TEST_F(TimerTest, FailedStartKeepsTheRunningId) {
    CMMTimer timer(10);
    ASSERT_TRUE(timer.Start(50, false, TimerProc));
    const UINT id = timer.m_nTimerID;
    // Switched on after the first Start, so only the second one fails.
    faults->timerEvent = true;
    EXPECT_FALSE(timer.Start(50, false, TimerProc));
    EXPECT_EQ(timer.m_nTimerID, id);
}

TEST_F(TimerTest, DestructorStopsTheEvent) {
    {
        CMMTimer timer(10);
        ASSERT_TRUE(timer.Start(50, false, TimerProc));
    }
    // Fired after the timer's scope has closed: an event left behind would post a message here.
    headless->FireTimers();
    EXPECT_EQ(headless->PendingMessages(), 0u);
}

TEST_F(TimerTest, TimerProcOnlyPostsTheTickWithItsLastTwoValues) {
    // Called directly, without a timer. The values 123, 456 and 789 must not show up in the
    // message; 7 becomes wParam and 9 lParam.
    TimerProc(123, 456, 789, 7, 9);
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].hwnd, FakeView());
    // Written as a number, so a change to the WM_GAME_TICK constant shows up here.
    EXPECT_EQ(messages[0].message, 0x402u);
    EXPECT_EQ(messages[0].wParam, 7u);
    EXPECT_EQ(messages[0].lParam, 9);
}

// ---------------------------------------------------------------------------
// The SDL backend: a timer thread of its own, messages taken on this thread.

constexpr UINT kTimeout = WM_USER + 90;
// Posted by the test itself to mark a place in the queue; wParam tells the two marks apart.
constexpr UINT kMarker = WM_USER + 91;

class SdlTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy drivers need no display or sound device. They must be in the environment
        // before SDL starts, and the 1 replaces values already set.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto services = plat::CreateSdlServices(plat::SdlOptions{false});
        // Skipping in SetUp keeps the test body from running, but TearDown still runs.
        if (!services) GTEST_SKIP() << "no SDL backend";
        plat::Install(std::move(*services));
        g_hWndView = FakeView();
    }
    void TearDown() override {
        g_hWndView = nullptr;
        plat::Reset();
    }
    // The next message, or kTimeout from the watchdog.
    static plat::Message Next() {
        plat::Message m;
        // A false return becomes kTimeout too, so callers need to check only the message number.
        if (!plat::Window().GetMessage(&m)) m.message = kTimeout;
        return m;
    }
};

// Atomic because the timer thread counts it up while the test thread resets it.
std::atomic<int> g_sequence{0};

void CountingProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    plat::Window().PostMessage(g_hWndView, WM_GAME_TICK, static_cast<WPARAM>(g_sequence++), 0);
}

TEST_F(SdlTimerTest, TicksArriveInOrderOnThisThreadAndStopEndsThem) {
    // Next blocks while the queue is empty, so without this a lost tick would hang the test.
    Watchdog watchdog(std::chrono::seconds(20), kTimeout);
    {
        CMMTimer timer(10);
        ASSERT_TRUE(timer.Start(20, false, TimerProc));
        auto last = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) {
            const plat::Message m = Next();
            ASSERT_EQ(m.message, WM_GAME_TICK) << "tick " << i;
            EXPECT_EQ(m.hwnd, FakeView());
            const auto now = std::chrono::steady_clock::now();
            EXPECT_GE(now, last);
            last = now;
        }
        ASSERT_TRUE(timer.Stop());
        // Ticks posted before the Stop may still wait in the queue; once they
        // are taken, no new one comes.
        plat::Window().PostMessage(nullptr, kMarker, 1, 0);
        // Takes late ticks up to mark 1. A kTimeout fails the ASSERT, which also ends the loop.
        for (plat::Message m = Next(); !(m.message == kMarker && m.wParam == 1); m = Next())
            ASSERT_EQ(m.message, WM_GAME_TICK);
        // Six periods of 20 ms: a timer still running would have queued ticks ahead of mark 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        plat::Window().PostMessage(nullptr, kMarker, 2, 0);
        const plat::Message after = Next();
        EXPECT_EQ(after.message, kMarker) << "a tick came after Stop";
        EXPECT_EQ(after.wParam, 2u);
    }

    // Posted from the timer thread with a running number: taken in order.
    g_sequence = 0;
    CMMTimer timer(10);
    ASSERT_TRUE(timer.Start(5, false, CountingProc));
    // wParam must match the loop count, so a lost, repeated or swapped tick fails at once.
    for (WPARAM i = 0; i < 40; ++i) {
        const plat::Message m = Next();
        ASSERT_EQ(m.message, WM_GAME_TICK);
        ASSERT_EQ(m.wParam, i);
    }
    EXPECT_TRUE(timer.Stop());
}

}  // namespace
