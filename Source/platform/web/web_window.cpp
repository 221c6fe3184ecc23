// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's window and message queue. GetMessage blocks the way
// the framework expects by yielding to the browser until the next tick is due
// or a message is posted (ASYNCIFY unwinds and later rewinds the stack); the
// page's events are handled meanwhile. Message boxes are an overlay of the
// page with an OK button, waited for the same way.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>

#include "platform/web/web_backend.h"
#include "platform/web/web_context.h"

// Sleeps until `ms` have passed or pexa_web_wake is called.
EM_ASYNC_JS(void, pexa_web_wait, (double ms), {
    await new Promise(resolve => {
        const timer = setTimeout(() => { Module.pexaWake = null; resolve(); }, ms);
        Module.pexaWake = () => { clearTimeout(timer); Module.pexaWake = null; resolve(); };
    });
});

EM_JS(void, pexa_web_wake, (), {
    if (Module.pexaWake) Module.pexaWake();
});

EM_JS(int, pexa_web_has_canvas, (), {
    return typeof document !== 'undefined' && !!document.getElementById('canvas');
});

// Full screen needs a recent user gesture; the key that asked for it (Alt+
// Enter) is one, and browsers count it for a few seconds.
EM_JS(void, pexa_web_set_fullscreen, (int on), {
    if (Module.pexaSetFullscreen) Module.pexaSetFullscreen(!!on);
});

EM_JS(int, pexa_web_is_fullscreen, (), {
    return !!document.fullscreenElement;
});

EM_JS(void, pexa_web_hide_cursor, (), {
    Module.pexaCursorHidden = true;
    if (!Module.pexaPointerFree) document.getElementById('canvas').style.cursor = 'none';
});

EM_JS(void, pexa_web_notify_end, (int status), {
    if (Module.pexaOnEnd) Module.pexaOnEnd(status);
});

EM_JS(void, pexa_web_notify_recording, (const char* path), {
    if (Module.pexaOnRecording) Module.pexaOnRecording(UTF8ToString(path));
});

EM_ASYNC_JS(void, pexa_web_message_box, (const char* text, const char* caption), {
    const t = UTF8ToString(text);
    const c = UTF8ToString(caption);
    if (Module.pexaMessageBox) await Module.pexaMessageBox(t, c);
});

EM_JS(void, pexa_web_note, (const char* text, const char* caption), {
    if (Module.pexaNote) Module.pexaNote(UTF8ToString(text), UTF8ToString(caption));
});

namespace plat::web {

void WakeLoop() { pexa_web_wake(); }

bool HasCanvas() { return pexa_web_has_canvas() != 0; }

void NotifyEnded(int status) { pexa_web_notify_end(status); }

void NotifyRecording(const std::string& path) { pexa_web_notify_recording(path.c_str()); }

namespace {

// The longest sleep with nothing due: the loop looks again now and then.
constexpr double kIdleWaitMs = 250;

class WebWindow final : public WindowService {
public:
    explicit WebWindow(std::shared_ptr<WebShared> shared) : shared_(std::move(shared)) {}

    bool OpenWindow(const std::string&, bool) override {
        // The page is the window; full screen only comes from a gesture
        // (the page's button or Alt+Enter). The frame's caption, "Untitled -
        // pexa" (its document's name, then the program's, as the desktop's
        // window shows it), is not the tab's: the page keeps its own title,
        // the game's name.
        return true;
    }
    void SetFullscreen(bool fullscreen) override { pexa_web_set_fullscreen(fullscreen ? 1 : 0); }
    bool IsFullscreen() const override { return pexa_web_is_fullscreen() != 0; }
    void SetMainWindow(HWND hwnd) override { shared_->mainWindow = hwnd; }

    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        return shared_->queue.Post(Message{hwnd, message, wParam, lParam});
    }

    bool GetMessage(Message* out) override {
        if (out == nullptr) return false;
        for (;;) {
            if (shared_->pollInput) shared_->pollInput();
            if (shared_->queue.TryTake(out)) return out->message != WM_QUIT;
            shared_->ticks->FireDue(LoopPacing::Clock::now());
            if (shared_->queue.TryTake(out)) return out->message != WM_QUIT;
            const double due = shared_->ticks->MsUntilNext(LoopPacing::Clock::now());
            pexa_web_wait(due < 0 ? kIdleWaitMs : std::min(due, kIdleWaitMs));
        }
    }

    void PostQuit(int exitCode) override {
        shared_->queue.PostQuit(exitCode);
    }

    void HideCursor() override { pexa_web_hide_cursor(); }

    void YieldToHost() override { pexa_web_wait(0); }

private:
    std::shared_ptr<WebShared> shared_;
};

class WebDialogs final : public DialogService {
public:
    void MessageBox(const std::string& text, const std::string& caption) override {
        // On the console too, as the desktop program writes its boxes to
        // standard error.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        pexa_web_message_box(text.c_str(), caption.c_str());
    }
    // In the page's message area, under the game, rather than a box each.
    void Note(const std::string& text, const std::string& caption) override {
        DialogService::Note(text, caption);
        pexa_web_note(text.c_str(), caption.c_str());
    }
};

}  // namespace

std::shared_ptr<WindowService> CreateWebWindow(std::shared_ptr<WebShared> shared) {
    return std::make_shared<WebWindow>(std::move(shared));
}

std::shared_ptr<DialogService> CreateWebDialogs() { return std::make_shared<WebDialogs>(); }

}  // namespace plat::web
