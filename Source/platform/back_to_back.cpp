// Ticks back to back in a real window (a timed demo): a timer whose events
// fire from the message loop instead of by the clock, each time the message
// that the last firing posted has been taken, and a window service around
// the backend's that does the firing.
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/timer_periods.h"

namespace plat {

namespace {

// Shared by the timer and the window wrapper, which may be called from different threads, so every
// field is read and written under the mutex. The mutex is not recursive, so it has to be released
// before a callback runs: callbacks may set or kill events and post messages, and each of those
// calls takes it again.
struct PacedState {
    struct Event {
        TimerCallback callback = nullptr;
        DWORD_PTR user = 0;
        bool periodic = false;
    };

    std::mutex mutex;
    std::map<UINT, Event> events;
    UINT nextId = 1;
    // Messages the callbacks posted that GetMessage has not handed out yet.
    std::deque<Message> outstanding;
    bool firing = false;
    // Means something only while firing is true. It separates the posts of the callbacks from
    // those other threads make during the same round.
    std::thread::id firingThread;
};

bool SameMessage(const Message& a, const Message& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

class PacedTimer final : public TimerService {
public:
    explicit PacedTimer(std::shared_ptr<PacedState> state) : state_(std::move(state)) {}

    UINT TimeGetDevCaps(TimerCaps* caps, UINT size) override { return periods_.GetDevCaps(caps, size); }
    UINT TimeBeginPeriod(UINT ms) override { return periods_.Begin(ms); }
    UINT TimeEndPeriod(UINT ms) override { return periods_.End(ms); }

    // The delay is only checked against the allowed range and then forgotten, since the message
    // loop sets the pace. Returns 0, registering nothing, for a null callback, a refused delay or
    // when no id is free.
    UINT TimeSetEvent(UINT delay, UINT, TimerCallback callback, DWORD_PTR user, UINT flags) override {
        if (callback == nullptr || !periods_.Allows(delay)) return 0;
        std::lock_guard<std::mutex> lock(state_->mutex);
        const UINT id = NextFreeTimerId(&state_->nextId, state_->events);
        if (id != 0) state_->events[id] = PacedState::Event{callback, user, (flags & kTimePeriodic) != 0};
        return id;
    }

    // A one-shot event leaves the map before its callback runs, so killing it from then on gives
    // kTimerError.
    UINT TimeKillEvent(UINT id) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->events.erase(id) != 0 ? kTimerNoError : kTimerError;
    }

    void Shutdown() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->events.clear();
    }

private:
    TimerPeriods periods_;
    std::shared_ptr<PacedState> state_;
};

class PacedWindow final : public WindowService {
public:
    PacedWindow(std::shared_ptr<WindowService> inner, std::shared_ptr<PacedState> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}

    bool OpenWindow(const std::string& title, bool fullscreen) override { return inner_->OpenWindow(title, fullscreen); }
    void SetFullscreen(bool fullscreen) override { inner_->SetFullscreen(fullscreen); }
    bool IsFullscreen() const override { return inner_->IsFullscreen(); }
    void SetMainWindow(HWND hwnd) override { inner_->SetMainWindow(hwnd); }
    void PostQuit(int exitCode) override { inner_->PostQuit(exitCode); }
    void HideCursor() override { inner_->HideCursor(); }

    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        // Under the lock, so that GetMessage cannot hand the message out
        // before it counts as outstanding.
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!inner_->PostMessage(hwnd, message, wParam, lParam)) return false;
        // Only messages posted by a callback on the firing thread hold back the next round. Other
        // posts just pass through, and a failed post has already returned, so GetMessage never
        // waits for a message that was not queued.
        if (state_->firing && state_->firingThread == std::this_thread::get_id()) {
            state_->outstanding.push_back(Message{hwnd, message, wParam, lParam});
        }
        return true;
    }

    // With one periodic event that posts one message, the first call fires it and hands that
    // message out, which empties the list, so the next call fires again. If the callback posts two
    // messages, the next round comes after both were taken.
    bool GetMessage(Message* out) override {
        if (out == nullptr) return false;
        bool idle = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            idle = state_->outstanding.empty();
        }
        // Fire takes the mutex itself, so the check above must have let go of it.
        if (idle) Fire();
        // Called without the mutex, so that PostMessage on another thread can get in while this
        // call is under way.
        const bool more = inner_->GetMessage(out);
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Only the oldest entry is compared, which relies on the inner service handing messages
        // out in posting order. Unrelated messages leave the list as it is.
        if (!state_->outstanding.empty() && SameMessage(state_->outstanding.front(), *out)) {
            state_->outstanding.pop_front();
        }
        return more;
    }

private:
    // Runs every live event's callback once (one-shot events end).
    void Fire() {
        // The round works on copies, so callbacks can change the map freely. An event set during
        // the round first fires in the next one.
        std::vector<std::pair<UINT, PacedState::Event>> due;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            for (auto it = state_->events.begin(); it != state_->events.end();) {
                due.emplace_back(it->first, it->second);
                it = it->second.periodic ? std::next(it) : state_->events.erase(it);
            }
            state_->firing = true;
            state_->firingThread = std::this_thread::get_id();
        }
        for (const auto& [id, event] : due) {
            {
                // A callback may have killed a later event meanwhile.
                std::lock_guard<std::mutex> lock(state_->mutex);
                // One-shot events were erased while collecting, so looking them up here would
                // wrongly skip them.
                if (event.periodic && state_->events.count(id) == 0) continue;
            }
            event.callback(id, 0, event.user, 0, 0);
        }
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->firing = false;
    }

    std::shared_ptr<WindowService> inner_;
    std::shared_ptr<PacedState> state_;
};

}  // namespace

// Both wrappers must get the same state, as the window fires the events the timer registers. The
// given window service lives on inside its wrapper, while the timer service is replaced outright.
Services WithBackToBackTicks(Services services) {
    auto state = std::make_shared<PacedState>();
    if (services.window) services.window = std::make_shared<PacedWindow>(std::move(services.window), state);
    services.timer = std::make_shared<PacedTimer>(state);
    return services;
}

}  // namespace plat
