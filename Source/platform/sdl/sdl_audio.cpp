// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SDL audio output: one device fed by the mixer from SDL's audio thread.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/sdl/sdl_context.h"

namespace plat {

namespace {

struct AudioTarget {
    std::shared_ptr<Mixer> mixer;
    size_t channels = 2;
    std::vector<int16_t> mixed;  // one period of the mixer's samples
};

// The device takes 32-bit floats: a period of 512 frames is then 4 KiB, what
// a writer through a stdio buffer (SDL's disk driver) passes on at once;
// SDL turns them back into the card's 16 bits, the same samples.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len) {
    auto* target = static_cast<AudioTarget*>(userdata);
    const size_t frameBytes = sizeof(float) * target->channels;
    auto* out = reinterpret_cast<float*>(stream);
    size_t frames = static_cast<size_t>(len) / frameBytes;
    const size_t room = target->mixed.size() / target->channels;
    while (frames > 0) {
        const size_t n = std::min(frames, room);
        target->mixer->Mix(target->mixed.data(), static_cast<uint32_t>(n));
        SamplesToFloat(target->mixed.data(), n * target->channels, out);
        out += n * target->channels;
        frames -= n;
    }
    // SDL does not clear the buffer: every byte is ours to write.
    const size_t used = static_cast<size_t>(len) / frameBytes * frameBytes;
    if (used < static_cast<size_t>(len)) std::memset(stream + used, 0, static_cast<size_t>(len) - used);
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
        want.format = AUDIO_F32SYS;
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
        target->channels = have.channels;
        target->mixed.resize(size_t{std::max<Uint16>(have.samples, kPeriodFrames)} * have.channels);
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
