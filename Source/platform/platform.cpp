// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The table of services in use.
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat {

namespace {

// The accessors are called from timer threads too, so each service is read
// through an atomic pointer; the owners change only under the mutex, in
// Install and Reset.
struct Table {
    std::atomic<WindowService*> window{nullptr};
    std::atomic<DialogService*> dialogs{nullptr};
    std::atomic<VideoService*> video{nullptr};
    std::atomic<AudioService*> audio{nullptr};
    std::atomic<InputService*> input{nullptr};
    std::atomic<TimerService*> timer{nullptr};
};

Table g_table;
Services g_owned;
std::mutex g_ownerMutex;

template <typename T>
T& Current(const std::atomic<T*>& slot) {
    T* service = slot.load(std::memory_order_acquire);
    if (service == nullptr) {
        std::fputs("pexa: the platform layer was used before its services were installed\n", stderr);
        std::abort();
    }
    return *service;
}

void Publish(const Services& s) {
    g_table.window.store(s.window.get(), std::memory_order_release);
    g_table.dialogs.store(s.dialogs.get(), std::memory_order_release);
    g_table.video.store(s.video.get(), std::memory_order_release);
    g_table.audio.store(s.audio.get(), std::memory_order_release);
    g_table.input.store(s.input.get(), std::memory_order_release);
    g_table.timer.store(s.timer.get(), std::memory_order_release);
}

// keepTimer: the next table keeps the same timer, whose events go on.
void ResetLocked(const TimerService* keepTimer = nullptr) {
    if (!g_owned.timer) return;
    // Timer callbacks may still be posting through Window(): stop them while
    // every service still answers.
    if (g_owned.timer.get() != keepTimer) g_owned.timer->Shutdown();
    Publish(Services{});
    g_owned = Services{};
}

// Services still installed when the program ends are shut down properly.
struct ResetAtExit {
    ~ResetAtExit();
} g_resetAtExit;

}  // namespace

// exit() may come from inside Reset (a library's fatal error while the
// services are released): then the services are half gone already.
ResetAtExit::~ResetAtExit() {
    if (!g_ownerMutex.try_lock()) return;
    ResetLocked();
    g_ownerMutex.unlock();
}

void DialogService::Note(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void WindowService::SetDisplayOptions(const SdlOptions&) {}

void AudioService::PlaySample(bool) {}

WindowService& Window() { return Current(g_table.window); }
DialogService& Dialogs() { return Current(g_table.dialogs); }
VideoService& Video() { return Current(g_table.video); }
AudioService& Audio() { return Current(g_table.audio); }
InputService& Input() { return Current(g_table.input); }
TimerService& Timer() { return Current(g_table.timer); }

void Install(Services services) {
    if (!services.Complete()) {
        std::fputs("pexa: a platform service is missing\n", stderr);
        std::abort();
    }
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    ResetLocked(services.timer.get());
    g_owned = std::move(services);
    Publish(g_owned);
}

Services Installed() {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    return g_owned;
}

void Reset() {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    ResetLocked();
}

}  // namespace plat
