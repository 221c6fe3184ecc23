// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// State shared by the browser backend's services: the message queue, the
// display state, the input state fed by the page's events, the timer's
// pacing (the message loop sleeps until the next deadline) and the pause
// (the page hidden or without the focus).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/input.h"
#include "platform/input_events.h"
#include "platform/message_queue.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "platform/timer_events.h"
#include "platform/web/dom_codes.h"
#include "platform/web/standard_pad.h"

namespace plat::web {

// Wakes GetMessage from its wait (a message was posted, an event added).
void WakeLoop();

struct WebShared {
    std::shared_ptr<DisplayShared> display = std::make_shared<DisplayShared>();
    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    // The page's events, made neutral, go through it to the input state.
    InputTranslator events{input};
    MessageQueue queue{WakeLoop};
    std::shared_ptr<LoopPacing> ticks = std::make_shared<LoopPacing>(WakeLoop);
    HWND mainWindow = nullptr;
    // Reads what the page's events do not bring (the game controllers);
    // called by the message loop before each message it hands out.
    std::function<void()> pollInput;

    // Why the game is held: the page is hidden, the window lost the focus,
    // or the pointer was let go of while the game had it. Each releases the
    // keys and buttons; the game goes on when the player clicks or presses a
    // key on the page again (Esc quits).
    bool hidden = false;
    bool held = false;
    // The game had the mouse when it was held: going on captures the
    // pointer again.
    bool recapture = false;

    // The page was hidden or shown, the window lost or gained the focus.
    void OnVisibility(bool visible);
    void OnFocus(bool focused);
    // The pointer capture ended while the game wanted it.
    void OnPointerReleased() { Hold(); }
    // The player came back (a click or a key on the page while held).
    void Resume();

private:
    void Hold();
};

// The page's events feed the input state; registered for the whole life of
// the backend. The controls above the platform (bindings, wheel, pad) are
// installed by the application, as on the desktop.
class WebInput final : public StateInputService {
public:
    explicit WebInput(std::shared_ptr<WebShared> shared);
    ~WebInput() override;
    // The game's devices; its keyboard keeps the keys pressed before the
    // game first takes it (the page asks for a key as soon as the title is
    // shown, before the game's first read).
    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) override;

    // The game's keyboard and mouse read these (for the page's callbacks).
    WebShared& Shared() { return *shared_; }
    bool GrabWanted() const { return grabWanted_; }
    // Mouse movement in canvas pixels, with the fractions carried over.
    void AddMotion(double dx, double dy);
    // What the main window hears of (a key press; while the pointer is
    // free, its moves, clicks and wheel).
    void ToWindow(const std::optional<WindowKey>& key);
    // Ends the hold at the player's click or key, capturing the pointer
    // again when the game had it (capture false: at the next click).
    void GoOn(bool click, bool capture = true);
    // While free the pointer is the player's (an overlay the mouse points
    // at): the capture is let go of without holding the game, the cursor
    // shows, and clicks and keys capture nothing. Once it is no longer free
    // the next click into the game captures it again.
    void OnPointerFree(bool free);
    bool PointerFree() const { return pointerFree_; }
    // Asks the browser for the pointer (inside a click or key handler: the
    // browser wants a gesture); false when the page has no pointer capture.
    bool CapturePointer(bool click);

    // The pointer capture's answers, for the page's callbacks. A browser
    // refuses a capture for a moment after the player has ended one; one
    // that keeps refusing clicks has none for this page, and then clicks are
    // the game's.
    static constexpr int kRefusalsToGiveUp = 3;
    bool locked = false;  // the canvas has the pointer
    int clickRefusals = 0;  // click requests refused in a row
    bool lastRequestByClick = false;
    // Buttons whose press captured the pointer: their release is not the
    // game's either.
    uint8_t capturingButtons = 0;
    // The capture was let go of by the program (the pointer was freed): its
    // end is no loss.
    bool releasing = false;
    DomWheel wheel;
    // The game controllers' changes since the last reading (web_gamepad.cpp).
    void PollPads();
    // The page's touch controls (web_touch.cpp): a control pressed or let
    // go of, a drag aiming (CSS pixels), a finger pointing while the pointer
    // is free (CSS pixels from the canvas's corner; phase 0 down, 1 moved,
    // 2 up).
    void Touch(int control, bool down);
    void TouchAim(double dx, double dy);
    void TouchPoint(double x, double y, int phase);
    // The one instance, for the page's calls (null before and after).
    static WebInput* Instance();

private:
    void Grab(bool grab);
    std::shared_ptr<WebShared> shared_;
    bool grabWanted_ = false;
    bool pointerFree_ = false;
    double restX_ = 0;
    double restY_ = 0;
    StandardPads pads_;
};

std::shared_ptr<WindowService> CreateWebWindow(std::shared_ptr<WebShared> shared);
std::shared_ptr<DialogService> CreateWebDialogs();
std::shared_ptr<VideoService> CreateWebVideo(std::shared_ptr<WebShared> shared, Scaling scale);
std::shared_ptr<AudioService> CreateWebAudio();

// The page: true when there is a document with the game's canvas.
bool HasCanvas();

}  // namespace plat::web
