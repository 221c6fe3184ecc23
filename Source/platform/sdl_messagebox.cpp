// Message boxes shown by a child process. SDL's box blocks the thread that
// shows it; shown by a child, the program keeps answering signals and the
// window's close while the box is up, and the box goes with the program.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl_services.h"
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

}  // namespace

int MessageBoxProcessMain(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], kBoxArgument) != 0) {
        g_boxProcessEnabled = true;
        return -1;
    }
    // The box must not outlive the program that asked for it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 1;
    // With the video driver up, SDL shows its own box (without it, it looks
    // for a helper program).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const int shown = SDL_ShowSimpleMessageBox(0, argv[2], argv[3], nullptr);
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
        std::string cap = caption;
        std::string body = text;
        char* args[] = {arg0.data(), flag.data(), cap.data(), body.data(), nullptr};
        // In a process group of its own: the box may be shown by a helper
        // program that SDL starts, and all of it must go with us.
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
