// The SDL2 backend: one window showing the 8-bit back buffer through the
// palette, SDL's event queue as the message queue, an SDL audio device fed by
// the mixer, input from SDL events, and timer events on threads of our own.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/keytable.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "platform/timer_threads.h"

namespace plat {

namespace {

// One reference to SDL subsystems; SDL itself is shut down when the last
// subsystem anyone holds goes.
class SdlSubsystem {
public:
    // SDL counts initialisations per subsystem, so each successful object owes exactly one quit;
    // ok_ remembers whether there is anything to give back.
    explicit SdlSubsystem(Uint32 flags) : flags_(flags), ok_(SDL_InitSubSystem(flags) == 0) {}
    ~SdlSubsystem() {
        if (!ok_) return;
        SDL_QuitSubSystem(flags_);
        // SDL_QuitSubSystem lowers one count. SDL_Quit runs just when no subsystem is left, so
        // closing the sound device leaves the window and events running.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    // A copy would give back the same reference twice.
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;
    bool Ok() const { return ok_; }

private:
    const Uint32 flags_;
    const bool ok_;
};

// ---------------------------------------------------------------------------
// Sound

struct AudioTarget {
    std::shared_ptr<Mixer> mixer;
    // Bytes of one sample for every channel; Open replaces this stereo 16-bit default with the
    // figure for the device it got.
    int frameBytes = 4;
};

// Runs on SDL's audio thread. len is in bytes while the mixer counts frames, so a length that is
// no multiple of the frame size leaves a tail: with 6 channels a frame is 12 bytes, and 4100 bytes
// give 341 frames (4092 bytes) and 8 bytes to clear.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len) {
    auto* target = static_cast<AudioTarget*>(userdata);
    const int frames = len / target->frameBytes;
    target->mixer->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(frames));
    // SDL does not clear the buffer: every byte is ours to write.
    const int used = frames * target->frameBytes;
    if (used < len) std::memset(stream + used, 0, static_cast<size_t>(len - used));
}

class SdlSoundDevice final : public MixerSoundDevice {
public:
    // Writes *out on success alone. On an early return the local subsystem reference is dropped
    // again, so a failed open leaves nothing held.
    static HRESULT Open(std::unique_ptr<SoundDevice>* out) {
        auto audio = std::make_unique<SdlSubsystem>(SDL_INIT_AUDIO);
        if (!audio->Ok()) {
            std::fprintf(stderr, "pexa: no sound: %s\n", SDL_GetError());
            return E_FAIL;
        }
        auto target = std::make_unique<AudioTarget>();
        SDL_AudioSpec want{};
        want.freq = kHeadlessAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = FillAudio;
        // The callback keeps this raw pointer. The target lives on the heap, so moving its
        // unique_ptr into the device below does not change the address.
        want.userdata = target.get();
        SDL_AudioSpec have{};
        // Rate and channel count may differ from the request and come back in have. The sample
        // format may not, so SDL converts if needed and the callback can count on 16-bit samples.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
            nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (id == 0) {
            std::fprintf(stderr, "pexa: no sound: %s\n", SDL_GetError());
            return E_FAIL;
        }
        // The device starts paused, so the callback cannot run before the
        // mixer is in place.
        target->mixer = std::make_shared<Mixer>(DeviceFormat{have.freq, have.channels});
        // Two bytes a sample: 4 for stereo, 12 for six channels. Like the mixer, it must be set
        // before the device is unpaused, as FillAudio divides by it.
        target->frameBytes = 2 * have.channels;
        out->reset(new SdlSoundDevice(std::move(audio), std::move(target), id));
        // From here on the callback may run at any moment, so nothing it reads may be changed
        // after this.
        SDL_PauseAudioDevice(id, 0);
        return S_OK;
    }

    ~SdlSoundDevice() override {
        // Waits for a callback in progress; buffers left over keep the mixer.
        SDL_CloseAudioDevice(id_);
    }

private:
    // The base class is initialised before the members, so target->mixer is read before target is
    // moved into target_.
    SdlSoundDevice(std::unique_ptr<SdlSubsystem> audio, std::unique_ptr<AudioTarget> target, SDL_AudioDeviceID id)
        : MixerSoundDevice(target->mixer, nullptr), audio_(std::move(audio)), target_(std::move(target)), id_(id) {}

    std::unique_ptr<SdlSubsystem> audio_;
    // The userdata of the running callback. The destructor body closes the device before members
    // are destroyed, so this outlives the last call.
    std::unique_ptr<AudioTarget> target_;
    SDL_AudioDeviceID id_;
};

// ---------------------------------------------------------------------------
// Video

struct SdlVideo {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // False until the first successful Present; until then Repaint shows plain black instead of a
    // texture with undefined contents.
    bool hasFrame = false;
    uint32_t lut[256] = {};
    // The palette lut was built from, kept to notice changes; it means nothing while lutValid is
    // false.
    PaletteEntry lutPalette[256] = {};
    bool lutValid = false;

    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order. Each may be null when OpenWindow gave up halfway.
    ~SdlVideo() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
    }

    // Draws from the stored texture, so an uncovered or resized window can be redrawn without a
    // new frame. The clear is needed each time: SDL does not keep the back buffer's contents after
    // a present, and the bars beside the picture need painting too.
    void Repaint() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (hasFrame) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    HRESULT Present(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
        if (texture == nullptr) return E_FAIL;
        // The table is rebuilt just when a palette byte differs from the last one, so frames with
        // an unchanged palette cost one comparison.
        if (!lutValid || std::memcmp(lutPalette, palette, sizeof lutPalette) != 0) {
            std::memcpy(lutPalette, palette, sizeof lutPalette);
            for (int i = 0; i < 256; ++i) {
                // Packs opaque ARGB: red 0x12, green 0x34, blue 0x56 become 0xFF123456.
                lut[i] = 0xFF000000u | (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) |
                         palette[i].blue;
            }
            lutValid = true;
        }
        void* bits = nullptr;
        int texturePitch = 0;
        // The locked memory is for writing and may hold anything beforehand, so the loop has to
        // fill every pixel. texturePitch is in bytes and may exceed the width times 4, hence the
        // byte arithmetic for each row.
        if (SDL_LockTexture(texture, nullptr, &bits, &texturePitch) != 0) return E_FAIL;
        for (int y = 0; y < kScreenHeight; ++y) {
            const uint8_t* src = pixels + static_cast<ptrdiff_t>(y) * pitch;
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) +
                                                    static_cast<ptrdiff_t>(y) * texturePitch);
            for (int x = 0; x < kScreenWidth; ++x) dst[x] = lut[src[x]];
        }
        SDL_UnlockTexture(texture);
        hasFrame = true;
        Repaint();
        return S_OK;
    }
};

// ---------------------------------------------------------------------------
// The backend

class SdlBackend final : public Backend {
public:
    static std::unique_ptr<Backend> Create(const SdlOptions& options) {
        // The constructor is private, so make_unique cannot be used. Every failure below returns
        // null and lets this pointer destroy the half-made backend.
        std::unique_ptr<SdlBackend> backend(new SdlBackend(options));
        if (!backend->events_.Ok()) {
            std::fprintf(stderr, "pexa: SDL could not start: %s\n", SDL_GetError());
            return nullptr;
        }
        backend->postedEvent_ = SDL_RegisterEvents(1);
        // SDL reports that no event numbers are left with the value of -1 as an unsigned number.
        if (backend->postedEvent_ == static_cast<Uint32>(-1)) {
            std::fprintf(stderr, "pexa: SDL has no room for our events\n");
            return nullptr;
        }
        return backend;
    }

    ~SdlBackend() override {
        // Timers are killed first, before the input hook and the window are taken down.
        Shutdown();
        // The hook captures this, while input systems handed out share input_ and may outlive the
        // backend.
        input_->onMouseGrab = nullptr;
        // Surfaces left over now fail their flips: the presenter holds the
        // window weakly.
        video_.reset();
        videoSystem_.reset();
    }

    bool IsHeadless() const override { return false; }

    // Window ------------------------------------------------------------------

    bool OpenWindow(const std::string& title, bool fullscreen) override {
        // A second call keeps the window, renderer and presenter and changes just the title and
        // the mode.
        if (video_) {
            SDL_SetWindowTitle(video_->window, title.c_str());
            SetFullscreen(fullscreen);
            return true;
        }
        // Everything is built in locals and moved to the members at the end. On failure the locals
        // go in reverse order, window before subsystem, and video_ stays empty, so a later call
        // can try again.
        auto system = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
        if (!system->Ok()) {
            std::fprintf(stderr, "pexa: no display: %s\n", SDL_GetError());
            return false;
        }
        auto video = std::make_shared<SdlVideo>();
        int w = kScreenWidth;
        int h = kScreenHeight;
        if (fullscreen) {
            DesktopSize(0, &w, &h);
        } else {
            WindowedSize(&w, &h);
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE;
        if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        video->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (video->window == nullptr) {
            std::fprintf(stderr, "pexa: no window: %s\n", SDL_GetError());
            return false;
        }
        video->renderer = SDL_CreateRenderer(video->window, -1, 0);
        // The first attempt takes whichever driver SDL prefers; the software renderer is the
        // fallback where none of those starts.
        if (video->renderer == nullptr) video->renderer = SDL_CreateRenderer(video->window, -1, SDL_RENDERER_SOFTWARE);
        if (video->renderer == nullptr) {
            std::fprintf(stderr, "pexa: no renderer: %s\n", SDL_GetError());
            return false;
        }
        // Whole pixels when scaled up; read when the texture is made.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // Renderers take no 8-bit textures: each flip goes through the palette
        // into this one.
        video->texture = SDL_CreateTexture(video->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           kScreenWidth, kScreenHeight);
        if (video->texture == nullptr) {
            std::fprintf(stderr, "pexa: no texture: %s\n", SDL_GetError());
            return false;
        }
        // Keeps 4:3, with black bars where the window is of another shape.
        SDL_RenderSetLogicalSize(video->renderer, kScreenWidth, kScreenHeight);
        // SDL2 can turn text input on along with video; Translate reads key events and has no use
        // for text events.
        SDL_StopTextInput();
        video->Repaint();

        fullscreen_ = fullscreen;
        // Taken from the window itself, because focus events are not handled until GetMessage
        // runs.
        input_->focused = (SDL_GetWindowFlags(video->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        // A strong reference would sit in display_, which displays handed out share, and would
        // keep the window open after the backend is gone.
        std::weak_ptr<SdlVideo> weak = video;
        display_->present = [weak](const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette) {
            const auto v = weak.lock();
            return v ? v->Present(pixels, pitch, palette) : E_FAIL;
        };
        videoSystem_ = std::move(system);
        video_ = std::move(video);
        return true;
    }

    void SetFullscreen(bool fullscreen) override {
        // Recorded even without a window, so IsFullscreen reports the last mode asked for.
        fullscreen_ = fullscreen;
        if (!video_) return;
        if (fullscreen) {
            // Also cover the desktop by size: an X server without a window
            // manager ignores the full-screen request itself.
            int w = kScreenWidth;
            int h = kScreenHeight;
            DesktopSize(SDL_GetWindowDisplayIndex(video_->window), &w, &h);
            SDL_SetWindowPosition(video_->window, 0, 0);
            SDL_SetWindowSize(video_->window, w, h);
        }
        // On the way back to a window, full screen is left first; the size and position set
        // afterwards then apply to the ordinary window.
        SDL_SetWindowFullscreen(video_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!fullscreen) {
            int w = kScreenWidth;
            int h = kScreenHeight;
            WindowedSize(&w, &h);
            SDL_SetWindowSize(video_->window, w, h);
            SDL_SetWindowPosition(video_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        video_->Repaint();
    }

    bool IsFullscreen() const override { return fullscreen_; }

    void SetMainWindow(HWND hwnd) override { mainWindow_ = hwnd; }

    void MessageBox(const std::string& text, const std::string& caption) override {
        SDL_Window* parent = video_ ? video_->window : nullptr;
        // When no box can be shown, the text goes to the terminal so that it is not lost. Without
        // a window the parent is null and the box stands alone.
        if (SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), parent) != 0) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        }
    }

    void HideCursor() override {
        if (video_) SDL_ShowCursor(SDL_DISABLE);
    }

    // Messages ----------------------------------------------------------------

    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        // The message waits in our list; an SDL event marks its place among
        // SDL's own events. Both under one lock, so the n-th marker taken is
        // the n-th message posted.
        std::lock_guard<std::mutex> lock(postMutex_);
        // The list is filled before the marker is pushed; GetMessage needs the lock to take it, so
        // it cannot see the marker's message missing.
        posted_.push_back(Message{hwnd, message, wParam, lParam});
        SDL_Event marker{};
        marker.type = postedEvent_;
        // SDL returns 1 when the event is queued, 0 when a filter drops it and a negative value on
        // error. The lock is still held, so the last entry is still ours to take back.
        if (SDL_PushEvent(&marker) != 1) {
            posted_.pop_back();
            return false;
        }
        return true;
    }

    void PostQuit(int exitCode) override {
        // PostMessage has released postMutex_ by the time it returns; the lock below could not be
        // taken otherwise, since the mutex is not recursive.
        if (PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0)) return;
        // SDL's queue is full: quit once the messages already posted are taken.
        std::lock_guard<std::mutex> lock(postMutex_);
        quitPending_ = true;
        quitCode_ = exitCode;
    }

    bool GetMessage(Message* out) override {
        // Returns true with a message to handle, false for WM_QUIT, whose wParam is the exit code.
        if (out == nullptr) return false;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(postMutex_);
                // A pending quit waits until the list is empty, so messages posted earlier are
                // still delivered. The flag is cleared, so the quit is reported once.
                if (quitPending_ && posted_.empty()) {
                    quitPending_ = false;
                    *out = Message{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0};
                    return false;
                }
            }
            SDL_Event event;
            // Waits without holding postMutex_, so other threads can post meanwhile; their marker
            // is what wakes this call. If waiting itself fails, the loop is ended with exit code 1
            // rather than spinning.
            if (SDL_WaitEvent(&event) == 0) {
                std::fprintf(stderr, "pexa: waiting for events failed: %s\n", SDL_GetError());
                *out = Message{nullptr, WM_QUIT, 1, 0};
                return false;
            }
            // The marker carries no data: it says that the message at the front of posted_ is due
            // now, in its place among key and window events.
            if (event.type == postedEvent_) {
                std::lock_guard<std::mutex> lock(postMutex_);
                if (posted_.empty()) continue;
                *out = posted_.front();
                posted_.pop_front();
                return out->message != WM_QUIT;
            }
            // Absorbed events, such as mouse motion, have already updated the input state, so the
            // loop goes on to wait for the next one.
            if (Translate(event, out)) return out->message != WM_QUIT;
        }
    }

    // Devices -----------------------------------------------------------------

    HRESULT CreateDisplay(std::unique_ptr<Display>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        // The display shares display_ with the presenter set in OpenWindow. The nothrow form turns
        // lack of memory into a null pointer, and so into an error code.
        out->reset(new (std::nothrow) MemoryDisplay(display_, nullptr));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT CreateSoundDevice(std::unique_ptr<SoundDevice>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        // Cleared first, because Open leaves *out alone when it fails and the caller must not find
        // an old device there.
        out->reset();
        return SdlSoundDevice::Open(out);
    }

    HRESULT CreateInputSystem(uint32_t, std::unique_ptr<InputSystem>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        // Shares the state that Translate updates, so SDL events handled in GetMessage are what
        // the game reads as input.
        out->reset(new (std::nothrow) StateInputSystem(input_, nullptr));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Timer -------------------------------------------------------------------

    UINT TimeGetDevCaps(TimerCaps* caps, UINT size) override {
        if (caps == nullptr || size < sizeof(TimerCaps)) return kTimerError;
        *caps = kCaps;
        return kTimerNoError;
    }

    UINT TimeBeginPeriod(UINT ms) override {
        // Both ends of the range are allowed: 1 and 1000000 pass, 0 is refused.
        if (ms < kCaps.periodMin || ms > kCaps.periodMax) return kTimerError;
        std::lock_guard<std::mutex> lock(periodMutex_);
        // One entry per call, duplicates included. After two calls with 5, the first
        // TimeEndPeriod(5) removes one entry, the second the other, and a third returns an error.
        periods_.push_back(ms);
        return kTimerNoError;
    }

    UINT TimeEndPeriod(UINT ms) override {
        std::lock_guard<std::mutex> lock(periodMutex_);
        for (auto it = periods_.begin(); it != periods_.end(); ++it) {
            if (*it == ms) {
                periods_.erase(it);
                return kTimerNoError;
            }
        }
        return kTimerError;
    }

    UINT TimeSetEvent(UINT delay, UINT, TimerCallback callback, DWORD_PTR user, UINT flags) override {
        // 0 stands for failure here, not for a timer id. The unnamed second parameter is ignored.
        if (delay < kCaps.periodMin || delay > kCaps.periodMax) return 0;
        return timers_.Start(delay, callback, user, (flags & kTimePeriodic) != 0);
    }

    UINT TimeKillEvent(UINT id) override { return timers_.Kill(id); }

    uint64_t TicksMs() const override {
        // Counts from the backend's construction on the steady clock, so changing the system time
        // does not make it jump.
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                .count());
    }

    bool GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<PaletteEntry>* palette) const override {
        return display_->GetPresentedFrame(pixels, palette);
    }

    void Shutdown() override { timers_.KillAll(); }

private:
    static constexpr TimerCaps kCaps{1, 1000000};

    // Members are initialised in the order they are declared, so SDL's events are started first.
    // Whether that worked is for Create to check, as a constructor cannot return null.
    explicit SdlBackend(const SdlOptions& options)
        : events_(SDL_INIT_EVENTS),
          start_(std::chrono::steady_clock::now()),
          display_(std::make_shared<DisplayShared>()),
          input_(std::make_shared<InputState>()),
          fullscreen_(options.fullscreen) {
        display_->needsPresenter = true;
        input_->onMouseGrab = [this](bool grab) { GrabMouse(grab); };
    }

    void GrabMouse(bool grab) {
        // The input state may ask for a grab before any window exists; the request is then
        // dropped.
        if (!video_) return;
        // Fails under the dummy and offscreen drivers; the grab is a comfort.
        SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(video_->window, grab ? SDL_TRUE : SDL_FALSE);
    }

    // Windowed: 640 x 480, or twice that where the desktop has room.
    static void WindowedSize(int* w, int* h) {
        *w = kScreenWidth;
        *h = kScreenHeight;
        SDL_Rect usable;
        // The margin of 64 leaves room for the window's frame. Twice 640 x 480 needs 1344 x 1024:
        // a usable 1920 x 1040 gives 1280 x 960, while 1366 x 768 is too low and stays at 640 x
        // 480.
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kScreenWidth + 64 &&
            usable.h >= 2 * kScreenHeight + 64) {
            *w = 2 * kScreenWidth;
            *h = 2 * kScreenHeight;
        }
    }

    static void DesktopSize(int display, int* w, int* h) {
        SDL_DisplayMode mode;
        // A negative display, SDL's answer when it cannot tell, is treated as the first one. If
        // the query fails, w and h keep the caller's values, so callers must set them beforehand.
        if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            *w = mode.w;
            *h = mode.h;
        }
    }

    static LPARAM Modifiers(Uint16 mod) {
        LPARAM bits = 0;
        // SDL's masks cover the left and right key together, so either one sets the bit.
        if (mod & KMOD_SHIFT) bits |= kModShift;
        if (mod & KMOD_CTRL) bits |= kModCtrl;
        if (mod & KMOD_ALT) bits |= kModAlt;
        return bits;
    }

    // Turns an SDL event into a message for the game (true) or absorbs it.
    bool Translate(const SDL_Event& event, Message* out) {
        switch (event.type) {
        case SDL_QUIT:
            // Window closed or Ctrl+C in the terminal: ask the main window to
            // close; with none, end the loop.
            if (mainWindow_ == nullptr) {
                *out = Message{nullptr, WM_QUIT, 0, 0};
            } else {
                *out = Message{mainWindow_, WM_CLOSE, 0, 0};
            }
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Scancodes name the key's position, so the keyboard layout makes no difference. Code
            // 0 marks a key without a counterpart, which is absorbed.
            const uint8_t code = KeyCodeFromScancode(event.key.keysym.scancode);
            if (code == 0) return false;
            const bool down = event.type == SDL_KEYDOWN;
            // Alt+Enter belongs to the window (full screen / window switch):
            // the game's keyboard does not see that Enter, so it cannot also
            // start the game from the title screen.
            const bool windowKey = code == key::kReturn && (event.key.keysym.mod & KMOD_ALT) != 0;
            if (down) {
                // Auto-repeat does not press a key again.
                if (event.key.repeat == 0 && !windowKey) input_->KeyDown(code);
            } else {
                // Releases are passed on even with Alt held; otherwise Enter pressed first and let
                // go after Alt would stay down in the input state.
                input_->KeyUp(code);
            }
            // The window gets one WM_KEYDOWN per press, none for repeats or releases. Alt+Enter
            // does get through here, with kModAlt set, although the input state was not told of
            // it.
            if (!down || event.key.repeat != 0 || mainWindow_ == nullptr) return false;
            *out = Message{mainWindow_, WM_KEYDOWN, code, Modifiers(event.key.keysym.mod)};
            return true;
        }
        case SDL_MOUSEMOTION:
            input_->AddMouseMotion(event.motion.xrel, event.motion.yrel);
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Bit 1 is the left button and 2 the right; others give 0 and are ignored.
            const uint8_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                                : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                          : 0;
            if (bit == 0) return false;
            // A press without focus is recorded as a release, so it cannot leave a button held;
            // real releases are taken with or without focus.
            if (event.type == SDL_MOUSEBUTTONDOWN && input_->focused) {
                input_->ButtonDown(bit);
            } else {
                input_->ButtonUp(bit);
            }
            return false;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                input_->FocusLost();
                // The pointer is let go with the focus, so the user can work in other windows.
                GrabMouse(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                input_->FocusGained();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (video_) video_->Repaint();
                break;
            default:
                break;
            }
            return false;
        default:
            return false;
        }
    }

    // Declared first and so destroyed last, after the members below.
    SdlSubsystem events_;
    const std::chrono::steady_clock::time_point start_;
    Uint32 postedEvent_ = 0;

    // Guards posted_, quitPending_ and quitCode_, since messages may be posted from other threads.
    std::mutex postMutex_;
    std::deque<Message> posted_;
    bool quitPending_ = false;
    int quitCode_ = 0;

    std::shared_ptr<DisplayShared> display_;
    std::shared_ptr<InputState> input_;
    // Must stay above video_: members are destroyed in reverse order, and the window has to go
    // before its subsystem.
    std::unique_ptr<SdlSubsystem> videoSystem_;
    std::shared_ptr<SdlVideo> video_;

    std::mutex periodMutex_;
    std::vector<UINT> periods_;
    TimerThreads timers_;

    // While null, key presses reach the input state but make no messages, and closing the window
    // ends the loop directly.
    HWND mainWindow_ = nullptr;
    bool fullscreen_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options) { return SdlBackend::Create(options); }

}  // namespace plat
