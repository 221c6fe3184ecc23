// The SDL backend's window and message service.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "platform/sdl_context.h"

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
    void MessageBox(const std::string& text, const std::string& caption) override;

private:
    void WindowedSize(int* w, int* h) const;
    static void DesktopSize(int display, int* w, int* h);
    static LPARAM Modifiers(Uint16 mod);
    // Turns an SDL event into a message for the game (true) or absorbs it.
    bool Translate(const SDL_Event& event, Message* out);

    SdlSubsystem events_;
    std::shared_ptr<SdlShared> shared_;
    std::shared_ptr<SdlInput> input_;
    Uint32 postedEvent_ = 0;

    std::mutex postMutex_;
    std::deque<Message> posted_;
    bool quitPending_ = false;
    int quitCode_ = 0;

    HWND mainWindow_ = nullptr;
    bool fullscreen_;
};

}  // namespace plat
