// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Keyed blits that go through 64-pixel windows over a picture's unkeyed
// pixels: every keyed copy must draw, byte for byte, what the plain
// per-pixel copy draws, and the windows must follow the picture's pixels and
// key as they change.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "support/HeadlessFixture.h"
#include "support/SimdSupport.h"

namespace {

using plat::simd::Variant;
using plat::Surface;

// A picture as bytes, width x height, pitch = width.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> px;
};

enum class Kind { Random, SparseRows, AllKeyed, AllOpaque };

// Bytes of the key range low..high (low when the range is empty).
uint8_t KeyByte(std::mt19937& rng, uint8_t low, uint8_t high) {
    if (low > high) return low;
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(low, high)(rng));
}

// A byte outside low..high (any byte when the range is empty).
uint8_t OpaqueByte(std::mt19937& rng, uint8_t low, uint8_t high) {
    for (;;) {
        const auto v = static_cast<uint8_t>(rng());
        if (low > high || v < low || v > high) return v;
        if (low == 0 && high == 255) return 0;  // everything is keyed: there is no such byte
    }
}

Picture MakePicture(std::mt19937& rng, Kind kind, int w, int h, uint8_t low, uint8_t high) {
    Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
        // SparseRows: whole 64-pixel blocks keyed out, a few unkeyed pixels
        // in the others, often in a row's last partial block.
        const int busy = static_cast<int>(rng() % 3);
        for (int x = 0; x < w; ++x) {
            uint8_t& b = p.px[static_cast<size_t>(y) * w + x];
            bool key = false;
            switch (kind) {
                case Kind::Random:
                    key = rng() % 3 == 0;
                    break;
                case Kind::SparseRows:
                    key = (x / 64) % 3 != busy || rng() % 5 != 0;
                    break;
                case Kind::AllKeyed:
                    key = true;
                    break;
                case Kind::AllOpaque:
                    key = false;
                    break;
            }
            b = key ? KeyByte(rng, low, high) : OpaqueByte(rng, low, high);
        }
    }
    return p;
}

class KeyedWindowsTest : public HeadlessTest, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        if (!plat::simd::Supported(GetParam())) GTEST_SKIP() << WhyNotSupported(GetParam());
        display = MakeDisplay();
        ASSERT_TRUE(display);
        variant_ = std::make_unique<SimdVariantScope>(GetParam());
        // Every blit of whole rows goes through windows, however small or full.
        rule_ = plat::SetKeyedWindowsRule({1, 100});
    }
    void TearDown() override {
        variant_.reset();
        plat::SetKeyedWindowsRule(rule_);
        HeadlessTest::TearDown();
    }

    std::unique_ptr<Surface> FromPicture(const Picture& p) {
        return MakeSurface(*display, p.w, p.h, [&](int x, int y) { return p.px[static_cast<size_t>(y) * p.w + x]; });
    }

    bool GoesByWindows() const { return plat::simd::Active().windows.copy != nullptr; }

    // Blits rect of `src` (whose bytes are `p`, keyed low..high) to (x, y)
    // of `dst`, and the same into `want` with the per-pixel copy; the whole
    // destination must then match.
    void BlitAndCheck(Surface& dst, std::vector<uint8_t>& want, int dw, Surface& src, const Picture& p,
                      uint8_t low, uint8_t high, const RECT& rect, int x, int y, const std::string& what) {
        ASSERT_EQ(dst.BltFast(x, y, src, rect, true), S_OK) << what;
        ReferenceKeyedCopy(want.data() + static_cast<size_t>(y) * dw + x, dw,
                           p.px.data() + static_cast<size_t>(rect.top) * p.w + rect.left, p.w,
                           rect.right - rect.left, rect.bottom - rect.top, low, high);
        ASSERT_EQ(Read(dst), want) << what << " rect " << rect.left << "," << rect.top << "-" << rect.right << ","
                                   << rect.bottom << " at " << x << "," << y;
    }

    std::unique_ptr<plat::Display> display;
    std::unique_ptr<SimdVariantScope> variant_;
    plat::KeyedWindowsRule rule_ = plat::kDefaultKeyedWindowsRule;
};

// Widths 1 to 130 (narrower than a window, one block, two, two and a part),
// the four kinds of picture, random keys (empty ranges and the full range
// included); whole rows (through windows where one fits) and rectangles at
// odd places (by the compare).
TEST_P(KeyedWindowsTest, DrawsWhatThePerPixelCopyDraws) {
    std::mt19937 rng(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int w = 1; w <= 130; ++w) {
        for (Kind kind : {Kind::Random, Kind::SparseRows, Kind::AllKeyed, Kind::AllOpaque}) {
            uint8_t low = static_cast<uint8_t>(pick(0, 255));
            uint8_t high = static_cast<uint8_t>(std::min(255, low + pick(0, 4)));
            switch (w % 9) {
                case 0: std::swap(low, high); break;      // low above high (or equal): as good as no key
                case 1: low = 0; high = 255; break;       // everything keyed out
                case 2: low = high = 0; break;            // the game's key
                default: break;
            }
            const Picture p = MakePicture(rng, kind, w, pick(1, 9), low, high);
            auto src = FromPicture(p);
            src->SetColorKey(low, high);
            const int dw = w + pick(1, 70);
            const int dh = p.h + pick(0, 4);
            std::vector<uint8_t> want(static_cast<size_t>(dw) * dh);
            for (auto& b : want) b = static_cast<uint8_t>(rng());
            auto dst = MakeSurface(*display, dw, dh, [&](int x, int y) { return want[static_cast<size_t>(y) * dw + x]; });
            const std::string what = "width " + std::to_string(w) + " kind " + std::to_string(int(kind)) + " key " +
                                     std::to_string(low) + ".." + std::to_string(high);
            for (int blit = 0; blit < 6; ++blit) {
                const int top = pick(0, p.h - 1);
                const int bottom = pick(top + 1, p.h);
                RECT rect{0, top, w, bottom};
                if (blit % 2 == 1) {
                    rect.left = pick(0, w - 1);
                    rect.right = pick(rect.left + 1, w);
                }
                const int x = pick(0, dw - (rect.right - rect.left));
                const int y = pick(0, dh - (rect.bottom - rect.top));
                BlitAndCheck(*dst, want, dw, *src, p, low, high, rect, x, y, what);
                if (GoesByWindows() && blit % 2 == 0) {
                    // Whole rows went through windows, unless nothing is keyed out or no window fits.
                    const bool some = std::any_of(p.px.begin() + top * w, p.px.begin() + bottom * w,
                                                  [&](uint8_t b) { return b < low || b > high; });
                    const size_t windows = src->Memory()->KeyedWindowCount();
                    if (low > high || w < 64) {
                        EXPECT_EQ(windows, 0u) << what;
                    } else if (some) {
                        EXPECT_GT(windows, 0u) << what;
                    }
                }
            }
        }
    }
}

// With the rule as the program has it: a large sparse picture (a bomb
// flame's size) goes through windows, a busy one (two thirds of its pixels
// unkeyed) by the compare, and both draw what the per-pixel copy draws.
TEST_P(KeyedWindowsTest, TheDefaultRuleDrawsTheSame) {
    plat::SetKeyedWindowsRule(plat::kDefaultKeyedWindowsRule);
    std::mt19937 rng(5);
    for (Kind kind : {Kind::SparseRows, Kind::Random}) {
        const Picture p = MakePicture(rng, kind, 400, 96, 0, 0);
        auto src = FromPicture(p);
        src->SetColorKey(0, 0);
        std::vector<uint8_t> want(640 * 100, 7);
        auto dst = MakeSurface(*display, 640, 100, [](int, int) { return 7; });
        BlitAndCheck(*dst, want, 640, *src, p, 0, 0, RECT{0, 0, 400, 96}, 48, 3, "whole picture");
        BlitAndCheck(*dst, want, 640, *src, p, 0, 0, RECT{0, 10, 400, 90}, 49, 1, "some rows");
        if (GoesByWindows()) {
            EXPECT_EQ(src->Memory()->KeyedWindowCount() > 0, kind == Kind::SparseRows);
        }
    }
}

// The windows are found again after the pixels change (locked and written,
// drawn into by a blit, restored after a loss) and after the key changes;
// and each destination pitch gets its own places.
TEST_P(KeyedWindowsTest, FollowsThePictureAsItChanges) {
    std::mt19937 rng(77);
    Picture p = MakePicture(rng, Kind::SparseRows, 130, 6, 0, 0);
    auto src = FromPicture(p);
    src->SetColorKey(0, 0);
    uint8_t low = 0;
    uint8_t high = 0;
    const RECT rows{0, 1, 130, 6};
    auto check = [&](const std::string& what) {
        for (int dw : {140, 200}) {
            std::vector<uint8_t> want(static_cast<size_t>(dw) * 8, 9);
            auto dst = MakeSurface(*display, dw, 8, [](int, int) { return 9; });
            BlitAndCheck(*dst, want, dw, *src, p, low, high, rows, 3, 1, what);
        }
    };
    check("first");

    // Written through a lock: a keyed-out block gets pixels, a busy one loses them.
    plat::LockedRect r;
    ASSERT_EQ(src->Lock(&r), S_OK);
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            uint8_t& b = p.px[static_cast<size_t>(y) * p.w + x];
            b = b == 0 ? static_cast<uint8_t>(x % 2 == 0 ? 0 : 40 + y) : 0;
            r.bits[y * r.pitch + x] = b;
        }
    }
    src->Unlock();
    check("after a lock");

    low = 40;
    high = 42;
    src->SetColorKey(low, high);
    check("after the key changed");

    auto patch = MakeSurface(*display, 64, 2, [](int x, int) { return x % 3 == 0 ? 41 : 200; });
    ASSERT_EQ(src->BltFast(64, 3, *patch, RECT{0, 0, 64, 2}, false), S_OK);
    for (int y = 3; y < 5; ++y) {
        for (int x = 64; x < 128; ++x) p.px[static_cast<size_t>(y) * p.w + x] = (x - 64) % 3 == 0 ? 41 : 200;
    }
    check("after a blit into it");

    headless->LoseSurfaces();
    ASSERT_EQ(src->Restore(), S_OK);
    check("after a restore");

    src->SetColorKey(2, 1);  // nothing keyed out
    low = 2;
    high = 1;
    check("with an empty key range");
}

// Tall rectangles that are not whole rows draw only their rows holding
// unkeyed pixels, as found at their first blit: many rectangles (more than
// are kept), pictures whose first and last rows are keyed out, and the same
// rectangles again after the pixels and then the key changed.
TEST_P(KeyedWindowsTest, TallRectanglesFollowThePicture) {
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Picture p{150, 130, std::vector<uint8_t>(150 * 130)};
    auto fill = [&](int keyedTop, int keyedBottom) {
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                const bool keyed = y < keyedTop || y >= p.h - keyedBottom || rng() % 4 != 0;
                p.px[static_cast<size_t>(y) * p.w + x] = keyed ? 0 : static_cast<uint8_t>(1 + rng() % 255);
            }
        }
    };
    fill(30, 25);
    auto src = FromPicture(p);
    src->SetColorKey(0, 0);
    uint8_t low = 0;
    uint8_t high = 0;
    std::vector<RECT> rects;
    for (int i = 0; i < 60; ++i) {
        const int left = pick(0, 100);
        const int top = pick(0, 80);
        rects.push_back(RECT{left, top, pick(left + 1, std::min(p.w, left + 80)), pick(top + 48, p.h)});
    }
    rects.push_back(RECT{0, 0, 63, 130});
    rects.push_back(RECT{1, 40, 150, 90});  // rows 40 .. 89 all hold unkeyed pixels
    auto round = [&](const std::string& what) {
        std::vector<uint8_t> want(200 * 140, 3);
        auto dst = MakeSurface(*display, 200, 140, [](int, int) { return 3; });
        for (int twice = 0; twice < 2; ++twice) {
            for (const RECT& r : rects) {
                BlitAndCheck(*dst, want, 200, *src, p, low, high, r, pick(0, 200 - (r.right - r.left)),
                             pick(0, 140 - (r.bottom - r.top)), what);
            }
        }
    };
    round("first");

    fill(0, 0);  // the keyed-out rows get pixels
    plat::LockedRect locked;
    ASSERT_EQ(src->Lock(&locked), S_OK);
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) locked.bits[y * locked.pitch + x] = p.px[static_cast<size_t>(y) * p.w + x];
    }
    src->Unlock();
    round("after a lock");

    // Key the bottom rows' pixels out by the key's range: the rows change again.
    low = 200;
    high = 255;
    src->SetColorKey(low, high);
    for (int y = 100; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            uint8_t& b = p.px[static_cast<size_t>(y) * p.w + x];
            if (b != 0) b = static_cast<uint8_t>(200 + b % 56);
        }
    }
    ASSERT_EQ(src->Lock(&locked), S_OK);
    for (int y = 100; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) locked.bits[y * locked.pitch + x] = p.px[static_cast<size_t>(y) * p.w + x];
    }
    src->Unlock();
    round("after the key changed");
}

// The primary's visible surface as a keyed source: a flip hands it other
// pixels, and the next keyed blit must see them.
TEST_P(KeyedWindowsTest, FollowsThePrimaryAcrossFlips) {
    ASSERT_EQ(display->SetCooperativeLevel(nullptr), S_OK);
    std::unique_ptr<plat::PrimarySurface> primary;
    ASSERT_EQ(display->CreatePrimarySurface(&primary), S_OK);
    Surface* back = nullptr;
    ASSERT_EQ(primary->GetBackBuffer(&back), S_OK);
    primary->SetColorKey(0, 0);
    std::mt19937 rng(3);
    for (int frame = 0; frame < 3; ++frame) {
        const Picture p = MakePicture(rng, frame == 1 ? Kind::Random : Kind::SparseRows, 640, 480, 0, 0);
        auto picture = FromPicture(p);
        ASSERT_EQ(back->BltFast(0, 0, *picture, RECT{0, 0, 640, 480}, false), S_OK);
        ASSERT_EQ(primary->Flip(), S_OK);
        std::vector<uint8_t> want(640 * 200, 5);
        auto dst = MakeSurface(*display, 640, 200, [](int, int) { return 5; });
        BlitAndCheck(*dst, want, 640, *primary, p, 0, 0, RECT{0, 100, 640, 300}, 0, 0,
                     "frame " + std::to_string(frame));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, KeyedWindowsTest, ::testing::ValuesIn(plat::simd::kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return std::string(plat::simd::VariantName(info.param));
                         });

}  // namespace
