// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ticks back to back in a real window (a timed demo): the timer's events
// fire from the message loop instead of by the clock, each time the message
// that the last firing posted has been taken, through a window service
// around the backend's.
#include <deque>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/timer_events.h"

namespace plat {

namespace {

bool SameMessage(const Message& a, const Message& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

class PacedWindow final : public WindowService {
public:
    PacedWindow(std::shared_ptr<WindowService> inner, std::shared_ptr<BackToBackPacing> ticks)
        : inner_(std::move(inner)), ticks_(std::move(ticks)) {}

    bool OpenWindow(const std::string& title, bool fullscreen) override { return inner_->OpenWindow(title, fullscreen); }
    void SetFullscreen(bool fullscreen) override { inner_->SetFullscreen(fullscreen); }
    bool IsFullscreen() const override { return inner_->IsFullscreen(); }
    void SetMainWindow(HWND hwnd) override { inner_->SetMainWindow(hwnd); }
    void PostQuit(int exitCode) override { inner_->PostQuit(exitCode); }
    void HideCursor() override { inner_->HideCursor(); }
    void SetDisplayOptions(const SdlOptions& options) override { inner_->SetDisplayOptions(options); }

    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        // Under the lock, so that GetMessage cannot hand the message out
        // before it counts as outstanding.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!inner_->PostMessage(hwnd, message, wParam, lParam)) return false;
        if (firing_ && firingThread_ == std::this_thread::get_id()) {
            outstanding_.push_back(Message{hwnd, message, wParam, lParam});
        }
        return true;
    }

    bool GetMessage(Message* out) override {
        if (out == nullptr) return false;
        bool idle = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle = outstanding_.empty();
        }
        if (idle) Fire();
        const bool more = inner_->GetMessage(out);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!outstanding_.empty() && SameMessage(outstanding_.front(), *out)) outstanding_.pop_front();
        return more;
    }

private:
    // Runs every live event's callback once (one-shot events end); what they
    // post counts as outstanding.
    void Fire() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            firing_ = true;
            firingThread_ = std::this_thread::get_id();
        }
        ticks_->Idle();
        std::lock_guard<std::mutex> lock(mutex_);
        firing_ = false;
    }

    std::shared_ptr<WindowService> inner_;
    std::shared_ptr<BackToBackPacing> ticks_;

    std::mutex mutex_;
    // Messages the callbacks posted that GetMessage has not handed out yet.
    std::deque<Message> outstanding_;
    bool firing_ = false;
    std::thread::id firingThread_;
};

}  // namespace

Services WithBackToBackTicks(Services services) {
    auto ticks = std::make_shared<BackToBackPacing>();
    if (services.window) services.window = std::make_shared<PacedWindow>(std::move(services.window), ticks);
    services.timer = std::make_shared<EventTimer>(ticks);
    return services;
}

}  // namespace plat
