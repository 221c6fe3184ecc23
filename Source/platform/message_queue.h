// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The message queue of every backend: bounded, first in first out, safe from
// any thread, with a hook that wakes the loop waiting for it.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace plat {

class MessageQueue {
public:
    // The most messages waiting at once; posts beyond it fail.
    static constexpr size_t kCapacity = 65536;

    // wake: called on the posting thread after each message is queued (not
    // under the queue's lock), to wake a loop that sleeps until there is one.
    explicit MessageQueue(std::function<void()> wake = {}) : wake_(std::move(wake)) {}
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // False when the queue is full.
    bool Post(const Message& message) { return Push(message, false); }
    // Queues WM_QUIT behind what is waiting; never refused, even when full.
    void PostQuit(int exitCode) { Push(Message{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0}, true); }

    bool TryTake(Message* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (messages_.empty()) return false;
        *out = messages_.front();
        messages_.pop_front();
        return true;
    }

    size_t Size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }

private:
    bool Push(const Message& message, bool force) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!force && messages_.size() >= kCapacity) return false;
            messages_.push_back(message);
        }
        if (wake_) wake_();
        return true;
    }

    const std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
};

}  // namespace plat
