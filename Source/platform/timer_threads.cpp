// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/timer_threads.h"

#include <pthread.h>

#include <system_error>

namespace plat {

ThreadPacing::ThreadPacing() : control_(std::make_shared<Control>()) { control_->events = events_; }

ThreadPacing::~ThreadPacing() {
    Stop();
    // Destroyed by a callback on its own thread: the thread ends by itself
    // once the callback returns (it holds what it reads).
    std::lock_guard<std::mutex> lock(lifecycle_);
    if (thread_.joinable()) thread_.detach();
}

void ThreadPacing::Run(std::shared_ptr<Control> control) {
    pthread_setname_np(pthread_self(), "pexa-timer");
    auto woken = [&control] { return control->stop || control->changed; };
    std::unique_lock<std::mutex> lock(control->mutex);
    control->runner = std::this_thread::get_id();
    while (!control->stop) {
        control->changed = false;
        // Read under this lock: an event added from now on wakes the wait.
        const auto next = control->events->NextDeadline();
        if (!next) {
            control->wake.wait(lock, woken);
            continue;
        }
        if (control->wake.wait_until(lock, *next, woken)) continue;
        lock.unlock();
        control->events->FireDue(TimerEvents::Clock::now());
        lock.lock();
    }
    control->runner = std::thread::id();
}

bool ThreadPacing::Added() {
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->changed = true;
        if (!control_->stop) {
            control_->wake.notify_all();
            return true;
        }
        // A callback after a Stop: the thread is ending.
        if (control_->runner == std::this_thread::get_id()) return false;
    }
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    {
        // Started by another thread meanwhile.
        std::lock_guard<std::mutex> lock(control_->mutex);
        if (!control_->stop) {
            control_->wake.notify_all();
            return true;
        }
    }
    // One asked to end is joined first.
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->stop = false;
    }
    try {
        thread_ = std::thread(&ThreadPacing::Run, control_);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->stop = true;
        return false;
    }
    return true;
}

void ThreadPacing::Stop() {
    bool self;
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->stop = true;
        self = control_->runner == std::this_thread::get_id();
    }
    control_->wake.notify_all();
    if (self) return;
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    if (thread_.joinable()) thread_.join();
}

}  // namespace plat
