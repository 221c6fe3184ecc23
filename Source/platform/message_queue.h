// A bounded first-in first-out queue of messages, safe from any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/platform.h"

namespace plat {

class MessageQueue {
public:
    // The most messages waiting at once; posts beyond it fail.
    static constexpr size_t kCapacity = 65536;

    // force: queue even when full (WM_QUIT).
    bool Post(const Message& message, bool force = false) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!force && messages_.size() >= kCapacity) return false;
        messages_.push_back(message);
        return true;
    }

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
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
};

}  // namespace plat
