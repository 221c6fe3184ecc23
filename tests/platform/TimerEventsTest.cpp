// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of timer events and its pacings: back to back, the loop
// that sleeps until the next deadline (the browser's) and a thread of its
// own. Deadlines are checked on made-up times, never on the wall clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/timer_events.h"
#include "platform/timer_threads.h"

namespace {

using plat::TimerEvents;
using Clock = TimerEvents::Clock;
using std::chrono::milliseconds;

// What the callbacks did, with a hook run inside each callback.
struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<UINT> fired;  // ids, in order
    std::set<std::thread::id> threads;
    std::function<void(UINT id)> during;
};

Log* g_log = nullptr;

void Record(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (g_log->during) g_log->during(id);
    std::lock_guard<std::mutex> lock(g_log->mutex);
    g_log->fired.push_back(id);
    g_log->threads.insert(std::this_thread::get_id());
    g_log->changed.notify_all();
}

class TimerEventsTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }

    size_t Fired() {
        std::lock_guard<std::mutex> lock(log.mutex);
        return log.fired.size();
    }

    Log log;
    const Clock::time_point t0 = Clock::now();
};

TEST_F(TimerEventsTest, IdsAreDistinctAndKilledOnce) {
    TimerEvents events;
    std::set<UINT> ids;
    for (int i = 0; i < 50; ++i) {
        const UINT id = events.Add(50, Record, 0, i % 2 == 0, t0);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
    }
    EXPECT_EQ(events.Add(50, nullptr, 0, true, t0), 0u);
    EXPECT_EQ(events.Kill(0), plat::kTimerError);
    const UINT first = *ids.begin();
    EXPECT_EQ(events.Kill(first), plat::kTimerNoError);
    EXPECT_EQ(events.Kill(first), plat::kTimerError);
    EXPECT_EQ(events.Size(), 49u);
    events.Clear();
    EXPECT_EQ(events.Size(), 0u);
    events.FireAll();
    EXPECT_EQ(Fired(), 0u);
}

// The two ways a message loop fires the table: every event (back to back),
// or what is due by a time (the browser's loop), here long after every
// deadline.
struct Firing {
    std::string name;
    std::function<void(TimerEvents&, Clock::time_point)> fire;

    friend void PrintTo(const Firing& firing, std::ostream* os) { *os << firing.name; }
};

class TimerFiringTest : public TimerEventsTest, public ::testing::WithParamInterface<Firing> {
protected:
    // Each time an hour later than the last.
    void Fire(TimerEvents& events) {
        ++hours_;
        GetParam().fire(events, t0 + std::chrono::hours(hours_));
    }

private:
    int hours_ = 0;
};

TEST_P(TimerFiringTest, AnEventKilledWhileDueDoesNotFire) {
    TimerEvents events;
    const UINT a = events.Add(50, Record, 0, true, t0);
    const UINT b = events.Add(50, Record, 0, true, t0);
    const UINT c = events.Add(50, Record, 0, false, t0);
    // All three are due; a's callback kills c before its turn.
    bool killed = false;
    log.during = [&](UINT id) {
        if (id != a || killed) return;
        EXPECT_EQ(events.Kill(c), plat::kTimerNoError);
        killed = true;
    };
    Fire(events);
    EXPECT_EQ(log.fired, (std::vector<UINT>{a, b}));
    Fire(events);
    EXPECT_EQ(log.fired, (std::vector<UINT>{a, b, a, b}));
}

TEST_P(TimerFiringTest, OneShotFiresOnceAndCannotBeKilledAfter) {
    TimerEvents events;
    const UINT id = events.Add(50, Record, 0, false, t0);
    Fire(events);
    Fire(events);
    EXPECT_EQ(log.fired, std::vector<UINT>{id});
    EXPECT_EQ(events.Kill(id), plat::kTimerError);
}

TEST_P(TimerFiringTest, CallbackKillsItsOwnEventAndAddsAnother) {
    TimerEvents events;
    const UINT id = events.Add(50, Record, 0, true, t0);
    UINT added = 0;
    log.during = [&](UINT fired) {
        if (fired != id) return;
        EXPECT_EQ(events.Kill(id), plat::kTimerNoError);
        added = events.Add(50, Record, 0, true, t0);
    };
    Fire(events);
    ASSERT_NE(added, 0u);
    Fire(events);
    EXPECT_EQ(log.fired, (std::vector<UINT>{id, added}));
}

INSTANTIATE_TEST_SUITE_P(
    Pacings, TimerFiringTest,
    ::testing::Values(Firing{"BackToBack", [](TimerEvents& e, Clock::time_point) { e.FireAll(); }},
                      Firing{"WhenDue", [](TimerEvents& e, Clock::time_point now) { e.FireDue(now); }}),
    [](const ::testing::TestParamInfo<Firing>& info) { return info.param.name; });

TEST_F(TimerEventsTest, PeriodicFiresOncePerDeadlineHoweverLateTheLoop) {
    TimerEvents events;
    ASSERT_NE(events.Add(50, Record, 0, true, t0), 0u);
    // The loop runs at uneven times, up to 0.9 s late; after each run every
    // deadline passed has fired exactly once.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(0, 900);
    Clock::time_point now = t0;
    for (int run = 0; run < 2000; ++run) {
        now += milliseconds(step(random));
        // Fired until nothing more is due, as the loop does.
        for (auto next = events.NextDeadline(); next && *next <= now; next = events.NextDeadline())
            events.FireDue(now);
        ASSERT_EQ(Fired(), static_cast<size_t>((now - t0) / milliseconds(50))) << "run " << run;
    }
}

TEST_F(TimerEventsTest, FireDueLeavesEventsNotDueYet) {
    TimerEvents events;
    const UINT fast = events.Add(20, Record, 0, true, t0);
    const UINT slow = events.Add(70, Record, 0, true, t0);
    EXPECT_EQ(events.NextDeadline(), t0 + milliseconds(20));
    events.FireDue(t0 + milliseconds(19));
    EXPECT_EQ(Fired(), 0u);
    events.FireDue(t0 + milliseconds(20));
    events.FireDue(t0 + milliseconds(40));
    events.FireDue(t0 + milliseconds(70));
    EXPECT_EQ(log.fired, (std::vector<UINT>{fast, fast, fast, slow}));
    EXPECT_EQ(events.NextDeadline(), t0 + milliseconds(80));
}

// ---------------------------------------------------------------------------
// The browser's loop

TEST_F(TimerEventsTest, LoopSleepsUntilTheNextDeadlineAndIsWokenByNewEvents) {
    int wakes = 0;
    auto pacing = std::make_shared<plat::LoopPacing>([&wakes] { ++wakes; });
    EXPECT_LT(pacing->MsUntilNext(t0), 0);
    plat::EventTimer timer(pacing);
    ASSERT_NE(timer.TimeSetEvent(50, 1, Record, 0, plat::kTimePeriodic), 0u);
    EXPECT_EQ(wakes, 1);
    const auto start = *pacing->Events().NextDeadline() - milliseconds(50);
    EXPECT_DOUBLE_EQ(pacing->MsUntilNext(start + milliseconds(20)), 30.0);
    EXPECT_DOUBLE_EQ(pacing->MsUntilNext(start + milliseconds(80)), 0.0);
    pacing->FireDue(start + milliseconds(80));
    EXPECT_EQ(Fired(), 1u);
    EXPECT_DOUBLE_EQ(pacing->MsUntilNext(start + milliseconds(80)), 20.0);
}

TEST_F(TimerEventsTest, LoopPausedFiresNothingAndResumesWithoutABurst) {
    auto pacing = std::make_shared<plat::LoopPacing>(nullptr);
    ASSERT_NE(pacing->Events().Add(50, Record, 0, true, t0), 0u);
    pacing->SetPaused(true, t0 + milliseconds(10));
    EXPECT_TRUE(pacing->Paused());
    EXPECT_LT(pacing->MsUntilNext(t0 + milliseconds(10)), 0);
    pacing->FireDue(t0 + std::chrono::seconds(5));
    EXPECT_EQ(Fired(), 0u);
    // Back after 5 s (and again at once: no change): the next tick is a
    // period from then, not the hundred missed ones.
    const auto back = t0 + std::chrono::seconds(5);
    pacing->SetPaused(false, back);
    pacing->SetPaused(false, back + milliseconds(30));
    EXPECT_DOUBLE_EQ(pacing->MsUntilNext(back), 50.0);
    pacing->FireDue(back + milliseconds(49));
    EXPECT_EQ(Fired(), 0u);
    pacing->FireDue(back + milliseconds(50));
    EXPECT_EQ(Fired(), 1u);
}

// ---------------------------------------------------------------------------
// The service over any pacing

class RefusingPacing final : public plat::TimerPacing {
public:
    bool Added() override { return false; }
    void Stop() override { ++stops; }
    int stops = 0;
};

TEST_F(TimerEventsTest, ServiceRefusesWhatThePacingOrTheCapsCannotTake) {
    auto pacing = std::make_shared<RefusingPacing>();
    {
        plat::EventTimer timer(pacing);
        EXPECT_EQ(timer.TimeSetEvent(50, 1, Record, 0, plat::kTimePeriodic), 0u);
        EXPECT_EQ(pacing->Events().Size(), 0u) << "a refused event stays in the table";
        timer.Periods().SetCaps(plat::TimerCaps{10, 100});
        EXPECT_EQ(timer.TimeSetEvent(101, 1, Record, 0, plat::kTimePeriodic), 0u);
        timer.Shutdown();
        EXPECT_EQ(pacing->stops, 1);
    }
    // And once more when the service goes.
    EXPECT_EQ(pacing->stops, 2);
}

// ---------------------------------------------------------------------------
// A thread of its own

class ThreadPacingTest : public TimerEventsTest {
protected:
    void TearDown() override {
        timer.Shutdown();
        TimerEventsTest::TearDown();
    }

    // Waits until `count` callbacks have run; false after a long while (a
    // hang, not a measure).
    bool AwaitFired(size_t count) {
        std::unique_lock<std::mutex> lock(log.mutex);
        return log.changed.wait_for(lock, std::chrono::seconds(20), [&] { return log.fired.size() >= count; });
    }

    std::shared_ptr<plat::ThreadPacing> pacing = std::make_shared<plat::ThreadPacing>();
    plat::EventTimer timer{pacing};
};

TEST_F(ThreadPacingTest, TicksComeFromTheThreadUntilKilled) {
    const UINT id = timer.TimeSetEvent(1, 1, Record, 0, plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(AwaitFired(5));
    EXPECT_EQ(timer.TimeKillEvent(id), plat::kTimerNoError);
    const size_t fired = Fired();
    timer.Shutdown();  // joins the thread: any late tick would be counted by now
    EXPECT_EQ(Fired(), fired);
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.threads.size(), 1u);
    EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(ThreadPacingTest, OneShotFiresOnce) {
    const UINT id = timer.TimeSetEvent(1, 1, Record, 0, plat::kTimeOneShot);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(AwaitFired(1));
    EXPECT_EQ(timer.TimeKillEvent(id), plat::kTimerError);
    timer.Shutdown();
    EXPECT_EQ(Fired(), 1u);
}

TEST_F(ThreadPacingTest, KillWaitsForTheCallbackInProgress) {
    std::mutex gate;
    std::condition_variable opened;
    bool entered = false;
    bool open = false;
    std::atomic<bool> killReturned{false};
    bool killReturnedDuringCallback = true;
    log.during = [&](UINT) {
        std::unique_lock<std::mutex> lock(gate);
        entered = true;
        opened.notify_all();
        opened.wait(lock, [&] { return open; });
        killReturnedDuringCallback = killReturned.load();
    };
    const UINT id = timer.TimeSetEvent(1, 1, Record, 0, plat::kTimeOneShot);
    ASSERT_NE(id, 0u);
    {
        std::unique_lock<std::mutex> lock(gate);
        opened.wait(lock, [&] { return entered; });
    }
    UINT result = 0;
    std::thread killer([&] {
        result = timer.TimeKillEvent(id);
        killReturned = true;
    });
    // The kill has begun once the table is empty; a kill that did not wait
    // would return during the pause below.
    for (int i = 0; i < 2000 && pacing->Events().Size() != 0; ++i) std::this_thread::yield();
    std::this_thread::sleep_for(milliseconds(20));
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    killer.join();
    EXPECT_FALSE(killReturnedDuringCallback) << "the kill returned while the callback ran";
    // The one-shot event had fired.
    EXPECT_EQ(result, plat::kTimerError);
}

TEST_F(ThreadPacingTest, StopFromACallbackEndsTheThreadAndANewEventStartsAnother) {
    UINT refused = 1;
    bool stopped = false;
    log.during = [&](UINT) {
        if (stopped) return;
        stopped = true;
        pacing->Stop();
        // The thread is ending: it takes no new event.
        refused = timer.TimeSetEvent(1, 1, Record, 0, plat::kTimePeriodic);
    };
    const UINT first = timer.TimeSetEvent(1, 1, Record, 0, plat::kTimePeriodic);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(AwaitFired(1));
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(timer.TimeKillEvent(first), plat::kTimerNoError);
    // From this thread a new event starts a new pacing thread.
    const UINT second = timer.TimeSetEvent(1, 1, Record, 0, plat::kTimePeriodic);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(AwaitFired(3));
    timer.Shutdown();
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.fired.front(), first);
    EXPECT_EQ(log.fired.back(), second);
}

}  // namespace
