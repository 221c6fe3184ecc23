// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every vector variant this processor runs against plain scalar references,
// kernel by kernel, on random inputs: widths 1 to 700 at every alignment of
// their rows within a 64-byte line, random heights, pitches, palettes and
// colour keys. Nothing outside the rows may be written. Variants the
// processor lacks are skipped; the portable one runs everywhere.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/RunProgram.h"
#include "support/SimdSupport.h"
#include "platform/audio.h"
#include "platform/pcm_resample.h"
#include "platform/simd/simd.h"

namespace {

using plat::simd::Kernels;
using plat::simd::Variant;

// 700 is ten 64-byte blocks and 60 bytes more, so the widths take every remainder modulo 64 and
// run from less than one block to several.
constexpr int kMaxWidth = 700;
constexpr uint8_t kGuard = 0xA5;

// A buffer whose data starts `align` bytes past a 64-byte boundary.
struct Aligned {
    // The offset is at most 63 + 63 = 126 for an `align` below 64, so 128 spare bytes keep the
    // data inside the storage and leave at least two fill bytes after it. A larger `align` would
    // break this.
    Aligned(size_t bytes, size_t align, uint8_t fill) : storage(bytes + 128, fill) {
        const auto base = reinterpret_cast<uintptr_t>(storage.data());
        // The outer % 64 turns the step of 64, got when the base is already on a boundary, into 0.
        // A base 16 bytes into a line with `align` 5 gives 48 + 5 = 53.
        offset = (64 - base % 64) % 64 + align;
    }
    uint8_t* data() { return storage.data() + offset; }
    // Open to the tests, which compare all of it and so see stray writes before and after the data
    // as well as between the rows.
    std::vector<uint8_t> storage;
    // Fits this storage's address only. In a copy of the vector it still finds the same byte, but
    // no longer the same alignment.
    size_t offset = 0;
};

// A random key: mostly narrow ranges, sometimes the game's (0..0), the whole
// range, or low above high (nothing keyed out).
void RandomKey(std::mt19937& rng, uint8_t* low, uint8_t* high) {
    const auto l = static_cast<uint8_t>(rng());
    switch (rng() % 8) {
        case 0: *low = *high = 0; return;
        case 1: *low = 0; *high = 255; return;
        // rng() % l lies in 0..l-1, so high ends below low: l = 10 and a remainder of 3 give
        // 10..6. An l of 0 has nothing below it and becomes the key 0..0, which does key out a
        // byte.
        case 2: *low = l; *high = static_cast<uint8_t>(l == 0 ? 0 : l - 1 - rng() % l); return;
        // The range holds one to five values and stops at 255 instead of wrapping: l = 253 plus 4
        // gives 253..255.
        default: *low = l; *high = static_cast<uint8_t>(std::min<uint32_t>(255u, l + static_cast<uint32_t>(rng() % 5))); return;
    }
}

// Source bytes in runs, a third of them in the key (when it has any bytes).
void RandomPixels(std::mt19937& rng, uint8_t* p, size_t n, uint8_t low, uint8_t high) {
    // The inner loop advances i, and its own i < n cuts the last run short at the end of the
    // buffer.
    for (size_t i = 0; i < n;) {
        const size_t run = rng() % 2 == 0 ? 1 : 1 + rng() % 100;
        // An empty key (low above high) must not reach the keyed branch, whose modulus counts on
        // low <= high. Runs that are not keyed draw from all byte values, so they may still hit
        // the key by chance.
        const bool keyed = low <= high && rng() % 3 == 0;
        for (size_t k = 0; k < run && i < n; ++k, ++i)
            p[i] = keyed ? static_cast<uint8_t>(low + rng() % (high - low + 1u)) : static_cast<uint8_t>(rng());
    }
}

class SimdKernels : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        kernels = plat::simd::KernelsFor(GetParam());
        // The skip leaves SetUp at once and GoogleTest then does not run the test body, which is
        // why the tests use `kernels` without checking it for null.
        if (kernels == nullptr) GTEST_SKIP() << WhyNotSupported(GetParam());
        // A table of another variant would let the tests pass under the wrong name.
        ASSERT_EQ(kernels->variant, GetParam());
    }
    const Kernels* kernels = nullptr;
};

// One row copy (keyed when `keyed`) at every width and source alignment,
// the destination at another alignment; `spare`: the source has 64 bytes
// after each row, which the copy may read.
template <typename Run>
void CheckRowCopies(bool keyed, bool spare, Run run) {
    // Fixed seeds make a failing case come back on the next run with the same values.
    std::mt19937 rng(keyed ? 1001 : 2002);
    for (int width = 1; width <= kMaxWidth; ++width) {
        for (int align = 0; align < 64; ++align) {
            const int height = 1 + static_cast<int>(rng() % 4);
            // A pitch is never below the width, so rows do not overlap; up to 69 bytes lie between
            // them, and in the destination those must keep their contents.
            const ptrdiff_t srcPitch = width + static_cast<ptrdiff_t>(rng() % 70);
            const ptrdiff_t dstPitch = width + static_cast<ptrdiff_t>(rng() % 70);
            // Low above high is the empty key: the reference then copies each byte, which is what
            // the opaque copy has to match.
            uint8_t low = 1;
            uint8_t high = 0;
            if (keyed) RandomKey(rng, &low, &high);
            const size_t srcBytes = static_cast<size_t>(srcPitch) * height + (spare ? 64 : 0);
            Aligned src(srcBytes, static_cast<size_t>(align), 0);
            RandomPixels(rng, src.data(), srcBytes, low, high);
            // Has to stay within 0..63, the range for which Aligned has room.
            const size_t dstAlign = (static_cast<size_t>(align) * 37 + rng()) % 64;
            const size_t dstBytes = static_cast<size_t>(dstPitch) * height;
            Aligned dst(dstBytes, dstAlign, kGuard);
            // Random contents show whether a keyed-out pixel really leaves the old destination
            // byte. Only the rows and their gaps are overwritten here; the margins stay kGuard.
            for (size_t i = 0; i < dstBytes; ++i) dst.data()[i] = static_cast<uint8_t>(rng());
            // Taken after the fill and before either copy runs, so both start from the same bytes,
            // margins included.
            std::vector<uint8_t> want = dst.storage;
            ReferenceKeyedCopy(want.data() + dst.offset, dstPitch, src.data(), srcPitch, width, height, low, high);
            run(dst.data(), dstPitch, src.data(), srcPitch, width, height, low, high);
            if (dst.storage != want) {
                // Both vectors have one size and differ somewhere, so the search ends before their
                // end.
                size_t at = 0;
                while (dst.storage[at] == want[at]) ++at;
                // Counted from the first row's first byte: a negative number is a write before the
                // rows, and dividing by the destination pitch gives the row.
                const ptrdiff_t rel = static_cast<ptrdiff_t>(at) - static_cast<ptrdiff_t>(dst.offset);
                FAIL() << "width " << width << " source alignment " << align << " destination alignment "
                       << dstAlign << " height " << height << " pitches " << srcPitch << "/" << dstPitch
                       << " key " << int(low) << ".." << int(high) << ": byte " << rel
                       << " of the destination is " << int(dst.storage[at]) << ", not " << int(want[at]);
            }
        }
    }
}

TEST_P(SimdKernels, KeyedCopyMatchesThePerByteCopy) {
    CheckRowCopies(true, false, kernels->keyedCopy);
}

TEST_P(SimdKernels, KeyedCopyOverSpareBytesMatchesThePerByteCopy) {
    CheckRowCopies(true, true, kernels->keyedCopySpare);
}

TEST_P(SimdKernels, OpaqueCopyOverSpareBytesCopiesExactlyTheRows) {
    // `copySpare` takes no key, so the lambda drops the two key bytes to fit the call that
    // CheckRowCopies makes.
    CheckRowCopies(false, true,
                   [&](uint8_t* d, ptrdiff_t dp, const uint8_t* s, ptrdiff_t sp, int w, int h, uint8_t, uint8_t) {
                       kernels->copySpare(d, dp, s, sp, w, h);
                   });
}

TEST_P(SimdKernels, ConvertMatchesThePlainLookup) {
    std::mt19937 rng(3003);
    uint32_t lut[256];
    for (int width = 1; width <= kMaxWidth; ++width) {
        for (int align = 0; align < 64; ++align) {
            // Random palettes; every other one with one top byte (the
            // alpha) in every entry, as the game's are.
            const uint32_t top = static_cast<uint32_t>(rng()) << 24;
            const bool uniformTop = align % 2 == 0;
            for (uint32_t& e : lut) e = uniformTop ? (static_cast<uint32_t>(rng()) & 0xFFFFFFu) | top : rng();
            const int height = 1 + static_cast<int>(rng() % 3);
            const ptrdiff_t srcPitch = width + static_cast<ptrdiff_t>(rng() % 70);
            const ptrdiff_t dstPitchPx = width + static_cast<ptrdiff_t>(rng() % 20);
            Aligned src(static_cast<size_t>(srcPitch) * height, static_cast<size_t>(align), 0);
            for (ptrdiff_t i = 0; i < srcPitch * height; ++i) src.data()[i] = static_cast<uint8_t>(rng());
            // The rows start 8 to 38 words into a buffer 48 words longer than they are, which
            // leaves at least 8 untouched words before them and 10 after. The start is found by
            // stepping to the next 64-byte boundary, then align % 16 words on: a place 48 bytes
            // into a line is word 12, so 4 more words reach the boundary.
            const size_t words = static_cast<size_t>(dstPitchPx) * height + 32;
            std::vector<uint32_t> dst(words + 16, 0xDEADBEEFu);
            // Destination rows at every 4-byte place within a line.
            uint32_t* d = dst.data() + 8 + (16 - reinterpret_cast<uintptr_t>(dst.data() + 8) % 64 / 4) % 16 +
                          static_cast<size_t>(align) % 16;
            std::vector<uint32_t> want = dst;
            // The same index in `want` as `d` has in `dst`; the two vectors may be aligned
            // differently, which the scalar loop does not mind.
            uint32_t* w = want.data() + (d - dst.data());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) w[y * dstPitchPx + x] = lut[src.data()[y * srcPitch + x]];
            // The kernel takes the destination pitch in bytes, while the test counts it in pixels,
            // hence the factor 4.
            kernels->convert(d, dstPitchPx * 4, src.data(), srcPitch, width, height, lut);
            ASSERT_EQ(dst, want) << "width " << width << " source alignment " << align << " height " << height
                                 << " pitches " << srcPitch << "/" << dstPitchPx * 4
                                 << (uniformTop ? " one top byte" : "");
        }
    }
}

// The dot product's order and rounding spelled out one tap at a time.
int16_t ReferenceDot16(const float* c, const float* s) {
    float sum[4] = {0, 0, 0, 0};
    // Tap t goes to sum t % 4, so sum 0 takes taps 0, 4, 8 and 12. Float addition gives other low
    // bits in another order, and the test asks for equal results, so neither this grouping nor the
    // pairing below may be rearranged.
    for (int t = 0; t < 16; ++t) sum[t % 4] = sum[t % 4] + c[t] * s[t];
    const float v = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    // Clamping comes first because converting a float outside the int16_t range is undefined:
    // 40000 becomes 32767. In the default rounding mode ties go to the even number, so 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<int16_t>(std::nearbyint(std::clamp(v, -32768.0f, 32767.0f)));
}

TEST_P(SimdKernels, Dot16MatchesTheTapByTapSum) {
    std::mt19937 rng(4004);
    std::uniform_real_distribution<float> coefficient(-1.0f, 1.0f);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (int round = 0; round < 400; ++round) {
        // The first 40 rounds take the counts 0 to 39 in turn, so the empty call and each short
        // remainder are sure to occur.
        const size_t count = round < 40 ? static_cast<size_t>(round) : 1 + rng() % kMaxWidth;
        const size_t align = static_cast<size_t>(round) % 16;  // floats within a 64-byte line
        float c[16];
        std::vector<float> s(count + 16 + 16);
        float* at = s.data() + (16 - reinterpret_cast<uintptr_t>(s.data()) % 64 / 4) % 16 + align;
        // The alignment above can ask for up to 30 floats in, but count + 16 are written from here
        // and the vector holds count + 32. Stopping at 16 keeps them inside, at the cost of the
        // wanted place in the line.
        at = std::min(at, s.data() + 16);
        switch (round % 4) {
            case 0:  // loud: the sums pass the sample range
                for (float& k : c) k = coefficient(rng) * 2.0f;
                break;
            case 1:  // a single tap of halves: the rounding of ties
                std::fill(std::begin(c), std::end(c), 0.0f);
                // With one coefficient of 1 and the rest 0 the sum is exactly one sample, which
                // ends in .5 in these rounds, so each result that is not clamped is a tie: -3.5
                // must give -4.
                c[rng() % 16] = 1.0f;
                break;
            default:
                for (float& k : c) k = coefficient(rng) * 0.3f;
                break;
        }
        for (size_t i = 0; i < count + 16; ++i)
            at[i] = round % 4 == 1 ? static_cast<float>(sample(rng)) + 0.5f : static_cast<float>(sample(rng));
        // The extra element is the guard checked after the frames.
        std::vector<int16_t> got(count + 1, 0x5555);
        kernels->dot16(c, at, count, got.data());
        for (size_t j = 0; j < count; ++j)
            ASSERT_EQ(got[j], ReferenceDot16(c, at + j)) << "round " << round << " frame " << j << " of " << count;
        EXPECT_EQ(got[count], 0x5555) << "wrote past the frames, round " << round;
    }
}

// The windows over a picture's unkeyed pixels, drawn the way a surface
// draws them, give the per-byte copy's pixels; the rows found holding
// unkeyed pixels are exactly those.
TEST_P(SimdKernels, WindowsDrawWhatThePerByteCopyDraws) {
    const plat::simd::WindowKernels& win = kernels->windows;
    // A variant may leave out the window kernels, but only all together: with `find` present the
    // other two must be there.
    if (win.find == nullptr) GTEST_SKIP() << plat::simd::VariantName(GetParam()) << " has no window kernels";
    ASSERT_NE(win.rows, nullptr);
    ASSERT_NE(win.copy, nullptr);
    std::mt19937 rng(5005);
    for (int width = 64; width <= kMaxWidth; width += 1 + static_cast<int>(rng() % 5)) {
        for (int align = 0; align < 64; align += 1 + static_cast<int>(rng() % 8)) {
            uint8_t low = 0;
            uint8_t high = 0;
            // An empty key is drawn again because the windows below are padded with `low`, which
            // has to be a keyed byte.
            do RandomKey(rng, &low, &high);
            while (low > high);
            const int height = 1 + static_cast<int>(rng() % 6);
            // Rounded up to a multiple of 16: width 100 gives pitch 112.
            const ptrdiff_t pitch = (width + 15) & ~15;
            std::vector<uint8_t> pic(static_cast<size_t>(pitch) * height + 64);
            RandomPixels(rng, pic.data(), pic.size(), low, high);
            // Whole rows keyed out now and then, as in a sprite's margins.
            for (int y = 0; y < height; ++y) {
                if (rng() % 3 == 0 && low <= high) std::fill_n(pic.begin() + y * pitch, width, low);
            }
            const ptrdiff_t dstPitch = width + static_cast<ptrdiff_t>(rng() % 80);
            Aligned dst(static_cast<size_t>(dstPitch) * height, static_cast<size_t>(align), kGuard);
            std::vector<uint8_t> want = dst.storage;
            ReferenceKeyedCopy(want.data() + dst.offset, dstPitch, pic.data(), pitch, width, height, low, high);

            // One word for each started block of 64 columns and one more: width 65 gives three.
            // The test only lends this to `find` and does not look at it.
            std::vector<uint64_t> bits(static_cast<size_t>(width + 63) / 64 + 1);
            std::vector<uint32_t> from;
            std::vector<uint32_t> place;
            // `find` fills two lists in step: `from` holds offsets into the picture, and `place`
            // is handed on unchanged to `copy`. The destination goes in as a number, and its rows
            // are first written by `copy`.
            win.find(pic.data(), pitch, width, 0, height, reinterpret_cast<uintptr_t>(dst.data()), dstPitch, low,
                     high, bits.data(), &from, &place);
            ASSERT_EQ(from.size(), place.size());
            Aligned bytes(64 * from.size(), 0, 0);
            for (size_t i = 0; i < from.size(); ++i) {
                // The window's column. With width 100 and pitch 112, offset 176 is column 64 of
                // row 1: 36 bytes come from the picture and 28 are padding.
                const size_t x = from[i] % static_cast<size_t>(pitch);
                const size_t n = std::min<size_t>(64, static_cast<size_t>(width) - x);
                std::memcpy(bytes.data() + 64 * i, pic.data() + from[i], n);
                // Bytes past the row's width are not part of the picture; as keyed bytes they
                // leave the destination alone.
                std::memset(bytes.data() + 64 * i + n, low, 64 - n);
            }
            win.copy(dst.data(), bytes.data(), place.data(), place.size(), low, high);
            ASSERT_EQ(dst.storage, want) << "width " << width << " alignment " << align << " height " << height
                                         << " key " << int(low) << ".." << int(high);

            // Rows holding unkeyed pixels, of a rectangle inside the picture.
            const int left = static_cast<int>(rng() % static_cast<unsigned>(width));
            // At least one column and at most what is left of the row, so the rectangle stays
            // inside the picture.
            const int w = 1 + static_cast<int>(rng() % static_cast<unsigned>(width - left));
            int wantFirst = height;
            int wantLast = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = left; x < left + w; ++x) {
                    const uint8_t b = pic[static_cast<size_t>(y * pitch + x)];
                    if (b < low || b > high) {
                        wantFirst = std::min(wantFirst, y);
                        // One past the last row found: unkeyed pixels in rows 1 and 2 give first 1
                        // and last 3. A 0 after the loops therefore means that none was found.
                        wantLast = y + 1;
                    }
                }
            }
            if (wantLast == 0) wantFirst = wantLast = height;
            // No row has the number -1, so a result the kernel failed to set shows up where rows
            // are expected.
            int first = -1;
            int last = -1;
            win.rows(pic.data() + left, pitch, w, height, low, high, &first, &last);
            // With no unkeyed pixel only an empty range is asked for; where it lies is left to the
            // kernel.
            if (wantLast == height && wantFirst == height) {
                EXPECT_EQ(first, last) << "no unkeyed pixel, width " << w;
            } else {
                EXPECT_EQ(first, wantFirst) << "rectangle " << left << "+" << w << "x" << height;
                EXPECT_EQ(last, wantLast) << "rectangle " << left << "+" << w << "x" << height;
            }
        }
    }
}

// Byte by byte, as the kernel's contract spells it; in place too.
TEST_P(SimdKernels, MixMatchesTheByteByByteMix) {
    std::mt19937 rng(7007);
    for (int count = 0; count <= 67; ++count) {
        for (const bool inPlace : {false, true}) {
            // One pixel more than `count`, so that each vector has a guard at the end and is not
            // empty for a count of 0.
            std::vector<uint32_t> a(static_cast<size_t>(count) + 1), b(a.size()), out(a.size(), 0xDEADBEEFu);
            std::vector<uint16_t> weights(a.size());
            for (size_t i = 0; i < a.size(); ++i) {
                a[i] = static_cast<uint32_t>(rng());
                b[i] = static_cast<uint32_t>(rng());
                // The ends of the range half as often as the rest.
                weights[i] = static_cast<uint16_t>(i % 5 == 0 ? (rng() % 2) * 256 : rng() % 257);
            }
            std::vector<uint32_t> want(a.size(), 0xDEADBEEFu);
            for (int i = 0; i < count; ++i) {
                uint32_t p = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t w = weights[static_cast<size_t>(i)];
                    // The 128 rounds to nearest. Bytes 200 and 100 at weight 64 give (200 * 192 +
                    // 100 * 64 + 128) >> 8 = 175, and weights 0 and 256 return the input byte
                    // exactly. The largest sum, 255 * 256 + 128 = 65408, still fits 16 bits.
                    const uint32_t v = (((a[static_cast<size_t>(i)] >> shift) & 0xFF) * (256 - w) +
                                        ((b[static_cast<size_t>(i)] >> shift) & 0xFF) * w + 128) >> 8;
                    p |= v << shift;
                }
                want[static_cast<size_t>(i)] = p;
            }
            if (inPlace) {
                out = a;
                // `out` now ends in the last pixel of `a` instead of the fill value, so the guard
                // expected there changes with it.
                want.back() = a.back();
                kernels->mix(out.data(), b.data(), weights.data(), out.data(), count);
            } else {
                kernels->mix(a.data(), b.data(), weights.data(), out.data(), count);
            }
            ASSERT_EQ(out, want) << count << " pixels" << (inPlace ? ", in place" : "");
        }
    }
}

// Rows spread over other widths (the taps of sharp scaling, and shrunk rows
// whose taps lie far apart) give what the plain mix of the pixels named
// gives; nothing else of the row is read (the rest of it is unmapped).
TEST_P(SimdKernels, SpreadMixesThePixelsEachTapNames) {
    std::mt19937 rng(8008);
    const long page = sysconf(_SC_PAGESIZE);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 700);
        const int count = static_cast<int>(rng() % 1500);
        // Steps of 0 or 1 pixels (spread wider), sometimes up to 3 (shrunk).
        const int maxStep = trial % 3 == 0 ? 3 : 1;
        std::vector<int32_t> first(static_cast<size_t>(count) + 1);
        // At most n - 2, since each tap reads its pixel and the one after it.
        int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(n - 1));
        const int32_t from = at;
        for (int i = 0; i < count; ++i) {
            first[static_cast<size_t>(i)] = at;
            // Positions never go down and stay at n - 2 once there, so the first and last entries
            // bound the pixels used.
            at = std::min<int32_t>(n - 2, at + static_cast<int32_t>(rng() % (maxStep + 1)));
        }
        const int32_t to = count > 0 ? first[static_cast<size_t>(count - 1)] + 1 : from;
        // The row's pixels from..to at the end of a page whose next page is
        // unmapped, the pixels before from in one more page, unmapped too.
        const size_t bytes = static_cast<size_t>(to + 1) * 4;
        // The pixels rounded up to whole pages, plus one closed page behind them and at least one
        // in front. With 4096-byte pages and `to` = 700, 2804 bytes need one page, so three are
        // mapped.
        const size_t pages = (bytes + static_cast<size_t>(page) - 1) / static_cast<size_t>(page) + 2;
        auto* map = static_cast<uint8_t*>(mmap(nullptr, pages * static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(map, MAP_FAILED);
        uint8_t* end = map + (pages - 1) * static_cast<size_t>(page);
        ASSERT_EQ(mprotect(end, static_cast<size_t>(page), PROT_NONE), 0);
        // Placed so that pixel `to` ends exactly where the closed page begins: reading even one
        // pixel further faults.
        const uint32_t* in = reinterpret_cast<const uint32_t*>(end - bytes);
        auto* row = reinterpret_cast<uint32_t*>(end - bytes);
        for (int32_t x = from; x <= to; ++x) row[x] = static_cast<uint32_t>(rng());
        // Protection works on whole pages, so this rounds down to the page holding pixel `from`.
        // Pixels before it on that same page stay readable, and reading them goes unnoticed.
        const uintptr_t firstPage = (reinterpret_cast<uintptr_t>(row + from) / static_cast<uintptr_t>(page)) *
                                    static_cast<uintptr_t>(page);
        if (firstPage > reinterpret_cast<uintptr_t>(map)) {
            ASSERT_EQ(mprotect(map, firstPage - reinterpret_cast<uintptr_t>(map), PROT_NONE), 0);
        }
        std::vector<uint16_t> weights(first.size());
        for (auto& w : weights) w = static_cast<uint16_t>(rng() % 257);
        std::vector<uint32_t> a(first.size()), b(first.size());
        for (int i = 0; i < count; ++i) {
            // Collects each output's two neighbours side by side, which turns the spread into a
            // plain mix. This has to happen while the row is still mapped.
            a[static_cast<size_t>(i)] = in[first[static_cast<size_t>(i)]];
            b[static_cast<size_t>(i)] = in[first[static_cast<size_t>(i)] + 1];
        }
        std::vector<uint32_t> want(first.size(), 0xDEADBEEFu), got = want;
        // The portable mix can serve as the reference because MixMatchesTheByteByByteMix holds it
        // to the byte formula.
        plat::simd::KernelsFor(Variant::Portable)->mix(a.data(), b.data(), weights.data(), want.data(), count);
        kernels->spread(in, first.data(), weights.data(), got.data(), count);
        // Comes before the assertion, which leaves the function when it fails and would otherwise
        // keep the mapping.
        munmap(map, pages * static_cast<size_t>(page));
        ASSERT_EQ(got, want) << count << " outputs over pixels " << from << ".." << to;
    }
}

// The resampler through each variant gives the portable variant's samples,
// mono and stereo, at the game's rates and at others.
TEST_P(SimdKernels, ResamplingGivesThePortableSamples) {
    std::mt19937 rng(6006);
    const Kernels* portable = plat::simd::KernelsFor(Variant::Portable);
    // To 44100 Hz these rates are steps of 2, 4 and the uneven 441/320; the last entry is a clip
    // of only five frames.
    for (const auto& [rate, channels, frames] : std::vector<std::tuple<uint32_t, uint16_t, size_t>>{
             {22050, 1, 9829}, {22050, 2, 3001}, {11025, 1, 700}, {32000, 2, 5000}, {22050, 1, 5}}) {
        std::vector<uint8_t> data(frames * channels * 2);
        // Each pair of bytes is a valid 16-bit sample, so random bytes cover the full range, loud
        // jumps included.
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        plat::WaveFormat format{};
        format.formatTag = 1;
        format.channels = channels;
        format.samplesPerSec = rate;
        format.bitsPerSample = 16;
        format.blockAlign = static_cast<uint16_t>(channels * 2);
        // Depends on the block size set just before: stereo at 22050 Hz has 4-byte frames and
        // 88200 bytes a second.
        format.avgBytesPerSec = rate * format.blockAlign;
        std::vector<int16_t> want;
        std::vector<int16_t> got;
        {
            // ResamplePcm takes no table as an argument, so the variant is chosen by swapping the
            // one in use; the earlier table is kept to be put back.
            const plat::simd::Kernels* before = plat::simd::Use(portable);
            ASSERT_TRUE(plat::ResamplePcm(format, data.data(), data.size(), plat::DeviceFormat{44100, 2}, &want));
            plat::simd::Use(before);
        }
        {
            SimdVariantScope scope(GetParam());
            ASSERT_TRUE(plat::ResamplePcm(format, data.data(), data.size(), plat::DeviceFormat{44100, 2}, &got));
        }
        EXPECT_EQ(got, want) << rate << " Hz, " << channels << " channels";
    }
}

// Widening repeats each pixel `factor` times and writes nothing past the
// row.
TEST_P(SimdKernels, WidenRepeatsEachPixel) {
    std::mt19937 rng(9009);
    for (int factor = 1; factor <= 8; ++factor) {
        for (const int count : {1, 2, 3, 7, 15, 16, 17, 33, 100, 399, 400, 640}) {
            std::vector<uint32_t> in(static_cast<size_t>(count));
            for (uint32_t& p : in) p = static_cast<uint32_t>(rng());
            const size_t n = static_cast<size_t>(count) * factor;
            // The 32 extra pixels keep the fill value, so a vector store that runs over the end of
            // the row is seen.
            std::vector<uint32_t> out(n + 32, 0xDEADBEEFu);
            std::vector<uint32_t> want = out;
            // Integer division names the source pixel: with factor 3, outputs 0 to 2 come from
            // pixel 0 and output 7 from pixel 2.
            for (size_t o = 0; o < n; ++o) want[o] = in[o / static_cast<size_t>(factor)];
            kernels->widen(in.data(), out.data(), count, factor);
            ASSERT_EQ(out, want) << count << " pixels widened " << factor << " times";
        }
    }
}

// Covers the whole variant list, including those this processor lacks, which then appear as
// skipped instead of vanishing from the report.
INSTANTIATE_TEST_SUITE_P(Variants, SimdKernels, ::testing::ValuesIn(plat::simd::kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // no name twice, so variant names have to keep to that.
                             return std::string(plat::simd::VariantName(info.param));
                         });

// ---------------------------------------------------------------------------
// The choice of variant

TEST(SimdChoice, NamesRoundTripAndUnknownNamesAreRefused) {
    for (Variant v : plat::simd::kVariants) EXPECT_EQ(plat::simd::ParseVariant(plat::simd::VariantName(v)), v);
    // Names match exactly: a capital letter or a trailing space is enough to be refused.
    for (const char* bad : {"", "Portable", "avx512", "sse", "fastest", "portable "})
        EXPECT_FALSE(plat::simd::ParseVariant(bad).has_value()) << bad;
}

TEST(SimdChoice, FollowsTheRequestWhenItCanRun) {
    EXPECT_TRUE(plat::simd::Supported(Variant::Portable));
    // Starts as true so that the check below proves Choose clears the flag itself.
    bool rejected = true;
    const Variant best = plat::simd::Choose(nullptr, &rejected);
    EXPECT_FALSE(rejected);
    EXPECT_EQ(plat::simd::Choose("", &rejected), best);
    EXPECT_FALSE(rejected);
    // The fastest: no supported variant comes after it.
    for (Variant v : plat::simd::kVariants) {
        if (plat::simd::Supported(v)) {
            // Relies on the enumerators being declared from slowest to fastest; a new variant has
            // to be put in its place by speed.
            EXPECT_LE(static_cast<int>(v), static_cast<int>(best)) << plat::simd::VariantName(v);
        }
        const Variant got = plat::simd::Choose(plat::simd::VariantName(v), &rejected);
        if (plat::simd::Supported(v)) {
            EXPECT_EQ(got, v);
            EXPECT_FALSE(rejected);
        } else {
            EXPECT_EQ(got, best);
            EXPECT_TRUE(rejected) << plat::simd::VariantName(v);
        }
        // SetUp depends on this, as it takes a null table to mean that the processor lacks the
        // variant.
        EXPECT_EQ(plat::simd::KernelsFor(v) != nullptr, plat::simd::Supported(v));
    }
    EXPECT_EQ(plat::simd::Choose("fastest", &rejected), best);
    EXPECT_TRUE(rejected);
#if defined(__x86_64__) || defined(__EMSCRIPTEN__)
    // SSE2 is part of the x86-64 baseline, so there it may never be reported as missing.
    EXPECT_TRUE(plat::simd::Supported(Variant::Sse2));
#endif
}

TEST(SimdChoice, TheTableInUseIsTheOneAskedForAtStart) {
    // Holds only if tests that ran earlier in this process put the table back after changing it.
    EXPECT_EQ(plat::simd::Active().variant, plat::simd::Choose(std::getenv("PEXA_SIMD"), nullptr));
    const Kernels* portable = plat::simd::KernelsFor(Variant::Portable);
    const Kernels* before = plat::simd::Use(portable);
    EXPECT_EQ(&plat::simd::Active(), portable);
    plat::simd::Use(before);
    EXPECT_EQ(&plat::simd::Active(), before);
    // Null: the program's own choice again.
    plat::simd::Use(portable);
    plat::simd::Use(nullptr);
    EXPECT_EQ(plat::simd::Active().variant, plat::simd::Choose(std::getenv("PEXA_SIMD"), nullptr));
}

// The program itself: a variant it cannot run, or no variant at all, is
// reported once on stderr and the run goes on with its own choice; a
// variant it runs is taken without a word.
TEST(SimdChoice, TheProgramReportsAnUnusableRequestOnce) {
    std::string unsupported;
    for (Variant v : plat::simd::kVariants) {
        // Keeps the last variant that cannot run here; the string stays empty on a machine that
        // runs them all, and that case is then left out.
        if (!plat::simd::Supported(v)) unsupported = plat::simd::VariantName(v);
    }
    std::vector<std::string> values{"nonsense", "portable"};
    if (!unsupported.empty()) values.push_back(unsupported);
    for (const std::string& value : values) {
        const ProgramResult r = RunPexa({"--headless", "--frames", "3", "--nosound", "--data", PEXA_TEST_DATA_DIR},
                                        "", {"PEXA_SIMD=" + value});
        ASSERT_EQ(r.status, 0) << value << ": " << r.err;
        int reports = 0;
        // Each line that names the variable adds 1, so a report repeated on a later frame or from
        // a second place would be counted.
        for (const std::string& line : Lines(r.err)) reports += line.find("PEXA_SIMD") != std::string::npos;
        if (value == "portable") {
            EXPECT_EQ(reports, 0) << r.err;
        } else {
            EXPECT_EQ(reports, 1) << value << ": " << r.err;
            // The expected text stops before the name of the variant taken instead, as that
            // depends on the machine.
            EXPECT_NE(r.err.find("PEXA_SIMD=" + value + " is not available here; using "), std::string::npos) << r.err;
        }
    }
}

}  // namespace
