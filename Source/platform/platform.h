// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer: the few services the game needs from the machine
// (the window and its messages, message boxes, an 8-bit display, sound
// buffers, polled keyboard and mouse, a periodic timer), each behind a small
// interface. The backends, each in its folder and found by name in one table
// (platform/backends.h): SDL2 (a real window, real audio), the browser's
// canvas and Web Audio, and headless (no window, no audio output, ticks on
// request; its test controls are in platform/headless/headless.h).
//
// The game never includes SDL; it calls only what is declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace plat {

// ---------------------------------------------------------------------------
// Messages

struct Message {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Keyboard modifier bits carried in the lParam of WM_KEYDOWN messages that the
// backend posts for key presses (the wParam is the key code of the key table).
constexpr LPARAM kModShift = 1;
constexpr LPARAM kModCtrl = 2;
constexpr LPARAM kModAlt = 4;

// ---------------------------------------------------------------------------
// Display: 8-bit surfaces of palette indexes

struct PaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};

struct LockedRect {
    uint8_t* bits = nullptr;  // first byte of the top row
    int32_t pitch = 0;        // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
};

class Display;
class MemorySurface;

// One surface of width x height index bytes.
class Surface {
public:
    virtual ~Surface() = default;
    // The in-memory pixels behind the surface (every backend's surfaces have
    // them), for Blit below; null for a surface of another kind.
    MemorySurface* Memory() const { return memory_; }
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // S_OK with the pixels, or DDERR_SURFACELOST / DDERR_WASSTILLDRAWING / E_FAIL.
    virtual HRESULT Lock(LockedRect* out) = 0;
    virtual void Unlock() = 0;
    // Brings a lost surface back (contents undefined). S_OK or a failure.
    virtual HRESULT Restore() = 0;
    // Source colour key: pixels with index in [low, high] are not copied by a
    // keyed blit from this surface.
    virtual void SetColorKey(uint8_t low, uint8_t high) = 0;
    // Copies rect of src to (x, y) of this surface. Refuses (draws nothing,
    // returns DDERR_INVALIDRECT) any rectangle that is empty, inverted or
    // reaches outside the source or this surface. keyed: leave out src's key.
    virtual HRESULT BltFast(int32_t x, int32_t y, Surface& src, const RECT& rect, bool keyed) = 0;

protected:
    MemorySurface* memory_ = nullptr;
};

// BltFast between two in-memory surfaces, called directly.
HRESULT BlitMemory(MemorySurface& dst, int32_t x, int32_t y, MemorySurface& src, const RECT& rect, bool keyed);

// dst.BltFast(x, y, src, rect, keyed), without a virtual call or a look at
// the surfaces' types when both hold their pixels in memory (a game blit).
inline HRESULT Blit(Surface& dst, int32_t x, int32_t y, Surface& src, const RECT& rect, bool keyed) {
    if (dst.Memory() != nullptr && src.Memory() != nullptr)
        return BlitMemory(*dst.Memory(), x, y, *src.Memory(), rect, keyed);
    return dst.BltFast(x, y, src, rect, keyed);
}

// The visible surface of a flipping chain with one back buffer.
class PrimarySurface : public Surface {
public:
    // The attached back buffer (owned by the primary).
    virtual HRESULT GetBackBuffer(Surface** out) = 0;
    virtual HRESULT SetPalette(const PaletteEntry entries[256]) = 0;
    // Shows the back buffer through the palette. S_OK, DDERR_SURFACELOST,
    // DDERR_WASSTILLDRAWING or another failure.
    virtual HRESULT Flip() = 0;
};

class Display {
public:
    virtual ~Display() = default;
    // Exclusive use of the window for the whole screen.
    virtual HRESULT SetCooperativeLevel(HWND hwnd) = 0;
    // Only 640 x 480 x 8 exists (DDERR_INVALIDMODE otherwise).
    virtual HRESULT SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    virtual HRESULT CreatePrimarySurface(std::unique_ptr<PrimarySurface>* out) = 0;
    virtual HRESULT CreateSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* out) = 0;
};

// ---------------------------------------------------------------------------
// Sound

// The 18-byte wave format block, as stored in the file's "fmt " chunk.
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t cbSize;
};

// The rate the mixer runs at when the device lets it choose (and always
// headless).
constexpr int kHeadlessAudioRate = 44100;

// A static buffer holding one sound's samples in the file's format; the layer
// converts them once to the device's format at Unlock.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual uint32_t Size() const = 0;
    // Locks bytes [offset, offset + bytes) for writing. The first region covers
    // the whole range for offset 0.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1,
                         void** region2, uint32_t* size2) = 0;
    virtual void Unlock(void* region1, uint32_t size1, void* region2, uint32_t size2) = 0;
    // Writes `bytes` (at most Size()) from offset 0, as a Lock of them, a copy
    // and an Unlock do. A buffer may keep the very bytes instead of a copy:
    // they must not change afterwards.
    virtual HRESULT Fill(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Plays from the current position, once or looping. Playing a buffer that
    // is already playing only changes its looping choice. A buffer that plays
    // to its end stops and its position goes back to 0.
    virtual HRESULT Play(bool looping) = 0;
    virtual void Stop() = 0;  // keeps the position
    virtual void SetCurrentPosition(uint32_t bytes) = 0;
    virtual bool IsPlaying() const = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual HRESULT SetCooperativeLevel(HWND hwnd) = 0;
    // Fails (E_FAIL) for a size of 0 or a format the device cannot play:
    // anything but PCM of 8 or 16 bits, 1 to 8 channels, 1 to 768 kHz (that
    // sound stays silent). E_OUTOFMEMORY for a sound over 256 MiB, or over
    // 128 MiB once converted.
    virtual HRESULT CreateSoundBuffer(const WaveFormat& format, uint32_t bytes,
                                      std::unique_ptr<SoundBuffer>* out) = 0;
};

// ---------------------------------------------------------------------------
// Input: polled keyboard and relative mouse, exclusive to the focused window

enum class DeviceKind { Keyboard, Mouse };

// The 16-byte relative mouse state.
struct MouseState {
    int32_t lX;
    int32_t lY;
    int32_t lZ;
    uint8_t rgbButtons[4];
};
static_assert(sizeof(MouseState) == 16);

class InputDevice {
public:
    virtual ~InputDevice() = default;
    virtual HRESULT SetDataFormat() = 0;  // 256 key bytes or the 16-byte mouse state
    virtual HRESULT SetCooperativeLevel(HWND hwnd) = 0;  // exclusive, foreground
    // Fails with E_ACCESSDENIED while the window has no focus, E_INVALIDARG
    // before SetDataFormat. Acquiring an acquired device changes nothing; a
    // new acquire of the mouse drops movement and clicks made before it.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Keyboard: 256 bytes, bit 7 = down. Mouse: a MouseState with the movement
    // since the last read. A key or button pressed since the last read counts
    // as down even if already released (a tap shorter than a tick). After a
    // focus loss the keyboard's next read reports every key up (they are let
    // go in another window); then reads fail with DIERR_INPUTLOST (the
    // mouse's at once) until acquired again. Reads fail with
    // DIERR_NOTACQUIRED before the first acquire and E_INVALIDARG for a size
    // other than 256 (keyboard) or 16 (mouse).
    virtual HRESULT GetDeviceState(uint32_t size, void* data) = 0;
};

class InputSystem {
public:
    virtual ~InputSystem() = default;
    virtual HRESULT CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>* out) = 0;
};

// ---------------------------------------------------------------------------
// Timer

using TimerCallback = void (*)(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

struct TimerCaps {
    UINT periodMin;
    UINT periodMax;
};

constexpr UINT kTimeOneShot = 0;
constexpr UINT kTimePeriodic = 1;
constexpr UINT kTimerNoError = 0;
constexpr UINT kTimerError = 97;  // a failed timer call

// ---------------------------------------------------------------------------
// The services. Each is one small interface; a backend provides all of them,
// and any one can be replaced on its own (a test swaps the message boxes, the
// replay wraps the input).

struct SdlOptions;

// The window and the message queue.
class WindowService {
public:
    virtual ~WindowService() = default;
    // Opens the program's one window (frame and view windows of the framework
    // are routed through it) with a title; windowed or full screen.
    virtual bool OpenWindow(const std::string& title, bool fullscreen) = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool IsFullscreen() const = 0;
    // The window that receives WM_CLOSE when the user closes the window (or
    // presses Ctrl+C in the terminal) and WM_KEYDOWN for every key pressed
    // (wParam: key code of the key table, lParam: kMod* bits), for the
    // accelerators, Alt+Enter and F12.
    virtual void SetMainWindow(HWND hwnd) = 0;
    // Safe from any thread. Messages are handed out one at a time, in order.
    // False when the message could not be queued (the queue is full).
    virtual bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Waits for the next message. Returns false once WM_QUIT is taken (out
    // holds it, wParam = exit code). The headless backend fires its timer
    // events when the queue is empty and returns false, with out->message 0,
    // when there is still nothing to hand out (never blocks).
    virtual bool GetMessage(Message* out) = 0;
    // Queues WM_QUIT behind the messages already posted.
    virtual void PostQuit(int exitCode) = 0;
    virtual void HideCursor() = 0;
    // Between long steps of the start-up: the page's own work (its drawing,
    // its events) runs before the next step, so that the steps do not make
    // one long task. Nothing on the other backends.
    virtual void YieldToHost() {}
    // The display's settings changed while the program runs: the scaling and
    // vsync apply from the next frame, and a window (not full screen) takes
    // the size of the new window scale. options.fullscreen is not looked at
    // (SetFullscreen is). A backend without such settings ignores them.
    virtual void SetDisplayOptions(const SdlOptions& options);
};

// Modal boxes with an OK button (stderr where no box can be shown).
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // A problem told without a box, on standard error as "caption: text"; a
    // backend with a place for such lines (the page's message area) shows it
    // there too.
    virtual void Note(const std::string& text, const std::string& caption);
};

// What the platform draws over the presented frame (pause, help, captions,
// volume notices and the options menu). It is never drawn into the game's
// surfaces nor into what GetPresentedFrame returns. All empty: nothing is
// drawn. Text is UTF-8 in the overlay font's characters (others show as '?').
struct Overlay {
    bool dim = false;                // the frame at 40% brightness behind the lines
    std::vector<std::string> lines;  // on a panel centred in the area, one under the other
    std::string notice;              // a short text in the top right corner, e.g. "Volume 70%"
    // Lines on a panel of their own across the area, its top at row
    // captionTop, under a picture the game shows (GAME OVER) or over a part
    // of it (the title's keys): the panel at least the size given.
    std::vector<std::string> caption;
    int32_t captionTop = 0;
    int32_t captionMinWidth = 0;
    int32_t captionMinHeight = 0;
    // The columns of the frame the panels are centred in and kept inside
    // (the playfield, beside the game's side panels).
    int32_t areaLeft = 0;
    int32_t areaRight = 640;
    // The largest scale of the font for each (the lines and the caption
    // shrink and wrap to fit their area).
    int32_t linesScale = 2;
    int32_t captionScale = 2;
    int32_t noticeScale = 2;

    // A menu on a panel across the area, centred in the frame's height, one
    // line each: the first is its title; "label\tvalue" puts the value at the
    // right edge. The line at menuSelected (-1: none) is highlighted.
    // menuNote goes under the lines, wrapped to the panel's width ('\n'
    // begins a new line).
    std::vector<std::string> menu;
    int menuSelected = -1;
    std::string menuNote;

    // A game's figures after GAME OVER, on a panel across the area from
    // the frame's top, kept above row summaryBottom (the GAME OVER picture)
    // by a smaller font where it must be.
    std::vector<std::string> summary;
    int32_t summaryScale = 1;
    int32_t summaryBottom = kSummaryNoBottom;
    static constexpr int32_t kSummaryNoBottom = 480;

    // A replay's timeline across the foot of the frame (empty text: none):
    // a bar filled to timelineDone (0 to kTimelineWhole) with the text
    // ("01:23 / 05:00 ...") above it.
    std::string timeline;
    int32_t timelineDone = 0;

    bool Empty() const {
        return !dim && lines.empty() && notice.empty() && caption.empty() && menu.empty() && summary.empty() &&
               timeline.empty();
    }
    bool operator==(const Overlay&) const = default;
};

// The line of overlay.menu drawn at frame pixel (x, y), -1 for none.
int MenuLineAt(const Overlay& overlay, int32_t x, int32_t y);

constexpr int32_t kTimelineWhole = 10000;
// Where a click at frame pixel (x, y) falls on the timeline, from 0 to
// kTimelineWhole (left or right of the bar: its ends); -1 when there is
// none or the click is not on it (the bar's rows and a few around them; y <
// 0: any row, for a drag).
int32_t TimelineAt(const Overlay& overlay, int32_t x, int32_t y);

// An outline the platform draws over the presented frame for a player who
// needs help to see the game's objects: a ring around the crosshair, a box
// around an enemy shot. In the frame's pixels; drawn at the output's
// resolution after scaling (so the lines stay crisp), clipped to the frame's
// place, never into the game's surfaces nor into what GetPresentedFrame
// returns.
enum class MarkShape : uint8_t {
    Ring,  // a circle w across round the middle of pixel (x, y), in
           // `colour` between two lines that contrast with it (h unused)
    Box,   // a double line just outside the rectangle x, y, w, h, one black
           // and one white, the outer one contrasting with the frame around it
};

struct Mark {
    MarkShape shape = MarkShape::Ring;
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    uint32_t colour = 0xFFFFFF;  // 0xRRGGBB, rings only

    bool operator==(const Mark&) const = default;
};

// How long presenting took, over every frame shown so far.
struct PresentStats {
    uint64_t frames = 0;    // frames presented by flips (repaints are not counted)
    double medianMs = 0;
    double p99Ms = 0;       // nearest-rank 99th percentile
    double maxMs = 0;
    // From the start of the process (the platform layer's static start-up) to
    // the window shown black, and to the end of the first present of a game
    // frame; negative before them.
    double windowShownMs = -1;
    double firstFrameMs = -1;
};

// The 8-bit display and what it last showed.
// How the frame fills a window of another size (below).
enum class Scaling;

class VideoService {
public:
    virtual ~VideoService() = default;
    virtual HRESULT CreateDisplay(std::unique_ptr<Display>* out) = 0;
    // The 8-bit frame shown by the last successful flip (640 x 480, pitch 640)
    // and its palette; false when nothing was shown yet.
    virtual bool GetPresentedFrame(std::vector<uint8_t>* pixels,
                                   std::vector<PaletteEntry>* palette) const = 0;
    // Draws `overlay` over the frame shown, at once (the last frame is shown
    // again, without a flip), and over every later one until replaced; an
    // empty overlay takes it away. Main thread.
    virtual void SetOverlay(const Overlay& overlay) = 0;
    // How the frame fills the window or the page from now on; shown again
    // at once. Main thread. Without a window there is nothing to scale.
    virtual void SetScaling(Scaling scaling) { (void)scaling; }
    // The marks of the frame about to be flipped: drawn over that flip's
    // frame and every later one (a repaint included) until replaced, except
    // while the overlay dims the frame. Shows nothing by itself; set them
    // just before the flip they belong to. Main thread.
    virtual void SetMarks(const std::vector<Mark>& marks) = 0;
    // How frames reach the screen, for reports: "surface" (converted straight
    // into the window's own surface), "renderer:NAME" (a texture drawn by
    // SDL's renderer NAME, e.g. "renderer:opengl"), "headless", or "" while
    // no window is open.
    virtual std::string PresentPath() const = 0;
    // Why that path was taken (e.g. "PEXA_RENDERER=surface", "no DRI on the X
    // server: software GL only"); empty when there was no choice.
    virtual std::string PresentPathReason() const = 0;
    virtual PresentStats GetPresentStats() const = 0;
};

class AudioService {
public:
    virtual ~AudioService() = default;
    virtual HRESULT CreateSoundDevice(std::unique_ptr<SoundDevice>* out) = 0;
    // The player's comforts, for the device made last and those made later:
    // the volumes (0 to 100; muted is silence) scale the output, never the
    // game's calls; while paused every sound stops where it is.
    virtual void SetVolumes(int volume, int music, int effects, bool mute) = 0;
    virtual void SetPaused(bool paused) = 0;
    // A short sample at the volumes set now, even while paused: of a sound
    // effect, or of the music (music true), of those the game has (the ones
    // played last). For the player changing a level.
    virtual void PlaySample(bool music);
    // The frames the device made last asks the mixer for at a time, as the
    // device gave them (0: none open, or no such period).
    virtual uint32_t PeriodFrames() const { return 0; }
};

class InputService {
public:
    virtual ~InputService() = default;
    virtual HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) = 0;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    virtual UINT TimeGetDevCaps(TimerCaps* caps, UINT size) = 0;
    virtual UINT TimeBeginPeriod(UINT ms) = 0;
    virtual UINT TimeEndPeriod(UINT ms) = 0;
    // Returns the event id, 0 on failure (a delay outside the caps). The
    // callback runs on a timer thread (SDL) or inside GetMessage: when the
    // queue is empty (headless), when it is due (the browser). Periodic
    // events keep to start + n * delay.
    virtual UINT TimeSetEvent(UINT delay, UINT resolution, TimerCallback callback,
                              DWORD_PTR user, UINT flags) = 0;
    // Stops the event: once it returns, the callback has finished (unless
    // this is called from it) and does not run again. kTimerError for an
    // unknown id or a one-shot event that has already fired.
    virtual UINT TimeKillEvent(UINT id) = 0;
    // Kills every event and joins its thread.
    virtual void Shutdown() = 0;
};

// One module per service. The pieces of one backend may share state behind
// them; each is kept alive by its own pointer.
struct Services {
    std::shared_ptr<WindowService> window;
    std::shared_ptr<DialogService> dialogs;
    std::shared_ptr<VideoService> video;
    std::shared_ptr<AudioService> audio;
    std::shared_ptr<InputService> input;
    std::shared_ptr<TimerService> timer;

    bool Complete() const { return window && dialogs && video && audio && input && timer; }
};

// The services in use. Install them once at start-up, before anything else
// of the layer is used; the accessors abort with a message when none are
// installed. Safe to call from timer threads while installed.
WindowService& Window();
DialogService& Dialogs();
VideoService& Video();
AudioService& Audio();
InputService& Input();
TimerService& Timer();

// Replaces every service (an incomplete set aborts). The previous timer, unless
// the new set keeps it, is shut down first, while its services still answer.
void Install(Services services);
// The services installed now (empty pointers when none).
Services Installed();
// Stops the timer, then releases every service (tests, and the end of the
// program).
void Reset();

// The program's main() calls this first: in the child process that shows a
// message box for the SDL backend (started with the arguments it made) it
// shows the box and returns the child's exit status; otherwise it returns -1
// and lets the backend show its boxes that way.
int MessageBoxProcessMain(int argc, char** argv);

// How the 640 x 480 frame fills a window or screen of another size.
enum class Scaling {
    Integer,  // the largest whole multiple that fits, black borders around
              // (smaller than 640 x 480: as Aspect)
    Aspect,   // the largest 4:3 rectangle that fits, any size, black bars
    Stretch,  // the whole window, whatever its shape
    Sharp,    // as Aspect, with pixels of one size: each multiplied by the next
              // whole factor above the fit, then smoothly reduced
    Auto,     // Integer where a whole multiple of at least 2 fills 85% of the
              // height Aspect would, else Sharp
};

struct SdlOptions {
    bool fullscreen = true;
    Scaling scale = Scaling::Auto;
    // The windowed size in multiples of 640 x 480; 0: the largest multiple
    // that fits the desktop's usable area with room for a panel and the
    // title bar (at least 1).
    int windowScale = 0;
    // Presents wait for the display's refresh (hardware renderer only).
    bool vsync = true;
    // Game controllers are opened (SDL's controller subsystem started); a
    // run that reads none (a timed demo) starts without it.
    bool gamepads = true;
};
// Empty (with the reason on stderr) when SDL cannot start. The window opens
// only with OpenWindow; until then there is no primary surface.
//
// The present path is chosen when the window opens: SDL's accelerated
// renderer where there is a GPU, else the window's own surface, written
// directly, without any GL set-up. PEXA_RENDERER=surface or =renderer in the
// environment forces one of them.
std::optional<Services> CreateSdlServices(const SdlOptions& options);

// The same services, except that the timer's events fire back to back: each
// fires again as soon as the message it posted last has been taken from the
// queue, instead of by the clock (a timed demo in a real window).
Services WithBackToBackTicks(Services services);

}  // namespace plat
