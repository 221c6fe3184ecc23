#include "platform/audio.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include "platform/web/pcm_resample.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace plat {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMaxRate = 768000;
// Below this a few bytes of samples would be resampled into megabytes (44100
// output frames for each input frame at 1 Hz), costing seconds and memory for
// a sound nobody can hear.
constexpr uint32_t kMinRate = 1000;
// Silent source frames pushed after the samples to drain the resampler.
[[maybe_unused]] constexpr size_t kTailPadFrames = 4096;

bool IsPlainPcm(const WaveFormat& f) {
    return f.formatTag == kFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.channels >= 1 && f.channels <= 8 && f.samplesPerSec >= kMinRate && f.samplesPerSec <= kMaxRate;
}

uint32_t FrameBytes(const WaveFormat& f) { return uint32_t{f.channels} * (f.bitsPerSample / 8u); }

bool SameAsDevice(const WaveFormat& f, DeviceFormat d) {
    return f.bitsPerSample == 16 && f.channels == d.channels && f.samplesPerSec == static_cast<uint32_t>(d.rate) &&
           SDL_BYTEORDER == SDL_LIL_ENDIAN;
}

#ifndef __EMSCRIPTEN__
struct StreamDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};
using StreamPtr = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

StreamPtr NewStream(const WaveFormat& f, DeviceFormat d) {
    return StreamPtr(SDL_NewAudioStream(f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                                        static_cast<Uint8>(f.channels), static_cast<int>(f.samplesPerSec),
                                        AUDIO_S16SYS, static_cast<Uint8>(d.channels), d.rate));
}
#endif

}  // namespace

bool CanConvertPcm(const WaveFormat& format, DeviceFormat device) {
    if (!IsPlainPcm(format) || device.channels < 1 || device.rate < 1) return false;
#ifdef __EMSCRIPTEN__
    return true;  // the browser build's own converter takes any plain PCM
#else
    return SameAsDevice(format, device) || NewStream(format, device) != nullptr;
#endif
}

bool ConvertPcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                std::vector<int16_t>* out) {
    out->clear();
    if (!CanConvertPcm(format, device)) return false;
    const size_t frameBytes = FrameBytes(format);
    const size_t usable = bytes / frameBytes * frameBytes;
    if (usable == 0) return true;

    if (SameAsDevice(format, device)) {
        out->resize(usable / sizeof(int16_t));
        std::memcpy(out->data(), data, usable);
        return true;
    }

#ifdef __EMSCRIPTEN__
    // The browser build has no SDL to resample with.
    return ResamplePcm(format, data, usable, device, out);
#else
    StreamPtr stream = NewStream(format, device);
    if (!stream) return false;
    // SDL takes int lengths: feed in whole frames of at most 1 MiB.
    const size_t chunk = (size_t{1} << 20) / frameBytes * frameBytes;
    for (size_t done = 0; done < usable;) {
        const size_t n = std::min(chunk, usable - done);
        if (SDL_AudioStreamPut(stream.get(), data + done, static_cast<int>(n)) != 0) return false;
        done += n;
    }
    // The resampler holds back the last few hundred frames, and SDL 2.26's
    // flush releases them only when its staging buffer is not empty. Push
    // silence after the samples and cut the output to the converted length.
    const std::vector<uint8_t> silence(kTailPadFrames * frameBytes, format.bitsPerSample == 8 ? 0x80 : 0);
    if (SDL_AudioStreamPut(stream.get(), silence.data(), static_cast<int>(silence.size())) != 0) return false;
    if (SDL_AudioStreamFlush(stream.get()) != 0) return false;
    const size_t sourceFrames = usable / frameBytes;
    const size_t wantFrames = static_cast<size_t>(uint64_t{sourceFrames} * static_cast<uint64_t>(device.rate) /
                                                  format.samplesPerSec);
    const size_t channels = static_cast<size_t>(device.channels);
    out->resize(wantFrames * channels);
    size_t have = 0;
    while (have < out->size()) {
        const int got = SDL_AudioStreamGet(stream.get(), out->data() + have,
                                           static_cast<int>(std::min<size_t>(out->size() - have, 1u << 19) *
                                                            sizeof(int16_t)));
        if (got < 0) return false;
        if (got == 0) break;
        have += static_cast<size_t>(got) / sizeof(int16_t);
    }
    out->resize(have);
    // Keep whole device frames only.
    out->resize(out->size() / static_cast<size_t>(device.channels) * static_cast<size_t>(device.channels));
    return true;
#endif
}

// ---------------------------------------------------------------------------
// ConversionCache

namespace {
bool SameFormat(const WaveFormat& a, const WaveFormat& b) {
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.bitsPerSample == b.bitsPerSample;
}
}  // namespace

bool ConversionCache::Convert(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                              std::vector<int16_t>* out) {
    if (bytes > kMaxRawBytes) return ConvertPcm(format, data, bytes, device, out);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_) {
            if (SameFormat(e.format, format) && e.raw.size() == bytes &&
                (bytes == 0 || std::memcmp(e.raw.data(), data, bytes) == 0)) {
                e.used = ++clock_;
                ++hits_;
                *out = e.converted;
                return true;
            }
        }
    }
    if (!ConvertPcm(format, data, bytes, device, out)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry entry{format, std::vector<uint8_t>(data, data + bytes), *out, ++clock_};
    if (Bytes(entry) > kMaxTotalBytes) return true;
    // Make room by forgetting the entries asked for longest ago.
    while (!entries_.empty() && (entries_.size() >= kEntries || totalBytes_ + Bytes(entry) > kMaxTotalBytes)) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        totalBytes_ -= Bytes(*oldest);
        entries_.erase(oldest);
    }
    totalBytes_ += Bytes(entry);
    entries_.push_back(std::move(entry));
    return true;
}

size_t ConversionCache::Hits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
}

// ---------------------------------------------------------------------------
// Mixer

void Mixer::Add(Voice* voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.push_back(voice);
}

void Mixer::Remove(Voice* voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
    const size_t channels = static_cast<size_t>(format_.channels);
    const size_t count = static_cast<size_t>(frames) * channels;
    std::lock_guard<std::mutex> lock(mutex_);
    accumulator_.assign(count, 0);
    for (Voice* v : voices_) {
        if (!v->playing) continue;
        if (v->frames == 0) {
            v->playing = false;
            v->position = 0;
            continue;
        }
        uint64_t done = 0;
        while (done < frames && v->playing) {
            const uint64_t n = std::min<uint64_t>(frames - done, v->frames - v->position);
            // Frames past the converted samples are silent.
            const uint64_t have = v->samples.size() / channels;
            if (v->position < have) {
                const uint64_t m = std::min<uint64_t>(n, have - v->position);
                const int16_t* s = v->samples.data() + v->position * channels;
                int32_t* a = accumulator_.data() + done * channels;
                for (size_t i = 0, e = static_cast<size_t>(m) * channels; i < e; ++i) a[i] += s[i];
            }
            done += n;
            v->position += n;
            if (v->position >= v->frames) {
                v->position = 0;
                if (!v->looping) v->playing = false;
            }
        }
    }
    Limit(out, frames);
}

void Mixer::Limit(int16_t* out, uint32_t frames) {
    const size_t channels = static_cast<size_t>(format_.channels);
    // Per-frame step back towards unity gain: a time constant of ~50 ms.
    const float release = 1.0f / (0.05f * static_cast<float>(std::max(format_.rate, 1)));
    for (size_t f = 0; f < frames; ++f) {
        const int32_t* a = accumulator_.data() + f * channels;
        int16_t* o = out + f * channels;
        int32_t peak = 0;
        for (size_t c = 0; c < channels; ++c) peak = std::max(peak, a[c] < 0 ? -a[c] : a[c]);
        if (static_cast<float>(peak) * gain_ > static_cast<float>(INT16_MAX)) {
            gain_ = static_cast<float>(INT16_MAX) / static_cast<float>(peak);
        }
        if (gain_ >= 1.0f) {
            for (size_t c = 0; c < channels; ++c) o[c] = static_cast<int16_t>(std::clamp<int32_t>(a[c], INT16_MIN, INT16_MAX));
            continue;
        }
        for (size_t c = 0; c < channels; ++c) {
            const long v = std::lround(static_cast<float>(a[c]) * gain_);
            o[c] = static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
        }
        gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * release + 1e-6f);
    }
}

// ---------------------------------------------------------------------------
// StaticSoundBuffer

StaticSoundBuffer::StaticSoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                                     const WaveFormat& format, std::vector<uint8_t> raw)
    : mixer_(std::move(mixer)),
      hooks_(std::move(hooks)),
      format_(format),
      frameBytes_(FrameBytes(format)),
      raw_(std::move(raw)) {
    // Silence of the right length until the first Unlock.
    voice_.frames = DeviceFrames(raw_.size() / frameBytes_);
    mixer_->Add(&voice_);
}

StaticSoundBuffer::~StaticSoundBuffer() { mixer_->Remove(&voice_); }

uint64_t StaticSoundBuffer::DeviceFrames(uint64_t sourceFrames) const {
    const auto deviceRate = static_cast<uint64_t>(mixer_->Format().rate);
    return sourceFrames * deviceRate / format_.samplesPerSec;
}

HRESULT StaticSoundBuffer::Create(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                                  const WaveFormat& format, uint32_t bytes,
                                  std::unique_ptr<SoundBuffer>* out) {
    if (out == nullptr || !mixer) return E_INVALIDARG;
    out->reset();
    if (hooks) {
        const HRESULT hr = hooks->OnCreateBuffer();
        if (FAILED(hr)) return hr;
    }
    if (bytes == 0 || !CanConvertPcm(format, mixer->Format())) return E_FAIL;
    if (bytes > kMaxBytes) return E_OUTOFMEMORY;
    const DeviceFormat device = mixer->Format();
    const uint64_t converted = uint64_t{bytes} / FrameBytes(format) * static_cast<uint64_t>(device.rate) /
                               format.samplesPerSec * static_cast<uint64_t>(device.channels) * sizeof(int16_t);
    if (converted > kMaxConvertedBytes) return E_OUTOFMEMORY;
    try {
        std::vector<uint8_t> raw(bytes, 0);
        out->reset(new StaticSoundBuffer(std::move(mixer), std::move(hooks), format, std::move(raw)));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT StaticSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1,
                                void** region2, uint32_t* size2) {
    if (region1 == nullptr || size1 == nullptr) return E_INVALIDARG;
    *region1 = nullptr;
    *size1 = 0;
    if (region2 != nullptr) *region2 = nullptr;
    if (size2 != nullptr) *size2 = 0;
    const uint32_t size = Size();
    if (bytes == 0 || bytes > size || offset >= size) return E_INVALIDARG;
    if (locked_) return E_FAIL;
    // A range running past the end wraps to the start, as in a ring buffer.
    const uint32_t first = std::min(bytes, size - offset);
    if (first < bytes && (region2 == nullptr || size2 == nullptr)) return E_INVALIDARG;
    locked_ = true;
    *region1 = raw_.data() + offset;
    *size1 = first;
    if (first < bytes) {
        *region2 = raw_.data();
        *size2 = bytes - first;
    }
    return S_OK;
}

void StaticSoundBuffer::Unlock(void*, uint32_t, void*, uint32_t) {
    if (!locked_) return;
    locked_ = false;
    // Trailing digital silence is not converted (a forged data size gives
    // megabytes of it): the mixer plays the frames past the samples as
    // silence.
    const size_t whole = raw_.size() / frameBytes_ * frameBytes_;
    const uint8_t silence = format_.bitsPerSample == 8 ? 0x80 : 0;
    size_t used = whole;
    while (used > 0 && raw_[used - 1] == silence) --used;
    used = (used + frameBytes_ - 1) / frameBytes_ * frameBytes_;
    std::vector<int16_t> samples;
    try {
        if (!mixer_->Conversions().Convert(format_, raw_.data(), used, mixer_->Format(), &samples)) samples.clear();
    } catch (const std::bad_alloc&) {
        samples.clear();
    }
    const auto channels = static_cast<size_t>(mixer_->Format().channels);
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_.samples.swap(samples);
    if (used < whole) {
        voice_.frames = std::max<uint64_t>(DeviceFrames(whole / frameBytes_), voice_.samples.size() / channels);
    } else if (!voice_.samples.empty()) {
        voice_.frames = voice_.samples.size() / channels;
    }
    if (voice_.position >= voice_.frames) voice_.position = 0;
}

HRESULT StaticSoundBuffer::Play(bool looping) {
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        voice_.playing = true;
        voice_.looping = looping;
    }
    if (hooks_) hooks_->OnPlay(this, looping);
    return S_OK;
}

void StaticSoundBuffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_.playing = false;
}

void StaticSoundBuffer::SetCurrentPosition(uint32_t bytes) {
    if (bytes >= Size()) return;
    const uint64_t frame = DeviceFrames(bytes / frameBytes_);
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_.position = frame < voice_.frames ? frame : 0;
}

bool StaticSoundBuffer::IsPlaying() const {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    return voice_.playing;
}

// ---------------------------------------------------------------------------
// MixerSoundDevice

HRESULT MixerSoundDevice::SetCooperativeLevel(HWND) {
    return hooks_ ? hooks_->OnSetCooperativeLevel() : S_OK;
}

HRESULT MixerSoundDevice::CreateSoundBuffer(const WaveFormat& format, uint32_t bytes,
                                            std::unique_ptr<SoundBuffer>* out) {
    return StaticSoundBuffer::Create(mixer_, hooks_, format, bytes, out);
}

}  // namespace plat
