// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// State shared by the SDL backend's services: the window and its renderer,
// the display's surfaces and the input state fed from SDL's events.
#pragma once

#include "platform/sdl/sdl_api.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/input_events.h"
#include "platform/marks.h"
#include "platform/platform.h"
#include "platform/present.h"
#include "platform/surface.h"

namespace plat {

// One reference to SDL subsystems; SDL itself is shut down when the last
// subsystem anyone holds goes.
class SdlSubsystem {
public:
    explicit SdlSubsystem(Uint32 flags) : flags_(flags), ok_(SDL_InitSubSystem(flags) == 0) {}
    ~SdlSubsystem() {
        if (!ok_) return;
        SDL_QuitSubSystem(flags_);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;
    bool Ok() const { return ok_; }

private:
    const Uint32 flags_;
    const bool ok_;
};

// Whether a GPU stands behind the window's display, judged without setting up
// GL (the driver, the X server's extensions, the GPU devices), and why.
struct GpuProbe {
    bool hardware = false;
    std::string reason;
};
GpuProbe ProbeGpu(SDL_Window* window);
// A renderer that draws on the CPU: SDL's software one, or GL on Mesa's
// software rasteriser (llvmpipe, softpipe, swrast); `why` says which.
bool RendererIsSoftware(SDL_Renderer* renderer, std::string* why);

// The window and how frames reach it: SDL's accelerated renderer (a
// streaming texture drawn scaled) where there is a GPU, else the window's own
// surface, converted and scaled into directly by our own loops, without any
// GL set-up. Main thread only.
class SdlScreen {
public:
    // `frames`: the display whose last presented frame is shown again by
    // Repaint.
    SdlScreen(const SdlOptions& options, std::shared_ptr<const DisplayShared> frames);
    ~SdlScreen();
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    // Opens the window (black at once) and chooses the present path; false
    // with the reason on stderr.
    bool Open(const std::string& title, bool fullscreen, int width, int height);
    // Shows the last frame again, with the overlay (after an expose, a
    // resize, a new overlay); black before the first frame.
    void Repaint();
    // The window uncovered, restored or resized: what the surface holds,
    // shown again; a repaint where it may not hold the frame (a new
    // surface after a resize).
    void Reshow();
    // Converts one 640 x 480 frame through the palette and shows it.
    HRESULT Present(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette);
    // Draws `overlay` over this and every later frame; shown at once.
    void SetOverlay(const Overlay& overlay);
    // New scaling and vsync, from the next frame (shown at once).
    void SetOptions(const SdlOptions& options);
    // The frame pixel under a point of the window (in the window's units, as
    // SDL's mouse events give it); outside the frame for a point beside it.
    void FramePixel(int windowX, int windowY, int32_t* x, int32_t* y) const;
    // Scales this and every later frame so; shown at once.
    void SetScaling(Scaling scale);
    // Draws `marks` over the next frame presented and every later one (a
    // repaint too); shows nothing by itself.
    void SetMarks(const std::vector<Mark>& marks) { marks_ = marks; }

    // "surface" or "renderer:NAME", and why.
    const std::string& Path() const { return path_; }
    const std::string& PathReason() const { return reason_; }
    PresentStats Stats() const;
    // Where the frame goes in the window's drawable, in its pixels.
    FrameRect FramePlacement() const { return rect_; }

    SDL_Window* window = nullptr;

private:
    // Decides between the renderer and the surface and sets either up.
    bool ChoosePath();
    bool OpenRenderer(Uint32 flags);
    void CloseRenderer();
    // Shows `source` (null: black) scaled into the window; `whole`: the
    // borders too (a repaint), else only the frame's rectangle.
    HRESULT Show(const FrameSource* source, bool whole, const FrameRect& part = kWholeFrame);
    // changed: the pixels of the frame that differ from what the surface
    // shows.
    HRESULT ShowOnSurface(const FrameSource* source, bool whole, const FrameRect& changed);
    // The window surface is the one drawn into last, not a new one.
    bool IsDrawnSurface(const SDL_Surface* surface) const;
    // What of `pixels` differs from the frame the window surface shows now
    // (the whole frame when that is not known): its bounds, and the few
    // rectangles it is made of in parts_.
    FrameRect ChangedPart(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette);
    HRESULT ShowWithRenderer(const FrameSource* source);
    // The render target for Sharp at `factor` (made when missing; null when
    // the renderer has none).
    SDL_Texture* SharpTarget(int32_t factor);
    // The frame `pixels` with the overlay over it, when there is one (only
    // `part` of it composed again when the composed frame holds the rest).
    const FrameSource& Source(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette,
                              const FrameRect& part);
    // Shows a frame: whole (borders too), or only what differs from what
    // the surface shows.
    HRESULT ShowFrame(const uint8_t* pixels, int32_t pitch, const PaletteEntry* palette, bool whole);
    // Shows the last frame again where it is not shown as it should be now
    // (a new overlay); the whole of it when that is not known.
    void Refresh();
    // spans_: the marks over `source` (null: none) at the frame's place.
    void PlaceMarks(const FrameSource* source);
    // Draws spans_ with the renderer, a batch for each run of one colour.
    bool DrawMarksWithRenderer();
    void Record(double ms);

    SdlOptions options_;
    const std::shared_ptr<const DisplayShared> frames_;
    Overlay overlay_;
    std::vector<Mark> marks_;
    std::vector<MarkSpan> spans_;  // the marks as drawn last
    std::vector<SDL_Rect> markRects_;

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Sharp scaling on the renderer: the frame multiplied by targetFactor_,
    // drawn from there with linear filtering.
    SDL_Texture* target_ = nullptr;
    int32_t targetFactor_ = 0;
    bool useSurface_ = false;
    std::string path_;
    std::string reason_;

    static constexpr FrameRect kWholeFrame{0, 0, kFrameWidth, kFrameHeight};

    Scaling scale_;
    FrameRect rect_;
    bool sharp_ = false;  // rect_ is scaled as Sharp
    SDL_Surface* lastSurface_ = nullptr;  // the window surface drawn into last
    // The surface shows the display's presented frame under the overlay
    // it was drawn with, without marks.
    bool surfaceShowsPresented_ = false;
    // The part of the frame each overlay since the one the surface was
    // drawn with changed.
    FrameRect overlayChange_;
    std::vector<FrameRect> parts_;  // the changed part of the frame being shown, as rectangles
    std::vector<SDL_Rect> drawnRects_;
    int lastW_ = 0;
    int lastH_ = 0;
    FrameScaler scaler_;

    uint32_t lut_[256] = {};
    PaletteEntry lutPalette_[256] = {};
    bool lutValid_ = false;
    std::vector<uint32_t> composed_;  // 640 x 480, while there is an overlay
    // composed_ holds the display's presented frame under overlay_, as the
    // surface shows it.
    bool composedValid_ = false;
    FrameSource source_;

    std::vector<float> presentMs_;
    double firstFrameMs_ = -1;
    double windowShownMs_ = -1;
};

struct SdlShared {
    SdlOptions options;
    Overlay overlay;  // the one set last, for a window opened later
    std::shared_ptr<DisplayShared> display = std::make_shared<DisplayShared>();
    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    std::unique_ptr<SdlSubsystem> videoSystem;
    std::shared_ptr<SdlScreen> screen;  // once the window is open
};

// The services of the SDL backend over one shared state.
std::shared_ptr<VideoService> CreateSdlVideo(std::shared_ptr<SdlShared> shared);
std::shared_ptr<AudioService> CreateSdlAudio();

// An SDL event as the neutral input event it is (keys by the key table's
// codes, the wheel in notches away from the user, controllers by their
// instance id, the window's focus); none for other events and for the
// controllers plugged in or out, which SdlGamepads takes.
std::optional<InputEvent> InputEventFromSdl(const SDL_Event& event);

// The game controllers: pads plugged in or out while the game runs are
// opened or closed, and become neutral events. Main thread only.
class SdlGamepads {
public:
    SdlGamepads() = default;
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // A pad plugged in or out: true, with the event it is when it is one.
    bool Translate(const SDL_Event& event, std::optional<InputEvent>* out);
    size_t Count() const { return pads_.size(); }

private:
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

// Input: the service the game's devices come from, and the events that feed
// it through the shared translator.
class SdlInput final : public StateInputService {
public:
    explicit SdlInput(std::shared_ptr<SdlShared> shared);
    ~SdlInput() override;
    // Takes the key, mouse, controller and focus events; a key press the
    // window hears of comes back.
    std::optional<WindowKey> HandleEvent(const SDL_Event& event);
    // The window has just opened.
    void OnWindowOpened();
    // The clock of the controller's aiming speed (tests).
    void SetClock(std::function<uint64_t()> nowMs) { shared_->input->clockMs = std::move(nowMs); }
    const SdlGamepads& Gamepads() const { return gamepads_; }

private:
    void GrabMouse(bool grab);
    void ShowPointer(bool free);
    // The event's pointer position as a neutral event, while the pointer is
    // free.
    std::optional<InputEvent> PointerOf(const SDL_Event& event) const;

    std::shared_ptr<SdlShared> shared_;
    std::unique_ptr<SdlSubsystem> controllers_;  // before the pads, which it outlives
    SdlGamepads gamepads_;
    InputTranslator translator_;
};

}  // namespace plat
