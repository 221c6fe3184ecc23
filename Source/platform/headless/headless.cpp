// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: no window and no audio output. Messages wait in a
// queue, timer events fire when the queue runs dry, sound is mixed on
// request, and tests steer input and surface loss.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/input_events.h"
#include "platform/message_queue.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "platform/timer_events.h"

namespace plat {

namespace {

// Logs the Play calls that reach the sound hooks. An entry holds the bare buffer address and keeps
// nothing alive, so once the buffer may be gone it is good for comparing, not for dereferencing.
class HeadlessSoundHooks final : public SoundHooks {
public:
    void OnPlay(const SoundBuffer* buffer, bool looping) override { played.push_back({buffer, looping}); }

    std::vector<PlayedSound> played;
};

// One object stands behind all the services and the test controls, so what a test sets through the
// controls is what the game's next service call sees. The devices it creates hold shared pointers
// to the same state instead of copies.
class HeadlessImpl final : public Headless,
                           public WindowService,
                           public DialogService,
                           public VideoService,
                           public MixerAudioService,
                           public InputService,
                           public ConfigurableInput,
                           public TimerService {
public:
    // Members are built in the order they are declared, not in the order of this list: input_ must
    // stay declared before events_, and ticks_ before timer_, since the later one is constructed
    // from the earlier.
    HeadlessImpl()
        : display_(std::make_shared<DisplayShared>()),
          input_(std::make_shared<InputState>()),
          events_(input_),
          mixer_(std::make_shared<Mixer>(DeviceFormat{kHeadlessAudioRate, 2})),
          soundHooks_(std::make_shared<HeadlessSoundHooks>()),
          ticks_(std::make_shared<BackToBackPacing>()),
          timer_(ticks_) {
        // Acquire answers E_ACCESSDENIED while the focus is away, so a game that never hears of
        // focus could not take its devices without this. No WM_ACTIVATE is queued for it.
        input_->focused = true;
    }

    // Windows and messages ---------------------------------------------------

    bool OpenWindow(const std::string&, bool fullscreen) override {
        // Opening cannot fail here: the title is ignored and the flag is kept just for
        // IsFullscreen to report.
        fullscreen_ = fullscreen;
        return true;
    }
    void SetFullscreen(bool fullscreen) override { fullscreen_ = fullscreen; }
    bool IsFullscreen() const override { return fullscreen_; }
    void SetMainWindow(HWND hwnd) override { mainWindow_ = hwnd; }

    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        return queue_.Post(Message{hwnd, message, wParam, lParam});
    }

    // Never waits. False means either WM_QUIT, which is then in *out, or that the queue stayed
    // empty even after a round of timers, in which case *out is a blank Message.
    bool GetMessage(Message* out) override {
        if (out == nullptr) return false;
        if (!queue_.TryTake(out)) {
            // Waiting messages come first, so timers run only once the queue is dry. If a round of
            // callbacks posts two messages, this call returns the first and the next call the
            // second, without another round in between.
            FireTimers();
            if (!queue_.TryTake(out)) {
                *out = Message{};
                return false;
            }
        }
        return out->message != WM_QUIT;
    }

    void PostQuit(int exitCode) override {
        queue_.PostQuit(exitCode);
    }

    // Returns at once, as nobody is there to press OK. Only the text is kept for MessageBoxes; the
    // caption goes to stderr alone.
    void MessageBox(const std::string& text, const std::string& caption) override {
        boxes_.push_back(text);
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }

    void HideCursor() override {}

    // Devices ----------------------------------------------------------------

    HRESULT CreateDisplay(std::unique_ptr<Display>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        // The caller's old display is destroyed before the new one is built, so the two never use
        // display_ at the same time through this pointer.
        out->reset();
        out->reset(new (std::nothrow) MemoryDisplay(display_));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // The device gets the same mixer that MixAudio draws from and the same hooks that PlayedSounds
    // reads, which is how the controls see what the game plays.
    HRESULT CreateSoundDevice(std::unique_ptr<SoundDevice>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        out->reset();
        out->reset(new (std::nothrow) MixerSoundDevice(mixer_, soundHooks_));
        Attach(mixer_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // The number passed in is ignored. Every system made here reads the one input_, so a keyboard
    // and a mouse from separate systems still share focus and state.
    HRESULT CreateInputSystem(uint32_t, std::unique_ptr<InputSystem>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        out->reset();
        out->reset(new (std::nothrow) StateInputSystem(input_));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    void SetInputControls(std::shared_ptr<InputControls> controls) override {
        input_->SetControls(std::move(controls));
    }
    void SetInputPaused(bool paused) override { input_->paused = paused; }
    void WithholdHeldInput() override { input_->WithholdHeld(); }
    void SetPointerFree(bool free) override { input_->SetPointerFree(free); }

    // Timer --------------------------------------------------------------------

    UINT TimeGetDevCaps(TimerCaps* caps, UINT size) override { return timer_.TimeGetDevCaps(caps, size); }
    UINT TimeBeginPeriod(UINT ms) override { return timer_.TimeBeginPeriod(ms); }
    UINT TimeEndPeriod(UINT ms) override { return timer_.TimeEndPeriod(ms); }

    UINT TimeSetEvent(UINT delay, UINT resolution, TimerCallback callback, DWORD_PTR user, UINT flags) override {
        return timer_.TimeSetEvent(delay, resolution, callback, user, flags);
    }

    UINT TimeKillEvent(UINT id) override { return timer_.TimeKillEvent(id); }

    bool GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const override {
        return display_->GetPresentedFrame(pixels, palette);
    }

    // Nothing is drawn headless: the overlay is only kept for the controls.
    void SetOverlay(const Overlay& overlay) override { overlay_ = overlay; }
    void SetMarks(const std::vector<Mark>& marks) override { marks_ = marks; }
    std::string PresentPath() const override { return "headless"; }
    std::string PresentPathReason() const override { return ""; }
    PresentStats GetPresentStats() const override { return PresentStats{}; }

    void Shutdown() override { timer_.Shutdown(); }

    // Test controls ------------------------------------------------------------

    void SetTimerCaps(UINT periodMin, UINT periodMax) override {
        timer_.Periods().SetCaps(TimerCaps{periodMin, periodMax});
    }

    std::vector<UINT> ActivePeriods() const override { return timer_.Periods().Active(); }

    void SetKeys(const uint8_t keys[256]) override {
        // Replaces the held keys only and leaves keysPressed alone: a key set and cleared again
        // between two reads is never seen, while PressKey would report it once. Focus is not
        // checked, and null changes nothing.
        if (keys != nullptr) std::memcpy(input_->keys.data(), keys, 256);
    }

    void PressKey(uint8_t code, bool down) override { events_.Handle(InputEvent::Key(code, down)); }

    void SetMouse(int32_t dx, int32_t dy, uint8_t buttons) override {
        // Bits above the two known buttons are dropped, so 7 is stored as 3. The buttons are taken
        // even when the movement below is not, and mousePressed is not set, so a click undone
        // before the next read is missed.
        input_->mouseButtons = buttons & 3;
        // Like real motion, movement counts only while a mouse is acquired,
        // the window has the focus and the game is not paused.
        if (input_->TakesMotion()) {
            // Assigned, not added: calls with dx 3 and then 4 before a read give 4, where
            // AddMouseMotion would give 7.
            input_->mouseDx = dx;
            input_->mouseDy = dy;
        }
    }

    void SetFocus(bool focused) override {
        // A repeat of the current state is dropped, so a test cannot count one focus change twice
        // or queue a second WM_ACTIVATE for it.
        if (focused == input_->focused) return;
        events_.Handle(InputEvent::Focus(focused));
        // As on SDL, the main window hears of it.
        if (mainWindow_ != nullptr) queue_.Post(Message{mainWindow_, WM_ACTIVATE, focused ? 1u : 0u, 0});
    }

    void TurnWheel(int notches) override { Handle(InputEvent::Wheel(notches)); }
    void MovePointer(int32_t x, int32_t y) override { Handle(InputEvent::Pointer(x, y)); }
    void PressButton(uint8_t bit, bool down) override { Handle(InputEvent::Button(bit, down)); }
    void PressPadButton(int button, bool down) override {
        // The translator is told of controller 0 before its first button event, and just once:
        // padAdded_ is never cleared, so later calls go on with the same controller.
        if (!padAdded_) events_.Handle(InputEvent::PadAdded(0));
        padAdded_ = true;
        Handle(InputEvent::PadButton(0, button, down));
    }
    bool PointerFree() const override { return input_->pointerFree; }

    // One counter in the shared display state stands for the loss of all surfaces, so no list of
    // them has to be kept or walked here.
    void LoseSurfaces() override { ++display_->lossEpoch; }

    std::vector<uint8_t> BackBufferPixels() const override {
        std::vector<uint8_t> pixels;
        const MemorySurface* back = display_->liveBack;
        if (back == nullptr) return pixels;
        pixels.resize(static_cast<size_t>(back->Width()) * static_cast<size_t>(back->Height()));
        // The destination pitch is the width, so rows are packed whatever the surface's own pitch:
        // with width 640 and a pitch of 648, row 1 would be read from byte 648 and written at byte
        // 640.
        CopyRect(pixels.data(), back->Width(), back->Pixels(), back->Pitch(), back->Width(), back->Height());
        return pixels;
    }

    std::vector<PaletteEntry> Palette() const override { return display_->palette; }
    Overlay CurrentOverlay() const override { return overlay_; }
    std::vector<Mark> CurrentMarks() const override { return marks_; }

    std::vector<int16_t> MixAudio(uint32_t frames) override {
        // Two samples per frame, matching the 2 channels given to the mixer in the constructor:
        // 100 frames make 200 values. Change both together.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        mixer_->Mix(out.data(), frames);
        return out;
    }

    // Refers to the live list: later Play calls append to it and ClearPlayedSounds empties it, so
    // copy it to compare before and after.
    const std::vector<PlayedSound>& PlayedSounds() const override { return soundHooks_->played; }
    void ClearPlayedSounds() override { soundHooks_->played.clear(); }
    const std::vector<std::string>& MessageBoxes() const override { return boxes_; }

    // ticks_ is the pacing object timer_ was built with, so idling it reaches that timer's events.
    // GetMessage and the tests both come through here.
    void FireTimers() override { ticks_->Idle(); }

    size_t PendingMessages() const override { return queue_.Size(); }

private:
    // An event of the test controls; what the window hears of goes to the
    // main window, as on SDL (but for the keys: the tests post those).
    void Handle(const InputEvent& event) {
        // The input state is updated first and in any case; the message is extra. With no main
        // window set, the event still counts for the game's devices but nothing is queued.
        const std::optional<WindowKey> heard = events_.Handle(event);
        if (heard && heard->kind != WindowKey::Kind::kKey && mainWindow_ != nullptr)
            queue_.Post(WindowMessage(mainWindow_, *heard));
    }

    std::shared_ptr<DisplayShared> display_;
    std::shared_ptr<InputState> input_;
    InputTranslator events_;  // the test controls' key, wheel and focus events
    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<HeadlessSoundHooks> soundHooks_;
    MessageQueue queue_;
    // Timer events fire back to back, whenever the queue runs dry.
    std::shared_ptr<BackToBackPacing> ticks_;
    // Declared after queue_, so it is destroyed before the queue that timer callbacks may post to.
    EventTimer timer_;

    std::vector<std::string> boxes_;
    Overlay overlay_;
    std::vector<Mark> marks_;
    bool fullscreen_ = false;
    bool padAdded_ = false;
    HWND mainWindow_ = nullptr;
};

}  // namespace

// Each service pointer shares ownership of the one object while pointing at its own base class
// part, so the object lives until the last service and the controls are all released.
HeadlessBackend CreateHeadlessBackend() {
    auto impl = std::make_shared<HeadlessImpl>();
    HeadlessBackend backend;
    backend.services.window = std::shared_ptr<WindowService>(impl, impl.get());
    backend.services.dialogs = std::shared_ptr<DialogService>(impl, impl.get());
    backend.services.video = std::shared_ptr<VideoService>(impl, impl.get());
    backend.services.audio = std::shared_ptr<AudioService>(impl, impl.get());
    backend.services.input = std::shared_ptr<InputService>(impl, impl.get());
    backend.services.timer = std::shared_ptr<TimerService>(impl, impl.get());
    backend.controls = impl;
    return backend;
}

Headless* InstallHeadless() {
    HeadlessBackend backend = CreateHeadlessBackend();
    // A plain pointer is enough: the local shared one ends with this function, and from then on
    // the installed services own the object.
    Headless* controls = backend.controls.get();
    Install(std::move(backend.services));
    return controls;
}

}  // namespace plat
