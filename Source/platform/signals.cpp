#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plat {

namespace {

std::atomic<int> g_pending{0};
std::atomic<bool> g_modal{false};
std::atomic<int> g_modalStatus{0};
std::atomic<int> g_modalGroup{0};
int g_wake[2] = {-1, -1};

void OnSignal(int sig) {
    const int saved = errno;
    if (g_modal.load()) {
        if (const int group = g_modalGroup.load(); group > 0) kill(-group, SIGKILL);
        static const char kMessage[] = "pexa: interrupted\n";
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        _exit(g_modalStatus.load());
    }
    int none = 0;
    g_pending.compare_exchange_strong(none, sig);
    if (g_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (nohup, a background job)
        // stays ignored.
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

int TakeSignal() { return g_pending.exchange(0); }

int SignalWakeFd() { return g_wake[0]; }

void DrainSignalWake() {
    if (g_wake[0] < 0) return;
    char buf[64];
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void SetModalExit(bool active, int status, int group) {
    g_modalStatus.store(status);
    g_modalGroup.store(group);
    g_modal.store(active);
}

}  // namespace plat
