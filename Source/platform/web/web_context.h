// State shared by the browser backend's services: the message queue, the
// display state, the input state fed by the page's events, the tick events
// and the pause (the page hidden or without the focus).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "platform/timer_threads.h"

namespace plat::web {

// Timer events on the browser's clock, fired from the message loop when due.
// Deadlines are start + n * period (TickSchedule), so a late wake-up does not
// push the next ones back, and a loop more than a second late starts counting
// again instead of catching up.
class TickEvents {
public:
    using Clock = TickSchedule::Clock;

    UINT Add(UINT delayMs, TimerCallback callback, DWORD_PTR user, bool periodic);
    // kTimerError for an unknown id (or a one-shot event that has fired).
    UINT Remove(UINT id);
    void Clear();

    // Runs the callbacks of every event that is due (none while paused).
    void FireDue(Clock::time_point now);
    // Milliseconds until the next deadline; negative when there is none.
    double MsUntilNext(Clock::time_point now) const;

    // While paused no event fires; on resuming every schedule starts again
    // from then, so the pause does not come back as a burst of ticks.
    void SetPaused(bool paused, Clock::time_point now);
    bool Paused() const { return paused_; }
    uint64_t Fired() const { return fired_; }

private:
    struct Event {
        TimerCallback callback = nullptr;
        DWORD_PTR user = 0;
        bool periodic = false;
        TickSchedule schedule;
    };
    std::map<UINT, Event> events_;
    UINT nextId_ = 1;
    bool paused_ = false;
    uint64_t fired_ = 0;
};

struct WebShared {
    std::shared_ptr<DisplayShared> display = std::make_shared<DisplayShared>();
    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    MessageQueue queue;
    TickEvents ticks;
    HWND mainWindow = nullptr;

    // Why the game is held: the page is hidden, or the window lost the
    // focus. Either releases the keys and buttons; the game goes on when the
    // player clicks or presses a key on the page again.
    bool hidden = false;
    bool held = false;

    // Queues a message and wakes the loop if it is waiting.
    bool Post(const Message& message, bool force = false);
    // The page was hidden or shown, the window lost or gained the focus.
    void OnVisibility(bool visible);
    void OnFocus(bool focused);
    // The player came back (a click or a key on the page while held).
    void Resume();

private:
    void Hold();
};

// Wakes GetMessage from its wait (a message was posted).
void WakeLoop();

// The page's events feed the input state; registered for the whole life of
// the backend.
class WebInput final : public InputService {
public:
    explicit WebInput(std::shared_ptr<WebShared> shared);
    ~WebInput() override;
    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) override;

    // The game's keyboard and mouse read these (for the page's callbacks).
    WebShared& Shared() { return *shared_; }
    bool GrabWanted() const { return grabWanted_; }
    // Mouse movement in canvas pixels, with the fractions carried over.
    void AddMotion(double dx, double dy);

private:
    void Grab(bool grab);
    std::shared_ptr<WebShared> shared_;
    bool grabWanted_ = false;
    double restX_ = 0;
    double restY_ = 0;
};

std::shared_ptr<WindowService> CreateWebWindow(std::shared_ptr<WebShared> shared);
std::shared_ptr<DialogService> CreateWebDialogs();
std::shared_ptr<VideoService> CreateWebVideo(std::shared_ptr<WebShared> shared);
std::shared_ptr<AudioService> CreateWebAudio();
std::shared_ptr<TimerService> CreateWebTimer(std::shared_ptr<WebShared> shared);

// The page: true when there is a document with the game's canvas.
bool HasCanvas();
// Tells the page that the program has ended, with its exit status.
void NotifyEnded(int status);

}  // namespace plat::web
