// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Faults.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/input.h"

// Stands between the game and a platform backend, forwarding calls and failing those a test has
// picked. Wrapping begins at the services; an object made through a wrapped service is itself
// wrapped as it is handed out, down to surfaces and input devices, though sound buffers pass bare.
// The wrappers share one Faults object and read it at call time, so a flag set later still reaches
// devices made earlier. Flags hold until cleared, whereas lock and flip failures are counters that
// run down, a negative count being stored as zero.
void Faults::FailNextLocks(HRESULT result, int count) {
    lockFailResult = result;
    lockFailCount = std::max(count, 0);
}

// A second call replaces what is left of the first instead of adding to it: 3 followed at once by
// 1 fails a single flip.
void Faults::FailNextFlips(HRESULT result, int count) {
    flipFailResult = result;
    flipFailCount = std::max(count, 0);
}

namespace {

using FaultsPtr = std::shared_ptr<Faults>;

// Hands out the backend's object made by `make`, wrapped by `wrap`, unless
// `fail`; a null `out` goes to the backend as it is.
template <typename Base, typename Make, typename Wrap>
HRESULT Decorated(std::unique_ptr<Base>* out, bool fail, Make make, Wrap wrap) {
    if (out == nullptr) return make(out);
    // Cleared before the fault is checked, so that a failed call leaves the caller with null and
    // not with an earlier object.
    out->reset();
    if (fail) return E_FAIL;
    std::unique_ptr<Base> inner;
    const HRESULT hr = make(&inner);
    if (FAILED(hr)) return hr;
    out->reset(wrap(std::move(inner)));
    // The wrap callbacks allocate with nothrow new, so a null here means the wrapper could not be
    // allocated. Otherwise the backend's own success code is passed on, not a plain S_OK.
    return *out ? hr : E_OUTOFMEMORY;
}

// The Surface calls of a decorated surface or primary: locks are counted and
// perhaps failed, the rest is the backend's. The pixels are the backend's, so
// blits between surfaces go on without a call through here, as undecorated.
template <typename Base>
class SurfaceCalls : public Base {
public:
    Base* Inner() const { return inner_; }

    int32_t Width() const override { return inner_->Width(); }
    int32_t Height() const override { return inner_->Height(); }
    HRESULT Lock(plat::LockedRect* out) override {
        if (out == nullptr) return inner_->Lock(out);
        Faults& f = *faults_;
        // Counted before the failure check, so failed attempts show in LockCalls(); a call with a
        // null out has already gone to the backend uncounted. With lockFailCount at 2, two calls
        // fail and the third reaches the backend.
        ++f.lockCalls;
        if (f.lockFailCount == 0) return inner_->Lock(out);
        --f.lockFailCount;
        *out = plat::LockedRect{};
        return f.lockFailResult;
    }
    void Unlock() override { inner_->Unlock(); }
    HRESULT Restore() override { return inner_->Restore(); }
    void SetColorKey(uint8_t low, uint8_t high) override { inner_->SetColorKey(low, high); }
    HRESULT BltFast(int32_t x, int32_t y, plat::Surface& src, const RECT& rect, bool keyed) override {
        return inner_->BltFast(x, y, src, rect, keyed);
    }

protected:
    SurfaceCalls(Base* inner, FaultsPtr faults) : inner_(inner), faults_(std::move(faults)) {
        // Shares the inner surface's memory, which lets a blit that takes this wrapper as its
        // source find the real pixels. The this-> is required because memory_ belongs to a base
        // that depends on the template parameter.
        this->memory_ = inner_->Memory();
    }

    // Not owned here: the derived class either holds the owning pointer or borrows the surface
    // from the backend.
    Base* inner_;
    FaultsPtr faults_;
};

class FaultySurface final : public SurfaceCalls<plat::Surface> {
public:
    // The base is initialised before owned_, so owned.get() is read while the parameter still
    // holds the surface; the move comes after.
    FaultySurface(std::unique_ptr<plat::Surface> owned, FaultsPtr faults)
        : SurfaceCalls(owned.get(), std::move(faults)), owned_(std::move(owned)) {}
    // A surface the backend owns (a back buffer).
    FaultySurface(plat::Surface* borrowed, FaultsPtr faults) : SurfaceCalls(borrowed, std::move(faults)) {}

private:
    // Stays null for a borrowed surface, so destroying that wrapper leaves the backend's back
    // buffer alone.
    std::unique_ptr<plat::Surface> owned_;
};

class FaultyPrimary final : public SurfaceCalls<plat::PrimarySurface> {
public:
    FaultyPrimary(std::unique_ptr<plat::PrimarySurface> inner, FaultsPtr faults)
        : SurfaceCalls(inner.get(), std::move(faults)), owned_(std::move(inner)) {}

    HRESULT GetBackBuffer(plat::Surface** out) override {
        if (out == nullptr) return inner_->GetBackBuffer(out);
        *out = nullptr;
        // A failed request leaves any wrapper cached in back_ alive, so a back buffer pointer
        // obtained earlier remains usable.
        if (faults_->backBuffer) return E_FAIL;
        plat::Surface* back = nullptr;
        const HRESULT hr = inner_->GetBackBuffer(&back);
        if (FAILED(hr)) return hr;
        // The wrapper is kept for as long as the backend returns the same surface, so repeated
        // calls give the caller one stable pointer. A different surface replaces the wrapper, and
        // pointers to the old one then dangle.
        if (!back_ || back_->Inner() != back) back_ = std::make_unique<FaultySurface>(back, faults_);
        *out = back_.get();
        return hr;
    }
    HRESULT SetPalette(const plat::PaletteEntry entries[256]) override {
        // A null table goes to the backend even with the flag set, so the answer to a bad argument
        // remains the backend's own.
        if (entries != nullptr && faults_->paletteSet) return E_FAIL;
        return inner_->SetPalette(entries);
    }
    HRESULT Flip() override {
        Faults& f = *faults_;
        // Failed flips are counted too, which lets a test see how often a retry loop tried.
        ++f.flipCalls;
        if (f.flipFailCount == 0) return inner_->Flip();
        --f.flipFailCount;
        return f.flipFailResult;
    }

private:
    std::unique_ptr<plat::PrimarySurface> owned_;
    // Declared after owned_ and so destroyed before it: the wrapper goes while the primary surface
    // it borrows from still exists.
    std::unique_ptr<FaultySurface> back_;
};

class FaultyDisplay final : public plat::Display {
public:
    FaultyDisplay(std::unique_ptr<plat::Display> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT SetCooperativeLevel(HWND hwnd) override {
        // The flag is tested first, so a failed step never reaches the backend and leaves its
        // state untouched.
        return faults_->displayCooperative ? E_FAIL : inner_->SetCooperativeLevel(hwnd);
    }
    HRESULT SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override {
        return faults_->displayMode ? E_FAIL : inner_->SetDisplayMode(width, height, bitsPerPixel);
    }
    HRESULT CreatePrimarySurface(std::unique_ptr<plat::PrimarySurface>* out) override {
        return Decorated(
            out, faults_->primarySurface, [&](auto* made) { return inner_->CreatePrimarySurface(made); },
            [&](auto inner) { return new (std::nothrow) FaultyPrimary(std::move(inner), faults_); });
    }
    HRESULT CreateSurface(int32_t width, int32_t height, std::unique_ptr<plat::Surface>* out) override {
        return Decorated(
            out, faults_->surfaceCreate, [&](auto* made) { return inner_->CreateSurface(width, height, made); },
            [&](auto inner) { return new (std::nothrow) FaultySurface(std::move(inner), faults_); });
    }

private:
    std::unique_ptr<plat::Display> inner_;
    FaultsPtr faults_;
};

class FaultyVideo final : public plat::VideoService {
public:
    FaultyVideo(std::shared_ptr<plat::VideoService> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT CreateDisplay(std::unique_ptr<plat::Display>* out) override {
        return Decorated(
            out, faults_->displayCreate, [&](auto* made) { return inner_->CreateDisplay(made); },
            [&](auto inner) { return new (std::nothrow) FaultyDisplay(std::move(inner), faults_); });
    }
    // Reads the backend's frame directly; a flip failed by FaultyPrimary never got there, so it
    // does not change what is returned.
    bool GetPresentedFrame(std::vector<uint8_t>* pixels, std::vector<plat::PaletteEntry>* palette) const override {
        return inner_->GetPresentedFrame(pixels, palette);
    }
    void SetOverlay(const plat::Overlay& overlay) override { inner_->SetOverlay(overlay); }
    void SetMarks(const std::vector<plat::Mark>& marks) override { inner_->SetMarks(marks); }
    std::string PresentPath() const override { return inner_->PresentPath(); }
    std::string PresentPathReason() const override { return inner_->PresentPathReason(); }
    plat::PresentStats GetPresentStats() const override { return inner_->GetPresentStats(); }

private:
    std::shared_ptr<plat::VideoService> inner_;
    FaultsPtr faults_;
};

// The backend's buffers are handed out as they are (the headless play log
// names them).
class FaultySoundDevice final : public plat::SoundDevice {
public:
    FaultySoundDevice(std::unique_ptr<plat::SoundDevice> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT SetCooperativeLevel(HWND hwnd) override {
        return faults_->soundCooperative ? E_FAIL : inner_->SetCooperativeLevel(hwnd);
    }
    HRESULT CreateSoundBuffer(const plat::WaveFormat& format, uint32_t bytes,
                              std::unique_ptr<plat::SoundBuffer>* out) override {
        // Follows the same order as Decorated (null, clear, fault, backend) but is written out
        // because the buffer is not wrapped.
        if (out == nullptr) return inner_->CreateSoundBuffer(format, bytes, out);
        out->reset();
        if (faults_->soundBuffer) return E_FAIL;
        return inner_->CreateSoundBuffer(format, bytes, out);
    }

private:
    std::unique_ptr<plat::SoundDevice> inner_;
    FaultsPtr faults_;
};

class FaultyAudio final : public plat::AudioService {
public:
    FaultyAudio(std::shared_ptr<plat::AudioService> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT CreateSoundDevice(std::unique_ptr<plat::SoundDevice>* out) override {
        return Decorated(
            out, faults_->soundCreate, [&](auto* made) { return inner_->CreateSoundDevice(made); },
            [&](auto inner) { return new (std::nothrow) FaultySoundDevice(std::move(inner), faults_); });
    }
    void SetVolumes(int volume, int music, int effects, bool mute) override {
        inner_->SetVolumes(volume, music, effects, mute);
    }
    void SetPaused(bool paused) override { inner_->SetPaused(paused); }
    void PlaySample(bool music) override { inner_->PlaySample(music); }

private:
    std::shared_ptr<plat::AudioService> inner_;
    FaultsPtr faults_;
};

// Picks the flag that belongs to the device. Whatever is not the keyboard takes the mouse flag, so
// callers that may see other kinds must check for them first.
bool ForKind(plat::DeviceKind kind, bool keyboard, bool mouse) {
    return kind == plat::DeviceKind::Keyboard ? keyboard : mouse;
}

class FaultyInputDevice final : public plat::InputDevice {
public:
    FaultyInputDevice(plat::DeviceKind kind, std::unique_ptr<plat::InputDevice> inner, FaultsPtr faults)
        : kind_(kind), inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT SetDataFormat() override {
        return ForKind(kind_, faults_->keyboardFormat, faults_->mouseFormat) ? E_FAIL : inner_->SetDataFormat();
    }
    HRESULT SetCooperativeLevel(HWND hwnd) override {
        return ForKind(kind_, faults_->keyboardCooperative, faults_->mouseCooperative)
                   ? E_FAIL
                   : inner_->SetCooperativeLevel(hwnd);
    }
    HRESULT Acquire() override { return inner_->Acquire(); }
    HRESULT Unacquire() override { return inner_->Unacquire(); }
    HRESULT GetDeviceState(uint32_t size, void* data) override { return inner_->GetDeviceState(size, data); }

private:
    // Remembered from creation, because the later calls on the device do not say which kind it is.
    plat::DeviceKind kind_;
    std::unique_ptr<plat::InputDevice> inner_;
    FaultsPtr faults_;
};

class FaultyInputSystem final : public plat::InputSystem {
public:
    FaultyInputSystem(std::unique_ptr<plat::InputSystem> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT CreateDevice(plat::DeviceKind kind, std::unique_ptr<plat::InputDevice>* out) override {
        // Keeps a kind that is neither keyboard nor mouse from falling under the mouse flag; such
        // a request is left to the backend to answer.
        const bool known = kind == plat::DeviceKind::Keyboard || kind == plat::DeviceKind::Mouse;
        return Decorated(
            out, known && ForKind(kind, faults_->keyboardDevice, faults_->mouseDevice),
            [&](auto* made) { return inner_->CreateDevice(kind, made); },
            [&](auto inner) { return new (std::nothrow) FaultyInputDevice(kind, std::move(inner), faults_); });
    }

private:
    std::unique_ptr<plat::InputSystem> inner_;
    FaultsPtr faults_;
};

// Also implements ConfigurableInput, so that a caller looking for that interface by dynamic_cast
// still finds it on the wrapped service.
class FaultyInput final : public plat::InputService, public plat::ConfigurableInput {
public:
    FaultyInput(std::shared_ptr<plat::InputService> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<plat::InputSystem>* out) override {
        // Must come before the fault test below, which counts the current call: the first call
        // sees 1 and passes mouseInputCreate, the second sees 2 and fails. Attempts that fail are
        // counted as well, so a retry of a failed first call already counts as the second.
        if (out != nullptr) ++faults_->inputSystems;
        return Decorated(
            out, faults_->inputCreate || (faults_->mouseInputCreate && faults_->inputSystems >= 2),
            [&](auto* made) { return inner_->CreateInputSystem(version, made); },
            [&](auto inner) { return new (std::nothrow) FaultyInputSystem(std::move(inner), faults_); });
    }
    void SetInputControls(std::shared_ptr<plat::InputControls> controls) override {
        // The inner service need not be configurable; if the cast gives null, the setting is
        // dropped silently. The three calls below work the same way.
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(inner_.get())) inner->SetInputControls(std::move(controls));
    }
    void SetInputPaused(bool paused) override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(inner_.get())) inner->SetInputPaused(paused);
    }
    void WithholdHeldInput() override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(inner_.get())) inner->WithholdHeldInput();
    }
    void SetPointerFree(bool free) override {
        if (auto* inner = dynamic_cast<plat::ConfigurableInput*>(inner_.get())) inner->SetPointerFree(free);
    }

private:
    std::shared_ptr<plat::InputService> inner_;
    FaultsPtr faults_;
};

class FaultyTimer final : public plat::TimerService {
public:
    FaultyTimer(std::shared_ptr<plat::TimerService> inner, FaultsPtr faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    UINT TimeGetDevCaps(plat::TimerCaps* caps, UINT size) override {
        return faults_->timerCaps ? plat::kTimerError : inner_->TimeGetDevCaps(caps, size);
    }
    UINT TimeBeginPeriod(UINT ms) override { return inner_->TimeBeginPeriod(ms); }
    UINT TimeEndPeriod(UINT ms) override { return inner_->TimeEndPeriod(ms); }
    UINT TimeSetEvent(UINT delay, UINT resolution, plat::TimerCallback callback, DWORD_PTR user,
                      UINT flags) override {
        // Zero is the failure value here, since this call returns an event id and not an error
        // code. When it passes, the callback is registered with the backend directly, so ticks do
        // not come through this wrapper.
        return faults_->timerEvent ? 0 : inner_->TimeSetEvent(delay, resolution, callback, user, flags);
    }
    UINT TimeKillEvent(UINT id) override { return inner_->TimeKillEvent(id); }
    void Shutdown() override { inner_->Shutdown(); }

private:
    std::shared_ptr<plat::TimerService> inner_;
    FaultsPtr faults_;
};

}  // namespace

// Each wrapper takes over the service it replaces and keeps it alive. Faults is copied into the
// first three and moved into the last, so all of them act on the same object.
plat::Services WithFaults(plat::Services services, std::shared_ptr<Faults> faults) {
    services.video = std::make_shared<FaultyVideo>(std::move(services.video), faults);
    services.audio = std::make_shared<FaultyAudio>(std::move(services.audio), faults);
    services.input = std::make_shared<FaultyInput>(std::move(services.input), faults);
    services.timer = std::make_shared<FaultyTimer>(std::move(services.timer), std::move(faults));
    return services;
}

FaultyHeadless InstallHeadlessWithFaults() {
    plat::HeadlessBackend backend = plat::CreateHeadlessBackend();
    // The raw controls pointer is taken while backend is still whole, before its services are
    // moved out on the next line.
    FaultyHeadless out{backend.controls.get(), std::make_shared<Faults>()};
    // Passes a copy of the shared pointer, so the test keeps its own handle and can switch faults
    // on and off after installation.
    plat::Install(WithFaults(std::move(backend.services), out.faults));
    return out;
}
