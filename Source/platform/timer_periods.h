// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What every timer service keeps the same way: the caps it reports and the
// resolutions begun and ended in pairs (they change nothing on these
// systems, but an end without its begin is an error).
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace plat {

class TimerPeriods {
public:
    static constexpr TimerCaps kDefaultCaps{1, 1000000};

    UINT GetDevCaps(TimerCaps* caps, UINT size) const {
        if (caps == nullptr || size < sizeof(TimerCaps)) return kTimerError;
        std::lock_guard<std::mutex> lock(mutex_);
        *caps = caps_;
        return kTimerNoError;
    }
    UINT Begin(UINT ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ms < caps_.periodMin || ms > caps_.periodMax) return kTimerError;
        periods_.push_back(ms);
        return kTimerNoError;
    }
    UINT End(UINT ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find(periods_.begin(), periods_.end(), ms);
        if (it == periods_.end()) return kTimerError;
        periods_.erase(it);
        return kTimerNoError;
    }
    // A delay the caps allow for an event.
    bool Allows(UINT delay) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return delay >= caps_.periodMin && delay <= caps_.periodMax;
    }
    void SetCaps(TimerCaps caps) {
        std::lock_guard<std::mutex> lock(mutex_);
        caps_ = caps;
    }
    std::vector<UINT> Active() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return periods_;
    }

private:
    mutable std::mutex mutex_;
    TimerCaps caps_ = kDefaultCaps;
    std::vector<UINT> periods_;
};

}  // namespace plat
