// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-to-32-bit conversion: every variant this processor runs gives the
// very pixels of a plain table lookup, on random frames and palettes, odd
// widths and pitches, and writes nothing outside its rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/convert.h"
#include "platform/simd/simd.h"

namespace {

using plat::simd::ConvertFunction;
using plat::simd::Variant;

// The variant's conversion; null where the processor does not run it.
ConvertFunction ConvertOf(Variant v) {
    const plat::simd::Kernels* k = plat::simd::KernelsFor(v);
    return k != nullptr ? k->convert : nullptr;
}

constexpr uint32_t kGuard = 0xDEADBEEFu;

struct Frame {
    int width;
    int height;
    ptrdiff_t srcPitch;     // bytes
    ptrdiff_t dstPitchPx;   // 32-bit pixels
};

// A frame of random indexes, a destination full of guard words, the result
// of one variant, and the plain lookup to hold it against.
struct Case {
    Case(const Frame& f, std::mt19937& rng) : frame(f) {
        src.resize(static_cast<size_t>(f.srcPitch) * f.height + 1);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        for (auto& e : lut) e = static_cast<uint32_t>(rng());
    }
    std::vector<uint32_t> Run(ConvertFunction fn) const {
        std::vector<uint32_t> dst(static_cast<size_t>(frame.dstPitchPx) * frame.height + 16, kGuard);
        fn(dst.data() + 8, frame.dstPitchPx * 4, src.data(), frame.srcPitch, frame.width, frame.height, lut);
        return dst;
    }
    std::vector<uint32_t> Want() const {
        std::vector<uint32_t> dst(static_cast<size_t>(frame.dstPitchPx) * frame.height + 16, kGuard);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                dst[8 + y * frame.dstPitchPx + x] = lut[src[y * frame.srcPitch + x]];
        return dst;
    }
    Frame frame;
    std::vector<uint8_t> src;
    uint32_t lut[256];
};

std::string Describe(Variant v, const Frame& f) {
    return std::string(plat::simd::VariantName(v)) + " " + std::to_string(f.width) + "x" +
           std::to_string(f.height) + " pitches " + std::to_string(f.srcPitch) + "/" +
           std::to_string(f.dstPitchPx);
}

// The first word that differs, as "at N: want X got Y".
std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (want[i] != got[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "at %zu: want %08x got %08x", i, want[i], got[i]);
            return text;
        }
    }
    return want.size() == got.size() ? "" : "sizes differ";
}

TEST(ConvertTest, EveryVariantMatchesThePlainLookup) {
    const Frame frames[] = {
        {640, 480, 640, 640},  // the screen, as the SDL texture takes it
        {640, 480, 656, 704},  // padded rows on both sides
        {1, 7, 1, 1},          {1, 3, 5, 3},       {15, 9, 17, 15},    {63, 5, 63, 64},
        {64, 4, 64, 64},       {65, 3, 80, 65},    {127, 2, 130, 128}, {641, 4, 643, 641},
        {200, 1, 200, 200},    {3, 200, 7, 5},
    };
    std::mt19937 rng(1234);
    int ran = 0;
    for (const Frame& f : frames) {
        for (int round = 0; round < 3; ++round) {
            const Case c(f, rng);
            const auto want = c.Want();
            for (Variant v : plat::simd::kVariants) {
                const ConvertFunction fn = ConvertOf(v);
                if (fn == nullptr) continue;
                ASSERT_EQ(FirstDifference(want, c.Run(fn)), "") << Describe(v, f);
                ++ran;
            }
        }
    }
    EXPECT_GT(ran, 0);
}

// Every index reaches its own entry: the split at 128 and the top byte (the
// alpha the SDL texture takes) included, with the top byte the same in every
// entry and with it differing.
TEST(ConvertTest, EveryIndexMapsToItsEntry) {
    std::vector<uint8_t> src(256 * 2);
    for (int i = 0; i < 256; ++i) {
        src[i] = static_cast<uint8_t>(i);
        src[256 + i] = static_cast<uint8_t>(255 - i);
    }
    uint32_t opaque[256];
    uint32_t mixed[256];
    for (int i = 0; i < 256; ++i) {
        opaque[i] = 0xFF000000u | static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(255 - i) << 8 |
                    static_cast<uint32_t>(i * 7 & 0xFF);
        mixed[i] = opaque[i] ^ static_cast<uint32_t>(i) << 24;
    }
    for (const uint32_t* lut : {opaque, mixed}) {
        for (Variant v : plat::simd::kVariants) {
            const ConvertFunction fn = ConvertOf(v);
            if (fn == nullptr) continue;
            std::vector<uint32_t> dst(256 * 2, 0);
            fn(dst.data(), 256 * 4, src.data(), 256, 256, 2, lut);
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(dst[i], lut[i]) << plat::simd::VariantName(v) << " index " << i;
                ASSERT_EQ(dst[256 + i], lut[255 - i]) << plat::simd::VariantName(v) << " index " << 255 - i;
            }
        }
    }
}

TEST(ConvertTest, EmptyFramesWriteNothing) {
    const uint8_t src[4] = {1, 2, 3, 4};
    uint32_t lut[256] = {};
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {-1, 3}, {3, -1}}) {
        uint32_t dst[4] = {kGuard, kGuard, kGuard, kGuard};
        plat::ConvertIndexed(dst, 16, src, 4, w, h, lut);
        for (uint32_t word : dst) EXPECT_EQ(word, kGuard) << w << "x" << h;
    }
}

}  // namespace
