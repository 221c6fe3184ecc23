// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Surfaces and blits of the headless backend (the same code backs SDL).
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "support/HeadlessFixture.h"
#include "support/SimdSupport.h"
#include "platform/surface.h"

namespace {

using plat::Surface;

// Fixture for the surface tests: the base class is set up first, then a display is made for each
// test. Surfaces are locals of the test body, so they are gone before the display member is. The
// keyed, refused and primary fixtures build on it and call this SetUp before their own steps.
class SurfaceTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        display = MakeDisplay();
        ASSERT_TRUE(display);
    }
    std::unique_ptr<plat::Display> display;
};

// A value that tells where a pixel came from: (3, 2) gives 1 + 3 + 32 = 36. In an 8 x 8 picture
// the values 1 to 120 are all different and never 0, so a copied pixel stands out on a cleared
// surface. Wider pictures repeat values, since (16, 0) and (0, 1) both give 17.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(1 + x + 16 * y); }

TEST_F(SurfaceTest, LockGivesRowsOfPitchBytesAtLeastWidth) {
    // Odd widths and widths on both sides of 16, because the pitch may be larger than the width.
    // Callers may count on no more than pitch >= width and must step rows by the pitch.
    for (int w : {1, 3, 16, 17, 30, 640}) {
        std::unique_ptr<Surface> s;
        ASSERT_EQ(display->CreateSurface(w, 5, &s), S_OK) << w;
        plat::LockedRect r;
        ASSERT_EQ(s->Lock(&r), S_OK);
        EXPECT_EQ(r.width, w);
        EXPECT_EQ(r.height, 5);
        EXPECT_GE(r.pitch, w);
        // A new surface is all index 0.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < w; ++x) ASSERT_EQ(r.bits[y * r.pitch + x], 0);
        }
        s->Unlock();
    }
}

TEST_F(SurfaceTest, CreateRefusesBadSizes) {
    // Zero and negative sides, then sizes whose area is the trouble: 100000 x 100000 is
    // 10,000,000,000, which cut to 32 bits becomes 1,410,065,408, still positive, so a check of
    // the sign alone would let it through.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {-1, 5}, {5, INT_MIN}, {INT_MAX, INT_MAX},
                                                        {100000, 100000}}) {
        std::unique_ptr<Surface> s;
        EXPECT_TRUE(FAILED(display->CreateSurface(w, h, &s))) << w << "x" << h;
        // A refused creation leaves the caller's pointer empty as well as returning a failure.
        EXPECT_FALSE(s);
    }
}

TEST_F(SurfaceTest, LockedSurfaceIsBusy) {
    auto s = MakeSurface(*display, 8, 8, Pattern);
    auto d = MakeSurface(*display, 8, 8, [](int, int) { return 0; });
    plat::LockedRect r;
    ASSERT_EQ(s->Lock(&r), S_OK);
    plat::LockedRect again;
    // A second lock is refused while the first is held, and it takes nothing: the single Unlock
    // below is enough to free the surface.
    EXPECT_EQ(s->Lock(&again), DDERR_SURFACEBUSY);
    // Only the source is locked here; that alone refuses the blit, though the destination is free.
    EXPECT_EQ(d->BltFast(0, 0, *s, RECT{0, 0, 8, 8}, false), DDERR_SURFACEBUSY);
    s->Unlock();
    EXPECT_EQ(d->BltFast(0, 0, *s, RECT{0, 0, 8, 8}, false), S_OK);
}

TEST_F(SurfaceTest, OpaqueBlitCopiesExactlyTheRectangle) {
    auto src = MakeSurface(*display, 20, 12, Pattern);
    auto dst = MakeSurface(*display, 40, 30, [](int, int) { return 0xEE; });
    // Right and bottom are exclusive: the rectangle is 17 - 3 = 14 wide and 9 - 2 = 7 high, so it
    // covers x 10 to 23 and y 20 to 26 of the destination.
    ASSERT_EQ(dst->BltFast(10, 20, *src, RECT{3, 2, 17, 9}, false), S_OK);
    const auto px = Read(*dst);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 24 && y >= 20 && y < 27;
            // Maps a destination pixel back to its source: (10, 20) must hold Pattern(3, 2) = 36.
            // The largest value in this source is 196, so 0xEE can only be an untouched pixel.
            const uint8_t want = inside ? Pattern(x - 10 + 3, y - 20 + 2) : 0xEE;
            ASSERT_EQ(px[y * 40 + x], want) << x << "," << y;
        }
    }
}

TEST_F(SurfaceTest, BlitReachingTheEdgesExactlyIsAllowed) {
    auto src = MakeSurface(*display, 8, 8, Pattern);
    auto dst = MakeSurface(*display, 16, 16, [](int, int) { return 0; });
    // 8 + 8 = 16 is just the destination's size, so the blit fits; the bounds check must let
    // equality through.
    EXPECT_EQ(dst->BltFast(8, 8, *src, RECT{0, 0, 8, 8}, false), S_OK);
    EXPECT_EQ(Read(*dst)[15 * 16 + 15], Pattern(7, 7));
}

// Every byte of a keyed blit against a plain reference, for widths that hit
// the block loop, its tail and the short-row path.
TEST_F(SurfaceTest, KeyedBlitMatchesReferenceForAllWidths) {
    // A fixed seed makes mt19937 give the same bytes in each run, so a failing width can be
    // reproduced.
    std::mt19937 rng(7);
    for (int w = 1; w <= 70; ++w) {
        // A single index, a narrow range, a range that ends at the top of a byte, and the full
        // range, with which nothing at all may be drawn.
        for (auto [low, high] : std::vector<std::pair<uint8_t, uint8_t>>{{0, 0}, {3, 5}, {250, 255}, {0, 255}}) {
            std::vector<uint8_t> s(static_cast<size_t>(w) * 3);
            // About one byte in eight is forced to the low key value. Plain random bytes would hit
            // a single-index key only once in 256, leaving the narrow rows with hardly a hole to
            // test.
            for (auto& b : s) b = static_cast<uint8_t>(rng() % 8 == 0 ? low : rng());
            auto src = MakeSurface(*display, w, 3, [&](int x, int y) { return s[y * w + x]; });
            // Two columns wider than the picture, which is drawn at x = 1: columns 0 and w + 1 are
            // guards that show a write beside the row.
            auto dst = MakeSurface(*display, w + 2, 3, [](int x, int y) { return 100 + x + y; });
            src->SetColorKey(low, high);
            ASSERT_EQ(dst->BltFast(1, 0, *src, RECT{0, 0, w, 3}, true), S_OK);
            const auto px = Read(*dst);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < w + 2; ++x) {
                    uint8_t want = static_cast<uint8_t>(100 + x + y);
                    if (x >= 1 && x <= w) {
                        const uint8_t v = s[y * w + x - 1];
                        // Both ends of the key belong to it: with 3..5 the values 3, 4 and 5 are
                        // left out, while 2 and 6 are drawn.
                        if (v < low || v > high) want = v;
                    }
                    ASSERT_EQ(px[y * (w + 2) + x], want) << "w " << w << " key " << int(low) << ".." << int(high)
                                                        << " at " << x << "," << y;
                }
            }
        }
    }
}

// Blits with every vector variant the processor runs must give, byte for
// byte, what the plain per-pixel copy gives: pictures of random bytes (short
// runs) and of long runs across 64-pixel blocks, random key ranges (low
// above high included), random rectangles and places.
class KeyedVariantTest : public SurfaceTest, public ::testing::WithParamInterface<plat::simd::Variant> {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is;
        // variant_ is then null and resetting it does nothing.
        if (!plat::simd::Supported(GetParam())) GTEST_SKIP() << WhyNotSupported(GetParam());
        variant_ = std::make_unique<SimdVariantScope>(GetParam());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the variant scope ends before the base fixture is
        // torn down.
        variant_.reset();
        SurfaceTest::TearDown();
    }
    std::unique_ptr<SimdVariantScope> variant_;
};

TEST_P(KeyedVariantTest, KeyedBlitMatchesThePerPixelCopy) {
    std::mt19937 rng(99);
    // Both ends are included, and lo must not be above hi, which the distribution does not allow.
    // The generator's sequence is fixed by the standard but the distribution's is not, so another
    // standard library may draw other pictures from the same seed.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        // The first 70 rounds go through the picture widths 1 to 70 one by one; the later ones
        // draw widths up to 300.
        const int w = round < 70 ? round + 1 : pick(1, 300);
        const int h = pick(1, 12);
        uint8_t low = static_cast<uint8_t>(pick(0, 255));
        // Every seventh round draws high independently, so it may fall below low. Otherwise the
        // range is one to four values wide and stops at 255: low 254 with 3 added gives 254..255.
        uint8_t high = static_cast<uint8_t>(round % 7 == 0 ? pick(0, 255) : std::min(255, low + pick(0, 3)));
        if (round % 11 == 0) low = high = 0;
        const bool longRuns = round % 2 == 1;
        std::vector<uint8_t> pic(static_cast<size_t>(w) * h);
        // The inner loop advances i, so the outer one has no step of its own; a run is at least 1
        // long, so it always ends.
        for (size_t i = 0; i < pic.size();) {
            const size_t run = longRuns ? static_cast<size_t>(pick(1, 150)) : 1;
            const bool key = pick(0, 2) == 0;
            // When high is below low, max(low, high) keeps the bounds in order and the run is
            // filled with low, which such a key must still draw. The bytes of the other runs are
            // random and may fall inside the key by chance.
            for (size_t k = 0; k < run && i < pic.size(); ++k, ++i)
                pic[i] = key ? static_cast<uint8_t>(pick(low, std::max(low, high))) : static_cast<uint8_t>(rng());
        }
        auto src = MakeSurface(*display, w, h, [&](int x, int y) { return pic[y * w + x]; });
        src->SetColorKey(low, high);
        // The destination is often wider than the picture, so the two row strides differ and
        // mixing them up would show.
        const int dw = w + pick(0, 40);
        const int dh = h + pick(0, 5);
        std::vector<uint8_t> want(static_cast<size_t>(dw) * dh);
        // These random bytes are both the destination's first contents and the expected picture,
        // which the reference copy then updates after each blit.
        for (auto& b : want) b = static_cast<uint8_t>(rng());
        auto dst = MakeSurface(*display, dw, dh, [&](int x, int y) { return want[y * dw + x]; });
        // The four blits go on top of each other without a refill, so later ones draw over the
        // results of earlier ones.
        for (int blit = 0; blit < 4; ++blit) {
            const int left = pick(0, w - 1);
            const int top = pick(0, h - 1);
            // Right and bottom are drawn from at least one past left and top, so the rectangle is
            // never empty and stays inside the picture.
            const RECT rect{left, top, pick(left + 1, w), pick(top + 1, h)};
            // The largest x still leaves room for the rectangle's width, so each blit is a valid
            // one and must return S_OK.
            const int x = pick(0, dw - (rect.right - rect.left));
            const int y = pick(0, dh - (rect.bottom - rect.top));
            ASSERT_EQ(dst->BltFast(x, y, *src, rect, true), S_OK);
            // Each pointer starts at the rectangle's first pixel and is followed by its own
            // stride: dw for the expected picture, w for the source.
            ReferenceKeyedCopy(want.data() + y * dw + x, dw, pic.data() + rect.top * w + rect.left, w,
                               rect.right - rect.left, rect.bottom - rect.top, low, high);
            // The whole destination is compared, so a pixel changed outside the rectangle fails
            // too.
            ASSERT_EQ(Read(*dst), want) << "round " << round << " picture " << w << "x" << h << " key "
                                        << int(low) << ".." << int(high) << " rect " << rect.left << ","
                                        << rect.top << "-" << rect.right << "," << rect.bottom << " at " << x
                                        << "," << y;
        }
    }
}

// Opaque blits with each variant's copy: exactly the rectangle, whatever its
// width against the 64-byte blocks, and nothing beside it (the copy loads
// past a row's end, never stores there).
TEST_P(KeyedVariantTest, OpaqueBlitCopiesExactlyTheRectangle) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        // Picture widths 1 to 130 in turn, then random ones up to 450. The rectangle is a random
        // part of the picture, so the width actually copied may be smaller.
        const int w = round < 130 ? round + 1 : pick(1, 450);
        const int h = pick(1, 6);
        std::vector<uint8_t> pic(static_cast<size_t>(w) * h);
        for (auto& b : pic) b = static_cast<uint8_t>(rng());
        auto src = MakeSurface(*display, w, h, [&](int x, int y) { return pic[y * w + x]; });
        src->SetColorKey(0, 0);  // a key, but the blit is not keyed
        const int dw = w + pick(0, 70);
        const int dh = h + pick(0, 3);
        std::vector<uint8_t> want(static_cast<size_t>(dw) * dh);
        for (auto& b : want) b = static_cast<uint8_t>(rng());
        auto dst = MakeSurface(*display, dw, dh, [&](int x, int y) { return want[y * dw + x]; });
        const int left = pick(0, w - 1);
        const int top = pick(0, h - 1);
        const RECT rect{left, top, pick(left + 1, w), pick(top + 1, h)};
        const int x = pick(0, dw - (rect.right - rect.left));
        const int y = pick(0, dh - (rect.bottom - rect.top));
        ASSERT_EQ(plat::Blit(*dst, x, y, *src, rect, false), S_OK);
        plat::CopyRect(want.data() + y * dw + x, dw, pic.data() + rect.top * w + rect.left, w,
                       rect.right - rect.left, rect.bottom - rect.top);
        // With up to 70 spare columns, a store past the end of a row changes random bytes that the
        // expected picture still has, and the comparison finds it.
        ASSERT_EQ(Read(*dst), want) << "round " << round << " rect " << rect.left << "," << rect.top << "-"
                                    << rect.right << "," << rect.bottom << " at " << x << "," << y;
    }
}

// A keyed blit within one surface takes the source as it was before.
TEST_P(KeyedVariantTest, KeyedBlitWithinOneSurface) {
    // The row is 0 1 2 0 4 5 0 7. Moved right by one, places 1, 4 and 7 meet a key pixel and keep
    // 1, 4 and 7; the others take 1, 2, 4 and 5. A copy going left to right in place would put 1
    // at index 3, because index 2 has already been overwritten.
    auto s = MakeSurface(*display, 8, 1, [](int x, int) { return x % 3 == 0 ? 0 : x; });
    s->SetColorKey(0, 0);
    ASSERT_EQ(s->BltFast(1, 0, *s, RECT{0, 0, 7, 1}, true), S_OK);
    EXPECT_EQ(Read(*s), (std::vector<uint8_t>{0, 1, 1, 2, 4, 4, 5, 7}));
}

// Runs each TEST_P above once per entry of kVariants, named after the variant; those the processor
// can't run are reported as skipped by SetUp.
INSTANTIATE_TEST_SUITE_P(Variants, KeyedVariantTest, ::testing::ValuesIn(plat::simd::kVariants),
                         [](const ::testing::TestParamInfo<plat::simd::Variant>& info) {
                             return std::string(plat::simd::VariantName(info.param));
                         });

// A keyed blit sees the picture's pixels and key as they are now.
TEST_F(SurfaceTest, KeyedBlitSeesPixelsAndKeyAsTheyAreNow) {
    auto src = MakeSurface(*display, 6, 1, [](int x, int) { return x % 2 == 0 ? 0 : 9; });
    src->SetColorKey(0, 0);
    // Each call draws onto a fresh row of 5s, a value the source never holds, so a 5 in the result
    // marks a pixel left out by the key. EXPECT is used because ASSERT cannot return from a lambda
    // that gives back a value.
    auto blit = [&](Surface& from) {
        auto dst = MakeSurface(*display, 6, 1, [](int, int) { return 5; });
        EXPECT_EQ(dst->BltFast(0, 0, from, RECT{0, 0, 6, 1}, true), S_OK);
        return Read(*dst);
    };
    // This blit comes before any change, so anything kept from it and wrongly reused would show in
    // the results below.
    EXPECT_EQ(blit(*src), (std::vector<uint8_t>{5, 9, 5, 9, 5, 9}));

    plat::LockedRect r;
    ASSERT_EQ(src->Lock(&r), S_OK);
    // The source becomes 7 0 0 9 0 9: the first pixel stops being a hole and the second becomes
    // one.
    r.bits[0] = 7;
    r.bits[1] = 0;
    src->Unlock();
    EXPECT_EQ(blit(*src), (std::vector<uint8_t>{7, 5, 5, 9, 5, 9}));

    // With the key moved to 9 the zeros are drawn and the two 9s become holes, though no pixel has
    // changed.
    src->SetColorKey(9, 9);
    EXPECT_EQ(blit(*src), (std::vector<uint8_t>{7, 0, 0, 5, 0, 5}));

    // Drawn into by a blit.
    auto patch = MakeSurface(*display, 2, 1, [](int, int) { return 3; });
    // The patch replaces the last two pixels, one of them a 9 that the key left out, so the source
    // is now 7 0 0 9 3 3.
    ASSERT_EQ(src->BltFast(4, 0, *patch, RECT{0, 0, 2, 1}, false), S_OK);
    EXPECT_EQ(blit(*src), (std::vector<uint8_t>{7, 0, 0, 5, 3, 3}));

    // Restored after a loss, the pixels are as they were.
    headless->LoseSurfaces();
    // Only the source is restored: the patch is not used again and blit makes its destination
    // after the loss. The key is still 9..9 afterwards, as the 5 at index 3 shows.
    ASSERT_EQ(src->Restore(), S_OK);
    EXPECT_EQ(blit(*src), (std::vector<uint8_t>{7, 0, 0, 5, 3, 3}));
}

TEST_F(SurfaceTest, KeyedBlitFromThePrimary) {
    ASSERT_EQ(display->SetCooperativeLevel(nullptr), S_OK);
    std::unique_ptr<plat::PrimarySurface> primary;
    ASSERT_EQ(display->CreatePrimarySurface(&primary), S_OK);
    auto picture = MakeSurface(*display, 8, 1, [](int x, int) { return x < 4 ? 0 : 6; });
    // Makes the first row of the primary 0 0 0 0 6 6 6 6.
    ASSERT_EQ(primary->BltFast(0, 0, *picture, RECT{0, 0, 8, 1}, false), S_OK);
    primary->SetColorKey(0, 0);
    auto dst = MakeSurface(*display, 8, 1, [](int, int) { return 2; });
    // Columns 2 to 6 are 0 0 6 6 6. The first two destination pixels stay 2 because of the key,
    // the last three because the rectangle is only five wide.
    ASSERT_EQ(dst->BltFast(0, 0, *primary, RECT{2, 0, 7, 1}, true), S_OK);
    EXPECT_EQ(Read(*dst), (std::vector<uint8_t>{2, 2, 6, 6, 6, 2, 2, 2}));
}

TEST_F(SurfaceTest, KeyOnlyAppliesWhenAskedAndSet) {
    auto keyed = MakeSurface(*display, 4, 1, [](int x, int) { return x % 2 == 0 ? 0 : 9; });
    keyed->SetColorKey(0, 0);
    auto plain = MakeSurface(*display, 4, 1, [](int x, int) { return x % 2 == 0 ? 0 : 9; });
    struct Case {
        Surface* src;
        bool keyed;
        std::vector<uint8_t> want;
    };
    // Both conditions are needed. An unkeyed blit copies the zeros despite the key, and so does a
    // keyed blit from a surface that was never given one: having no key is not the same as having
    // the key 0..0.
    for (const Case& c : {Case{keyed.get(), true, {5, 9, 5, 9}}, Case{keyed.get(), false, {0, 9, 0, 9}},
                          Case{plain.get(), true, {0, 9, 0, 9}}}) {
        auto dst = MakeSurface(*display, 4, 1, [](int, int) { return 5; });
        ASSERT_EQ(dst->BltFast(0, 0, *c.src, RECT{0, 0, 4, 1}, c.keyed), S_OK);
        EXPECT_EQ(Read(*dst), c.want);
    }
}

TEST_F(SurfaceTest, KeyRangeWithLowAboveHighLeavesNothingOut) {
    auto src = MakeSurface(*display, 3, 1, [](int x, int) { return x; });
    // No value is both at least 2 and at most 1, so nothing is in the range and 0, 1 and 2 are all
    // drawn.
    src->SetColorKey(2, 1);
    auto dst = MakeSurface(*display, 3, 1, [](int, int) { return 7; });
    ASSERT_EQ(dst->BltFast(0, 0, *src, RECT{0, 0, 3, 1}, true), S_OK);
    EXPECT_EQ(Read(*dst), (std::vector<uint8_t>{0, 1, 2}));
}

// One blit that must be refused: x and y are the place in the destination, rect the part of the
// source. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct RefusedCase {
    const char* name;
    int32_t x, y;
    RECT rect;
};
// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedBlitTest : public SurfaceTest, public ::testing::WithParamInterface<RefusedCase> {};

// Source 32 x 24, destination 64 x 48.
TEST_P(RefusedBlitTest, DrawsNothingAndSaysInvalidRect) {
    const RefusedCase& c = GetParam();
    auto src = MakeSurface(*display, 32, 24, Pattern);
    auto dst = MakeSurface(*display, 64, 48, [](int, int) { return 0xAB; });
    const auto before = Read(*dst);
    // Both kinds of blit must refuse alike, and the whole destination must stay as it was: a bad
    // rectangle is not clipped and drawn in part.
    for (bool keyed : {false, true}) {
        EXPECT_EQ(dst->BltFast(c.x, c.y, *src, c.rect, keyed), DDERR_INVALIDRECT);
        EXPECT_EQ(Read(*dst), before);
    }
}

// Most cases go just past one limit: 61 + 4 = 65 against a width of 64, 45 + 4 = 49 against a
// height of 48. The INT_MAX and INT_MIN cases are for 32-bit sums: INT_MAX - 1 + 4 would wrap to a
// negative number and seem to fit, and INT_MAX - INT_MIN would wrap to -1.
INSTANTIATE_TEST_SUITE_P(
    Rects, RefusedBlitTest,
    ::testing::Values(RefusedCase{"ZeroWidth", 0, 0, {5, 0, 5, 10}}, RefusedCase{"ZeroHeight", 0, 0, {0, 5, 10, 5}},
                      RefusedCase{"InvertedX", 0, 0, {10, 0, 5, 10}}, RefusedCase{"InvertedY", 0, 0, {0, 10, 10, 5}},
                      RefusedCase{"SourceLeftNegative", 0, 0, {-1, 0, 4, 4}},
                      RefusedCase{"SourceTopNegative", 0, 0, {0, -1, 4, 4}},
                      RefusedCase{"SourceRightPastEdge", 0, 0, {0, 0, 33, 4}},
                      RefusedCase{"SourceBottomPastEdge", 0, 0, {0, 0, 4, 25}},
                      RefusedCase{"DestXNegative", -1, 0, {0, 0, 4, 4}},
                      RefusedCase{"DestYNegative", 0, -1, {0, 0, 4, 4}},
                      RefusedCase{"DestRightPastEdge", 61, 0, {0, 0, 4, 4}},
                      RefusedCase{"DestBottomPastEdge", 0, 45, {0, 0, 4, 4}},
                      RefusedCase{"DestXOverflows", INT_MAX - 1, 0, {0, 0, 4, 4}},
                      RefusedCase{"DestYOverflows", 0, INT_MAX, {0, 0, 4, 4}},
                      RefusedCase{"WidthOverflows", 0, 0, {INT_MIN, 0, INT_MAX, 4}},
                      RefusedCase{"HugeRect", 0, 0, {0, 0, INT_MAX, INT_MAX}},
                      RefusedCase{"DestMinInt", INT_MIN, INT_MIN, {0, 0, 4, 4}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(SurfaceTest, BlitWithinOneSurfaceHandlesOverlap) {
    auto s = MakeSurface(*display, 10, 10, Pattern);
    // Source and destination overlap, shifted right by 2 and down by 1. Pixel (4, 2) must get
    // Pattern(2, 1) = 19; rows copied in place from the top would by then have put Pattern(0, 0) =
    // 1 there.
    ASSERT_EQ(s->BltFast(2, 1, *s, RECT{0, 0, 8, 8}, false), S_OK);
    const auto px = Read(*s);
    for (int y = 1; y < 9; ++y) {
        for (int x = 2; x < 10; ++x) ASSERT_EQ(px[y * 10 + x], Pattern(x - 2, y - 1)) << x << "," << y;
    }
}

TEST_F(SurfaceTest, LostSurfacesFailUntilRestored) {
    auto src = MakeSurface(*display, 8, 8, Pattern);
    auto dst = MakeSurface(*display, 8, 8, [](int, int) { return 0; });
    // Both surfaces exist at this point and both are lost; the steps below bring them back one at
    // a time.
    headless->LoseSurfaces();
    plat::LockedRect r;
    EXPECT_EQ(src->Lock(&r), DDERR_SURFACELOST);
    EXPECT_EQ(dst->BltFast(0, 0, *src, RECT{0, 0, 8, 8}, false), DDERR_SURFACELOST);
    EXPECT_EQ(dst->Restore(), S_OK);
    // The source is still lost: restoring one surface restores only it.
    EXPECT_EQ(dst->BltFast(0, 0, *src, RECT{0, 0, 8, 8}, false), DDERR_SURFACELOST);
    EXPECT_EQ(src->Restore(), S_OK);
    EXPECT_EQ(dst->BltFast(0, 0, *src, RECT{0, 0, 8, 8}, false), S_OK);
    // A surface made after the loss is fine.
    std::unique_ptr<Surface> fresh;
    ASSERT_EQ(display->CreateSurface(4, 4, &fresh), S_OK);
    EXPECT_EQ(fresh->Lock(&r), S_OK);
    fresh->Unlock();
}

// ---------------------------------------------------------------------------
// Primary surface and flips

class PrimaryTest : public SurfaceTest {
protected:
    // Exclusive use and the mode are set before the primary is made, and the back buffer is asked
    // of the primary. Nothing is flipped here, so a test starts with no presented frame and a flip
    // count of 0.
    void SetUp() override {
        SurfaceTest::SetUp();
        ASSERT_EQ(display->SetCooperativeLevel(nullptr), S_OK);
        ASSERT_EQ(display->SetDisplayMode(640, 480, 8), S_OK);
        ASSERT_EQ(display->CreatePrimarySurface(&primary), S_OK);
        ASSERT_EQ(primary->GetBackBuffer(&back), S_OK);
        for (int i = 0; i < 256; ++i) {
            // Each entry can be told by its index: entry 200 is red 200, green 55, blue 100.
            palette[i] = plat::PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        }
    }
    std::unique_ptr<plat::PrimarySurface> primary;
    // Not owned here: it belongs to the primary and must not be used after primary.reset().
    Surface* back = nullptr;
    plat::PaletteEntry palette[256];
};

TEST_F(PrimaryTest, PrimaryAndBackBufferAreTheScreenSize) {
    EXPECT_EQ(primary->Width(), 640);
    EXPECT_EQ(primary->Height(), 480);
    EXPECT_EQ(back->Width(), 640);
    EXPECT_EQ(back->Height(), 480);
    EXPECT_EQ(display->SetDisplayMode(800, 600, 8), DDERR_INVALIDMODE);
}

TEST_F(PrimaryTest, FlipPresentsTheBackBufferAndSwapsBuffers) {
    std::vector<uint8_t> pixels;
    std::vector<plat::PaletteEntry> pal;
    // Before the first flip there is no frame to give, and the call says so by returning false.
    EXPECT_FALSE(plat::Video().GetPresentedFrame(&pixels, &pal));

    ASSERT_EQ(primary->SetPalette(palette), S_OK);
    auto picture = MakeSurface(*display, 640, 480, [](int x, int y) { return (x + y) & 0xFF; });
    ASSERT_EQ(back->BltFast(0, 0, *picture, RECT{0, 0, 640, 480}, false), S_OK);
    EXPECT_EQ(headless->BackBufferPixels(), Read(*picture));
    ASSERT_EQ(primary->Flip(), S_OK);

    ASSERT_TRUE(plat::Video().GetPresentedFrame(&pixels, &pal));
    EXPECT_EQ(pixels, Read(*picture));
    ASSERT_EQ(pal.size(), 256u);
    EXPECT_EQ(pal[200].red, 200);
    EXPECT_EQ(pal[200].green, 55);
    EXPECT_EQ(Read(*primary), Read(*picture));
    // The back buffer now holds what was visible before: the cleared screen.
    EXPECT_EQ(headless->BackBufferPixels(), std::vector<uint8_t>(640 * 480, 0));
    // Counts the one flip of this test.
    EXPECT_EQ(faults->FlipCalls(), 1);
    EXPECT_EQ(headless->Palette().size(), 256u);
}

// What GetPresentedFrame gives is the frame of the last flip, whatever
// happens to the surfaces afterwards.
TEST_F(PrimaryTest, PresentedFrameStaysTheLastFlipped) {
    auto frameA = MakeSurface(*display, 640, 480, [](int x, int y) { return (x * 3 + y) & 0xFF; });
    auto frameB = MakeSurface(*display, 640, 480, [](int x, int y) { return (x ^ y) & 0xFF; });
    auto blob = MakeSurface(*display, 16, 16, [](int, int) { return 0x77; });
    const auto a = Read(*frameA);
    const auto b = Read(*frameB);
    auto shown = [&] {
        std::vector<uint8_t> pixels;
        std::vector<plat::PaletteEntry> pal;
        EXPECT_TRUE(plat::Video().GetPresentedFrame(&pixels, &pal));
        EXPECT_EQ(pal.size(), 256u);
        // The palette is checked with each read: entry 200 of the fixture's palette has red 200,
        // while the all-zero palette set by one of the steps would give 0.
        EXPECT_EQ(pal[200].red, 200);
        return pixels;
    };
    struct After {
        const char* what;
        // An ASSERT that fails inside a step leaves only that step, not the test; the checks after
        // it still run.
        std::function<void()> step;
    };
    const After afters[] = {
        {"drawing the next frame into the back buffer",
         [&] { ASSERT_EQ(back->BltFast(0, 0, *frameB, RECT{0, 0, 640, 480}, false), S_OK); }},
        {"a blit onto the primary",
         [&] { ASSERT_EQ(primary->BltFast(100, 100, *blob, RECT{0, 0, 16, 16}, false), S_OK); }},
        {"writing into the locked primary",
         [&] {
             plat::LockedRect r;
             ASSERT_EQ(primary->Lock(&r), S_OK);
             std::memset(r.bits, 0x55, 64);
             primary->Unlock();
         }},
        {"a new palette", [&] {
             plat::PaletteEntry other[256] = {};
             ASSERT_EQ(primary->SetPalette(other), S_OK);
         }},
        {"a loss, a refused flip and the restore",
         [&] {
             // The loss takes the pictures as well, so each is restored by itself for the later
             // rounds. The back buffer comes back with the primary.
             headless->LoseSurfaces();
             EXPECT_EQ(primary->Flip(), DDERR_SURFACELOST);
             ASSERT_EQ(primary->Restore(), S_OK);
             ASSERT_EQ(frameA->Restore(), S_OK);
             ASSERT_EQ(frameB->Restore(), S_OK);
             ASSERT_EQ(blob->Restore(), S_OK);
         }},
        {"a flip still drawing", [&] {
             // One failure is injected and the flip on the next line uses it up, so no later flip
             // is affected.
             faults->FailNextFlips(DDERR_WASSTILLDRAWING, 1);
             EXPECT_EQ(primary->Flip(), DDERR_WASSTILLDRAWING);
         }},
    };
    for (const After& after : afters) {
        // Each round sets the palette and presents frame A anew, because the step before may have
        // changed the palette or either buffer.
        ASSERT_EQ(primary->SetPalette(palette), S_OK);
        ASSERT_EQ(back->BltFast(0, 0, *frameA, RECT{0, 0, 640, 480}, false), S_OK);
        ASSERT_EQ(primary->Flip(), S_OK);
        after.step();
        EXPECT_EQ(shown(), a) << "after " << after.what;
        // A second read must give the same frame: reading does not use it up.
        EXPECT_EQ(shown(), a) << "read twice, after " << after.what;
    }

    // The next flip shows the next frame; the primary going keeps it.
    ASSERT_EQ(primary->SetPalette(palette), S_OK);
    ASSERT_EQ(back->BltFast(0, 0, *frameB, RECT{0, 0, 640, 480}, false), S_OK);
    ASSERT_EQ(primary->Flip(), S_OK);
    EXPECT_EQ(shown(), b);
    // From here back points to nothing usable; only the kept frame is read.
    primary.reset();
    EXPECT_EQ(shown(), b);
}

// A new primary's flips replace what an earlier one showed; the earlier one
// going away leaves them.
TEST_F(PrimaryTest, PresentedFrameFollowsTheNewestPrimary) {
    auto frameA = MakeSurface(*display, 640, 480, [](int x, int) { return x & 0xFF; });
    auto frameB = MakeSurface(*display, 640, 480, [](int, int y) { return y & 0xFF; });
    ASSERT_EQ(back->BltFast(0, 0, *frameA, RECT{0, 0, 640, 480}, false), S_OK);
    ASSERT_EQ(primary->Flip(), S_OK);
    std::unique_ptr<plat::PrimarySurface> second;
    // The second primary is made while the first still exists, so the two live side by side until
    // the first is reset.
    ASSERT_EQ(display->CreatePrimarySurface(&second), S_OK);
    Surface* secondBack = nullptr;
    ASSERT_EQ(second->GetBackBuffer(&secondBack), S_OK);
    ASSERT_EQ(secondBack->BltFast(0, 0, *frameB, RECT{0, 0, 640, 480}, false), S_OK);
    ASSERT_EQ(second->Flip(), S_OK);
    // The older primary goes after the newer one has flipped, and must not take the newer frame
    // with it.
    primary.reset();
    std::vector<uint8_t> pixels;
    // The palette pointer may be null when only the pixels are wanted.
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&pixels, nullptr));
    EXPECT_EQ(pixels, Read(*frameB));
    second.reset();
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&pixels, nullptr));
    EXPECT_EQ(pixels, Read(*frameB));
}

TEST_F(PrimaryTest, InjectedFlipAndLockResults) {
    faults->FailNextFlips(DDERR_WASSTILLDRAWING, 2);
    EXPECT_EQ(primary->Flip(), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(primary->Flip(), DDERR_WASSTILLDRAWING);
    // Refused flips present nothing, so there is still no frame; with both pointers null the call
    // only answers whether there is one.
    EXPECT_FALSE(plat::Video().GetPresentedFrame(nullptr, nullptr));
    EXPECT_EQ(primary->Flip(), S_OK);
    // Refused flips are counted too: two injected failures and one success.
    EXPECT_EQ(faults->FlipCalls(), 3);

    // The count is taken as a difference, so locks made earlier don't matter. The refused lock and
    // the granted one both count, which gives 2.
    const int locksBefore = faults->LockCalls();
    faults->FailNextLocks(DDERR_SURFACELOST, 1);
    plat::LockedRect r;
    EXPECT_EQ(back->Lock(&r), DDERR_SURFACELOST);
    EXPECT_EQ(back->Lock(&r), S_OK);
    // One Unlock for two Lock calls: the refused one held nothing.
    back->Unlock();
    EXPECT_EQ(faults->LockCalls(), locksBefore + 2);
}

TEST_F(PrimaryTest, LostChainIsRestoredThroughThePrimary) {
    headless->LoseSurfaces();
    EXPECT_EQ(primary->Flip(), DDERR_SURFACELOST);
    plat::LockedRect r;
    EXPECT_EQ(back->Lock(&r), DDERR_SURFACELOST);
    // Restore is called on the primary alone, and the back buffer can be locked again afterwards.
    EXPECT_EQ(primary->Restore(), S_OK);
    EXPECT_EQ(back->Lock(&r), S_OK);
    back->Unlock();
    EXPECT_EQ(primary->Flip(), S_OK);
}

TEST_F(PrimaryTest, FlipRefusedWhileTheBackBufferIsLocked) {
    plat::LockedRect r;
    ASSERT_EQ(back->Lock(&r), S_OK);
    // While the lock is held, r.bits points into the buffer that a flip would swap. The test asks
    // only for a failure, not for a particular code.
    EXPECT_TRUE(FAILED(primary->Flip()));
    back->Unlock();
    EXPECT_EQ(primary->Flip(), S_OK);
}

TEST_F(PrimaryTest, BackBufferGoesAwayWithThePrimary) {
    primary.reset();
    // With the primary gone there is no back buffer to read, so the result is an empty vector and
    // not a cleared screen.
    EXPECT_TRUE(headless->BackBufferPixels().empty());
}

}  // namespace
