// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SDL audio output: one device fed by the mixer from SDL's audio thread.
#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/sdl/sdl_context.h"

namespace plat {

namespace {

struct AudioTarget {
    std::shared_ptr<Mixer> mixer;
    int frameBytes = 4;
};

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
    // A short period, so that a sound started in a tick is heard one short
    // period later (11.6 ms at 44.1 kHz): the mixer runs this often.
    static constexpr Uint16 kPeriodFrames = 512;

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
        want.samples = kPeriodFrames;
        want.callback = FillAudio;
        want.userdata = target.get();
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
            nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (id == 0) {
            std::fprintf(stderr, "pexa: no sound: %s\n", SDL_GetError());
            return E_FAIL;
        }
        // The device starts paused, so the callback cannot run before the
        // mixer is in place.
        target->mixer = std::make_shared<Mixer>(DeviceFormat{have.freq, have.channels});
        target->frameBytes = 2 * have.channels;
        out->reset(new SdlSoundDevice(std::move(audio), std::move(target), id, have.samples));
        SDL_PauseAudioDevice(id, 0);
        return S_OK;
    }

    uint32_t PeriodFrames() const { return period_; }

    ~SdlSoundDevice() override {
        // Waits for a callback in progress; buffers left over keep the mixer.
        SDL_CloseAudioDevice(id_);
    }

private:
    SdlSoundDevice(std::unique_ptr<SdlSubsystem> audio, std::unique_ptr<AudioTarget> target, SDL_AudioDeviceID id,
                   uint32_t period)
        : MixerSoundDevice(target->mixer, nullptr),
          audio_(std::move(audio)),
          target_(std::move(target)),
          id_(id),
          period_(period) {}

    std::unique_ptr<SdlSubsystem> audio_;
    std::unique_ptr<AudioTarget> target_;
    SDL_AudioDeviceID id_;
    uint32_t period_;
};

class SdlAudio final : public MixerAudioService {
public:
    HRESULT CreateSoundDevice(std::unique_ptr<SoundDevice>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        out->reset();
        const HRESULT hr = SdlSoundDevice::Open(out);
        if (SUCCEEDED(hr)) {
            const auto& device = static_cast<SdlSoundDevice&>(**out);
            Attach(device.GetMixer());
            period_ = device.PeriodFrames();
        }
        return hr;
    }
    uint32_t PeriodFrames() const override { return period_; }

private:
    uint32_t period_ = 0;
};

}  // namespace

std::shared_ptr<AudioService> CreateSdlAudio() { return std::make_shared<SdlAudio>(); }

}  // namespace plat
