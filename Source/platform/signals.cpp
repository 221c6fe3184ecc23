// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace plat {

namespace {

// The handler keeps the first signal in an atomic and writes a byte to a pipe, so a loop polling
// the read end wakes and can take the signal in normal code. In modal state it ends the process
// itself. Installing saves the previous actions, which restoring puts back.
std::atomic<int> g_pending{0};
std::atomic<bool> g_modal{false};
std::atomic<int> g_modalStatus{0};
std::atomic<int> g_modalGroup{0};
int g_wake[2] = {-1, -1};

void OnSignal(int sig) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    if (g_modal.load()) {
        // A negative id signals a whole group; 0 would mean our own, hence the test.
        if (const int group = g_modalGroup.load(); group > 0) kill(-group, SIGKILL);
        static const char kMessage[] = "pexa: interrupted\n";
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        _exit(g_modalStatus.load());
    }
    int none = 0;
    // Stores only over 0: SIGINT followed by SIGTERM leaves SIGINT pending.
    g_pending.compare_exchange_strong(none, sig);
    if (g_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &byte, 1);
    }
    errno = saved;
}

constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                           SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
constexpr size_t kSignalCount = std::size(kSignals);
struct sigaction g_old[kSignalCount];
bool g_installed[kSignalCount] = {};
bool g_any = false;

}  // namespace

void InstallSignalHandlers() {
    if (g_any) return;
    g_any = true;
    // The pipe outlives a restore and is reused. It must not block, or a full pipe would hang the
    // handler.
    if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        // A signal ignored when the program started (nohup, a background job)
        // stays ignored.
        if (sigaction(kSignals[i], nullptr, &g_old[i]) != 0 || g_old[i].sa_handler == SIG_IGN) continue;
        g_installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void RestoreSignalHandlers() {
    if (!g_any) return;
    g_any = false;
    for (size_t i = 0; i < kSignalCount; ++i)
        if (g_installed[i]) sigaction(kSignals[i], &g_old[i], nullptr);
    g_pending.store(0);
    DrainSignalWake();
}

int PendingSignal() { return g_pending.load(); }

int TakeSignal() { return g_pending.exchange(0); }

int SignalWakeFd() { return g_wake[0]; }

void DrainSignalWake() {
    if (g_wake[0] < 0) return;
    char buf[64];
    // Ends when the empty non-blocking pipe makes read return -1.
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void SetModalExit(bool active, int status, int group) {
    g_modalStatus.store(status);
    g_modalGroup.store(group);
    // Set last, so a handler that sees modal turned on finds its status and group ready.
    g_modal.store(active);
}

}  // namespace plat
