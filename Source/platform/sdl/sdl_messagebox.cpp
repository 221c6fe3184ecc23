// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes shown by a child process. SDL's box blocks the thread that
// shows it; shown by a child, the program keeps answering signals and the
// window's close while the box is up, and the box goes with the program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_services.h"
#include "platform/signals.h"

extern char** environ;

namespace plat {

namespace {

constexpr const char* kBoxArgument = "--pexa-message-box";
bool g_boxProcessEnabled = false;

void ShowInProcess(const std::string& text, const std::string& caption, SDL_Window* parent) {
    SetModalExit(true, 0);
    SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), parent);
    SetModalExit(false);
}

// In the box process: ends every process that shows the box. SDL shows it
// from a child of its own (a fork for its X11 box, or zenity), in this
// process's group; a descendant that left the group and lost its parent was
// re-parented to this process (a child subreaper), so the children are ended
// one by one first, then the group. Async-signal-safe.
void EndBoxProcesses(int) {
    // "/proc/PID/task/PID/children", without the stdio functions.
    char number[16];
    int digits = 0;
    for (unsigned v = unsigned(getpid()); digits == 0 || v > 0; v /= 10) number[digits++] = char('0' + v % 10);
    char path[64] = "/proc/";
    size_t at = 6;
    for (int twice = 0; twice < 2; ++twice) {
        for (int i = digits - 1; i >= 0; --i) path[at++] = number[i];
        const char* tail = twice == 0 ? "/task/" : "/children";
        while (*tail) path[at++] = *tail++;
    }
    path[at] = '\0';
    if (const int fd = open(path, O_RDONLY | O_CLOEXEC); fd >= 0) {
        char buf[512];
        ssize_t n;
        pid_t pid = 0;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] >= '0' && buf[i] <= '9') {
                    pid = pid * 10 + (buf[i] - '0');
                } else if (pid > 0) {
                    kill(pid, SIGKILL);
                    pid = 0;
                }
            }
        }
        if (pid > 0) kill(pid, SIGKILL);
        close(fd);
    }
    kill(0, SIGKILL);
    _exit(1);
}

}  // namespace

int MessageBoxProcessMain(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], kBoxArgument) != 0) {
        g_boxProcessEnabled = true;
        return -1;
    }
    // Nothing of the box may outlive the program that asked for it, however
    // that ends (killed, crashed): its death signals this process, which ends
    // its whole group. Should it have died before this is set up, the parent
    // is another already.
    struct sigaction action {};
    action.sa_handler = EndBoxProcesses;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (std::to_string(getppid()) != argv[2]) EndBoxProcesses(0);
    // With the video driver up, SDL shows its own box (without it, or when
    // that box cannot be drawn, it looks for zenity on the PATH).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const int shown = SDL_ShowSimpleMessageBox(0, argv[3], argv[4], nullptr);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return shown == 0 ? 0 : 1;
}

void SdlWindow::MessageBox(const std::string& text, const std::string& caption) {
    SDL_Window* parent = shared_->screen ? shared_->screen->window : nullptr;
    pid_t child = -1;
    if (g_boxProcessEnabled) {
        std::string arg0 = "pexa";
        std::string flag = kBoxArgument;
        std::string parentPid = std::to_string(getpid());
        std::string cap = caption;
        std::string body = text;
        char* args[] = {arg0.data(), flag.data(), parentPid.data(), cap.data(), body.data(), nullptr};
        // In a process group of its own: SDL shows the box from a child
        // process (or zenity), and all of the group goes with us.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&child, "/proc/self/exe", nullptr, &attr, args, environ) != 0) child = -1;
        posix_spawnattr_destroy(&attr);
    }
    // On standard error too: a box may not be seen (no way to show one, a
    // player away from the screen), the terminal keeps it.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (child < 0) {
        ShowInProcess(text, caption, parent);
        return;
    }
    // Meanwhile: the window's events keep the input state current, and its
    // close or a signal ends the program at once (there is no game to close
    // cleanly while the start-up waits for OK).
    SetModalExit(true, 0, child);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || IsWindowGone(event)) {
                kill(-child, SIGKILL);
                waitpid(child, nullptr, 0);
                std::fflush(nullptr);
                _exit(0);
            }
            input_->HandleEvent(event);
        }
        SDL_Delay(20);
    }
    SetModalExit(false);
}

}  // namespace plat
