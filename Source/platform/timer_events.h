// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Timer events for every backend: one table of events (ids, periods,
// one-shot or periodic, kill) and the service over it, with the pacing as
// the backend's choice: a thread of our own sleeping until each deadline
// (timer_threads.h), back to back from the message loop (headless, a timed
// demo), or the message loop sleeping until the next deadline (the
// browser's, which waits with setTimeout).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/timer_periods.h"

namespace plat {

// The deadlines of one event: the n-th is start + n * period, so a late
// wake-up does not push the following ones back.
struct TickSchedule {
    using Clock = std::chrono::steady_clock;

    // A tick handled this late has missed whole periods (a suspended machine,
    // a debugger): counting starts again from then instead of posting a
    // burst of catch-up ticks.
    static constexpr std::chrono::seconds kResyncAfter{1};

    Clock::time_point start;
    Clock::duration period;
    int64_t n = 1;  // signed: "now - deadline" must be able to go negative

    Clock::time_point Next() const { return start + period * n; }
    // Moves on after the tick of Next() was handled at `now`.
    void Advance(Clock::time_point now);
};

// The table of timer events, safe from any thread. Callbacks run outside its
// lock, on the thread that fires them, and may add and kill events (their
// own too).
class TimerEvents {
public:
    using Clock = TickSchedule::Clock;

    TimerEvents() = default;
    TimerEvents(const TimerEvents&) = delete;
    TimerEvents& operator=(const TimerEvents&) = delete;

    // The event id, 0 without a callback or when no id is free. The first
    // deadline is now + delay.
    UINT Add(UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic, Clock::time_point now);
    // Removes the event. Once this returns its callback has finished (unless
    // this is called from it) and does not run again. kTimerError for an
    // unknown id or a one-shot event that has fired.
    UINT Kill(UINT id);
    // Kills every event, as Kill does.
    void Clear();

    // Runs the callback of every event once, whatever its deadline (one-shot
    // events end): back to back.
    void FireAll();
    // Runs the callback of every event whose deadline has come by `now`, once
    // (one-shot events end, periodic ones move on to their next deadline).
    void FireDue(Clock::time_point now);
    // The earliest deadline; none without events.
    std::optional<Clock::time_point> NextDeadline() const;
    // Every schedule starts again from `now` (after a pause, so that the
    // pause does not come back as a burst of ticks).
    void Restart(Clock::time_point now);
    size_t Size() const;

private:
    struct Event {
        TimerCallback callback = nullptr;
        DWORD_PTR user = 0;
        bool periodic = false;
        TickSchedule schedule;
    };
    struct Firing {
        UINT id;
        std::thread::id thread;
    };

    // Fires `ids` in order, skipping those killed meanwhile; with `now`,
    // periodic schedules move on from it.
    void Fire(const std::vector<UINT>& ids, const Clock::time_point* now);
    // Waits, under `lock`, until no callback of `id` (any id when 0) runs on
    // another thread.
    void AwaitCallbacks(std::unique_lock<std::mutex>& lock, UINT id);

    mutable std::mutex mutex_;
    std::condition_variable callbackDone_;
    std::map<UINT, Event> events_;
    std::vector<Firing> firing_;  // callbacks running now
    UINT nextId_ = 1;
};

// How the events of a table come to fire. The firing itself is the pacing's
// (a thread of its own) or the message loop's (calling the table, or the
// pacing's helpers below).
class TimerPacing {
public:
    TimerPacing() : events_(std::make_shared<TimerEvents>()) {}
    virtual ~TimerPacing() = default;
    TimerPacing(const TimerPacing&) = delete;
    TimerPacing& operator=(const TimerPacing&) = delete;

    TimerEvents& Events() { return *events_; }
    // An event was added: its deadline may come before the one waited for.
    // False when it cannot be paced (it is removed again).
    virtual bool Added() = 0;
    // Once this returns no callback runs until the next Added (a thread of
    // the pacing has ended).
    virtual void Stop() = 0;

protected:
    // Shared: a thread of the pacing keeps the table alive while it runs.
    std::shared_ptr<TimerEvents> events_;
};

// Back to back: whenever the message loop has nothing else to hand out, it
// fires every event once.
class BackToBackPacing final : public TimerPacing {
public:
    bool Added() override { return true; }
    void Stop() override {}
    // The loop is idle.
    void Idle() { events_->FireAll(); }
};

// For a message loop that fires what is due and sleeps until the next
// deadline or until woken (the browser's). While paused nothing fires; on
// resuming every schedule starts again from then. Loop thread only.
class LoopPacing final : public TimerPacing {
public:
    using Clock = TimerEvents::Clock;

    // wake: ends the loop's sleep (a new deadline may be sooner).
    explicit LoopPacing(std::function<void()> wake) : wake_(std::move(wake)) {}

    bool Added() override;
    void Stop() override {}

    void FireDue(Clock::time_point now);
    // Milliseconds until the next deadline (0 when one has passed); negative
    // when there is none or while paused.
    double MsUntilNext(Clock::time_point now) const;
    void SetPaused(bool paused, Clock::time_point now);
    bool Paused() const { return paused_; }

private:
    std::function<void()> wake_;
    bool paused_ = false;
};

// The timer service: the caps and resolutions, and one table of events with
// its pacing.
class EventTimer final : public TimerService {
public:
    explicit EventTimer(std::shared_ptr<TimerPacing> pacing) : pacing_(std::move(pacing)) {}
    ~EventTimer() override { Shutdown(); }
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    UINT TimeGetDevCaps(TimerCaps* caps, UINT size) override { return periods_.GetDevCaps(caps, size); }
    UINT TimeBeginPeriod(UINT ms) override { return periods_.Begin(ms); }
    UINT TimeEndPeriod(UINT ms) override { return periods_.End(ms); }
    UINT TimeSetEvent(UINT delay, UINT resolution, TimerCallback callback, DWORD_PTR user, UINT flags) override;
    UINT TimeKillEvent(UINT id) override { return pacing_->Events().Kill(id); }
    void Shutdown() override;

    TimerPeriods& Periods() { return periods_; }
    const TimerPeriods& Periods() const { return periods_; }

private:
    TimerPeriods periods_;
    std::shared_ptr<TimerPacing> pacing_;
};

}  // namespace plat
