// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/DemoInput.h"

#include <cstring>

// Holds one tick of input and wraps the platform's devices around it: playback devices answer the
// game's reads from the tick, recorders note what those reads returned. CReplayInput wraps the
// input system, which in turn wraps the devices it creates, with the recorder outermost, so a
// recording made during playback notes what the game was given. The wrappers point to one
// CDemoInput that they do not own; it must outlive them, and StartTick must run before the tick's
// first read, since it resets both the input and the mouse notes.
void CDemoInput::StartTick(const DemoTick* pTick) {
    std::memset(m_abKeys, 0, sizeof m_abKeys);
    m_dx = m_dy = 0;
    m_nButtons = 0;
    m_bMouseRead = false;
    m_nReadDx = m_nReadDy = 0;
    m_nReadButtons = 0;
    if (!pTick) return;
    const DemoTick& tick = *pTick;
    for (uint8_t key : tick.keys) m_abKeys[key] = 0x80;
    m_dx = tick.dx;
    m_dy = tick.dy;
    m_nButtons = tick.buttons;
}

namespace {

class PlaybackDevice : public plat::InputDevice {
public:
    PlaybackDevice(plat::DeviceKind kind, std::unique_ptr<plat::InputDevice> inner, CDemoInput* input)
        : m_kind(kind), m_inner(std::move(inner)), m_input(input) {}

    // Passed on even while the demo plays, so that the real device is already set up if m_bLive is
    // turned on later.
    HRESULT SetDataFormat() override { return m_inner ? m_inner->SetDataFormat() : S_OK; }
    HRESULT SetCooperativeLevel(HWND hwnd) override {
        return m_inner ? m_inner->SetCooperativeLevel(hwnd) : S_OK;
    }
    HRESULT Acquire() override { return m_input->m_bLive && m_inner ? m_inner->Acquire() : S_OK; }
    HRESULT Unacquire() override { return m_input->m_bLive && m_inner ? m_inner->Unacquire() : S_OK; }

    HRESULT GetDeviceState(uint32_t size, void* data) override {
        // Looked up at each read, so a demo can be taken over between two reads without making new
        // devices.
        if (m_input->m_bLive) return m_inner ? m_inner->GetDeviceState(size, data) : E_FAIL;
        if (!data) return E_INVALIDARG;
        if (m_kind == plat::DeviceKind::Keyboard) {
            if (size != sizeof m_input->m_abKeys) return E_INVALIDARG;
            std::memcpy(data, m_input->m_abKeys, size);
            return S_OK;
        }
        if (size < sizeof(plat::MouseState)) return E_INVALIDARG;
        plat::MouseState state{};
        state.lX = m_input->m_dx;
        state.lY = m_input->m_dy;
        // Unlike the movement, the buttons stay for the whole tick: with dx 5 and the left button,
        // the first read gives 5 and 0x80, the second 0 and 0x80.
        state.rgbButtons[0] = (m_input->m_nButtons & kDemoLeftButton) ? 0x80 : 0;
        state.rgbButtons[1] = (m_input->m_nButtons & kDemoRightButton) ? 0x80 : 0;
        // The movement belongs to the tick's first read only.
        m_input->m_dx = m_input->m_dy = 0;
        // The caller's buffer may be larger than MouseState; the rest of it reads as zero.
        std::memset(data, 0, size);
        std::memcpy(data, &state, sizeof state);
        return S_OK;
    }

private:
    plat::DeviceKind m_kind;
    std::unique_ptr<plat::InputDevice> m_inner;
    CDemoInput* m_input;
};

// A device that passes every call to the inner one; recorders note what its
// reads reported.
class Recorder : public plat::InputDevice {
public:
    // inner must not be null: the calls below go to it unchecked. CreateDevice tests the device
    // before wrapping it.
    Recorder(std::unique_ptr<plat::InputDevice> inner, CDemoInput* input) : m_inner(std::move(inner)), m_input(input) {}

    HRESULT SetDataFormat() override { return m_inner->SetDataFormat(); }
    HRESULT SetCooperativeLevel(HWND hwnd) override { return m_inner->SetCooperativeLevel(hwnd); }
    HRESULT Acquire() override { return m_inner->Acquire(); }
    HRESULT Unacquire() override { return m_inner->Unacquire(); }

protected:
    std::unique_ptr<plat::InputDevice> m_inner;
    CDemoInput* m_input;
};

class RecordingMouse final : public Recorder {
public:
    using Recorder::Recorder;

    HRESULT GetDeviceState(uint32_t size, void* data) override {
        HRESULT hr = m_inner->GetDeviceState(size, data);
        if (SUCCEEDED(hr) && data && size >= sizeof(plat::MouseState)) {
            plat::MouseState state;
            std::memcpy(&state, data, sizeof state);
            m_input->m_bMouseRead = true;
            // Movement adds up over the tick's reads, while the buttons are those of the last one:
            // reads of 3 and 4 are noted as 7.
            m_input->m_nReadDx += state.lX;
            m_input->m_nReadDy += state.lY;
            m_input->m_nReadButtons = static_cast<uint8_t>(
                ((state.rgbButtons[0] & 0x80) ? kDemoLeftButton : 0) |
                ((state.rgbButtons[1] & 0x80) ? kDemoRightButton : 0));
        }
        return hr;
    }
};

class RecordingKeyboard final : public Recorder {
public:
    using Recorder::Recorder;

    HRESULT GetDeviceState(uint32_t size, void* data) override {
        const HRESULT hr = m_inner->GetDeviceState(size, data);
        // Only a full 256-byte snapshot is kept, so the notes are never half old and half new.
        if (SUCCEEDED(hr) && data && size == sizeof m_input->m_abReadKeys)
            std::memcpy(m_input->m_abReadKeys, data, size);
        return hr;
    }
};

class ReplayInputSystem final : public plat::InputSystem {
public:
    ReplayInputSystem(std::unique_ptr<plat::InputSystem> inner, CDemoInput* input, bool playback, bool record)
        : m_inner(std::move(inner)), m_input(input), m_bPlayback(playback), m_bRecord(record) {}

    HRESULT CreateDevice(plat::DeviceKind kind, std::unique_ptr<plat::InputDevice>* out) override {
        const HRESULT hr = m_inner->CreateDevice(kind, out);
        if (FAILED(hr) || !out || !*out) return hr;
        // Playback goes first: the other way round, the playback device would answer the reads
        // itself and a recorder inside it would see none until m_bLive is set.
        if (m_bPlayback) *out = MakePlaybackDevice(kind, std::move(*out), m_input);
        if (m_bRecord)
            *out = kind == plat::DeviceKind::Keyboard ? MakeRecordingKeyboard(std::move(*out), m_input)
                                                      : MakeRecordingMouse(std::move(*out), m_input);
        return hr;
    }

private:
    std::unique_ptr<plat::InputSystem> m_inner;
    CDemoInput* m_input;
    bool m_bPlayback;
    bool m_bRecord;
};

}  // namespace

HRESULT CReplayInput::CreateInputSystem(uint32_t version, std::unique_ptr<plat::InputSystem>* out) {
    const HRESULT hr = m_inner->CreateInputSystem(version, out);
    // A failure or an empty result goes back to the caller as it came, so the wrapper below always
    // has a system to wrap.
    if (FAILED(hr) || !out || !*out) return hr;
    *out = std::make_unique<ReplayInputSystem>(std::move(*out), m_pInput, m_bPlayback, m_bRecord);
    return hr;
}

std::unique_ptr<plat::InputDevice> MakeRecordingKeyboard(std::unique_ptr<plat::InputDevice> inner,
                                                         CDemoInput* pInput) {
    return std::make_unique<RecordingKeyboard>(std::move(inner), pInput);
}

// inner may be null here, unlike for the recorders: live reads then fail with E_FAIL and the other
// calls return S_OK.
std::unique_ptr<plat::InputDevice> MakePlaybackDevice(plat::DeviceKind kind,
                                                      std::unique_ptr<plat::InputDevice> inner,
                                                      CDemoInput* pInput) {
    return std::make_unique<PlaybackDevice>(kind, std::move(inner), pInput);
}

std::unique_ptr<plat::InputDevice> MakeRecordingMouse(std::unique_ptr<plat::InputDevice> inner,
                                                      CDemoInput* pInput) {
    return std::make_unique<RecordingMouse>(std::move(inner), pInput);
}
