// The backend registry.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/platform.h"

namespace plat {

namespace {

// Get() is called from timer threads too, so the current backend is read
// through an atomic; the owner is changed only by Set and Reset.
std::atomic<Backend*> g_current{nullptr};
std::unique_ptr<Backend> g_owned;
std::mutex g_ownerMutex;

void ResetLocked() {
    if (!g_owned) return;
    // Timer callbacks may still be posting through Get(): stop them while
    // the backend is still installed.
    g_owned->Shutdown();
    g_current.store(nullptr, std::memory_order_release);
    g_owned.reset();
}

// A backend still set when the program ends is shut down properly.
struct ResetAtExit {
    ~ResetAtExit();
} g_resetAtExit;

}  // namespace

ResetAtExit::~ResetAtExit() { Reset(); }

Backend& Get() {
    Backend* backend = g_current.load(std::memory_order_acquire);
    if (backend == nullptr) {
        std::fputs("pexa: the platform layer was used before a backend was set (plat::Set)\n", stderr);
        std::abort();
    }
    return *backend;
}

void Set(std::unique_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    ResetLocked();
    g_owned = std::move(backend);
    g_current.store(g_owned.get(), std::memory_order_release);
}

void Reset() {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    ResetLocked();
}

Headless* GetHeadless() {
    Backend* backend = g_current.load(std::memory_order_acquire);
    if (backend == nullptr || !backend->IsHeadless()) return nullptr;
    return static_cast<Headless*>(backend);
}

}  // namespace plat
