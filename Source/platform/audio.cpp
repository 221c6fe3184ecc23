// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>
#include <mutex>
#include <new>

#include "platform/pcm_resample.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace plat {

namespace {

// Turns PCM bytes into 16-bit samples at the device's rate and mixes the playing voices into one
// output stream. Bytes written to a buffer reach Commit, which takes samples from the conversion
// cache or from a block of its own and hands them to the buffer's voice. Mix adds the voices up as
// floats at 16-bit scale and sends the sum through the limiter. The mixer's mutex guards voices,
// levels and the preview sample; converting in Commit happens outside it, and a lazily converted
// block has a second mutex, taken inside the first. Raw bytes and samples are charged to one
// memory budget shared by buffers and cache.
constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMaxRate = 768000;
// Below this a few bytes of samples would be resampled into megabytes (44100
// output frames for each input frame at 1 Hz), costing seconds and memory for
// a sound nobody can hear.
constexpr uint32_t kMinRate = 1000;

// These bounds keep the frame size between 1 and 16 bytes and the rate above zero, which the
// divisions in ConvertedSamples and ConvertPcm rely on.
bool IsPlainPcm(const WaveFormat& f) {
    return f.formatTag == kFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.channels >= 1 && f.channels <= 8 && f.samplesPerSec >= kMinRate && f.samplesPerSec <= kMaxRate;
}

// A 16-bit stereo frame is 2 * (16 / 8) = 4 bytes.
uint32_t FrameBytes(const WaveFormat& f) { return uint32_t{f.channels} * (f.bitsPerSample / 8u); }

// PCM in a wave file is little-endian, so only on a little-endian machine can the bytes be used as
// int16_t unchanged; elsewhere even a matching format goes through the resampler.
bool SameAsDevice(const WaveFormat& f, DeviceFormat d) {
    return f.bitsPerSample == 16 && f.channels == d.channels && f.samplesPerSec == static_cast<uint32_t>(d.rate) &&
           std::endian::native == std::endian::little;
}


}  // namespace

bool CanConvertPcm(const WaveFormat& format, DeviceFormat device) {
    return IsPlainPcm(format) && device.channels >= 1 && device.channels <= 8 && device.rate >= 1;
}

// Multiplies before dividing, so that only the final frame count is rounded down. 100 mono frames
// at 11025 Hz on a 48000 Hz stereo device give 4800000 / 11025 = 435 frames, or 870 samples. An
// incomplete source frame at the end does not count.
uint64_t ConvertedSamples(const WaveFormat& format, uint64_t bytes, DeviceFormat device) {
    if (!IsPlainPcm(format) || device.channels < 1 || device.rate < 1) return 0;
    const uint64_t sourceFrames = bytes / FrameBytes(format);
    return sourceFrames * static_cast<uint64_t>(device.rate) / format.samplesPerSec *
           static_cast<uint64_t>(device.channels);
}

// The result is emptied first, so a refused format leaves no old samples behind. Input without one
// whole frame is a success with no samples.
bool ConvertPcm(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device,
                std::vector<int16_t>* out) {
    out->clear();
    if (!CanConvertPcm(format, device)) return false;
    const size_t frameBytes = FrameBytes(format);
    // Rounds down to whole frames: 10 bytes of 16-bit stereo become 8.
    const size_t usable = bytes / frameBytes * frameBytes;
    if (usable == 0) return true;

    if (SameAsDevice(format, device)) {
        out->resize(usable / sizeof(int16_t));
        std::memcpy(out->data(), data, usable);
        return true;
    }

    // Our own band-limited resampler: the same samples on every build, in
    // one pass with no buffers but the result (SDL 2.26's stream gives other
    // samples when fed in pieces, and needs buffers the size of the whole
    // stream when fed at once).
    return ResamplePcm(format, data, usable, device, out);
}

// 32767 becomes exactly 1.0, while -32768 comes out slightly below -1.0.
void SamplesToFloat(const int16_t* in, size_t count, float* out) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) / 32767.0f;
}

// ---------------------------------------------------------------------------
// SampleBlock

namespace {
// Starts at 1 because SerialOf gives 0 to a voice without samples. Relaxed order is enough, since
// the numbers only have to differ.
std::atomic<uint64_t> g_nextSampleBlock{1};
}  // namespace

SampleBlock::SampleBlock() : serial_(g_nextSampleBlock.fetch_add(1, std::memory_order_relaxed)) {}
SampleBlock::~SampleBlock() = default;

// The pointer and size are set only after a successful conversion, and they point into samples_,
// which must not be resized afterwards.
bool SampleBlock::ConvertNow(const WaveFormat& format, const uint8_t* data, size_t bytes, DeviceFormat device) {
    if (!ConvertPcm(format, data, bytes, device, &samples_)) return false;
    data_ = samples_.data();
    size_ = samples_.size();
    return true;
}

// Prepares the block without making any samples; Frames makes them piece by piece. The block
// shares ownership of the source until the last piece is done, so the caller may let go of it. A
// source already in the device's format needs no resampling and is copied at once.
bool SampleBlock::ConvertLater(const WaveFormat& format, std::shared_ptr<const std::vector<uint8_t>> source,
                               size_t bytes, DeviceFormat device) {
    if (!CanConvertPcm(format, device) || !source || bytes > source->size()) return false;
    if (SameAsDevice(format, device)) return ConvertNow(format, source->data(), bytes, device);
    auto resampler = std::make_unique<PcmResampler>();
    if (!resampler->Begin(format, source->data(), bytes, device)) return false;
    size_ = resampler->OutFrames() * static_cast<size_t>(device.channels);
    // Not cleared: every sample is written by its piece before it is read,
    // and pages never reached are never touched.
    lazy_.reset(new int16_t[size_ == 0 ? 1 : size_]);
    data_ = lazy_.get();
    done_.assign(resampler->Pieces(), false);
    // The number of pieces still to be made; at zero, Frames returns without taking the lock. All
    // of this has to be set up before the block is handed to a voice or to the cache.
    pending_.store(resampler->Pieces(), std::memory_order_release);
    resampler_ = std::move(resampler);
    source_ = std::move(source);
    return true;
}

// Makes sure the frames from `from` up to, but not including, `to` exist. The pointer returned is
// the start of the whole block, not of the range, so the caller adds its own offset. Ranges inside
// the finished prefix need no lock.
const int16_t* SampleBlock::Frames(uint64_t from, uint64_t to) const {
    if (pending_.load(std::memory_order_acquire) == 0 || to <= prefix_.load(std::memory_order_acquire) || from >= to)
        return data_;
    std::lock_guard<std::mutex> lock(mutex_);
    // Another caller may have made the last piece, and dropped the resampler, while this one
    // waited for the lock.
    if (!resampler_) return data_;
    const size_t pieces = resampler_->Pieces();
    // The pieces holding [from, to): the last piece starting at or before
    // `from`, up to the first starting at or after `to`.
    size_t lo = 0;
    size_t hi = pieces;
    // With pieces starting at 0, 100, 200 and 300 and `from` at 250, mid 2 moves lo to 2, then mid
    // 3 moves hi to 3, and the search ends at piece 2. A `to` of 310 then also takes in piece 3.
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        (resampler_->PieceStart(mid) <= from ? lo : hi) = mid;
    }
    for (size_t k = lo; k < pieces && resampler_->PieceStart(k) < to; ++k) {
        if (done_[k]) continue;
        resampler_->Convert(k, lazy_.get());
        done_[k] = true;
        // The release pairs with the acquire load at the top: a thread that sees zero also sees
        // every sample written before.
        pending_.fetch_sub(1, std::memory_order_release);
    }
    // The prefix ends at the first gap. With pieces 0, 1 and 3 made it reaches the start of piece
    // 2, and piece 3 counts only once 2 is there.
    size_t whole = 0;
    while (whole < pieces && done_[whole]) ++whole;
    prefix_.store(resampler_->PieceStart(whole), std::memory_order_release);
    if (pending_.load(std::memory_order_relaxed) == 0) {
        // All made: the source and the tables can go.
        resampler_.reset();
        source_.reset();
    }
    return data_;
}

// ---------------------------------------------------------------------------
// Sound memory

bool SoundMemory::Reserve(size_t bytes) {
    // Several threads may reserve at once. A failed exchange loads the current total into `used`,
    // and the limit is tested again with it.
    size_t used = used_.load(std::memory_order_relaxed);
    do {
        // Written as a subtraction so that used + bytes cannot overflow. With a limit of 100, 70
        // used and 40 asked for, 70 > 60 refuses.
        if (bytes > limit_ || used > limit_ - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

// Gives back its own bytes before taking over the other charge, which is left empty so that the
// same bytes are not released twice. Without the self check, Reset would discard the charge being
// moved.
MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
    if (this != &other) {
        Reset();
        memory_ = std::move(other.memory_);
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

// The old charge is released before the new one is tried, so after a failure this holds nothing.
bool MemoryCharge::Reserve(std::shared_ptr<SoundMemory> memory, size_t bytes) {
    Reset();
    if (!memory || !memory->Reserve(bytes)) return false;
    memory_ = std::move(memory);
    bytes_ = bytes;
    return true;
}

// Can only lower a charge. Getting past the first test means bytes_ is above zero, and that in
// turn means memory_ is set.
void MemoryCharge::ShrinkTo(size_t bytes) {
    if (bytes >= bytes_) return;
    memory_->Release(bytes_ - bytes);
    bytes_ = bytes;
}

void MemoryCharge::Reset() {
    if (memory_) memory_->Release(bytes_);
    memory_.reset();
    bytes_ = 0;
}

// ---------------------------------------------------------------------------
// SoundBuffer

HRESULT SoundBuffer::Fill(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    // The general way to fill a buffer: lock from the start, copy, unlock. Bytes beyond the given
    // ones stay as Lock presented them.
    if (!bytes || bytes->empty() || bytes->size() > Size()) return E_INVALIDARG;
    void* region1 = nullptr;
    uint32_t size1 = 0;
    const auto n = static_cast<uint32_t>(bytes->size());
    const HRESULT hr = Lock(0, n, &region1, &size1, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    if (region1 == nullptr || size1 < n) {
        // No second region was asked for, so all bytes have to fit in the first. The buffer is
        // unlocked even on this failure, or later locks would be refused.
        Unlock(region1, 0, nullptr, 0);
        return E_FAIL;
    }
    std::memcpy(region1, bytes->data(), n);
    Unlock(region1, n, nullptr, 0);
    return S_OK;
}

// ---------------------------------------------------------------------------
// ConversionCache

namespace {
// Whether two blocks hold the same bytes. WebAssembly's memcmp compares four
// bytes a step; its vector instructions take 64 (the game compares a sound's
// whole file at each load, 46 KB for the largest).
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t bytes) {
#if defined(__wasm_simd128__)
    // Equal bytes give zero under xor, so any set bit in the four combined results means a
    // difference. The rest, under 64 bytes, goes to memcmp: 150 bytes take two steps and leave 22.
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const v128_t d0 = wasm_v128_xor(wasm_v128_load(a + i), wasm_v128_load(b + i));
        const v128_t d1 = wasm_v128_xor(wasm_v128_load(a + i + 16), wasm_v128_load(b + i + 16));
        const v128_t d2 = wasm_v128_xor(wasm_v128_load(a + i + 32), wasm_v128_load(b + i + 32));
        const v128_t d3 = wasm_v128_xor(wasm_v128_load(a + i + 48), wasm_v128_load(b + i + 48));
        if (wasm_v128_any_true(wasm_v128_or(wasm_v128_or(d0, d1), wasm_v128_or(d2, d3)))) return false;
    }
    return std::memcmp(a + i, b + i, bytes - i) == 0;
#else
    return std::memcmp(a, b, bytes) == 0;
#endif
}

bool SameFormat(const WaveFormat& a, const WaveFormat& b) {
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.bitsPerSample == b.bitsPerSample;
}
}  // namespace

// Looks for an entry under the lock, converts outside it and takes the lock again to insert, so a
// long conversion does not hold up other callers. Returns null when the format is refused or the
// memory budget is used up. `kept` is written only when the cache holds the raw bytes, and
// `reservation` is used up only on a miss.
SharedSamples ConversionCache::Convert(const WaveFormat& format, const uint8_t* data, size_t bytes,
                                       DeviceFormat device, MemoryCharge* reservation,
                                       std::shared_ptr<const std::vector<uint8_t>>* kept,
                                       const std::shared_ptr<const std::vector<uint8_t>>* source) {
    if (!CanConvertPcm(format, device)) return nullptr;
    const bool keep = bytes <= kMaxRawBytes;
    // The source itself is kept when it is not much more than the bytes.
    const bool keepSource = source != nullptr && *source && (*source)->data() == data &&
                            (*source)->size() >= bytes && (*source)->size() <= kMaxRawBytes;
    if (keep) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_) {
            // The raw bytes of an entry may be longer than the part converted, since a whole
            // source can be kept, so e.bytes is compared rather than the vector's size. The same
            // source object with the same length needs no byte comparison.
            if (SameFormat(e.format, format) && e.bytes == bytes &&
                ((keepSource && e.raw == *source) || bytes == 0 || SameBytes(e.raw->data(), data, bytes))) {
                e.used = ++clock_;
                ++hits_;
                if (kept != nullptr) *kept = e.raw;
                return e.converted;
            }
        }
    }
    // The memory is reserved before any sample exists, from a computed size; the charge is cut to
    // the real size once the block is set up.
    const size_t need = static_cast<size_t>(ConvertedSamples(format, bytes, device)) * sizeof(int16_t);
    auto block = std::make_shared<SampleBlock>();
    // The caller's reservation may be larger than needed, for instance when trailing silence was
    // left out. It is then taken over whole and shrunk below.
    if (reservation != nullptr && reservation->Bytes() >= need) {
        block->charge = std::move(*reservation);
    } else if (!block->charge.Reserve(memory_, need)) {
        return nullptr;
    }
    // A sound the cache keeps is converted from the kept bytes when the
    // mixer first plays it; any other at once.
    Entry entry{format, {}, bytes, block, {}, 0};
    // A shared source is charged at its full size, because all of it stays alive with the entry.
    const size_t rawBytes = keepSource ? (*source)->size() : bytes;
    if (keep && need + rawBytes <= kMaxTotalBytes && entry.rawCharge.Reserve(memory_, rawBytes))
        entry.raw = keepSource ? *source : std::make_shared<const std::vector<uint8_t>>(data, data + bytes);
    // Without kept raw bytes there is nothing to convert from later, so the samples are made now,
    // while `data` is still valid.
    if (entry.raw ? !block->ConvertLater(format, entry.raw, bytes, device)
                  : !block->ConvertNow(format, data, bytes, device)) {
        return nullptr;
    }
    block->charge.ShrinkTo(block->Bytes());
    if (!entry.raw) return block;
    if (kept != nullptr) *kept = entry.raw;
    std::lock_guard<std::mutex> lock(mutex_);
    entry.used = ++clock_;
    // Make room by forgetting the entries asked for longest ago.
    while (!entries_.empty() && (entries_.size() >= kEntries || totalBytes_ + Bytes(entry) > kMaxTotalBytes)) {
        // Erasing an entry drops only the cache's share. A voice still playing the block keeps it
        // alive, along with its memory charge.
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        totalBytes_ -= Bytes(*oldest);
        entries_.erase(oldest);
    }
    totalBytes_ += Bytes(entry);
    entries_.push_back(std::move(entry));
    return block;
}

size_t ConversionCache::Hits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
}

// ---------------------------------------------------------------------------
// Limiter

Limiter::Limiter(DeviceFormat format)
    : channels_(static_cast<size_t>(std::max(format.channels, 1))),
      window_(static_cast<uint32_t>(std::max(format.rate, 1000)) * kLookAheadMs / 1000 + 1),
      delay_(window_ * channels_, 0.0f),
      smoothing_(window_, kUnity),
      smoothingSum_(uint64_t{window_} * kUnity),
      needs_(window_ + 1),
      last_(channels_, 0) {
    // The share of the remaining distance that the gain recovers in one frame: after kReleaseMs
    // about 37 percent (1/e) of the distance is left. It is stored as an integer scaled by kUnity,
    // and never as zero, so that the gain can always recover.
    const double perFrame = 1.0 - std::exp(-1000.0 / (kReleaseMs * static_cast<double>(std::max(format.rate, 1))));
    releaseStep_ = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(perFrame * kUnity)));
}

// Each frame asks for the gain that brings its peak down to the ceiling. The lowest such gain in
// the window is held, rises again slowly, and is averaged over the window. Output lags by window_
// - 1 frames, so when a peak comes out, every value in the average is already at or below what
// that peak needs, and the gain has slid down rather than jumped.
void Limiter::Process(const float* in, int16_t* out, uint32_t frames) {
    const float ceiling = kCeiling;
    // The release heads for a little above unity so that it arrives there.
    constexpr uint64_t kReleaseTarget = kUnity + kUnity / 64;
    const uint64_t unitySum = uint64_t{window_} * kUnity;
    const size_t capacity = needs_.size();
    for (uint32_t f = 0; f < frames; ++f, ++now_) {
        const float* x = in + size_t{f} * channels_;
        float peak = 0.0f;
        for (size_t c = 0; c < channels_; ++c) peak = std::max(peak, std::fabs(x[c]));
        // Rounded down, so the gain never leaves the peak above the ceiling. A peak of twice the
        // ceiling needs kUnity / 2.
        const uint32_t need = peak <= ceiling ? kUnity
                                              : static_cast<uint32_t>(std::floor(double{ceiling} * kUnity / peak));

        const size_t slot = slot_;
        slot_ = slot + 1 == window_ ? 0 : slot + 1;  // also the oldest frame, after this one goes in
        uint32_t gain = kUnity;
        // All four conditions are needed: a loud frame still in the window, a gain not yet
        // recovered or an average below unity must take the full path. The one entry left then has
        // unity gain, and renewing its frame number keeps it from expiring.
        if (need == kUnity && held_ == kUnity && needCount_ == 1 && smoothingSum_ == unitySum) {
            // Quiet for a whole window: nothing to follow but the frame count.
            needs_[needHead_].frame = now_;
        } else {
            // The lowest need of the window.
            auto at = [capacity](size_t i) { return i >= capacity ? i - capacity : i; };
            while (needCount_ > 0 && needs_[at(needHead_ + needCount_ - 1)].gain >= need) --needCount_;
            // The entries form a ring with gains rising from head to tail, so the head is the
            // lowest. Older entries with an equal or higher gain were just dropped, since they
            // expire sooner and can never be lowest again: with 5 and 8 waiting, a 6 removes the
            // 8. The ring has one place more than the window because the new entry goes in before
            // the expired one comes out.
            needs_[at(needHead_ + needCount_)] = {now_, need};
            ++needCount_;
            while (needs_[needHead_].frame + window_ <= now_) {
                needHead_ = at(needHead_ + 1);
                --needCount_;
            }
            const uint32_t lowest = needs_[needHead_].gain;

            if (held_ < kUnity) {
                // Closes a fixed share of the distance to the target in each frame, capped at
                // unity. The product is computed in 64 bits.
                held_ = static_cast<uint32_t>(
                    std::min<uint64_t>(kUnity, held_ + ((kReleaseTarget - held_) * releaseStep_ >> 24)));
            }
            // Falling is immediate; only the rise is gradual. The averaging below softens the
            // drop.
            held_ = std::min(held_, lowest);

            // A running total of smoothing_: the new value goes in and the one from window_ frames
            // ago, in the same slot, comes out. Adding first keeps the unsigned sum from going
            // below zero.
            smoothingSum_ = smoothingSum_ + held_ - smoothing_[slot];
            smoothing_[slot] = held_;
            if (smoothingSum_ != unitySum) gain = static_cast<uint32_t>(smoothingSum_ / window_);
        }

        // In with this frame, out with the one a window ago.
        float* into = delay_.data() + slot * channels_;
        for (size_t c = 0; c < channels_; ++c) into[c] = x[c];
        const float* delayed = delay_.data() + slot_ * channels_;
        int16_t* o = out + size_t{f} * channels_;
        const float scale = static_cast<float>(gain) / kUnity;
        for (size_t c = 0; c < channels_; ++c) {
            const float v = gain == kUnity ? delayed[c] : delayed[c] * scale;
            // Rounds to the nearest integer by adding half and cutting off: 2.6 becomes 3.1 and
            // then 3, and -2.6 becomes -3. The limit is applied after the half is added, so
            // rounding cannot pass the ceiling.
            auto y = static_cast<int32_t>(v >= 0.0f ? std::min(v + 0.5f, ceiling) : std::max(v - 0.5f, -ceiling));
            // A peak held at the ceiling would give a flat top: step it down.
            if (y == last_[c] && (y >= kCeiling - 1 || y <= -kCeiling + 1)) y -= y > 0 ? 1 : -1;
            o[c] = static_cast<int16_t>(y);
            // Remembers the sample as written, after any step down, so a held peak alternates
            // between kCeiling and kCeiling - 1.
            last_[c] = o[c];
        }
    }
}

// ---------------------------------------------------------------------------
// Mixer

Mixer::Mixer(DeviceFormat format, size_t memoryLimit)
    : format_(format),
      memory_(std::make_shared<SoundMemory>(memoryLimit)),
      limiter_(format),
      conversions_(memory_) {}

// The mixer keeps the bare pointer and does not own the voice, so the voice must stay at its
// address until Remove.
void Mixer::Add(Voice* voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.push_back(voice);
}

// Once this returns, no mixing touches the voice. The two remembered pointers are cleared as well,
// or PlaySample would read a voice that is gone.
void Mixer::Remove(Voice* voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
    if (lastMusic_ == voice) lastMusic_ = nullptr;
    if (lastEffect_ == voice) lastEffect_ = nullptr;
}

// The caller holds the mutex. Looping is what makes a voice music here, both for this record and
// for its level.
void Mixer::NotePlayedLocked(const Voice& voice) {
    (voice.looping ? lastMusic_ : lastEffect_) = &voice;
}

// Any preview still running is ended first, even when the new one turns out to be silent or there
// is nothing to play.
void Mixer::PlaySample(bool music) {
    std::lock_guard<std::mutex> lock(mutex_);
    sample_.playing = false;
    sample_.samples.reset();
    // Silent at its level: nothing to hear.
    if ((music ? musicLevel_ : effectsLevel_) <= 0.0f) return;
    const Voice* from = music ? lastMusic_ : lastEffect_;
    // With nothing played yet, the length decides: the longest loaded sound stands in for music,
    // the shortest for an effect.
    if (from == nullptr || !from->samples) {
        from = nullptr;
        for (const Voice* v : voices_) {
            if (!v->samples || v->frames == 0) continue;
            if (from == nullptr || (music ? v->frames > from->frames : v->frames < from->frames)) from = v;
        }
    }
    if (from == nullptr) return;
    const uint64_t length = uint64_t(format_.rate) * kSampleMs / 1000;
    // The music goes on from where it stands; an effect from its start.
    const uint64_t start = music && from->position < from->frames ? from->position : 0;
    // The preview is a voice of its own that shares the samples, so playing it does not move the
    // original's position.
    sample_.samples = from->samples;
    sample_.position = start;
    // This is an end position, not a length. Starting at 1000 with a length of 500 in a sound of
    // 1200 frames, the preview stops at 1200.
    sample_.frames = std::min(from->frames, start + length);
    sample_.looping = false;
    sample_.playing = true;
    sampleIsMusic_ = music;
}

// The level of identical voices played as one. Four copies are two doublings and so add twice
// kMergeDbPerDoubling, up to kMaxMergeDb. Decibels become a factor by 10^(dB / 20): 6 dB is about
// 2.
float Mixer::MergeGain(size_t copies) {
    if (copies <= 1) return 1.0f;
    const double db = std::min(kMaxMergeDb, kMergeDbPerDoubling * std::log2(static_cast<double>(copies)));
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

namespace {
void PlayVoice(Voice* v, float* out, uint32_t frames, size_t channels, float gain);
}  // namespace

void Mixer::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    sum_.assign(static_cast<size_t>(frames) * static_cast<size_t>(format_.channels), 0.0f);
    // While paused, the voices are not advanced either, so each goes on later from the frame where
    // it stood. The preview and the limiter keep running, and sound still in the limiter's delay
    // comes out.
    if (!paused_) MixVoicesLocked(sum_.data(), frames);
    if (sample_.playing) {
        PlayVoice(&sample_, sum_.data(), frames, static_cast<size_t>(format_.channels),
                  sampleIsMusic_ ? musicLevel_ : effectsLevel_);
        if (!sample_.playing) sample_.samples.reset();
    }
    limiter_.Process(sum_.data(), out, frames);
}

void Mixer::SetLevels(float music, float effects) {
    std::lock_guard<std::mutex> lock(mutex_);
    musicLevel_ = std::clamp(music, 0.0f, 1.0f);
    effectsLevel_ = std::clamp(effects, 0.0f, 1.0f);
}

void Mixer::SetPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
    // The game's own sounds go on: a sample still playing ends.
    if (!paused) {
        // MixerComforts::Apply calls this for volume changes too, so changing a volume while not
        // paused also ends a preview.
        sample_.playing = false;
        sample_.samples.reset();
    }
}

// The bare sum of the voices: no limiter, no preview, and the pause is ignored.
void Mixer::MixVoices(float* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(format_.channels), 0.0f);
    MixVoicesLocked(out, frames);
}

namespace {

// Plays `frames` frames of a voice into `out` (null: advances it only).
void PlayVoice(Voice* v, float* out, uint32_t frames, size_t channels, float gain) {
    uint64_t done = 0;
    const SampleBlock* samples = v->samples.get();
    const uint64_t have = samples ? samples->Size() / channels : 0;
    // Each round goes at most to the end of the sound. A loop of 1000 frames standing at 900 and
    // asked for 300 plays 100, wraps, and plays 200 from the start. A looping voice with zero
    // frames would never leave this loop, so MixVoicesLocked stops such voices beforehand.
    while (done < frames && v->playing) {
        const uint64_t n = std::min<uint64_t>(frames - done, v->frames - v->position);
        // Frames past the converted samples are silent.
        if (out != nullptr && v->position < have) {
            const uint64_t m = std::min<uint64_t>(n, have - v->position);
            // Pieces not yet converted are made here, during mixing. Frames returns the start of
            // the block, hence the added offset.
            const int16_t* s = samples->Frames(v->position, v->position + m) + v->position * channels;
            float* a = out + done * channels;
            const size_t e = static_cast<size_t>(m) * channels;
            if (gain == 1.0f) {
                for (size_t i = 0; i < e; ++i) a[i] += s[i];
            } else {
                for (size_t i = 0; i < e; ++i) a[i] += gain * s[i];
            }
        }
        done += n;
        v->position += n;
        // A sound that has ended is put back to its start, so the next Play begins there.
        if (v->position >= v->frames) {
            v->position = 0;
            if (!v->looping) v->playing = false;
        }
    }
}

// Serials rather than addresses order the voices, so the order of adding up follows the creation
// of the blocks and not where they lie in memory.
uint64_t SerialOf(const Voice* v) { return v->samples ? v->samples->Serial() : 0; }

bool SameSound(const Voice* a, const Voice* b) {
    return a->samples == b->samples && a->position == b->position && a->frames == b->frames &&
           a->looping == b->looping;
}

}  // namespace

void Mixer::MixVoicesLocked(float* out, uint32_t frames) {
    const size_t channels = static_cast<size_t>(format_.channels);
    active_.clear();
    for (Voice* v : voices_) {
        if (!v->playing) continue;
        // Nothing to play: the voice is stopped here, so that PlayVoice does not meet an empty
        // loop.
        if (v->frames == 0) {
            v->playing = false;
            v->position = 0;
            continue;
        }
        active_.push_back(v);
    }
    // Copies of one sound at one place side by side.
    std::sort(active_.begin(), active_.end(), [](const Voice* a, const Voice* b) {
        // Different blocks have different serials, so equal voices always end up next to each
        // other for the grouping below.
        if (a->samples != b->samples) return SerialOf(a) < SerialOf(b);
        if (a->position != b->position) return a->position < b->position;
        if (a->frames != b->frames) return a->frames < b->frames;
        return a->looping < b->looping;
    });
    for (size_t first = 0; first < active_.size();) {
        size_t end = first + 1;
        while (end < active_.size() && SameSound(active_[first], active_[end])) ++end;
        const float level = active_[first]->looping ? musicLevel_ : effectsLevel_;
        // One voice of a group is heard for all of them, at the merged gain. The others are only
        // advanced, so that they keep their place and can still be stopped or moved one by one.
        PlayVoice(active_[first], out, frames, channels, MergeGain(end - first) * level);
        for (size_t i = first + 1; i < end; ++i) PlayVoice(active_[i], nullptr, frames, channels, 1.0f);
        first = end;
    }
}

// Lends the one shared work area to a single buffer at a time. Null is a normal answer, and the
// caller then uses memory of its own. The area goes straight to its full size, so later requests
// do not reallocate it.
uint8_t* Mixer::TakeScratch(size_t bytes) {
    if (scratchBusy_ || bytes > ConversionCache::kMaxRawBytes) return nullptr;
    if (scratch_.size() < bytes) {
        try {
            scratch_.resize(ConversionCache::kMaxRawBytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    scratchBusy_ = true;
    return scratch_.data();
}

// ---------------------------------------------------------------------------
// StaticSoundBuffer

StaticSoundBuffer::StaticSoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                                     const WaveFormat& format, uint32_t size, MemoryCharge rawCharge,
                                     MemoryCharge conversion)
    : mixer_(std::move(mixer)),
      hooks_(std::move(hooks)),
      format_(format),
      frameBytes_(FrameBytes(format)),
      size_(size),
      rawCharge_(std::move(rawCharge)),
      conversion_(std::move(conversion)) {
    // Silence of the right length until the first Unlock.
    voice_.frames = DeviceFrames(size_ / frameBytes_);
    // From here on the mixer refers to a member of this object, so the object must not move.
    mixer_->Add(&voice_);
}

// A buffer destroyed while locked still holds the shared work area and has to give it back. The
// voice leaves the mixer before its members are destroyed.
StaticSoundBuffer::~StaticSoundBuffer() {
    if (scratch_ != nullptr) mixer_->ReturnScratch();
    mixer_->Remove(&voice_);
}

// Uses the same rounding as ConvertedSamples, so the length of a silent voice agrees with the
// samples that replace it.
uint64_t StaticSoundBuffer::DeviceFrames(uint64_t sourceFrames) const {
    const auto deviceRate = static_cast<uint64_t>(mixer_->Format().rate);
    return sourceFrames * deviceRate / format_.samplesPerSec;
}

// Charges the memory for the raw bytes and for the full conversion before the buffer exists, so a
// shortage shows up here and not at the first Unlock.
HRESULT StaticSoundBuffer::Create(std::shared_ptr<Mixer> mixer, std::shared_ptr<SoundHooks> hooks,
                                  const WaveFormat& format, uint32_t bytes,
                                  std::unique_ptr<SoundBuffer>* out) {
    if (out == nullptr || !mixer) return E_INVALIDARG;
    out->reset();
    // The format is checked before the constructor runs, because the constructor divides by the
    // frame size and the source rate.
    if (bytes == 0 || !CanConvertPcm(format, mixer->Format())) return E_FAIL;
    if (bytes > kMaxBytes) return E_OUTOFMEMORY;
    const uint64_t converted = ConvertedSamples(format, bytes, mixer->Format()) * sizeof(int16_t);
    if (converted > kMaxConvertedBytes) return E_OUTOFMEMORY;
    MemoryCharge rawCharge;
    MemoryCharge conversion;
    if (!rawCharge.Reserve(mixer->Memory(), bytes) ||
        !conversion.Reserve(mixer->Memory(), static_cast<size_t>(converted))) {
        return E_OUTOFMEMORY;
    }
    try {
        out->reset(new StaticSoundBuffer(std::move(mixer), std::move(hooks), format, bytes, std::move(rawCharge),
                                         std::move(conversion)));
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
    // With these limits a range can run past the end only once, so two regions are always enough.
    if (bytes == 0 || bytes > size || offset >= size) return E_INVALIDARG;
    if (locked_) return E_FAIL;
    // A buffer with no bytes yet borrows the shared work area if it is free. The assignment inside
    // the condition leaves scratch_ null when it is not, and the buffer then allocates its own
    // bytes.
    if (raw_.empty() && !kept_ && (scratch_ = mixer_->TakeScratch(size_)) != nullptr) {
        // The work area may still hold what another buffer wrote into it.
        std::memset(scratch_, 0, size_);
    } else if (raw_.empty()) {
        // Made when first locked (zeros), or again from the bytes shared
        // with the conversion cache.
        try {
            if (kept_) {
                // The shared bytes may stop where the trailing silence began, so the rest is
                // filled in again. Reserving the full size first avoids a second allocation in
                // resize.
                raw_.reserve(size_);
                raw_.assign(kept_->begin(), kept_->end());
                raw_.resize(size_, Silence());
            } else {
                raw_.assign(size_, 0);
            }
        } catch (const std::bad_alloc&) {
            raw_ = {};
            return E_OUTOFMEMORY;
        }
    }
    // A range running past the end wraps to the start, as in a ring buffer.
    const uint32_t first = std::min(bytes, size - offset);
    if (first < bytes && (region2 == nullptr || size2 == nullptr)) return E_INVALIDARG;
    locked_ = true;
    uint8_t* const data = scratch_ != nullptr ? scratch_ : raw_.data();
    *region1 = data + offset;
    *size1 = first;
    if (first < bytes) {
        *region2 = data;
        *size2 = bytes - first;
    }
    return S_OK;
}

// The arguments are ignored: the whole buffer is converted again, however small the part that was
// written. Without a lock this does nothing.
void StaticSoundBuffer::Unlock(void*, uint32_t, void*, uint32_t) {
    if (!locked_) return;
    locked_ = false;
    Commit(scratch_ != nullptr ? scratch_ : raw_.data(), nullptr);
}

// Bytes that fill the buffer exactly are shared instead of copied. Shorter ones take the general
// way through Lock, which provides the remainder.
HRESULT StaticSoundBuffer::Fill(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    if (!bytes || bytes->empty() || bytes->size() > size_) return E_INVALIDARG;
    if (locked_) return E_FAIL;
    if (bytes->size() < size_) return SoundBuffer::Fill(std::move(bytes));
    // Read before the call below, because the order in which its arguments are evaluated is not
    // fixed and the move may empty `bytes` first.
    const uint8_t* const data = bytes->data();
    Commit(data, std::move(bytes));
    return S_OK;
}

// Runs in a fixed order: detach the old samples, convert, decide where the raw bytes live from now
// on, return the work area, then publish the new samples. `data` may point into the work area,
// raw_ or the source, so none of these is given up while it is still being read.
void StaticSoundBuffer::Commit(const uint8_t* data, std::shared_ptr<const std::vector<uint8_t>> source) {
    // Trailing digital silence is not converted (a buffer made larger than
    // what is written into it): the mixer plays the frames past the samples
    // as silence.
    const size_t whole = size_ / frameBytes_ * frameBytes_;
    const uint8_t silence = Silence();
    size_t used = whole;
    while (used > 0 && data[used - 1] == silence) --used;
    // The search goes byte by byte and can stop inside a frame, so the count is rounded up. With
    // 4-byte frames, 10 bytes in use become 12.
    used = (used + frameBytes_ - 1) / frameBytes_ * frameBytes_;
    // Samples of an earlier Unlock go first, so that their memory is free
    // for the new ones.
    SharedSamples previous;
    {
        // The mutex is held only for the swap, and the samples are freed after it. A voice playing
        // meanwhile is silent but keeps advancing.
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        previous.swap(voice_.samples);
    }
    previous.reset();
    SharedSamples samples;
    std::shared_ptr<const std::vector<uint8_t>> kept;
    kept_.reset();
    if ((source || scratch_ == nullptr) && used > ConversionCache::kMaxRawBytes) {
        // A long sound (the music), which the cache does not keep: its bytes
        // go to its samples, made as the mixer reaches them, and the buffer
        // shares them (a later Lock copies them out again).
        try {
            // The vector is moved, so even a long sound is not copied; raw_ gives its bytes away.
            if (!source) source = std::make_shared<const std::vector<uint8_t>>(std::move(raw_));
            raw_ = {};
            kept_ = source;
            auto block = std::make_shared<SampleBlock>();
            if (block->ConvertLater(format_, source, used, mixer_->Format())) {
                // The first fill uses the memory set aside in Create. Later ones find that
                // reservation gone and must ask again; if that fails, samples stays null and the
                // sound plays as silence.
                if (conversion_.Bytes() >= block->Bytes()) {
                    block->charge = std::move(conversion_);
                    block->charge.ShrinkTo(block->Bytes());
                    samples = std::move(block);
                } else if (block->charge.Reserve(mixer_->Memory(), block->Bytes())) {
                    samples = std::move(block);
                }
            }
        } catch (const std::bad_alloc&) {
            samples.reset();
        }
    } else {
        try {
            samples = mixer_->Conversions().Convert(format_, data, used, mixer_->Format(), &conversion_, &kept,
                                                    source ? &source : nullptr);
        } catch (const std::bad_alloc&) {
            samples.reset();
        }
    }
    // Bytes given to keep are kept as they are. The cache holds the same
    // bytes: the buffer keeps those instead of its own copy, when what
    // follows them is silence it can make again.
    if (source) {
        kept_ = std::move(source);
        raw_ = {};
    } else if (kept && kept->size() == used &&
        std::all_of(data + whole, data + size_, [silence](uint8_t b) { return b == silence; })) {
        // From used to whole the bytes are silence by the search above, so only an incomplete
        // frame at the end had to be checked before dropping the buffer's own copy.
        kept_ = std::move(kept);
        raw_ = {};
    } else if (scratch_ != nullptr) {
        try {
            // The work area goes to the next buffer, so the bytes have to be copied out for a
            // later Lock.
            raw_.assign(scratch_, scratch_ + size_);
        } catch (const std::bad_alloc&) {
            // The samples are converted; only a later Lock would miss them.
            raw_ = {};
        }
    }
    if (scratch_ != nullptr) {
        scratch_ = nullptr;
        mixer_->ReturnScratch();
    }
    conversion_.Reset();  // a later Unlock reserves afresh
    const auto channels = static_cast<size_t>(mixer_->Format().channels);
    const size_t have = samples ? samples->Size() / channels : 0;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_.samples = std::move(samples);
    // Three cases. With trailing silence cut off, the voice keeps the full length: 600 converted
    // frames of 1000 are followed by 400 silent ones. Fully used bytes take the length of their
    // samples. If the conversion failed, the length stays as it was.
    if (used < whole) {
        voice_.frames = std::max<uint64_t>(DeviceFrames(whole / frameBytes_), have);
    } else if (have > 0) {
        voice_.frames = have;
    }
    // The new sound may be shorter than the place where the old one stood.
    if (voice_.position >= voice_.frames) voice_.position = 0;
}

// Does not rewind: playing goes on from the current position. The hook runs after the mutex is
// released, so it can call back into this buffer without a deadlock.
HRESULT StaticSoundBuffer::Play(bool looping) {
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        voice_.playing = true;
        voice_.looping = looping;
        mixer_->NotePlayedLocked(voice_);
    }
    if (hooks_) hooks_->OnPlay(this, looping);
    return S_OK;
}

// Keeps the position, so a later Play resumes there.
void StaticSoundBuffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_.playing = false;
}

// The offset counts bytes of the source format and is rounded down to a frame. For 16-bit stereo
// at 22050 Hz on a 44100 Hz device, byte 4002 is source frame 1000 and device frame 2000. Offsets
// past the end are ignored.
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

HRESULT MixerSoundDevice::SetCooperativeLevel(HWND) { return S_OK; }

HRESULT MixerSoundDevice::CreateSoundBuffer(const WaveFormat& format, uint32_t bytes,
                                            std::unique_ptr<SoundBuffer>* out) {
    return StaticSoundBuffer::Create(mixer_, hooks_, format, bytes, out);
}

// ---------------------------------------------------------------------------
// MixerComforts

void MixerComforts::SetVolumes(int volume, int music, int effects, bool mute) {
    // Percentages become factors, and the overall volume multiplies both: volume 80 with music 50
    // gives 0.8 * 0.5 = 0.4. Mute leaves the two separate settings alone and only sets the shared
    // factor to zero.
    const float master = mute ? 0.0f : std::clamp(volume, 0, 100) / 100.0f;
    music_ = master * (std::clamp(music, 0, 100) / 100.0f);
    effects_ = master * (std::clamp(effects, 0, 100) / 100.0f);
    Apply();
}

// The state is stored as well as applied, so it also reaches a mixer attached later.
void MixerComforts::SetPaused(bool paused) {
    paused_ = paused;
    Apply();
}

void MixerComforts::PlaySample(bool music) {
    // The mixer is not owned here; once it is gone, the call does nothing.
    if (const auto mixer = mixer_.lock()) mixer->PlaySample(music);
}

// Volumes and pause set before any mixer existed take effect at this point.
void MixerComforts::Attach(std::shared_ptr<Mixer> mixer) {
    mixer_ = std::move(mixer);
    Apply();
}

void MixerComforts::Apply() {
    if (const auto mixer = mixer_.lock()) {
        mixer->SetLevels(music_, effects_);
        mixer->SetPaused(paused_);
    }
}

}  // namespace plat
