// Periodic and one-shot timer events, each on a thread of its own that sleeps
// until absolute deadlines (start + n * period), so the mean period is exact
// however long each callback takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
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

class TimerThreads {
public:
    TimerThreads() = default;
    ~TimerThreads() { KillAll(); }
    TimerThreads(const TimerThreads&) = delete;
    TimerThreads& operator=(const TimerThreads&) = delete;

    // The event id, 0 when no thread could be started.
    UINT Start(UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic);
    // Stops the event and joins its thread (the callback in progress, if any,
    // finishes first). kTimerError for an unknown id or a one-shot event that
    // has fired. From the event's own callback it returns at once; the thread
    // is joined later.
    UINT Kill(UINT id);
    void KillAll();

private:
    struct Event {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;   // guarded by mutex
        bool fired = false;  // one-shot: the callback has run; guarded by mutex
    };

    static void Run(Event* event, UINT id, UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic);
    static void Stop(Event& event);
    void ReapFinished();

    std::mutex mutex_;
    std::map<UINT, std::unique_ptr<Event>> events_;
    // Events killed from their own callback, joined at the next call.
    std::vector<std::unique_ptr<Event>> finished_;
    UINT nextId_ = 1;
};

// The timer service over timer threads: events on threads of our own, and
// the resolution requests counted (they change nothing here).
class ThreadTimer final : public TimerService {
public:
    UINT TimeGetDevCaps(TimerCaps* caps, UINT size) override { return periods_.GetDevCaps(caps, size); }
    UINT TimeBeginPeriod(UINT ms) override { return periods_.Begin(ms); }
    UINT TimeEndPeriod(UINT ms) override { return periods_.End(ms); }
    UINT TimeSetEvent(UINT delay, UINT resolution, TimerCallback callback, DWORD_PTR user, UINT flags) override;
    UINT TimeKillEvent(UINT id) override { return threads_.Kill(id); }
    void Shutdown() override { threads_.KillAll(); }

private:
    TimerPeriods periods_;
    TimerThreads threads_;
};

}  // namespace plat
