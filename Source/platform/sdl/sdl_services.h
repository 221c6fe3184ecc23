// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend's window and message service.
#pragma once

#include <cstddef>
#include <string>

#include "platform/message_queue.h"
#include "platform/sdl/sdl_context.h"

namespace plat {

class SdlWindow final : public WindowService, public DialogService {
public:
    SdlWindow(std::shared_ptr<SdlShared> shared, std::shared_ptr<SdlInput> input, bool fullscreen);
    ~SdlWindow() override;
    // False (with the reason on stderr) when SDL's events cannot start.
    bool Start();

    bool OpenWindow(const std::string& title, bool fullscreen) override;
    void SetFullscreen(bool fullscreen) override;
    bool IsFullscreen() const override { return fullscreen_; }
    void SetMainWindow(HWND hwnd) override { mainWindow_ = hwnd; }
    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool GetMessage(Message* out) override;
    void PostQuit(int exitCode) override;
    void HideCursor() override;
    void SetDisplayOptions(const SdlOptions& options) override;
    void MessageBox(const std::string& text, const std::string& caption) override;

private:
    void WindowedSize(int* w, int* h) const;
    // Gives the window its windowed size, centred on its screen.
    void PlaceWindowed(SDL_Window* window) const;
    static void DesktopSize(int display, int* w, int* h);
    // Turns an SDL event into a message for the game (true) or absorbs it.
    bool Translate(const SDL_Event& event, Message* out);
    // Watches the display server's connection (X11): its descriptor for the
    // wait, its loss, and the window's destruction from outside.
    void WatchDisplay();
    // The window was destroyed by another program (not by us).
    bool IsWindowGone(const SDL_Event& event) const;
    // Sleeps until a message is posted, the display has input, a signal
    // comes, or a short while has passed (SDL's other sources are polled).
    void WaitForWork();

    SdlSubsystem events_;
    std::shared_ptr<SdlShared> shared_;
    std::shared_ptr<SdlInput> input_;

    // Posted messages wait here; posting threads only write to wakeFd_, so a
    // timer thread never talks to the display server.
    int wakeFd_ = -1;
    MessageQueue queue_;
    int displayFd_ = -1;  // the X connection, once the window is open
    unsigned long xWindow_ = 0;
    void* xDisplay_ = nullptr;

    HWND mainWindow_ = nullptr;
    bool fullscreen_;
};

}  // namespace plat
