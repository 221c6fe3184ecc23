// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Timer events paced by a thread of our own that sleeps until the next
// absolute deadline (start + n * period) and fires what is due, so the mean
// period is exact however long each callback takes. The callbacks run on
// that thread; the game's only post a message.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/timer_events.h"

namespace plat {

class ThreadPacing final : public TimerPacing {
public:
    ThreadPacing();
    // Stops and joins the thread.
    ~ThreadPacing() override;

    // Starts the thread with the first event (false when it cannot start)
    // and wakes it for a new deadline.
    bool Added() override;
    // Ends the thread and joins it: the callback in progress, if any,
    // finishes first. From a callback it returns at once and the thread ends
    // after it (events added by that callback are refused).
    void Stop() override;

private:
    // What the thread reads, kept alive by the thread as long as it runs.
    struct Control {
        std::shared_ptr<TimerEvents> events;
        std::mutex mutex;
        std::condition_variable wake;
        // Guarded by mutex:
        bool stop = true;          // no thread, or one asked to end
        bool changed = false;      // an event was added
        std::thread::id runner;    // the thread while it runs
    };

    static void Run(std::shared_ptr<Control> control);

    std::shared_ptr<Control> control_;
    // Starting and joining the thread, from threads other than it.
    std::mutex lifecycle_;
    std::thread thread_;  // guarded by lifecycle_
};

}  // namespace plat
