// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL window and message queue. Posted messages wait in a queue of our
// own and wake the main thread through an eventfd; SDL's events become the
// window's messages (close, keys) or feed the input state. Only the main
// thread talks to the display server, so when the server goes away the
// program ends once, from the main thread.
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef PEXA_HAVE_X11
#include <X11/Xlib.h>
#endif

#include "platform/signals.h"

#include "platform/sdl/sdl_context.h"
#include "platform/keytable.h"
#include "platform/sdl/sdl_services.h"

namespace plat {

namespace {

#ifdef PEXA_HAVE_X11
// The display server went away: nothing of the window can be saved, and
// Xlib would call exit() from whatever thread noticed. The game's files are
// flushed after every tick, so they end on a whole line.
int OnDisplayLost(::Display*) {
    static const char kMessage[] = "pexa: the display went away\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(1);
}

// Requests about a window that another program destroyed fail; they are
// harmless (the close that follows ends the program).
int OnDisplayError(::Display*, XErrorEvent*) { return 0; }
#endif

// Our handlers, (again: parts of SDL and of the GL driver put back the ones
// they found when they set theirs).
void HandleDisplayErrors() {
#ifdef PEXA_HAVE_X11
    XSetIOErrorHandler(OnDisplayLost);
    XSetErrorHandler(OnDisplayError);
#endif
}

// SDL's fallback drivers draw nowhere: only when asked for by name.
bool IsInvisibleDriver(const char* driver) {
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::strstr(asked, driver) == nullptr;
}

}  // namespace

SdlWindow::SdlWindow(std::shared_ptr<SdlShared> shared, std::shared_ptr<SdlInput> input, bool fullscreen)
    : events_(SDL_INIT_EVENTS),
      shared_(std::move(shared)),
      input_(std::move(input)),
      queue_([this] {
          const uint64_t one = 1;
          [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
      }),
      fullscreen_(fullscreen) {}

SdlWindow::~SdlWindow() {
    // A window destroyed from outside makes its own destruction fail: the
    // errors are taken here, before SDL puts back the handler it found.
    if (displayFd_ >= 0) HandleDisplayErrors();
    // Surfaces left over now fail their flips: the presenter holds the
    // screen weakly.
    shared_->screen.reset();
#ifdef PEXA_HAVE_X11
    if (xDisplay_ != nullptr) XSync(static_cast<::Display*>(xDisplay_), False);
#endif
    shared_->videoSystem.reset();
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool SdlWindow::Start() {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        std::fprintf(stderr, "pexa: no event descriptor: %s\n", std::strerror(errno));
        return false;
    }
    InstallSignalHandlers();
    if (!events_.Ok()) {
        std::fprintf(stderr, "pexa: SDL could not start: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlWindow::OpenWindow(const std::string& title, bool fullscreen) {
    if (shared_->screen) {
        SDL_SetWindowTitle(shared_->screen->window, title.c_str());
        SetFullscreen(fullscreen);
        return true;
    }
    // SDL's X11 start opens an input method, and Xlib's reads and parses the
    // locale's whole table of compose sequences for it (some 15 ms of the
    // start-up); the game takes no text, so it gets an empty table unless
    // the user has chosen one. Only the main thread runs at this point.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    auto system = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
    // A display server that is named but did not answer in time (a busy
    // machine) gets two more chances before the start gives up on it.
    const bool named = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    for (int retry = 0; retry < 2 && named && system->Ok() && IsInvisibleDriver(SDL_GetCurrentVideoDriver());
         ++retry) {
        system.reset();
        SDL_Delay(200);
        system = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
    }
    if (!system->Ok()) {
        std::fprintf(stderr, "pexa: no display: %s\n", SDL_GetError());
        return false;
    }
    if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
        std::fprintf(stderr, "pexa: no display (SDL found only its %s driver; set DISPLAY)\n",
                     SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no");
        return false;
    }
    int w = kScreenWidth;
    int h = kScreenHeight;
    if (fullscreen) {
        DesktopSize(0, &w, &h);
    } else {
        WindowedSize(&w, &h);
    }
    auto screen = std::make_shared<SdlScreen>(shared_->options, shared_->display);
    screen->SetOverlay(shared_->overlay);
    if (!screen->Open(title, fullscreen, w, h)) return false;
    SDL_StopTextInput();

    fullscreen_ = fullscreen;
    std::weak_ptr<SdlScreen> weak = screen;
    shared_->display->present = [weak](const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
        const auto s = weak.lock();
        return s ? s->Present(pixels, pitch, palette) : E_FAIL;
    };
    shared_->videoSystem = std::move(system);
    shared_->screen = std::move(screen);
    input_->OnWindowOpened();
    WatchDisplay();
    return true;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
    fullscreen_ = fullscreen;
    SdlScreen* screen = shared_->screen.get();
    if (screen == nullptr) return;
    if (fullscreen) {
        // Also cover the desktop by size: an X server without a window
        // manager ignores the full-screen request itself.
        int w = kScreenWidth;
        int h = kScreenHeight;
        DesktopSize(SDL_GetWindowDisplayIndex(screen->window), &w, &h);
        SDL_SetWindowPosition(screen->window, 0, 0);
        SDL_SetWindowSize(screen->window, w, h);
    }
    SDL_SetWindowFullscreen(screen->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen) PlaceWindowed(screen->window);
    screen->Repaint();
}

void SdlWindow::HideCursor() {
    if (shared_->screen) SDL_ShowCursor(SDL_DISABLE);
}

void SdlWindow::SetDisplayOptions(const SdlOptions& options) {
    const bool fullscreen = shared_->options.fullscreen;
    const bool resize = options.windowScale != shared_->options.windowScale;
    shared_->options = options;
    shared_->options.fullscreen = fullscreen;
    SdlScreen* screen = shared_->screen.get();
    if (screen == nullptr) return;
    screen->SetOptions(shared_->options);
    if (resize && !fullscreen_) {
        PlaceWindowed(screen->window);
        screen->Repaint();
    }
}

void SdlWindow::WatchDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(shared_->screen->window, &info)) return;
#ifdef PEXA_HAVE_X11
    if (info.subsystem == SDL_SYSWM_X11) {
        displayFd_ = ConnectionNumber(info.info.x11.display);
        xDisplay_ = info.info.x11.display;
        xWindow_ = info.info.x11.window;
        HandleDisplayErrors();
        // DestroyNotify tells of a window destroyed from outside.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
#endif
}

bool SdlWindow::IsWindowGone(const SDL_Event& event) const {
#ifdef PEXA_HAVE_X11
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify && x.xdestroywindow.window == xWindow_;
#else
    (void)event;
    return false;
#endif
}

bool SdlWindow::PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return queue_.Post(Message{hwnd, message, wParam, lParam});
}

void SdlWindow::PostQuit(int exitCode) { queue_.PostQuit(exitCode); }

void SdlWindow::WaitForWork() {
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = pollfd{wakeFd_, POLLIN, 0};
    if (SignalWakeFd() >= 0) fds[count++] = pollfd{SignalWakeFd(), POLLIN, 0};
    if (displayFd_ >= 0) fds[count++] = pollfd{displayFd_, POLLIN, 0};
    // Without the display's descriptor (another video driver), SDL is polled
    // often; with it, now and then for its other sources.
    const int timeoutMs = displayFd_ >= 0 ? 100 : 5;
    if (poll(fds, count, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t value = 0;
        [[maybe_unused]] ssize_t n = read(wakeFd_, &value, sizeof value);
    }
}

bool SdlWindow::GetMessage(Message* out) {
    if (out == nullptr) return false;
    for (;;) {
        // SDL's events first, so a tick sees the input that came before it.
        // One poll cycle of SDL's ends at the events pushed during it, so
        // poll until none is left.
        SDL_Event event;
        do {
            while (SDL_PollEvent(&event)) {
                if (Translate(event, out)) return out->message != WM_QUIT;
            }
        } while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
        if (const int sig = TakeSignal(); sig != 0) {
            DrainSignalWake();
            // A signal is a close of the window (Ctrl+C in the terminal, the
            // session ending).
            *out = mainWindow_ == nullptr ? Message{nullptr, WM_QUIT, 0, 0} : Message{mainWindow_, WM_CLOSE, 0, 0};
            return out->message != WM_QUIT;
        }
        if (queue_.TryTake(out)) return out->message != WM_QUIT;
        WaitForWork();
    }
}

// Windowed: windowScale times 640 x 480; by default the largest multiple
// that fits the desktop with room for a panel and the title bar.
void SdlWindow::WindowedSize(int* w, int* h) const {
    int scale = shared_->options.windowScale;
    if (scale <= 0) {
        SDL_Rect usable;
        const int display = shared_->screen ? std::max(SDL_GetWindowDisplayIndex(shared_->screen->window), 0) : 0;
        scale = SDL_GetDisplayUsableBounds(display, &usable) == 0 ? FittingWindowScale(usable.w, usable.h) : 1;
    }
    // A bound far past any screen (10240 x 7680).
    scale = std::min(scale, 16);
    *w = kScreenWidth * scale;
    *h = kScreenHeight * scale;
}

void SdlWindow::PlaceWindowed(SDL_Window* window) const {
    int w = kScreenWidth;
    int h = kScreenHeight;
    WindowedSize(&w, &h);
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlWindow::DesktopSize(int display, int* w, int* h) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        *w = mode.w;
        *h = mode.h;
    }
}

bool SdlWindow::Translate(const SDL_Event& event, Message* out) {
    const std::optional<WindowKey> press = input_->HandleEvent(event);
    if (IsWindowGone(event)) {
        // Destroyed by another program: a close, as with the close button.
        HandleDisplayErrors();
        *out = mainWindow_ == nullptr ? Message{nullptr, WM_QUIT, 0, 0} : Message{mainWindow_, WM_CLOSE, 0, 0};
        return true;
    }
    switch (event.type) {
    case SDL_QUIT:
        // Window closed or Ctrl+C in the terminal: ask the main window to
        // close; with none, end the loop.
        *out = mainWindow_ == nullptr ? Message{nullptr, WM_QUIT, 0, 0} : Message{mainWindow_, WM_CLOSE, 0, 0};
        return true;
    case SDL_KEYDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERBUTTONDOWN:
        // Every key press also goes to the main window, for the accelerators,
        // Alt+Enter, F12 and the options menu; so do a pad's button presses,
        // and while the pointer is free what it does.
        if (!press || mainWindow_ == nullptr) return false;
        *out = WindowMessage(mainWindow_, *press);
        return true;
    case SDL_WINDOWEVENT:
        // Uncovered, resized (a new surface, a new placement) or back from
        // minimised: the last frame again, borders and all.
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            if (shared_->screen) shared_->screen->Reshow();
            break;
        default:
            break;
        }
        // The main window hears of the focus (the pause on focus loss).
        if ((event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) &&
            mainWindow_ != nullptr) {
            *out = Message{mainWindow_, WM_ACTIVATE, event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1u : 0u, 0};
            return true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace plat
