// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Static sound buffers and the mixer that sums them, shared by every backend.
// The SDL backend feeds the mixer's output to an audio device, the browser
// backend to Web Audio; the headless backend mixes on request.
#pragma once

#include <atomic>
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
// dropped. The samples go through the resampler in pieces of 64 KiB, so the
// only large block is the output itself.
// False for a format that cannot be converted.
bool ConvertPcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                std::vector<int16_t>* out);
// The mixer's samples as 32-bit floats of full scale 1, for a device that
// takes floats: x / 32767, so that SDL's conversion back to 16 bits (x times
// 32767, rounded) gives x again for every sample the limiter lets out.
void SamplesToFloat(const int16_t* in, size_t count, float* out);
// True when ConvertPcm accepts the format.
bool CanConvertPcm(const WaveFormat& format, DeviceFormat device);
// The number of samples (not frames) ConvertPcm makes of `bytes` bytes.
uint64_t ConvertedSamples(const WaveFormat& format, uint64_t bytes, DeviceFormat device);

// The memory all sound buffers of one mixer may hold together: their raw
// bytes and their converted samples (shared samples count once).
class SoundMemory {
public:
    explicit SoundMemory(size_t limit) : limit_(limit) {}
    // False, reserving nothing, when the bytes would pass the limit.
    bool Reserve(size_t bytes);
    void Release(size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    size_t Used() const { return used_.load(std::memory_order_relaxed); }
    size_t Limit() const { return limit_; }

private:
    const size_t limit_;
    std::atomic<size_t> used_{0};
};

// Bytes reserved from a SoundMemory, given back when the charge goes.
class MemoryCharge {
public:
    MemoryCharge() = default;
    ~MemoryCharge() { Reset(); }
    MemoryCharge(MemoryCharge&& other) noexcept { *this = std::move(other); }
    MemoryCharge& operator=(MemoryCharge&& other) noexcept;
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;

    // Replaces the charge by `bytes` from `memory`; false (and no charge) when
    // they are not there.
    bool Reserve(std::shared_ptr<SoundMemory> memory, size_t bytes);
    // Gives back all but `bytes` (a charge never grows this way).
    void ShrinkTo(size_t bytes);
    void Reset();
    size_t Bytes() const { return bytes_; }

private:
    std::shared_ptr<SoundMemory> memory_;
    size_t bytes_ = 0;
};

class PcmResampler;

// Converted samples in the device format, shared by every buffer holding the
// same sound, with the memory they are charged to. A long sound is converted
// in pieces as the mixer reaches them (Frames), so that loading it costs
// nothing but its bytes; the samples are the same either way.
class SampleBlock {
public:
    SampleBlock();
    ~SampleBlock();
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;

    // Converts all of `bytes` now (false: the format cannot be converted).
    bool ConvertNow(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device);
    // Keeps `source` and converts it when asked (false: the format cannot be
    // converted, or no memory).
    bool ConvertLater(const WaveFormat& format, std::shared_ptr<const std::vector<uint8_t>> source, size_t bytes,
                      DeviceFormat device);

    // The number of samples (not frames).
    size_t Size() const { return size_; }
    // Bytes of memory the samples take.
    size_t Bytes() const { return size_ * sizeof(int16_t); }
    // All the samples, with those of frames [from, to) converted. Safe from
    // any thread.
    const int16_t* Frames(uint64_t from, uint64_t to) const;
    // Blocks in the order they were made (from 1): the mixer sums its voices
    // in this order, so that the rounding of the sum does not hang on where
    // the blocks happen to lie in memory.
    uint64_t Serial() const { return serial_; }

    MemoryCharge charge;

private:
    const uint64_t serial_;
    std::vector<int16_t> samples_;            // converted at once
    std::unique_ptr<int16_t[]> lazy_;         // converted in pieces
    const int16_t* data_ = nullptr;
    size_t size_ = 0;
    mutable std::shared_ptr<const std::vector<uint8_t>> source_;  // while pieces are left
    mutable std::unique_ptr<PcmResampler> resampler_;
    mutable std::mutex mutex_;                // the resampler's and done_'s
    mutable std::vector<bool> done_;
    mutable std::atomic<size_t> pending_{0};  // pieces not converted yet
    mutable std::atomic<uint64_t> prefix_{0}; // frames from the start all converted
};
using SharedSamples = std::shared_ptr<const SampleBlock>;

// One playing (or idle) buffer as the mixer sees it.
struct Voice {
    SharedSamples samples;   // device format; null: silence
    uint64_t frames = 0;     // playable frames (past the samples: silence)
    uint64_t position = 0;   // next frame to play
    bool playing = false;
    bool looping = false;
};

// The conversions made lately, so that a sound loaded afresh for every play
// (the game's one-shot sounds) is resampled once rather than at every shot,
// and all its buffers share one block of samples. A hit needs the same
// format and the very same bytes.
class ConversionCache {
public:
    // Entries kept, the largest raw sound worth keeping (the game's one-shot
    // sounds are 3 to 70 KiB) and the most memory all entries may hold.
    static constexpr size_t kEntries = 24;
    static constexpr size_t kMaxRawBytes = 128u << 10;
    static constexpr size_t kMaxTotalBytes = 8u << 20;

    explicit ConversionCache(std::shared_ptr<SoundMemory> memory) : memory_(std::move(memory)) {}

    // The samples of ConvertPcm: the block made lately for the same format
    // and bytes, or a new one. A new block takes its memory from
    // `reservation` (what is left over stays there) or, when that holds too
    // little, from the sound memory. Null when the format cannot be
    // converted or the memory is not there.
    // When the cache keeps these very bytes, *kept (if given) shares them,
    // so that a buffer need not hold a copy of its own. `source`, if given,
    // holds `data` (from its start, and perhaps more): the cache keeps it
    // rather than a copy, and finds it again by its address without
    // comparing the bytes.
    SharedSamples Convert(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                          MemoryCharge* reservation, std::shared_ptr<const std::vector<uint8_t>>* kept = nullptr,
                          const std::shared_ptr<const std::vector<uint8_t>>* source = nullptr);
    size_t Hits() const;

private:
    struct Entry {
        WaveFormat format;
        std::shared_ptr<const std::vector<uint8_t>> raw;  // its first `bytes` converted
        size_t bytes = 0;
        SharedSamples converted;
        MemoryCharge rawCharge;
        uint64_t used = 0;  // when it was last asked for
    };
    static size_t Bytes(const Entry& e) {
        return (e.raw ? e.raw->size() : 0) + e.converted->Bytes();
    }

    const std::shared_ptr<SoundMemory> memory_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t totalBytes_ = 0;
    uint64_t clock_ = 0;
    size_t hits_ = 0;
};

// A look-ahead peak limiter. The signal comes out LatencyFrames() later; the
// gain falls in a straight line across that look-ahead to what holds the
// coming peak at the ceiling, holds while peaks go on, and comes back to 1
// with a time constant of kReleaseMs. Signals under the ceiling pass
// unchanged (rounded to the nearest integer). No sample leaves the ceiling,
// and no two neighbouring samples of a channel sit together at it.
class Limiter {
public:
    static constexpr double kCeilingDb = -1.0;
    static constexpr int kLookAheadMs = 5;
    static constexpr int kReleaseMs = 60;
    static constexpr int16_t kCeiling = 29203;  // 32767 at kCeilingDb, rounded down

    explicit Limiter(DeviceFormat format);
    uint32_t LatencyFrames() const { return window_ - 1; }
    // `frames` frames of `in` (interleaved) into `out`.
    void Process(const float* in, int16_t* out, uint32_t frames);

private:
    static constexpr uint32_t kUnity = 1u << 24;  // gains in 8.24 fixed point

    const size_t channels_;
    const uint32_t window_;  // look-ahead frames, plus the current one
    uint32_t releaseStep_;   // per-frame share of the distance to the release target
    uint64_t now_ = 0;       // frames taken in
    size_t slot_ = 0;        // now_ modulo window_
    std::vector<float> delay_;        // the last window_ frames
    std::vector<uint32_t> smoothing_; // the last window_ held gains
    uint64_t smoothingSum_;
    // The lowest needed gain of the last window_ frames: a queue of
    // (frame, gain) with rising gains.
    struct Need {
        uint64_t frame;
        uint32_t gain;
    };
    std::vector<Need> needs_;
    size_t needHead_ = 0;
    size_t needCount_ = 0;
    uint32_t held_ = kUnity;  // the needed gain after the release
    std::vector<int16_t> last_;  // the last sample written to each channel
};

class Mixer {
public:
    // The most memory all buffers of a mixer may hold (the game's sounds take
    // a few MiB).
    static constexpr size_t kMemoryLimit = 256u << 20;
    // Voices that play the very same samples at the very same place (copies
    // of a sound started between the same two mixes, as the game starts one
    // per enemy in a frame) sound as one, louder by this much for each
    // doubling of their number, up to kMaxMergeDb.
    static constexpr double kMergeDbPerDoubling = 1.5;
    static constexpr double kMaxMergeDb = 6.0;

    explicit Mixer(DeviceFormat format, size_t memoryLimit = kMemoryLimit);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    DeviceFormat Format() const { return format_; }

    // Writes `frames` frames of the playing voices through the limiter and
    // advances the voices. Safe from the audio thread. The output lags the
    // voices by LatencyFrames().
    void Mix(int16_t* out, uint32_t frames);
    uint32_t LatencyFrames() const { return limiter_.LatencyFrames(); }
    // The voices' sum for the next `frames` frames, before the limiter,
    // advancing them as Mix does.
    void MixVoices(float* out, uint32_t frames);
    // The gain of `copies` merged voices.
    static float MergeGain(size_t copies);

    // The player's volumes, 0 to 1, on the output only (the game's calls do
    // not change): looping voices are the music, the others the effects.
    void SetLevels(float music, float effects);
    // While paused the output is silent and every voice keeps its place.
    void SetPaused(bool paused);
    // Plays kSampleMs of a sound at its level, paused or not: of the sound
    // effect played last, or of the music (the looping sound played last,
    // from where it is). Before any has played, the shortest sound stands
    // for the effects and the longest for the music; with none, or at a level
    // of 0, nothing. It ends when the pause does.
    static constexpr uint32_t kSampleMs = 400;
    void PlaySample(bool music);
    // A voice starts playing (the mixer's mutex held): the sample's sound.
    void NotePlayedLocked(const Voice& voice);

    // Voices register for the whole of their life. The mutex guards every
    // voice field.
    void Add(Voice* voice);
    void Remove(Voice* voice);
    std::mutex& Mutex() { return mutex_; }
    ConversionCache& Conversions() { return conversions_; }
    const std::shared_ptr<SoundMemory>& Memory() const { return memory_; }

    // One block, reused, that a new buffer's first Lock hands out, so that
    // the bytes of a sound the conversion cache already holds (a one-shot
    // sound loaded again) need no memory of their own; null when in use or
    // larger than the cache keeps. Buffers' thread only.
    uint8_t* TakeScratch(size_t bytes);
    void ReturnScratch() { scratchBusy_ = false; }

private:
    void MixVoicesLocked(float* out, uint32_t frames);

    const DeviceFormat format_;
    const std::shared_ptr<SoundMemory> memory_;
    std::mutex mutex_;
    std::vector<Voice*> voices_;
    std::vector<Voice*> active_;  // scratch of MixVoices
    std::vector<float> sum_;      // scratch of Mix
    std::vector<uint8_t> scratch_;  // TakeScratch's
    bool scratchBusy_ = false;
    Limiter limiter_;
    ConversionCache conversions_;
    float musicLevel_ = 1.0f;
    float effectsLevel_ = 1.0f;
    bool paused_ = false;
    const Voice* lastMusic_ = nullptr;  // registered voices played last
    const Voice* lastEffect_ = nullptr;
    Voice sample_;  // PlaySample's
    bool sampleIsMusic_ = false;
};

// What the owner of a sound device wants to see (the headless backend's play
// log).
class SoundHooks {
public:
    virtual ~SoundHooks() = default;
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
    // be converted; E_OUTOFMEMORY for sizes past the limits or past what is
    // left of the mixer's sound memory (the raw bytes and their conversion
    // are reserved here).
    static HRESULT Create(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                          const WaveFormat& format, uint32_t bytes, std::unique_ptr<SoundBuffer>* out);
    ~StaticSoundBuffer() override;

    uint32_t Size() const override { return size_; }
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1, void** region2,
                 uint32_t* size2) override;
    void Unlock(void* region1, uint32_t size1, void* region2, uint32_t size2) override;
    // Bytes of the whole buffer's size are kept as they are (shared with the
    // conversion cache), not copied.
    HRESULT Fill(std::shared_ptr<const std::vector<uint8_t>> bytes) override;
    HRESULT Play(bool looping) override;
    void Stop() override;
    void SetCurrentPosition(uint32_t bytes) override;
    bool IsPlaying() const override;

private:
    StaticSoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks, const WaveFormat& format,
                      uint32_t size, MemoryCharge rawCharge, MemoryCharge conversion);
    uint64_t DeviceFrames(uint64_t sourceFrames) const;
    uint8_t Silence() const { return format_.bitsPerSample == 8 ? 0x80 : 0; }
    // Converts the buffer's bytes, `data` (size_ of them): those of raw_ or
    // the scratch block, or `source`'s, which the buffer then keeps.
    void Commit(const uint8_t* data, std::shared_ptr<const std::vector<uint8_t>> source);

    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<SoundHooks> hooks_;
    WaveFormat format_;
    uint32_t frameBytes_;
    uint32_t size_;
    // The bytes written, while they are not shared with the conversion
    // cache: a buffer of a sound the cache holds keeps only `kept_` (its
    // first bytes; the rest silence), and makes raw_ again if locked again.
    // Empty until the first Lock, which gives zeros (in the mixer's scratch
    // block where it can, copied into raw_ at Unlock only if not shared).
    std::vector<uint8_t> raw_;
    std::shared_ptr<const std::vector<uint8_t>> kept_;
    uint8_t* scratch_ = nullptr;  // the mixer's, while locked there instead of raw_
    MemoryCharge rawCharge_;
    MemoryCharge conversion_;  // reserved for the samples of the next Unlock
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
    const std::shared_ptr<Mixer>& GetMixer() const { return mixer_; }

protected:
    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<SoundHooks> hooks_;
};

// The player's volumes and pause, kept by an audio service for the mixer of
// the device it made last (and handed to the next one).
class MixerComforts final {
public:
    void SetVolumes(int volume, int music, int effects, bool mute);
    void SetPaused(bool paused);
    void PlaySample(bool music);
    // A new device's mixer: it takes the levels and the pause as they are.
    void Attach(std::shared_ptr<Mixer> mixer);

private:
    void Apply();
    std::weak_ptr<Mixer> mixer_;
    float music_ = 1.0f;
    float effects_ = 1.0f;
    bool paused_ = false;
};

// An audio service whose devices are mixers: the volumes and the pause go to
// the mixer of the device made last (Attach it there).
class MixerAudioService : public AudioService {
public:
    void SetVolumes(int volume, int music, int effects, bool mute) override {
        comforts_.SetVolumes(volume, music, effects, mute);
    }
    void SetPaused(bool paused) override { comforts_.SetPaused(paused); }
    void PlaySample(bool music) override { comforts_.PlaySample(music); }

protected:
    void Attach(std::shared_ptr<Mixer> mixer) { comforts_.Attach(std::move(mixer)); }

private:
    MixerComforts comforts_;
};

}  // namespace plat
