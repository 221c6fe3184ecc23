// The browser backend's timer: events on the browser's monotonic clock
// (performance.now()), fired by the message loop, which sleeps until the
// next deadline.
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/timer_periods.h"
#include "platform/web/web_context.h"

namespace plat::web {

// Returns 0 when there is no callback or no free id, so 0 can never name a running event. The
// schedule counts from this call.
UINT TickEvents::Add(UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic) {
    if (callback == nullptr) return 0;
    const UINT id = NextFreeTimerId(&nextId_, events_);
    if (id == 0) return 0;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(delayMs));
    events_[id] = Event{callback, user, periodic, TickSchedule{Clock::now(), period}};
    return id;
}

UINT TickEvents::Remove(UINT id) { return events_.erase(id) != 0 ? kTimerNoError : kTimerError; }

void TickEvents::Clear() { events_.clear(); }

// Works in two passes, because a callback may add or remove events, which would upset a loop
// running over the map itself.
void TickEvents::FireDue(Clock::time_point now) {
    if (paused_) return;
    std::vector<UINT> due;
    for (const auto& [id, event] : events_)
        if (event.schedule.Next() <= now) due.push_back(id);
    for (const UINT id : due) {
        // A callback may have removed a later event meanwhile.
        const auto it = events_.find(id);
        if (it == events_.end()) continue;
        // A copy, since the entry may be erased here or by the callback. The map is brought up to
        // date before the call, so a callback can remove its own periodic event.
        const Event event = it->second;
        if (event.periodic) {
            it->second.schedule.Advance(now);
        } else {
            events_.erase(it);
        }
        ++fired_;
        event.callback(id, 0, event.user, 0, 0);
    }
}

// Returns -1 when no deadline exists, which GetMessage turns into its idle wait. An event 12.5 ms
// ahead gives 12.5, and one already 3 ms late gives 0.
double TickEvents::MsUntilNext(Clock::time_point now) const {
    if (paused_ || events_.empty()) return -1;
    Clock::time_point next = Clock::time_point::max();
    for (const auto& entry : events_) next = std::min(next, entry.second.schedule.Next());
    return std::max(0.0, std::chrono::duration<double, std::milli>(next - now).count());
}

// Repeated calls with the same state change nothing, so a second Hold does no harm. On resuming,
// the schedules start over from now; otherwise the time spent paused would count as elapsed and
// make events due at once.
void TickEvents::SetPaused(bool paused, Clock::time_point now) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) return;
    for (auto& entry : events_) {
        entry.second.schedule.start = now;
        entry.second.schedule.n = 1;
    }
}

namespace {

// Keeps no events itself: they live in the shared ticks, and GetMessage fires them, so callbacks
// run inside the message loop.
class WebTimer final : public TimerService {
public:
    explicit WebTimer(std::shared_ptr<WebShared> shared) : shared_(std::move(shared)) {}

    UINT TimeGetDevCaps(TimerCaps* caps, UINT size) override { return periods_.GetDevCaps(caps, size); }
    UINT TimeBeginPeriod(UINT ms) override { return periods_.Begin(ms); }
    UINT TimeEndPeriod(UINT ms) override { return periods_.End(ms); }

    UINT TimeSetEvent(UINT delay, UINT, TimerCallback callback, DWORD_PTR user, UINT flags) override {
        // A delay outside the allowed periods fails with 0, like a missing callback.
        if (!periods_.Allows(delay)) return 0;
        const UINT id = shared_->ticks.Add(delay, callback, user, (flags & kTimePeriodic) != 0);
        // The loop may be asleep with no deadline to wake it.
        if (id != 0) WakeLoop();
        return id;
    }

    UINT TimeKillEvent(UINT id) override { return shared_->ticks.Remove(id); }
    void Shutdown() override { shared_->ticks.Clear(); }

private:
    std::shared_ptr<WebShared> shared_;
    TimerPeriods periods_;
};

}  // namespace

std::shared_ptr<TimerService> CreateWebTimer(std::shared_ptr<WebShared> shared) {
    return std::make_shared<WebTimer>(std::move(shared));
}

}  // namespace plat::web
