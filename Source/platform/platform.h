// The platform layer: the few services the game needs from the machine
// (messages and windows, an 8-bit display, sound buffers, polled keyboard and
// mouse, a periodic timer), behind one small interface with two backends
// chosen at run time: SDL2 (a real window, real audio) and headless (no
// window, no audio output, ticks on request, and hooks for tests).
//
// The game never includes SDL; it calls only what is declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// One surface of width x height index bytes.
class Surface {
public:
    virtual ~Surface() = default;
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
};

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
    // as down even if already released (a tap shorter than a tick). Fails with
    // DIERR_INPUTLOST after a focus loss (until acquired again),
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
// The backend

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool IsHeadless() const = 0;

    // Windows and messages. The backend shows one window for the whole program;
    // frame and view windows of the framework are WindowObjects routed through it.
    // Opens the window (SDL) with a title; windowed or full screen on the desktop.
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
    // A modal box with an OK button (stderr where no box can be shown).
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    virtual void HideCursor() = 0;

    // Devices. Each returns S_OK and the object, or a failure.
    virtual HRESULT CreateDisplay(std::unique_ptr<Display>* out) = 0;
    virtual HRESULT CreateSoundDevice(std::unique_ptr<SoundDevice>* out) = 0;
    virtual HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<InputSystem>* out) = 0;

    // Timer service.
    virtual UINT TimeGetDevCaps(TimerCaps* caps, UINT size) = 0;
    virtual UINT TimeBeginPeriod(UINT ms) = 0;
    virtual UINT TimeEndPeriod(UINT ms) = 0;
    // Returns the event id, 0 on failure (a delay outside the caps). The
    // callback runs on a timer thread (SDL) or inside GetMessage when the
    // queue is empty (headless). Periodic events keep to start + n * delay.
    virtual UINT TimeSetEvent(UINT delay, UINT resolution, TimerCallback callback,
                              DWORD_PTR user, UINT flags) = 0;
    // Stops the event: once it returns, the callback has finished (unless
    // this is called from it) and does not run again. kTimerError for an
    // unknown id or a one-shot event that has already fired.
    virtual UINT TimeKillEvent(UINT id) = 0;

    // Milliseconds since the backend started (steady clock).
    virtual uint64_t TicksMs() const = 0;

    // Kills every timer event and joins its thread. Reset() calls it while
    // Get() still answers, so a callback running at that moment can post.
    virtual void Shutdown() {}

    // The 8-bit frame shown by the last successful flip (640 x 480, pitch 640)
    // and its palette; false when nothing was shown yet.
    virtual bool GetPresentedFrame(std::vector<uint8_t>* pixels,
                                   std::vector<PaletteEntry>* palette) const = 0;
};

// The backend in use. Set once at start-up, before anything else of the layer
// is used; Get() aborts with a message when none is set.
Backend& Get();
void Set(std::unique_ptr<Backend> backend);
void Reset();  // destroys the backend (tests, and the end of the program)

struct SdlOptions {
    bool fullscreen = true;
};
// Null (with the reason on stderr) when SDL cannot start. The window opens
// only with OpenWindow; until then there is no primary surface.
std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options);

// ---------------------------------------------------------------------------
// Headless backend and its test controls

// What the headless backend should make fail. Each flag fails that step with E_FAIL.
struct HeadlessFaults {
    bool displayCreate = false;        // CreateDisplay
    bool displayCooperative = false;   // Display::SetCooperativeLevel
    bool displayMode = false;          // Display::SetDisplayMode
    bool primarySurface = false;       // Display::CreatePrimarySurface
    bool backBuffer = false;           // PrimarySurface::GetBackBuffer
    bool surfaceCreate = false;        // Display::CreateSurface
    bool paletteSet = false;           // PrimarySurface::SetPalette
    bool soundCreate = false;          // CreateSoundDevice
    bool soundCooperative = false;     // SoundDevice::SetCooperativeLevel
    bool soundBuffer = false;          // SoundDevice::CreateSoundBuffer
    bool inputCreate = false;          // CreateInputSystem (keyboard and mouse)
    bool keyboardDevice = false;       // CreateDevice(Keyboard)
    bool keyboardFormat = false;
    bool keyboardCooperative = false;
    bool mouseInputCreate = false;     // the second CreateInputSystem call onwards
    bool mouseDevice = false;          // CreateDevice(Mouse)
    bool mouseFormat = false;
    bool mouseCooperative = false;
    bool timerCaps = false;            // TimeGetDevCaps
    bool timerEvent = false;           // TimeSetEvent
};

struct PlayedSound {
    const SoundBuffer* buffer;
    bool looping;
};

class Headless : public Backend {
public:
    // Faults apply to calls made after they are set.
    virtual HeadlessFaults& Faults() = 0;
    // Timer caps reported by TimeGetDevCaps.
    virtual void SetTimerCaps(UINT periodMin, UINT periodMax) = 0;
    // Resolutions currently begun with TimeBeginPeriod (for tests).
    virtual std::vector<UINT> ActivePeriods() const = 0;

    // Input for the following reads.
    virtual void SetKeys(const uint8_t keys[256]) = 0;
    // As with a real mouse, movement counts only while a mouse is acquired and
    // the window has the focus (the first acquire drops what came before).
    // The movement the next mouse read reports (replacing any movement not
    // read yet) and the buttons held from now on: bit 0 left, bit 1 right.
    virtual void SetMouse(int32_t dx, int32_t dy, uint8_t buttons) = 0;
    // The window starts with the focus. Losing it makes acquired devices lost
    // (and releases every key and button); they must be acquired again.
    virtual void SetFocus(bool focused) = 0;

    // Marks every surface lost, as when another program takes the display:
    // Lock, BltFast and Flip fail with DDERR_SURFACELOST until restored
    // (restoring the primary restores its back buffer too).
    virtual void LoseSurfaces() = 0;
    // The next `count` Lock calls (any surface) / Flip calls report `result`.
    virtual void FailNextLocks(HRESULT result, int count) = 0;
    virtual void FailNextFlips(HRESULT result, int count) = 0;
    virtual int LockCalls() const = 0;
    virtual int FlipCalls() const = 0;

    // The current back buffer (640 x 480 bytes, pitch 640; empty when there is
    // none) and the palette set last (empty when none).
    virtual std::vector<uint8_t> BackBufferPixels() const = 0;
    virtual std::vector<PaletteEntry> Palette() const = 0;

    // Mixes `frames` frames of every playing buffer (16-bit stereo at
    // kHeadlessAudioRate), advancing their positions as the real device would.
    virtual std::vector<int16_t> MixAudio(uint32_t frames) = 0;

    // Every SoundBuffer::Play call since the last Clear, in order.
    virtual const std::vector<PlayedSound>& PlayedSounds() const = 0;
    virtual void ClearPlayedSounds() = 0;
    // Texts of the message boxes shown, in order.
    virtual const std::vector<std::string>& MessageBoxes() const = 0;

    // Runs the callbacks of every live timer event once (one-shot events end).
    // GetMessage does this itself when its queue is empty.
    virtual void FireTimers() = 0;
    // Messages waiting in the queue.
    virtual size_t PendingMessages() const = 0;
};

constexpr int kHeadlessAudioRate = 44100;

std::unique_ptr<Headless> CreateHeadlessBackend();
// The current backend as the headless one, or null when it is SDL.
Headless* GetHeadless();

}  // namespace plat
