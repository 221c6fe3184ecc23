// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/timer_events.h"

#include <algorithm>

namespace plat {

namespace {

// The next id not in `used`, counting on from *next; never 0. 0 when none
// is found in a bounded number of tries.
template <typename Map>
UINT NextFreeId(UINT* next, const Map& used) {
    for (int tries = 0; tries < 1024; ++tries) {
        UINT id = (*next)++;
        // The unsigned counter wraps to 0 after the largest UINT. Callers read 0 as failure, so it
        // is stepped over.
        if (id == 0) id = (*next)++;
        if (used.count(id) == 0) return id;
    }
    return 0;
}

}  // namespace

void TickSchedule::Advance(Clock::time_point now) {
    // Read before n moves on, since Next() depends on n.
    const Clock::time_point handled = Next();
    ++n;
    // With start 0, a period of 100 ms and n = 3, the deadline is 300 ms. Handled at 350, the next
    // is 400, still on the grid; handled at 1500, it is more than a second late, so start becomes
    // 1500 and the next deadline 1600.
    if (now - handled > kResyncAfter) {
        start = now;
        n = 1;
    }
}

UINT TimerEvents::Add(UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic, Clock::time_point now) {
    if (callback == nullptr) return 0;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(delayMs));
    std::lock_guard<std::mutex> lock(mutex_);
    const UINT id = NextFreeId(&nextId_, events_);
    // Stored under the lock that chose the id, so two threads adding at once cannot get the same
    // one. n keeps its default of 1, which puts the first deadline one period after now.
    if (id != 0) events_[id] = Event{callback, user, periodic, TickSchedule{now, period}};
    return id;
}

UINT TimerEvents::Kill(UINT id) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool found = events_.erase(id) != 0;
    // Waits even when nothing was erased: a one-shot event leaves the table before its callback
    // runs, so an unknown id may still have a callback in progress.
    AwaitCallbacks(lock, id);
    return found ? kTimerNoError : kTimerError;
}

void TimerEvents::Clear() {
    std::unique_lock<std::mutex> lock(mutex_);
    events_.clear();
    AwaitCallbacks(lock, 0);
}

void TimerEvents::AwaitCallbacks(std::unique_lock<std::mutex>& lock, UINT id) {
    const auto self = std::this_thread::get_id();
    callbackDone_.wait(lock, [&] {
        return std::none_of(firing_.begin(), firing_.end(), [&](const Firing& f) {
            // Firings on the calling thread are left out, or a callback killing its own event
            // would wait for itself forever. The wait releases the mutex, which Fire needs to take
            // its entry out of firing_.
            return (id == 0 || f.id == id) && f.thread != self;
        });
    });
}

void TimerEvents::FireAll() {
    std::vector<UINT> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : events_) ids.push_back(entry.first);
    }
    Fire(ids, nullptr);
}

void TimerEvents::FireDue(Clock::time_point now) {
    std::vector<UINT> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An event is listed once however many periods it is behind, so one call gives it at most
        // one callback.
        for (const auto& [id, event] : events_)
            if (event.schedule.Next() <= now) ids.push_back(id);
    }
    Fire(ids, &now);
}

void TimerEvents::Fire(const std::vector<UINT>& ids, const Clock::time_point* now) {
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    for (const UINT id : ids) {
        // A callback may have killed a later event meanwhile.
        const auto it = events_.find(id);
        if (it == events_.end()) continue;
        // A copy, because the callback runs unlocked and the entry may be erased meanwhile.
        const Event event = it->second;
        // A one-shot event goes before its callback runs, so no other thread can fire it a second
        // time.
        if (!event.periodic) {
            events_.erase(it);
        } else if (now != nullptr) {
            it->second.schedule.Advance(*now);
        }
        // Recorded before the lock is dropped: a Kill that gets in during the callback finds the
        // entry and waits for it.
        firing_.push_back(Firing{id, self});
        lock.unlock();
        event.callback(id, 0, event.user, 0, 0);
        lock.lock();
        // Searched for afresh, since other threads may have changed the vector while the lock was
        // free.
        firing_.erase(std::find_if(firing_.begin(), firing_.end(),
                                   [&](const Firing& f) { return f.id == id && f.thread == self; }));
        callbackDone_.notify_all();
    }
}

std::optional<TimerEvents::Clock::time_point> TimerEvents::NextDeadline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Clock::time_point> next;
    for (const auto& entry : events_) {
        const Clock::time_point deadline = entry.second.schedule.Next();
        // The map is ordered by id, not by deadline, so every entry has to be looked at.
        if (!next || deadline < *next) next = deadline;
    }
    return next;
}

void TimerEvents::Restart(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : events_) {
        entry.second.schedule.start = now;
        entry.second.schedule.n = 1;
    }
}

size_t TimerEvents::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

bool LoopPacing::Added() {
    if (wake_) wake_();
    return true;
}

void LoopPacing::FireDue(Clock::time_point now) {
    if (!paused_) events_->FireDue(now);
}

double LoopPacing::MsUntilNext(Clock::time_point now) const {
    if (paused_) return -1;
    const auto next = events_->NextDeadline();
    if (!next) return -1;
    // An overdue deadline gives 0, because a negative result already means there is nothing to
    // wait for.
    return std::max(0.0, std::chrono::duration<double, std::milli>(*next - now).count());
}

void LoopPacing::SetPaused(bool paused, Clock::time_point now) {
    // Setting the same state again must not reach Restart, which would push every deadline back to
    // a full period from now.
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused) events_->Restart(now);
}

UINT EventTimer::TimeSetEvent(UINT delay, UINT, TimerCallback callback, DWORD_PTR user, UINT flags) {
    if (!periods_.Allows(delay)) return 0;
    TimerEvents& events = pacing_->Events();
    const UINT id = events.Add(delay, callback, user, (flags & kTimePeriodic) != 0, TimerEvents::Clock::now());
    if (id == 0) return 0;
    // The event is already in the table when the pacing hears of it, so a thread it wakes finds
    // the new deadline. If the pacing refuses, the event is taken out again and the caller sees a
    // failure.
    if (!pacing_->Added()) {
        events.Kill(id);
        return 0;
    }
    return id;
}

void EventTimer::Shutdown() {
    // The pacing stops first, then the table is emptied.
    pacing_->Stop();
    pacing_->Events().Clear();
}

}  // namespace plat
