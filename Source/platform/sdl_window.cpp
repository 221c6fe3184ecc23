// The SDL window and message queue: SDL's event queue carries our posted
// messages in order among its own events, which become the window's
// messages (close, keys) or feed the input state.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/sdl_context.h"
#include "platform/keytable.h"
#include "platform/sdl_services.h"

namespace plat {

SdlWindow::SdlWindow(std::shared_ptr<SdlShared> shared, std::shared_ptr<SdlInput> input, bool fullscreen)
    : events_(SDL_INIT_EVENTS), shared_(std::move(shared)), input_(std::move(input)), fullscreen_(fullscreen) {}

SdlWindow::~SdlWindow() {
    // Surfaces left over now fail their flips: the presenter holds the
    // screen weakly.
    shared_->screen.reset();
    shared_->videoSystem.reset();
}

bool SdlWindow::Start() {
    if (!events_.Ok()) {
        std::fprintf(stderr, "pexa: SDL could not start: %s\n", SDL_GetError());
        return false;
    }
    postedEvent_ = SDL_RegisterEvents(1);
    if (postedEvent_ == static_cast<Uint32>(-1)) {
        std::fprintf(stderr, "pexa: SDL has no room for our events\n");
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
    if (!system->Ok()) {
        std::fprintf(stderr, "pexa: no display: %s\n", SDL_GetError());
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
    if (!fullscreen) {
        int w = kScreenWidth;
        int h = kScreenHeight;
        WindowedSize(&w, &h);
        SDL_SetWindowSize(screen->window, w, h);
        SDL_SetWindowPosition(screen->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    screen->Repaint();
}

void SdlWindow::MessageBox(const std::string& text, const std::string& caption) {
    SDL_Window* parent = shared_->screen ? shared_->screen->window : nullptr;
    if (SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), parent) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
}

void SdlWindow::HideCursor() {
    if (shared_->screen) SDL_ShowCursor(SDL_DISABLE);
}

bool SdlWindow::PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message waits in our list; an SDL event marks its place among
    // SDL's own events. Both under one lock, so the n-th marker taken is the
    // n-th message posted.
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(Message{hwnd, message, wParam, lParam});
    SDL_Event marker{};
    marker.type = postedEvent_;
    if (SDL_PushEvent(&marker) != 1) {
        posted_.pop_back();
        return false;
    }
    return true;
}

void SdlWindow::PostQuit(int exitCode) {
    if (PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0)) return;
    // SDL's queue is full: quit once the messages already posted are taken.
    std::lock_guard<std::mutex> lock(postMutex_);
    quitPending_ = true;
    quitCode_ = exitCode;
}

bool SdlWindow::GetMessage(Message* out) {
    if (out == nullptr) return false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(postMutex_);
            if (quitPending_ && posted_.empty()) {
                quitPending_ = false;
                *out = Message{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0};
                return false;
            }
        }
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            std::fprintf(stderr, "pexa: waiting for events failed: %s\n", SDL_GetError());
            *out = Message{nullptr, WM_QUIT, 1, 0};
            return false;
        }
        if (event.type == postedEvent_) {
            std::lock_guard<std::mutex> lock(postMutex_);
            if (posted_.empty()) continue;
            *out = posted_.front();
            posted_.pop_front();
            return out->message != WM_QUIT;
        }
        if (Translate(event, out)) return out->message != WM_QUIT;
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

void SdlWindow::DesktopSize(int display, int* w, int* h) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        *w = mode.w;
        *h = mode.h;
    }
}

LPARAM SdlWindow::Modifiers(Uint16 mod) {
    LPARAM bits = 0;
    if (mod & KMOD_SHIFT) bits |= kModShift;
    if (mod & KMOD_CTRL) bits |= kModCtrl;
    if (mod & KMOD_ALT) bits |= kModAlt;
    return bits;
}

bool SdlWindow::Translate(const SDL_Event& event, Message* out) {
    input_->HandleEvent(event);
    switch (event.type) {
    case SDL_QUIT:
        // Window closed or Ctrl+C in the terminal: ask the main window to
        // close; with none, end the loop.
        *out = mainWindow_ == nullptr ? Message{nullptr, WM_QUIT, 0, 0} : Message{mainWindow_, WM_CLOSE, 0, 0};
        return true;
    case SDL_KEYDOWN: {
        // Every key press also goes to the main window, for the accelerators,
        // Alt+Enter and F12.
        const uint8_t code = KeyCodeFromScancode(event.key.keysym.scancode);
        if (code == 0 || event.key.repeat != 0 || mainWindow_ == nullptr) return false;
        *out = Message{mainWindow_, WM_KEYDOWN, code, Modifiers(event.key.keysym.mod)};
        return true;
    }
    case SDL_WINDOWEVENT:
        // Uncovered, resized (a new surface, a new placement) or back from
        // minimised: the last frame again, borders and all.
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            if (shared_->screen) shared_->screen->Repaint();
            break;
        default:
            break;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace plat
