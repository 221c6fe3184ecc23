// Static sound buffers and the mixer that sums them, shared by both backends.
// The SDL backend feeds the mixer's output to an audio device; the headless
// backend mixes on request.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace plat {

// The mixer's output: interleaved signed 16-bit samples in native byte order.
struct DeviceFormat {
    int rate = kHeadlessAudioRate;
    int channels = 2;
};

// Converts PCM samples (8-bit unsigned or 16-bit signed little-endian, 1 to 8
// channels, 1 to 768 kHz) to the device format. A trailing partial frame is
// dropped.
// False for a format that cannot be converted.
bool ConvertPcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                std::vector<int16_t>* out);
// True when ConvertPcm accepts the format.
bool CanConvertPcm(const WaveFormat& format, DeviceFormat device);

// One playing (or idle) buffer as the mixer sees it.
struct Voice {
    std::vector<int16_t> samples;  // device format
    uint64_t frames = 0;           // playable frames (samples may be empty: silence)
    uint64_t position = 0;         // next frame to play
    bool playing = false;
    bool looping = false;
};

// The conversions made lately, so that a sound loaded afresh for every play
// (the game's one-shot sounds) is resampled once rather than at every shot.
// A hit needs the same format and the very same bytes.
class ConversionCache {
public:
    // Entries kept, the largest raw sound worth keeping (the game's one-shot
    // sounds are 3 to 50 KiB) and the most memory all entries may hold.
    static constexpr size_t kEntries = 24;
    static constexpr size_t kMaxRawBytes = 128u << 10;
    static constexpr size_t kMaxTotalBytes = 8u << 20;

    // ConvertPcm, answered from the cache when it can be.
    bool Convert(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                 std::vector<int16_t>* out);
    size_t Hits() const;

private:
    struct Entry {
        WaveFormat format;
        std::vector<uint8_t> raw;
        std::vector<int16_t> converted;
        uint64_t used = 0;  // when it was last asked for
    };
    mutable std::mutex mutex_;
    static size_t Bytes(const Entry& e) { return e.raw.size() + e.converted.size() * sizeof(int16_t); }

    std::vector<Entry> entries_;
    size_t totalBytes_ = 0;
    uint64_t clock_ = 0;
    size_t hits_ = 0;
};

class Mixer {
public:
    explicit Mixer(DeviceFormat format) : format_(format) {}
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    DeviceFormat Format() const { return format_; }

    // Writes `frames` frames of every playing voice, summed, and advances
    // their positions. Safe from the audio thread. A sum that would leave the
    // 16-bit range (a bomb and a dozen explosions starting together) is turned
    // down instead of clipped: the gain drops at once to what keeps that
    // frame's peak at full scale and comes back to 1 over about 50 ms; the
    // result is saturated in any case. Sums within range pass unchanged.
    void Mix(int16_t* out, uint32_t frames);

    // Voices register for the whole of their life. The mutex guards every
    // voice field.
    void Add(Voice* voice);
    void Remove(Voice* voice);
    std::mutex& Mutex() { return mutex_; }
    ConversionCache& Conversions() { return conversions_; }

private:
    void Limit(int16_t* out, uint32_t frames);  // accumulator_ -> out

    const DeviceFormat format_;
    std::mutex mutex_;
    std::vector<Voice*> voices_;
    std::vector<int32_t> accumulator_;
    float gain_ = 1.0f;
    ConversionCache conversions_;
};

// What the owner of a sound device wants to see or refuse (the headless
// backend's faults and play log). The defaults allow everything.
class SoundHooks {
public:
    virtual ~SoundHooks() = default;
    virtual HRESULT OnSetCooperativeLevel() { return S_OK; }
    virtual HRESULT OnCreateBuffer() { return S_OK; }
    virtual void OnPlay(const SoundBuffer*, bool) {}
};

// A static buffer: the raw bytes in the source format, converted to the
// device format at every Unlock.
class StaticSoundBuffer final : public SoundBuffer {
public:
    // Largest raw and converted sizes accepted (bytes).
    static constexpr uint32_t kMaxBytes = 256u << 20;
    static constexpr uint64_t kMaxConvertedBytes = 128ull << 20;  // 12 minutes of 44.1 kHz stereo

    // E_FAIL for a size of 0 or a format that is not PCM 8/16-bit or cannot
    // be converted; E_OUTOFMEMORY for sizes past the limits.
    static HRESULT Create(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                          const WaveFormat& format, uint32_t bytes, std::unique_ptr<SoundBuffer>* out);
    ~StaticSoundBuffer() override;

    uint32_t Size() const override { return static_cast<uint32_t>(raw_.size()); }
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1, void** region2,
                 uint32_t* size2) override;
    void Unlock(void* region1, uint32_t size1, void* region2, uint32_t size2) override;
    HRESULT Play(bool looping) override;
    void Stop() override;
    void SetCurrentPosition(uint32_t bytes) override;
    bool IsPlaying() const override;

private:
    StaticSoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                      const WaveFormat& format, std::vector<uint8_t> raw);
    uint64_t DeviceFrames(uint64_t sourceFrames) const;

    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<SoundHooks> hooks_;
    WaveFormat format_;
    uint32_t frameBytes_;
    std::vector<uint8_t> raw_;
    bool locked_ = false;
    Voice voice_;  // guarded by the mixer's mutex
};

// A sound device over a mixer.
class MixerSoundDevice : public SoundDevice {
public:
    MixerSoundDevice(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks)
        : mixer_(std::move(mixer)), hooks_(std::move(hooks)) {}
    HRESULT SetCooperativeLevel(HWND hwnd) override;
    HRESULT CreateSoundBuffer(const WaveFormat& format, uint32_t bytes,
                              std::unique_ptr<SoundBuffer>* out) override;

protected:
    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<SoundHooks> hooks_;
};

}  // namespace plat
