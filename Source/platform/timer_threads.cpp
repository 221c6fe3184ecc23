/*
 * Runs each timer event on a thread of its own, which sleeps on the event's condition variable
 * until the next deadline or a stop request. Start puts the event in a map by id; Kill and KillAll
 * take it out, ask it to stop and join its thread. A thread cannot join itself, so an event killed
 * from its own callback is parked in finished_ for a later call to join. One mutex guards the map
 * and that list, another each event's flags, and neither is held while a callback runs or a thread
 * is joined.
 */
#include "platform/timer_threads.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace plat {

void TickSchedule::Advance(Clock::time_point now) {
    const Clock::time_point handled = Next();
    ++n;
    // With a 10 ms period from 0, a tick due at 10 and handled at 35 leaves the next at 20, which
    // fires at once. Handled at 1500 it is over a second late, so the next is due at 1510.
    if (now - handled > kResyncAfter) {
        start = now;
        n = 1;
    }
}

void TimerThreads::Run(Event* event, UINT id, UINT delayMs, TimerCallback callback, DWORD_PTR user,
                       bool periodic) {
    pthread_setname_np(pthread_self(), "pexa-timer");
    TickSchedule schedule{TickSchedule::Clock::now(),
                          std::chrono::duration_cast<TickSchedule::Clock::duration>(std::chrono::milliseconds(delayMs))};
    std::unique_lock<std::mutex> lock(event->mutex);
    for (;;) {
        if (event->wake.wait_until(lock, schedule.Next(), [event] { return event->stop; })) return;
        // The callback may kill its own event, which locks this same mutex.
        lock.unlock();
        callback(id, 0, user, 0, 0);
        lock.lock();
        if (!periodic) {
            event->fired = true;
            return;
        }
        schedule.Advance(TickSchedule::Clock::now());
    }
}

UINT TimerThreads::Start(UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic) {
    if (callback == nullptr) return 0;
    ReapFinished();
    // Held until the event is in the map, so a callback that fires at once and kills its id finds
    // it there.
    std::lock_guard<std::mutex> lock(mutex_);
    const UINT id = NextFreeTimerId(&nextId_, events_);
    if (id == 0) return 0;
    auto event = std::make_unique<Event>();
    try {
        event->thread = std::thread(&TimerThreads::Run, event.get(), id, delayMs, callback, user, periodic);
    } catch (const std::system_error&) {
        return 0;
    }
    events_[id] = std::move(event);
    return id;
}

void TimerThreads::Stop(Event& event) {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between Run's test of it
        // and its sleep.
        std::lock_guard<std::mutex> lock(event.mutex);
        event.stop = true;
    }
    event.wake.notify_all();
}

UINT TimerThreads::Kill(UINT id) {
    ReapFinished();
    std::unique_ptr<Event> event;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = events_.find(id);
        if (it == events_.end()) return kTimerError;
        event = std::move(it->second);
        events_.erase(it);
    }
    bool fired;
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        // Read before the join, so a one-shot whose callback is still running counts as killed in
        // time.
        fired = event->fired;
    }
    Stop(*event);
    if (event->thread.get_id() == std::this_thread::get_id()) {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.push_back(std::move(event));
    } else {
        event->thread.join();
    }
    return fired ? kTimerError : kTimerNoError;
}

void TimerThreads::KillAll() {
    std::map<UINT, std::unique_ptr<Event>> events;
    std::vector<std::unique_ptr<Event>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events.swap(events_);
        finished.swap(finished_);
    }
    // All are told to stop before the first join, so the threads wind down together.
    for (auto& entry : events) Stop(*entry.second);
    const auto self = std::this_thread::get_id();
    auto join = [self](std::unique_ptr<Event>& event) {
        if (!event->thread.joinable()) return;
        if (event->thread.get_id() == self) {
            // Called from this event's own callback: the thread still runs
            // on this Event, so it is left to end by itself.
            event->thread.detach();
            (void)event.release();
            return;
        }
        event->thread.join();
    };
    for (auto& entry : events) join(entry.second);
    for (auto& event : finished) join(event);
}

void TimerThreads::ReapFinished() {
    std::vector<std::unique_ptr<Event>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished.swap(finished_);
    }
    if (finished.empty()) return;
    // Joined without the lock: a finishing callback may still call Start or
    // Kill. The calling thread's own event goes back on the list.
    const auto self = std::this_thread::get_id();
    std::vector<std::unique_ptr<Event>> keep;
    for (auto& event : finished) {
        if (event->thread.get_id() == self) {
            keep.push_back(std::move(event));
        } else {
            event->thread.join();
        }
    }
    if (keep.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& event : keep) finished_.push_back(std::move(event));
}

UINT ThreadTimer::TimeSetEvent(UINT delay, UINT, TimerCallback callback, DWORD_PTR user, UINT flags) {
    // A refused delay gives 0, as a failed start does; the default caps refuse a delay of 0.
    if (!periods_.Allows(delay)) return 0;
    return threads_.Start(delay, callback, user, (flags & kTimePeriodic) != 0);
}

}  // namespace plat

