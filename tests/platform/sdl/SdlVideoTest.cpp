// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Presenting: where the frame goes in a window, our scaling against SDL's,
// the overlay, both present paths on SDL's offscreen driver (which saves
// every frame it is given as a BMP file) showing the very same pixels, the
// window's size, relative mouse motion at any scale, and ticks back to back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/marks.h"
#include "platform/platform.h"
#include "platform/present.h"
#include "platform/sdl/sdl_context.h"
#include "platform/simd/simd.h"
#include "support/Faults.h"
#include "support/SdlTestSupport.h"
#include "support/SharpCheck.h"

namespace fs = std::filesystem;

namespace {

using plat::FrameRect;
using plat::Scaling;

// ---------------------------------------------------------------------------
// Placement and window size

struct PlaceCase {
    Scaling scale;
    int w, h;
    FrameRect want;
};

TEST(PlaceFrameTest, FrameGoesWhereTheScalingSays) {
    const PlaceCase cases[] = {
        {Scaling::Integer, 640, 480, {0, 0, 640, 480}},
        {Scaling::Integer, 1280, 960, {0, 0, 1280, 960}},
        {Scaling::Integer, 1920, 1080, {320, 60, 1280, 960}},   // 2x, borders around
        {Scaling::Integer, 1024, 768, {192, 144, 640, 480}},    // 1x: 1.6 is no whole multiple
        {Scaling::Integer, 1279, 959, {319, 239, 640, 480}},
        {Scaling::Integer, 3840, 2160, {640, 120, 2560, 1920}},  // 6x would fit the width, 4x the height
        {Scaling::Integer, 600, 400, {33, 0, 533, 400}},        // smaller than a frame: shrunk to fit 4:3
        {Scaling::Aspect, 1024, 768, {0, 0, 1024, 768}},
        {Scaling::Aspect, 1920, 1080, {240, 0, 1440, 1080}},
        {Scaling::Aspect, 1000, 800, {0, 25, 1000, 750}},
        {Scaling::Stretch, 1000, 800, {0, 0, 1000, 800}},
        {Scaling::Stretch, 333, 250, {0, 0, 333, 250}},
        {Scaling::Integer, 0, 0, {}},
        {Scaling::Aspect, 1, 1, {0, 0, 1, 1}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.scale)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const FrameRect r = plat::PlaceFrame(c.scale, c.w, c.h);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
        // Always inside the output.
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.w, c.w);
        EXPECT_LE(r.y + r.h, c.h);
    }
}

TEST(PlaceFrameTest, WindowScaleLeavesRoomForThePanelAndTitleBar) {
    const struct {
        int w, h, scale;
    } cases[] = {
        {1920, 1080, 2},  // 1280 x 960 fits with 120 rows to spare
        {1920, 1050, 2},  // the usable area already without a panel
        {1920, 1200, 2},
        {2560, 1440, 2},  // 1440 rows would leave no title bar
        {2560, 1600, 3},
        {3840, 2160, 4},
        {1366, 768, 1},
        {1280, 1024, 1},
        {800, 600, 1},
        {640, 480, 1},    // no room at all: still one frame
        {320, 200, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::FittingWindowScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
    }
}

// ---------------------------------------------------------------------------
// Scaling: ours against SDL's own nearest-neighbour scaled blit (what SDL's
// renderer does with the texture), from an 8-bit frame and from ready pixels.

uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + (x / 16) * (y / 16)); }

plat::PaletteEntry TestColour(int i) {
    return plat::PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
}

std::vector<plat::PaletteEntry> TestPalette() {
    std::vector<plat::PaletteEntry> p(256);
    for (int i = 0; i < 256; ++i) p[i] = TestColour(i);
    return p;
}

std::vector<uint8_t> PatternFrame() {
    std::vector<uint8_t> f(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) f[y * 640 + x] = Pattern(x, y);
    }
    return f;
}

TEST(FrameScalerTest, SameNearestPixelsAsSdlsScaledBlit) {
    const auto palette = TestPalette();
    const auto frame = PatternFrame();
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    std::vector<uint32_t> argb(640 * 480);
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = lut[frame[i]];

    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), 640, 480, 32, 640 * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(src, nullptr);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    const std::pair<int, int> sizes[] = {{640, 480},  {1280, 960}, {1920, 1440}, {1024, 768}, {1440, 1080},
                                         {800, 600},  {1000, 750}, {333, 250},   {1920, 1080}, {641, 481},
                                         {320, 240},  {7, 5}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // SDL's, into a window-like 32-bit surface.
        SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(want, nullptr);
        SDL_Rect all{0, 0, w, h};
        ASSERT_EQ(SDL_BlitScaled(src, nullptr, want, &all), 0) << SDL_GetError();
        // Ours, in the middle of a larger surface whose other pixels must stay.
        const int pitch = w + 10;
        for (bool fromIndexes : {true, false}) {
            SCOPED_TRACE(fromIndexes ? "8-bit frame" : "ready pixels");
            std::vector<uint32_t> out(static_cast<size_t>(pitch) * (h + 4), 0x12345678u);
            plat::FrameSource source;
            if (fromIndexes) {
                source = {frame.data(), 640, lut, nullptr, 0};
            } else {
                source = {nullptr, 0, nullptr, argb.data(), 640};
            }
            plat::FrameScaler scaler;
            scaler.Draw(source, out.data(), pitch, FrameRect{5, 2, w, h});
            size_t wrong = 0;
            for (int y = 0; y < h + 4; ++y) {
                for (int x = 0; x < pitch; ++x) {
                    const uint32_t got = out[static_cast<size_t>(y) * pitch + x];
                    const bool inside = x >= 5 && x < 5 + w && y >= 2 && y < 2 + h;
                    if (!inside) {
                        wrong += got != 0x12345678u;
                        continue;
                    }
                    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(want->pixels) +
                                                                        (y - 2) * want->pitch);
                    wrong += (got & 0xFFFFFF) != (row[x - 5] & 0xFFFFFF);
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
        SDL_FreeSurface(want);
    }
    SDL_FreeSurface(src);
}

TEST(FrameScalerTest, FillOutsideBlackensOnlyTheBorders) {
    const int w = 50;
    const int h = 40;
    std::vector<uint32_t> out(w * h, 0x11111111u);
    const FrameRect rect{10, 5, 30, 20};
    plat::FillOutside(out.data(), w, w, h, rect, plat::kBlack);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 5 && y < 25;
            ASSERT_EQ(out[y * w + x], inside ? 0x11111111u : plat::kBlack) << x << "," << y;
        }
    }
}

TEST(ChangedRectTest, BoundsEveryDifferingPixel) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> changed;
        FrameRect want;
    } cases[] = {
        {"same", {}, {}},
        {"top left", {{0, 0}}, {0, 0, 1, 1}},
        {"bottom right", {{639, 479}}, {639, 479, 1, 1}},
        {"two far apart", {{600, 10}, {5, 400}}, {5, 10, 596, 391}},
        {"a later row wider on both sides", {{300, 100}, {301, 101}, {10, 200}, {630, 300}}, {10, 100, 621, 201}},
    };
    const auto a = PatternFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = a;
        for (const auto& [x, y] : c.changed) b[y * 640 + x] ^= 0x5A;
        EXPECT_EQ(plat::ChangedRect(b.data(), 640, a.data(), 640), c.want);
    }
}

TEST(ChangedRectTest, SplitsAChangeIntoAFewRectangles) {
    using Rects = std::vector<FrameRect>;
    struct Box {
        int x, y, w, h;
    };
    const struct {
        const char* name;
        std::vector<Box> changed;
        Rects want;
    } cases[] = {
        {"same", {}, {}},
        {"one pixel", {{300, 200, 1, 1}}, {{300, 200, 1, 1}}},
        {"everything", {{0, 0, 640, 480}}, {{0, 0, 640, 480}}},
        // A play area changing in every row and a few rows of a panel beside it.
        {"play area and a panel's rows", {{48, 0, 400, 480}, {460, 100, 120, 16}}, {{48, 0, 400, 480}, {460, 100, 120, 16}}},
        {"a panel touching the play area's strip", {{48, 0, 400, 480}, {450, 30, 20, 8}},
         {{48, 0, 400, 480}, {450, 30, 20, 8}}},
        // Neighbouring strips with the same rows stay one rectangle.
        {"a band across strips", {{10, 40, 600, 3}}, {{10, 40, 600, 3}}},
        {"two far corners", {{0, 0, 2, 2}, {638, 478, 2, 2}}, {{0, 0, 2, 2}, {638, 478, 2, 2}}},
    };
    const auto a = PatternFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = a;
        for (const Box& box : c.changed) {
            for (int y = box.y; y < box.y + box.h; ++y)
                for (int x = box.x; x < box.x + box.w; ++x) b[y * 640 + x] ^= 0x5A;
        }
        Rects got{{1, 2, 3, 4}};  // replaced, not added to
        plat::ChangedRects(b.data(), 640, a.data(), 640, &got);
        EXPECT_EQ(got, c.want);
        // Whatever the split, every differing pixel is in one of them.
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (a[y * 640 + x] == b[y * 640 + x]) continue;
                const bool covered = std::any_of(got.begin(), got.end(), [&](const FrameRect& r) {
                    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                });
                ASSERT_TRUE(covered) << x << "," << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The overlay, composed

// The bounding box of the pixels equal to `colour`; empty (w 0) for none.
FrameRect BoxOf(const std::vector<uint32_t>& px, uint32_t colour) {
    int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (px[y * 640 + x] != colour) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? FrameRect{} : FrameRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class ComposeTest : public ::testing::Test {
protected:
    std::vector<uint32_t> Compose(const plat::Overlay& overlay) {
        std::vector<uint32_t> out(640 * 480);
        plat::ComposeFrame(frame.data(), 640, palette.data(), overlay, out.data(), 640);
        return out;
    }
    static uint32_t Argb(const plat::PaletteEntry& c, bool dim) {
        const uint32_t k = dim ? 2 : 5;
        return 0xFF000000u | (uint32_t{c.red} * k / 5) << 16 | (uint32_t{c.green} * k / 5) << 8 |
               (uint32_t{c.blue} * k / 5);
    }

    // Colours that are neither white nor black, so text stands out.
    std::vector<plat::PaletteEntry> palette = [] {
        std::vector<plat::PaletteEntry> p(256);
        for (int i = 0; i < 256; ++i) p[i] = plat::PaletteEntry{uint8_t(40 + i / 2), uint8_t(200 - i / 3), 90, 0};
        return p;
    }();
    std::vector<uint8_t> frame = PatternFrame();
};

TEST_F(ComposeTest, NoOverlayIsTheFrameThroughThePalette) {
    const auto out = Compose(plat::Overlay{});
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], Argb(palette[frame[i]], false)) << i;
}

TEST_F(ComposeTest, DimmedFrameIsAtFortyPercentAroundAPanelOfCentredLines) {
    plat::Overlay overlay;
    overlay.dim = true;
    overlay.lines = {"PAUSED", "Press P to go on"};
    const auto out = Compose(overlay);
    const FrameRect b = plat::LinesPanel(overlay).box;
    ASSERT_GT(b.w, 0);
    const int k = plat::kPanelBorderWidth;
    size_t text = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = out[y * 640 + x];
            const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
            const bool border = inside && (x < b.x + k || x >= b.x + b.w - k || y < b.y + k || y >= b.y + b.h - k);
            if (!inside) {
                ASSERT_EQ(p, Argb(palette[frame[y * 640 + x]], true)) << x << "," << y;
            } else if (border) {
                ASSERT_EQ(p, plat::kPanelBorder) << x << "," << y;
            } else {
                ASSERT_TRUE(p == plat::kPanelFill || p == plat::kWhite || p == plat::kBlack) << x << "," << y;
                text += p == plat::kWhite;
            }
        }
    }
    EXPECT_GT(text, 200u);
    // The panel and the white of the lines sit in the middle, both ways
    // (within a font pixel: the shadow falls to the right).
    EXPECT_NEAR(b.x, 640 - (b.x + b.w), 1);
    EXPECT_NEAR(b.y, 480 - (b.y + b.h), 1);
    const FrameRect box = BoxOf(out, plat::kWhite);
    ASSERT_GT(box.w, 0);
    EXPECT_NEAR(box.x, 640 - (box.x + box.w), 3);
    EXPECT_NEAR(box.y + box.h / 2, 240, 16);
    // At the scale asked for: "Press P to go on" at twice the font.
    EXPECT_EQ(box.w, (16 * plat::kGlyphAdvance - 1) * 2);
}

TEST_F(ComposeTest, NoticeSitsInTheTopRightCornerOverAnUndimmedFrame) {
    plat::Overlay overlay;
    overlay.notice = "Volume 70%";
    const auto out = Compose(overlay);
    const FrameRect box = BoxOf(out, plat::kWhite);
    ASSERT_GT(box.w, 0);
    EXPECT_GT(box.x, 320);
    EXPECT_LT(box.y + box.h, 60);
    EXPECT_GT(box.x + box.w, 600);
    // Everything below the notice's box is the frame as it is.
    for (int y = 60; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(out[y * 640 + x], Argb(palette[frame[y * 640 + x]], false)) << x << "," << y;
        }
    }
}

TEST_F(ComposeTest, TooManyOrTooLongLinesShrinkAndClipInsideTheFrame) {
    const std::vector<std::vector<std::string>> cases = {
        {std::string(300, 'W')},                 // wider than the frame even at the font's size
        std::vector<std::string>(80, "line"),    // taller than the frame
        {std::string("\x01\x7f\xff tab\t")},     // not printable: drawn as '?'
    };
    for (const auto& lines : cases) {
        plat::Overlay overlay;
        overlay.lines = lines;
        // Guard rows above and below the frame must stay untouched.
        std::vector<uint32_t> buffer(640 * (480 + 2), 0xABCDEF01u);
        plat::ComposeFrame(frame.data(), 640, palette.data(), overlay, buffer.data() + 640, 640);
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(buffer[x], 0xABCDEF01u);
            ASSERT_EQ(buffer[640 * 481 + x], 0xABCDEF01u);
        }
    }
}

TEST(OverlayFontTest, EveryPrintableCharacterHasItsOwnGlyph) {
    std::map<std::array<uint8_t, plat::kGlyphHeight>, char> seen;
    for (char c = '!'; c <= '~'; ++c) {
        const auto& g = plat::Glyph(c);
        int set = 0;
        for (uint8_t row : g) {
            EXPECT_EQ(row & ~0x1F, 0) << c;  // five columns only
            set += __builtin_popcount(row);
        }
        EXPECT_GT(set, 0) << "'" << c << "' is blank";
        const auto [it, fresh] = seen.emplace(g, c);
        EXPECT_TRUE(fresh) << "'" << c << "' looks like '" << it->second << "'";
    }
    for (uint8_t row : plat::Glyph(' ')) EXPECT_EQ(row, 0);
    EXPECT_EQ(&plat::Glyph('\n'), &plat::Glyph('?'));
    EXPECT_EQ(&plat::Glyph(char(0xE9)), &plat::Glyph('?'));
}

// ---------------------------------------------------------------------------
// On SDL's offscreen driver

struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    bool operator==(const Image&) const = default;
};

Image LoadBmp(const fs::path& file) {
    Image img;
    SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
    if (loaded == nullptr) return img;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return img;
    img.w = rgb->w;
    img.h = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) img.px.push_back(row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(rgb);
    return img;
}

uint32_t Rgb(const plat::PaletteEntry& c) {
    return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

// ---------------------------------------------------------------------------
// Sharp scaling

TEST(SharpScalingTest, AutoTakesWholeMultiplesThatFillTheScreenElseSharp) {
    // The screen, what Auto makes of it, where the frame goes and the whole
    // factor it is multiplied by (the drawn multiple for Integer).
    const struct {
        int w, h;
        Scaling chosen;
        FrameRect rect;
        int factor;
    } cases[] = {
        {1920, 1080, Scaling::Integer, {320, 60, 1280, 960}, 2},   // 960 of 1080 rows
        {3840, 2160, Scaling::Integer, {640, 120, 2560, 1920}, 4},  // 1920 of 2160
        {2560, 1440, Scaling::Integer, {320, 0, 1920, 1440}, 3},    // fills it
        {3440, 1440, Scaling::Integer, {760, 0, 1920, 1440}, 3},
        {2560, 1080, Scaling::Integer, {640, 60, 1280, 960}, 2},
        {1280, 1024, Scaling::Integer, {0, 32, 1280, 960}, 2},
        {1366, 768, Scaling::Sharp, {171, 0, 1024, 768}, 3},  // 1x: 480 of 768
        {1280, 720, Scaling::Sharp, {160, 0, 960, 720}, 3},
        {1280, 800, Scaling::Sharp, {107, 0, 1066, 800}, 3},
        {1600, 900, Scaling::Sharp, {200, 0, 1200, 900}, 3},
        {1920, 1200, Scaling::Sharp, {160, 0, 1600, 1200}, 3},  // 2x: 960 of 1200
        {3200, 1800, Scaling::Sharp, {400, 0, 2400, 1800}, 4},  // 3x: 1440 of 1800
        {1024, 768, Scaling::Sharp, {0, 0, 1024, 768}, 3},
        {800, 600, Scaling::Sharp, {0, 0, 800, 600}, 5},  // 1.25: 2x would blend the centres
        {640, 480, Scaling::Sharp, {0, 0, 640, 480}, 1},
        {600, 400, Scaling::Sharp, {33, 0, 533, 400}, 1},  // shrunk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(plat::ResolveScaling(Scaling::Auto, c.w, c.h), c.chosen);
        const FrameRect r = plat::PlaceFrame(Scaling::Auto, c.w, c.h);
        EXPECT_EQ(r, c.rect);
        EXPECT_EQ(r, plat::PlaceFrame(c.chosen, c.w, c.h));
        EXPECT_EQ(c.chosen == Scaling::Integer ? plat::WholeScale(r) : plat::SharpFactor(r), c.factor);
        // Sharp is always the aspect fit; other modes are what they were.
        EXPECT_EQ(plat::PlaceFrame(Scaling::Sharp, c.w, c.h), plat::PlaceFrame(Scaling::Aspect, c.w, c.h));
        for (const Scaling s : {Scaling::Integer, Scaling::Aspect, Scaling::Stretch, Scaling::Sharp}) {
            EXPECT_EQ(plat::ResolveScaling(s, c.w, c.h), s);
        }
    }
}

// The scaler's output at `rect` of a black surface of pitch w + 7, checked
// as a screenshot would be.
sharpcheck::Result CheckScaled(const std::vector<uint32_t>& out, int pitch, int rows, const FrameRect& rect) {
    sharpcheck::Image screen{pitch, rows, {}};
    for (const uint32_t p : out) screen.rgb.push_back(p & 0xFFFFFF);
    sharpcheck::Image frame{640, 480, {}};
    const auto palette = TestPalette();
    for (const uint8_t i : PatternFrame()) frame.rgb.push_back(Rgb(palette[i]));
    return sharpcheck::Check(screen, frame, {rect.x, rect.y, rect.w, rect.h});
}

TEST(SharpScalingTest, EveryPixelKeepsItsCentreAndOneSize) {
    const auto palette = TestPalette();
    const auto frame = PatternFrame();
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    // The aspect fits of common screens and windows.
    const std::pair<int, int> sizes[] = {
        {1024, 768}, {960, 720}, {1440, 1080}, {1066, 800}, {1200, 900}, {1600, 1200}, {2400, 1800},
        {800, 600},  {1000, 750}, {1440, 900}, {1706, 1280}, {2880, 2160}, {1281, 961},
    };
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const FrameRect rect{3, 2, w, h};
        const int pitch = w + 7;
        const int rows = h + 5;
        std::vector<uint32_t> out(static_cast<size_t>(pitch) * rows, 0x12345678u);
        plat::FrameScaler scaler;
        scaler.Draw(plat::FrameSource{frame.data(), 640, lut, nullptr, 0}, out.data(), pitch, rect, true);
        // Nothing outside the rectangle is touched.
        size_t outside = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < pitch; ++x) {
                uint32_t& p = out[static_cast<size_t>(y) * pitch + x];
                if (x >= 3 && x < 3 + w && y >= 2 && y < 2 + h) continue;
                outside += p != 0x12345678u;
                p = 0;
            }
        }
        EXPECT_EQ(outside, 0u);
        const sharpcheck::Result result = CheckScaled(out, pitch, rows, rect);
        EXPECT_EQ(result.problem, "");
        // Pixels of 1.5 (and 2.5) are exactly even: 1 whole and half a
        // blended one each.
        if (w == 960 || w == 1600) {
            EXPECT_EQ(result.across.wholeMin, result.across.wholeMax);
            EXPECT_EQ(result.down.wholeMin, result.down.wholeMax);
        }
    }
}

// The check sees what a player would: nearest-neighbour pixels of two sizes,
// plain linear filtering's blur, a picture one pixel off, the multiple
// below the one needed for clean centres.
TEST(SharpScalingTest, TheCheckSeesUnevenBlurredAndMisplacedPixels) {
    const auto palette = TestPalette();
    const auto frame = PatternFrame();
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    const FrameRect rect{0, 0, 1024, 768};
    // Each output pixel as the taps of a factor say (SharpTaps' weights).
    auto filtered = [&](int factor) {
        const auto columns = plat::SharpTaps(640, rect.w, factor);
        const auto rows = plat::SharpTaps(480, rect.h, factor);
        std::vector<uint32_t> out(static_cast<size_t>(rect.w) * rect.h);
        for (int y = 0; y < rect.h; ++y) {
            const plat::SharpTap& ty = rows[static_cast<size_t>(y)];
            for (int x = 0; x < rect.w; ++x) {
                const plat::SharpTap& tx = columns[static_cast<size_t>(x)];
                uint32_t p = 0;
                for (const int shift : {16, 8, 0}) {
                    auto at = [&](int fx, int fy) { return int((lut[frame[fy * 640 + fx]] >> shift) & 0xFF); };
                    auto mix = [&](int fy) {
                        return at(tx.first, fy) * (256 - tx.weight) + at(tx.second, fy) * tx.weight;
                    };
                    const int v = (mix(ty.first) * (256 - ty.weight) + mix(ty.second) * ty.weight + 32768) >> 16;
                    p |= uint32_t(v) << shift;
                }
                out[static_cast<size_t>(y) * rect.w + x] = p;
            }
        }
        return out;
    };
    std::vector<uint32_t> nearest(static_cast<size_t>(rect.w) * rect.h);
    plat::FrameScaler scaler;
    scaler.Draw(plat::FrameSource{frame.data(), 640, lut, nullptr, 0}, nearest.data(), rect.w, rect);
    std::vector<uint32_t> shifted = filtered(3);
    std::rotate(shifted.begin(), shifted.begin() + 1, shifted.end());
    const struct {
        const char* name;
        std::vector<uint32_t> out;
        const char* problem;
    } cases[] = {
        {"sharp", filtered(3), ""},
        {"nearest", nearest, "columns are uneven: 1 to 2 whole, sizes 1.00 to 2.00"},
        {"linear", filtered(1), "the centre of frame pixel"},
        {"next multiple only", filtered(2), "the centre of frame pixel"},
        {"one pixel off", shifted, "the centre of frame pixel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = CheckScaled(c.out, rect.w, rect.h, rect).problem;
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

// A flip that changes a part redraws the output pixels that read it, and
// leaves the result as drawing the whole new frame would.
TEST(SharpScalingTest, ChangedPartsGiveTheWholeFrame) {
    const auto palette = TestPalette();
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    const FrameRect rect{171, 0, 1024, 768};
    const int pitch = 1366;
    auto frame = PatternFrame();
    std::vector<uint32_t> shown(static_cast<size_t>(pitch) * 768, 0);
    plat::FrameScaler scaler;
    scaler.Draw(plat::FrameSource{frame.data(), 640, lut, nullptr, 0}, shown.data(), pitch, rect, true);
    const FrameRect parts[] = {{100, 200, 24, 32}, {0, 0, 1, 1}, {639, 479, 1, 1}, {320, 0, 1, 480}, {5, 7, 0, 0}};
    for (const FrameRect& part : parts) {
        SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y));
        for (int y = part.y; y < part.y + part.h; ++y) {
            for (int x = part.x; x < part.x + part.w; ++x) frame[y * 640 + x] ^= 0x5A;
        }
        const plat::FrameSource source{frame.data(), 640, lut, nullptr, 0};
        const FrameRect drawn = scaler.Draw(source, shown.data(), pitch, rect, part, true);
        std::vector<uint32_t> whole(shown.size(), 0);
        plat::FrameScaler fresh;
        fresh.Draw(source, whole.data(), pitch, rect, true);
        EXPECT_EQ(shown, whole);
        // Only a little more than the part's share of the output.
        if (part.w == 0) {
            EXPECT_EQ(drawn.w, 0);
            continue;
        }
        EXPECT_GE(drawn.x, rect.x);
        EXPECT_LE(drawn.w, part.w * 1024 / 640 + 3);
        EXPECT_LE(drawn.h, part.h * 768 / 480 + 3);
    }
}

TEST(SharpScalingTest, WholeMultiplesAndPlainNearestAreUnchanged) {
    const auto palette = TestPalette();
    const auto frame = PatternFrame();
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    for (const auto& [w, h, sharp] : {std::tuple{1280, 960, true}, std::tuple{640, 480, true},
                                      std::tuple{1024, 768, false}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::vector<uint32_t> got(static_cast<size_t>(w) * h);
        std::vector<uint32_t> want(got.size());
        plat::FrameScaler a;
        plat::FrameScaler b;
        const plat::FrameSource source{frame.data(), 640, lut, nullptr, 0};
        a.Draw(source, got.data(), w, FrameRect{0, 0, w, h}, sharp);
        b.Draw(source, want.data(), w, FrameRect{0, 0, w, h});
        EXPECT_EQ(got, want);
    }
}

// Whole multiples drawn in one pass by every vector variant: each output
// pixel of the part drawn is the frame pixel under it, nothing outside the
// part is written; sharp scaling gives the plain C++ kernels' pixels.
TEST(FrameScalerTest, EveryVariantScalesAsTheReference) {
    const auto palette = TestPalette();
    const auto frame = PatternFrame();
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    struct Case {
        int w, h;
        bool sharp;
        FrameRect part;
    };
    const FrameRect whole{0, 0, 640, 480};
    const FrameRect play{48, 0, 400, 480};
    const FrameRect odd{17, 33, 129, 201};
    const Case cases[] = {
        {640, 480, false, whole},   {1280, 960, false, whole}, {1280, 960, false, play}, {1280, 960, false, odd},
        {1920, 1440, false, whole}, {1920, 1440, false, odd},  {2560, 1920, false, play}, {3200, 2400, false, odd},
        {1024, 768, true, whole},   {1440, 1080, true, play},  {1440, 1080, true, odd},  {1280, 960, true, odd},
    };
    const plat::simd::Kernels* portable = plat::simd::KernelsFor(plat::simd::Variant::Portable);
    ASSERT_NE(portable, nullptr);
    for (const plat::simd::Variant variant : plat::simd::kVariants) {
        const plat::simd::Kernels* kernels = plat::simd::KernelsFor(variant);
        if (kernels == nullptr) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(plat::simd::VariantName(variant)) + " " + std::to_string(c.w) + "x" +
                         std::to_string(c.h) + (c.sharp ? " sharp" : "") + " part " + std::to_string(c.part.x) +
                         "," + std::to_string(c.part.y) + " " + std::to_string(c.part.w) + "x" +
                         std::to_string(c.part.h));
            // In the middle of a larger surface, at an odd place in its lines.
            const int pitch = c.w + 13;
            const FrameRect rect{3, 2, c.w, c.h};
            const plat::FrameSource source{frame.data(), 640, lut, nullptr, 0};
            std::vector<uint32_t> got(static_cast<size_t>(pitch) * (c.h + 4), 0x12345678u);
            std::vector<uint32_t> want = got;
            const plat::simd::Kernels* before = plat::simd::Use(kernels);
            plat::FrameScaler scaler;
            scaler.Draw(source, got.data(), pitch, rect, c.part, c.sharp);
            plat::simd::Use(portable);
            if (c.sharp) {
                plat::FrameScaler reference;
                reference.Draw(source, want.data(), pitch, rect, c.part, true);
            } else {
                const int k = c.w / 640;
                for (int y = c.part.y * k; y < (c.part.y + c.part.h) * k; ++y)
                    for (int x = c.part.x * k; x < (c.part.x + c.part.w) * k; ++x)
                        want[static_cast<size_t>(rect.y + y) * pitch + rect.x + x] =
                            lut[frame[static_cast<size_t>(y / k) * 640 + x / k]];
            }
            plat::simd::Use(before);
            size_t wrong = 0;
            for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != want[i];
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Frames go to BMP files in the working directory, which each test makes a
// fresh temporary one.
class OffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(workDir.Make("pexa-video"));
        dir = workDir.Path();
        fs::current_path(dir);
        env.Set("SDL_VIDEODRIVER", "offscreen");
        env.Set("SDL_RENDER_DRIVER", "software");
        env.Set("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1");
        env.Set("SDL_AUDIODRIVER", "dummy");
        env.Unset("PEXA_RENDERER");
    }
    // The working directory goes back and the folder goes with workDir.
    void TearDown() override { plat::Reset(); }

    // The frames saved in the working directory, oldest first.
    static std::vector<fs::path> Frames() {
        std::vector<fs::path> frames;
        for (const auto& entry : fs::directory_iterator(fs::current_path())) {
            if (entry.path().extension() == ".bmp") frames.push_back(entry.path());
        }
        std::sort(frames.begin(), frames.end());
        return frames;
    }
    static Image LastFrame() {
        const auto frames = Frames();
        return frames.empty() ? Image{} : LoadBmp(frames.back());
    }
    // A fresh folder for the frames of what follows.
    void NewFrameFolder(const std::string& name) {
        fs::create_directories(dir / name);
        fs::current_path(dir / name);
    }

    ScopedEnv env;
    TempWorkDir workDir;
    fs::path dir;
};

// An SdlScreen of its own over a display state the test fills, on a
// video subsystem of its own.
class ScreenTest : public OffscreenTest {
protected:
    struct Run {
        const char* name;
        bool fullscreen;
        Scaling scale;
        int w, h;              // window size
        int resizeW, resizeH;  // after the frame was shown; 0: no resize
    };

    // Opens a screen on `path`, presents the pattern frame (then resizes the
    // window, when asked) and returns what the driver was given last.
    Image Show(const Run& run, const std::string& path, std::string* taken) {
        env.Set("PEXA_RENDERER", path);
        NewFrameFolder(std::string(run.name) + "-" + path);
        plat::SdlSubsystem video(SDL_INIT_VIDEO);
        EXPECT_TRUE(video.Ok()) << SDL_GetError();
        auto frames = std::make_shared<plat::DisplayShared>();
        plat::SdlOptions options;
        options.scale = run.scale;
        Image shown;
        {
            plat::SdlScreen screen(options, frames);
            if (!screen.Open("pexa test", run.fullscreen, run.w, run.h)) {
                ADD_FAILURE() << "no window";
                return shown;
            }
            *taken = screen.Path();
            const auto frame = PatternFrame();
            const auto palette = TestPalette();
            EXPECT_EQ(screen.Present(frame.data(), 640, palette.data()), S_OK);
            frames->presented = true;
            frames->presentedPixels = frame;
            frames->presentedPalette = palette;
            if (run.resizeW != 0) {
                SDL_SetWindowSize(screen.window, run.resizeW, run.resizeH);
                SDL_PumpEvents();
                screen.Repaint();
            }
            placed = screen.FramePlacement();
            shown = LastFrame();
        }
        return shown;
    }

    FrameRect placed;
};

// The offscreen driver's desktop.
constexpr int kDesktopW = 1024;
constexpr int kDesktopH = 768;

TEST_F(ScreenTest, BothPathsShowTheSamePixels) {
    const Run runs[] = {
        {"1x", false, Scaling::Integer, 640, 480, 0, 0},
        {"2x", false, Scaling::Integer, 1280, 960, 0, 0},
        {"3x", false, Scaling::Integer, 1920, 1440, 0, 0},
        {"2x-borders", false, Scaling::Integer, 1920, 1080, 0, 0},
        {"1x-borders", false, Scaling::Integer, 1000, 800, 0, 0},
        {"fullscreen", true, Scaling::Integer, 640, 480, 0, 0},
        {"small", false, Scaling::Integer, 600, 400, 0, 0},
        {"aspect-fullscreen", true, Scaling::Aspect, 640, 480, 0, 0},
        {"aspect", false, Scaling::Aspect, 1000, 800, 0, 0},
        {"stretch", false, Scaling::Stretch, 1000, 800, 0, 0},
        {"stretch-small", false, Scaling::Stretch, 333, 250, 0, 0},
        {"resized", false, Scaling::Integer, 640, 480, 1280, 1000},
    };
    const auto palette = TestPalette();
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::string surfacePath;
        std::string rendererPath;
        const Image surface = Show(run, "surface", &surfacePath);
        const FrameRect surfacePlace = placed;
        const Image renderer = Show(run, "renderer", &rendererPath);
        ASSERT_EQ(surfacePath, "surface");
        ASSERT_EQ(rendererPath, "renderer:software");
        ASSERT_GT(surface.w, 0);
        const int wantW = run.resizeW ? run.resizeW : run.fullscreen ? kDesktopW : run.w;
        const int wantH = run.resizeW ? run.resizeH : run.fullscreen ? kDesktopH : run.h;
        ASSERT_EQ(surface.w, wantW);
        ASSERT_EQ(surface.h, wantH);
        EXPECT_EQ(surfacePlace, placed);
        EXPECT_EQ(surfacePlace, plat::PlaceFrame(run.scale, wantW, wantH));
        ASSERT_EQ(renderer.w, surface.w);
        ASSERT_EQ(renderer.h, surface.h);
        size_t differ = 0;
        for (size_t i = 0; i < surface.px.size(); ++i) differ += surface.px[i] != renderer.px[i];
        EXPECT_EQ(differ, 0u);
        // Black around the frame; whole multiples repeat each pixel k x k.
        const FrameRect r = placed;
        const int k = plat::WholeScale(r);
        for (int y = 0; y < surface.h; ++y) {
            for (int x = 0; x < surface.w; ++x) {
                const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                if (!inside) {
                    ASSERT_EQ(surface.At(x, y), 0u) << x << "," << y;
                } else if (k > 0) {
                    ASSERT_EQ(surface.At(x, y), Rgb(palette[Pattern((x - r.x) / k, (y - r.y) / k)]))
                        << x << "," << y;
                } else {
                    ASSERT_NE(surface.At(x, y), 0u) << x << "," << y;
                }
            }
        }
    }
}

// Sharp scaling on both paths: ours on the surface, a whole multiple drawn
// into a target texture and reduced by the renderer's linear filtering on
// the other; both sharp by the same check, the surface's exactly as the
// scaler draws it.
TEST_F(ScreenTest, BothPathsScaleSharply) {
    const Run runs[] = {
        {"sharp-1366x768", false, Scaling::Sharp, 1366, 768, 0, 0},
        {"auto-1280x720", false, Scaling::Auto, 1280, 720, 0, 0},
        {"sharp-1920x1080", false, Scaling::Sharp, 1920, 1080, 0, 0},
        {"auto-fullscreen", true, Scaling::Auto, 640, 480, 0, 0},  // the 1024x768 desktop
        {"auto-resized", false, Scaling::Auto, 640, 480, 1000, 800},
    };
    sharpcheck::Image frame{640, 480, {}};
    const auto palette = TestPalette();
    for (const uint8_t i : PatternFrame()) frame.rgb.push_back(Rgb(palette[i]));
    for (const Run& run : runs) {
        for (const char* path : {"surface", "renderer"}) {
            SCOPED_TRACE(std::string(run.name) + " " + path);
            std::string taken;
            const Image shown = Show(run, path, &taken);
            ASSERT_GT(shown.w, 0);
            EXPECT_EQ(placed, plat::PlaceFrame(Scaling::Aspect, shown.w, shown.h));
            const sharpcheck::Result result =
                sharpcheck::Check(sharpcheck::Image{shown.w, shown.h, shown.px}, frame,
                                  {placed.x, placed.y, placed.w, placed.h});
            EXPECT_EQ(result.problem, "") << taken;
            if (std::string(path) == "surface") {
                std::vector<uint32_t> want(static_cast<size_t>(shown.w) * shown.h, 0);
                uint32_t lut[256];
                plat::BuildLut(palette.data(), false, lut);
                plat::FrameScaler scaler;
                const auto pattern = PatternFrame();
                scaler.Draw(plat::FrameSource{pattern.data(), 640, lut, nullptr, 0}, want.data(), shown.w, placed,
                            true);
                for (uint32_t& p : want) p &= 0xFFFFFF;
                EXPECT_TRUE(want == shown.px);
            }
        }
    }
}

// Uncovered, the window is sent what its surface holds again, unchanged;
// resized, it has a new surface, drawn whole: the frame at its new place,
// black around it.
TEST_F(ScreenTest, AnExposeSendsTheSurfaceAgainAndAResizeDrawsTheNewOne) {
    env.Set("PEXA_RENDERER", "surface");
    NewFrameFolder("reshow");
    plat::SdlSubsystem video(SDL_INIT_VIDEO);
    ASSERT_TRUE(video.Ok()) << SDL_GetError();
    auto frames = std::make_shared<plat::DisplayShared>();
    plat::SdlOptions options;
    options.scale = Scaling::Integer;
    plat::SdlScreen screen(options, frames);
    ASSERT_TRUE(screen.Open("pexa test", false, 1280, 960));
    const auto frame = PatternFrame();
    const auto palette = TestPalette();
    ASSERT_EQ(screen.Present(frame.data(), 640, palette.data()), S_OK);
    frames->presented = true;
    frames->presentedPixels = frame;
    frames->presentedPalette = palette;
    const Image first = LastFrame();
    const size_t sent = Frames().size();
    screen.Reshow();
    EXPECT_EQ(Frames().size(), sent + 1);
    EXPECT_TRUE(LastFrame() == first);

    for (const auto& [w, h] : {std::pair{1000, 800}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_SetWindowSize(screen.window, w, h);
        SDL_PumpEvents();
        screen.Reshow();
        const Image resized = LastFrame();
        ASSERT_EQ(resized.w, w);
        ASSERT_EQ(resized.h, h);
        const FrameRect r = plat::PlaceFrame(Scaling::Integer, w, h);
        EXPECT_EQ(screen.FramePlacement(), r);
        const int k = plat::WholeScale(r);
        ASSERT_GE(k, 1);
        size_t wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                wrong += resized.At(x, y) != (inside ? Rgb(palette[Pattern((x - r.x) / k, (y - r.y) / k)]) : 0u);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(ScreenTest, WindowIsBlackBeforeTheFirstFrame) {
    for (const char* path : {"surface", "renderer"}) {
        SCOPED_TRACE(path);
        env.Set("PEXA_RENDERER", path);
        NewFrameFolder(std::string("black-") + path);
        plat::SdlSubsystem video(SDL_INIT_VIDEO);
        plat::SdlScreen screen(plat::SdlOptions{}, std::make_shared<plat::DisplayShared>());
        ASSERT_TRUE(screen.Open("pexa test", false, 800, 600));
        const auto frames = Frames();
        ASSERT_EQ(frames.size(), 1u);  // shown once, at once
        const Image img = LoadBmp(frames[0]);
        ASSERT_EQ(img.w, 800);
        EXPECT_TRUE(std::all_of(img.px.begin(), img.px.end(), [](uint32_t p) { return p == 0; }));
        EXPECT_EQ(screen.Stats().frames, 0u);
        EXPECT_GE(screen.Stats().windowShownMs, 0.0);
        EXPECT_LT(screen.Stats().firstFrameMs, 0.0);
    }
}

// ---------------------------------------------------------------------------
// Through the services

class SdlVideoTest : public OffscreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void Open(plat::SdlOptions options = {}) {
        options.fullscreen = false;
        auto services = plat::CreateSdlServices(options);
        ASSERT_TRUE(services);
        plat::Install(std::move(*services));
        ASSERT_TRUE(plat::Window().OpenWindow("pexa test", false));
        ASSERT_EQ(plat::Video().CreateDisplay(&display), S_OK);
        ASSERT_EQ(display->SetDisplayMode(640, 480, 8), S_OK);
        ASSERT_EQ(display->CreatePrimarySurface(&primary), S_OK);
        ASSERT_EQ(primary->GetBackBuffer(&back), S_OK);
        const auto palette = TestPalette();
        ASSERT_EQ(primary->SetPalette(palette.data()), S_OK);
    }
    void DrawPattern() {
        plat::LockedRect r;
        ASSERT_EQ(back->Lock(&r), S_OK);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) r.bits[y * r.pitch + x] = Pattern(x, y);
        }
        back->Unlock();
    }
    // The 640x480 frame into the back buffer, then flipped.
    void FlipFrame(const std::vector<uint8_t>& frame) {
        plat::LockedRect r;
        ASSERT_EQ(back->Lock(&r), S_OK);
        for (int y = 0; y < 480; ++y) std::memcpy(r.bits + y * r.pitch, frame.data() + y * 640, 640);
        back->Unlock();
        ASSERT_EQ(primary->Flip(), S_OK);
    }
    // The frame with the overlay, as the pure composition makes it.
    static Image Composed(const plat::Overlay& overlay) {
        std::vector<uint32_t> out(640 * 480);
        const auto palette = TestPalette();
        plat::ComposeFrame(PatternFrame().data(), 640, palette.data(), overlay, out.data(), 640);
        Image img{640, 480, {}};
        for (uint32_t p : out) img.px.push_back(p & 0xFFFFFF);
        return img;
    }
    // The only window open.
    static SDL_Window* OnlyWindow() {
        SDL_Window* found = nullptr;
        for (Uint32 id = 1; id < 256; ++id) {
            if (SDL_Window* w = SDL_GetWindowFromID(id)) {
                EXPECT_EQ(found, nullptr) << "more than one window";
                found = w;
            }
        }
        return found;
    }

    std::unique_ptr<plat::Display> display;
    std::unique_ptr<plat::PrimarySurface> primary;
    plat::Surface* back = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Paths, SdlVideoTest, ::testing::Values("surface", "renderer"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(SdlVideoTest, OverlayIsShownAtOnceAndNeverReachesTheGamesFrames) {
    env.Set("PEXA_RENDERER", GetParam());
    plat::SdlOptions options;
    options.windowScale = 1;
    Open(options);
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    std::vector<uint8_t> before;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&before, nullptr));
    const size_t framesBefore = Frames().size();

    plat::Overlay pause;
    pause.dim = true;
    pause.lines = {"PAUSED"};
    pause.notice = "Volume 70%";
    plat::Video().SetOverlay(pause);
    // Shown again at once, with no flip, exactly as composed.
    EXPECT_EQ(Frames().size(), framesBefore + 1);
    EXPECT_TRUE(LastFrame() == Composed(pause));
    std::vector<uint8_t> after;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&after, nullptr));
    EXPECT_EQ(after, before);
    EXPECT_EQ(after, PatternFrame());

    // Later flips keep it, until it is taken away.
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    EXPECT_TRUE(LastFrame() == Composed(pause));
    plat::Video().SetOverlay(plat::Overlay{});
    EXPECT_TRUE(LastFrame() == Composed(plat::Overlay{}));
    EXPECT_EQ(plat::Video().GetPresentStats().frames, 2u);  // the flips, not the repaints
}

// The pattern frame with an overlay and marks as a window at twice the
// frame's size shows it: composed, each pixel doubled, then the marks as
// rasterised for that place (none over a dimmed frame).
Image ShownAt2x(const plat::Overlay& overlay, const std::vector<plat::Mark>& marks) {
    std::vector<uint32_t> composed(640 * 480);
    const auto palette = TestPalette();
    plat::ComposeFrame(PatternFrame().data(), 640, palette.data(), overlay, composed.data(), 640);
    const plat::FrameSource source{nullptr, 0, nullptr, composed.data(), 640};
    std::vector<uint32_t> out(1280 * 960);
    plat::FrameScaler scaler;
    scaler.Draw(source, out.data(), 1280, FrameRect{0, 0, 1280, 960});
    if (!overlay.dim) {
        std::vector<plat::MarkSpan> spans;
        plat::RasteriseMarks(marks, FrameRect{0, 0, 1280, 960}, source, &spans);
        plat::FillSpans(spans, out.data(), 1280);
    }
    Image img{1280, 960, {}};
    for (uint32_t p : out) img.px.push_back(p & 0xFFFFFF);
    return img;
}

// The marks go over the flipped frame after it is scaled, exactly as
// rasterised for its place, on both paths; they never reach the game's
// frames; a repaint keeps them, a dimming overlay hides them, and once they
// are taken away the next flip, even of the same frame, shows none.
TEST_P(SdlVideoTest, MarksAreDrawnOverTheScaledFrameOnly) {
    env.Set("PEXA_RENDERER", GetParam());
    plat::SdlOptions options;
    options.windowScale = 2;
    Open(options);
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    const size_t framesBefore = Frames().size();

    const std::vector<plat::Mark> marks = {
        {plat::MarkShape::Ring, 248, 230, 32, 0, 0xFF00FF},
        {plat::MarkShape::Box, 300, 100, 9, 9, 0},
        {plat::MarkShape::Box, 630, 470, 17, 17, 0},  // cut at the frame's corner
    };
    plat::Video().SetMarks(marks);
    EXPECT_EQ(Frames().size(), framesBefore);  // nothing is shown for them alone
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    const Image marked = ShownAt2x(plat::Overlay{}, marks);
    ASSERT_FALSE(marked == ShownAt2x(plat::Overlay{}, {}));
    EXPECT_TRUE(LastFrame() == marked);
    std::vector<uint8_t> presented;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&presented, nullptr));
    EXPECT_EQ(presented, PatternFrame());

    plat::Overlay notice;
    notice.notice = "Volume 70%";
    plat::Video().SetOverlay(notice);
    EXPECT_TRUE(LastFrame() == ShownAt2x(notice, marks));
    plat::Overlay pause;
    pause.dim = true;
    pause.lines = {"PAUSED"};
    plat::Video().SetOverlay(pause);
    EXPECT_TRUE(LastFrame() == ShownAt2x(pause, {}));
    plat::Video().SetOverlay(plat::Overlay{});
    EXPECT_TRUE(LastFrame() == marked);

    // The crosshair moves over a frame that stays the same: its ring is
    // shown where it is now only.
    const std::vector<plat::Mark> moved = {{plat::MarkShape::Ring, 400, 300, 32, 0, 0xFF00FF}};
    plat::Video().SetMarks(moved);
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    EXPECT_TRUE(LastFrame() == ShownAt2x(plat::Overlay{}, moved));

    plat::Video().SetMarks({});
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    EXPECT_TRUE(LastFrame() == ShownAt2x(plat::Overlay{}, {}));
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&presented, nullptr));
    EXPECT_EQ(presented, PatternFrame());
}

// A flip that changes only part of the frame still shows the whole new frame
// (the surface path updates only what changed); a new palette changes every
// pixel; a frame the same as the last is not sent again on the surface.
TEST_P(SdlVideoTest, EveryFlipShowsItsWholeFrame) {
    env.Set("PEXA_RENDERER", GetParam());
    plat::SdlOptions options;
    options.windowScale = 2;
    Open(options);
    auto palette = TestPalette();
    auto frame = PatternFrame();
    auto flip = [&] { FlipFrame(frame); };
    auto expectShown = [&] {
        const Image shown = LastFrame();
        ASSERT_EQ(shown.w, 1280);
        size_t wrong = 0;
        for (int y = 0; y < 960; ++y) {
            for (int x = 0; x < 1280; ++x) wrong += shown.At(x, y) != Rgb(palette[frame[(y / 2) * 640 + x / 2]]);
        }
        EXPECT_EQ(wrong, 0u);
    };
    flip();
    expectShown();
    // A sprite moves: two small places change.
    for (int y = 200; y < 232; ++y) {
        for (int x = 100; x < 124; ++x) frame[y * 640 + x] = 3;
    }
    frame[5 * 640 + 600] = 9;
    flip();
    expectShown();
    const size_t framesSoFar = Frames().size();
    flip();  // the same frame again
    if (std::string(GetParam()) == "surface") {
        EXPECT_EQ(Frames().size(), framesSoFar);
    }
    expectShown();
    for (auto& c : palette) c = plat::PaletteEntry{uint8_t(c.blue), uint8_t(c.red), uint8_t(c.green), 0};
    ASSERT_EQ(primary->SetPalette(palette.data()), S_OK);
    flip();
    expectShown();
}

// A watched replay: the timeline moves on at every tick (its text each
// second, a notice for a while) over frames whose play area scrolls, now
// and then a side panel's digit too; each shows exactly the frame composed
// under the overlay of the moment, every pixel doubled.
TEST_P(SdlVideoTest, AMovingTimelineOverChangingFramesShowsEachExactly) {
    env.Set("PEXA_RENDERER", GetParam());
    plat::SdlOptions options;
    options.windowScale = 2;
    Open(options);
    const auto palette = TestPalette();
    auto frame = PatternFrame();
    auto flip = [&] { FlipFrame(frame); };
    auto shown = [&](const plat::Overlay& overlay) {
        std::vector<uint32_t> composed(640 * 480);
        plat::ComposeFrame(frame.data(), 640, palette.data(), overlay, composed.data(), 640);
        Image img{1280, 960, {}};
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 1280; ++x) img.px.push_back(composed[(y / 2) * 640 + x / 2] & 0xFFFFFF);
        return img;
    };
    plat::Overlay overlay;
    overlay.timeline = "00:00 / 00:02   1x   Space: pause   [ ]: speed   T: take over";
    plat::Video().SetOverlay(overlay);
    for (int tick = 0; tick < 10; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        if (tick % 4 != 3) {
            for (int y = 479; y > 0; --y) std::memcpy(&frame[y * 640 + 48], &frame[(y - 1) * 640 + 48], 400);
            for (int x = 48; x < 448; ++x) frame[x] = uint8_t(x * 3 + tick);
        }
        if (tick == 5) frame[20 * 640 + 500] ^= 0x11;
        flip();
        EXPECT_TRUE(LastFrame() == shown(overlay)) << "the flip";
        overlay.timelineDone = (tick + 1) * 1000;
        if (tick == 4) overlay.timeline[4] = '1';
        if (tick == 6) overlay.notice = "Volume 70%";
        if (tick == 8) overlay.notice.clear();
        plat::Video().SetOverlay(overlay);
        EXPECT_TRUE(LastFrame() == shown(overlay)) << "the overlay";
    }
}

// A scale mode set while the game runs shows at once, on the last frame.
TEST_P(SdlVideoTest, ScalingSetWhilePlayingShowsAtOnce) {
    env.Set("PEXA_RENDERER", GetParam());
    plat::SdlOptions options;
    options.windowScale = 1;
    options.scale = Scaling::Integer;
    Open(options);
    SDL_Window* window = OnlyWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 1366, 768);
    SDL_PumpEvents();
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    sharpcheck::Image frame{640, 480, {}};
    const auto palette = TestPalette();
    for (const uint8_t i : PatternFrame()) frame.rgb.push_back(Rgb(palette[i]));
    auto check = [&](const sharpcheck::Rect& place) {
        const Image shown = LastFrame();
        return sharpcheck::Check(sharpcheck::Image{shown.w, shown.h, shown.px}, frame, place).problem;
    };
    EXPECT_EQ(check({363, 144, 640, 480}), "");
    const size_t shown = Frames().size();
    plat::Video().SetScaling(Scaling::Sharp);
    EXPECT_EQ(Frames().size(), shown + 1);
    EXPECT_EQ(check({171, 0, 1024, 768}), "");
    // And on later flips.
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    EXPECT_EQ(check({171, 0, 1024, 768}), "");
    plat::Video().SetScaling(Scaling::Auto);  // the same place on this window
    EXPECT_EQ(check({171, 0, 1024, 768}), "");
}

TEST_P(SdlVideoTest, PathIsReportedWithItsReason) {
    env.Set("PEXA_RENDERER", GetParam());
    Open();
    const std::string want = std::string(GetParam()) == "surface" ? "surface" : "renderer:software";
    EXPECT_EQ(plat::Video().PresentPath(), want);
    EXPECT_EQ(plat::Video().PresentPathReason(), std::string("PEXA_RENDERER=") + GetParam());
    DrawPattern();
    ASSERT_EQ(primary->Flip(), S_OK);
    const plat::PresentStats stats = plat::Video().GetPresentStats();
    EXPECT_EQ(stats.frames, 1u);
    EXPECT_GT(stats.maxMs, 0.0);
    EXPECT_LE(stats.medianMs, stats.maxMs);
    EXPECT_GE(stats.firstFrameMs, stats.windowShownMs);
}

// The crosshair moves by the mouse's own counts, whatever the window's scale.
TEST_P(SdlVideoTest, RelativeMotionIsNotScaledWithTheWindow) {
    env.Set("PEXA_RENDERER", GetParam());
    plat::SdlOptions options;
    options.windowScale = 2;
    Open(options);
    SDL_Window* window = OnlyWindow();
    ASSERT_NE(window, nullptr);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 960);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_RELATIVE_SCALING), "0");

    std::unique_ptr<plat::InputSystem> system;
    std::unique_ptr<plat::InputDevice> mouse;
    ASSERT_EQ(plat::Input().CreateInputSystem(0x0700, &system), S_OK);
    ASSERT_EQ(system->CreateDevice(plat::DeviceKind::Mouse, &mouse), S_OK);
    ASSERT_EQ(mouse->SetDataFormat(), S_OK);
    auto push = [&](SDL_Event e) {
        e.window.windowID = SDL_GetWindowID(window);  // the same field for every event kind
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    auto drain = [&] {
        plat::Window().PostMessage(nullptr, WM_USER + 77, 0, 0);
        plat::Message m;
        while (plat::Window().GetMessage(&m) && m.message != WM_USER + 77) {
        }
    };
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(focus);
    drain();
    ASSERT_EQ(mouse->Acquire(), S_OK);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 640;
    motion.motion.y = 480;
    motion.motion.xrel = 10;
    motion.motion.yrel = -7;
    push(motion);
    drain();
    plat::MouseState state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), S_OK);
    EXPECT_EQ(state.lX, 10);
    EXPECT_EQ(state.lY, -7);
}

TEST_F(OffscreenTest, WindowedSizeIsTheWholeMultipleAsked) {
    const struct {
        int windowScale;
        int w, h;
    } cases[] = {
        {1, 640, 480},
        {2, 1280, 960},
        {0, 640, 480},  // the offscreen desktop (1024 x 768) has room for 1x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowScale);
        plat::SdlOptions options;
        options.fullscreen = false;
        options.windowScale = c.windowScale;
        auto services = plat::CreateSdlServices(options);
        ASSERT_TRUE(services);
        plat::Install(std::move(*services));
        ASSERT_TRUE(plat::Window().OpenWindow("pexa test", false));
        // Full screen and back: the same size again.
        plat::Window().SetFullscreen(true);
        plat::Window().SetFullscreen(false);
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 256 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        plat::Reset();
    }
}

TEST_F(OffscreenTest, WithoutAGpuTheSurfaceIsChosen) {
    env.Unset("PEXA_RENDERER");
    plat::SdlSubsystem video(SDL_INIT_VIDEO);
    plat::SdlScreen screen(plat::SdlOptions{}, std::make_shared<plat::DisplayShared>());
    ASSERT_TRUE(screen.Open("pexa test", false, 640, 480));
    EXPECT_EQ(screen.Path(), "surface");
    EXPECT_NE(screen.PathReason().find("offscreen"), std::string::npos) << screen.PathReason();
}

TEST_F(OffscreenTest, UnknownRendererChoiceIsIgnoredWithAWarning) {
    env.Set("PEXA_RENDERER", "vulkan");
    plat::SdlSubsystem video(SDL_INIT_VIDEO);
    plat::SdlScreen screen(plat::SdlOptions{}, std::make_shared<plat::DisplayShared>());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(screen.Open("pexa test", false, 640, 480));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PEXA_RENDERER=vulkan"), std::string::npos) << err;
    EXPECT_EQ(screen.Path(), "surface");
}

// ---------------------------------------------------------------------------
// Headless

TEST(HeadlessVideoTest, OverlayAndMarksAreKeptForTheControlsAndDrawNothing) {
    const FaultyHeadless installed = InstallHeadlessWithFaults();  // for the flip count
    plat::Headless* headless = installed.headless;
    std::unique_ptr<plat::Display> display;
    std::unique_ptr<plat::PrimarySurface> primary;
    plat::Surface* back = nullptr;
    ASSERT_EQ(plat::Video().CreateDisplay(&display), S_OK);
    ASSERT_EQ(display->CreatePrimarySurface(&primary), S_OK);
    ASSERT_EQ(primary->GetBackBuffer(&back), S_OK);
    const auto palette = TestPalette();
    ASSERT_EQ(primary->SetPalette(palette.data()), S_OK);
    ASSERT_EQ(primary->Flip(), S_OK);
    std::vector<uint8_t> before;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&before, nullptr));

    EXPECT_TRUE(headless->CurrentOverlay().Empty());
    plat::Overlay help;
    help.dim = true;
    help.lines = {"HELP", "Arrows walk"};
    plat::Video().SetOverlay(help);
    EXPECT_EQ(headless->CurrentOverlay(), help);
    std::vector<uint8_t> after;
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&after, nullptr));
    EXPECT_EQ(after, before);
    EXPECT_EQ(installed.faults->FlipCalls(), 1);
    EXPECT_EQ(plat::Video().PresentPath(), "headless");
    plat::Video().SetOverlay(plat::Overlay{});
    EXPECT_TRUE(headless->CurrentOverlay().Empty());

    EXPECT_TRUE(headless->CurrentMarks().empty());
    const std::vector<plat::Mark> marks = {{plat::MarkShape::Ring, 10, 20, 32, 0, 0xFFFF00},
                                           {plat::MarkShape::Box, 100, 50, 9, 9, 0}};
    plat::Video().SetMarks(marks);
    EXPECT_EQ(headless->CurrentMarks(), marks);
    ASSERT_EQ(primary->Flip(), S_OK);
    ASSERT_TRUE(plat::Video().GetPresentedFrame(&after, nullptr));
    EXPECT_EQ(after, before);
    plat::Reset();
}

// ---------------------------------------------------------------------------
// Ticks back to back

constexpr UINT kTick = WM_USER + 5;
constexpr UINT kOther = WM_USER + 6;
constexpr UINT kDeadline = WM_USER + 999;

void PostTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { plat::Window().PostMessage(nullptr, kTick, 0, 0); }

TEST(BackToBackTest, NextTickComesOnceTheLastIsTakenAndNeverPilesUp) {
    plat::HeadlessBackend backend = plat::CreateHeadlessBackend();
    plat::Install(plat::WithBackToBackTicks(backend.services));
    // A period no clock would reach during the test.
    const UINT id = plat::Timer().TimeSetEvent(1000000, 1, PostTick, 0, plat::kTimePeriodic);
    ASSERT_NE(id, 0u);
    plat::Message m;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(plat::Window().GetMessage(&m));
        ASSERT_EQ(m.message, kTick);
        ASSERT_EQ(backend.controls->PendingMessages(), 0u);
    }
    // Another message first: it comes out, the tick behind it waits alone.
    ASSERT_TRUE(plat::Window().PostMessage(nullptr, kOther, 0, 0));
    ASSERT_TRUE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, kOther);
    EXPECT_EQ(backend.controls->PendingMessages(), 1u);
    ASSERT_TRUE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, kTick);
    EXPECT_EQ(backend.controls->PendingMessages(), 0u);
    // Killed: no more ticks.
    EXPECT_EQ(plat::Timer().TimeKillEvent(id), plat::kTimerNoError);
    EXPECT_EQ(plat::Timer().TimeKillEvent(id), plat::kTimerError);
    EXPECT_FALSE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, 0u);
    // One-shot events fire once.
    ASSERT_NE(plat::Timer().TimeSetEvent(1000000, 1, PostTick, 0, plat::kTimeOneShot), 0u);
    ASSERT_TRUE(plat::Window().GetMessage(&m));
    EXPECT_EQ(m.message, kTick);
    EXPECT_FALSE(plat::Window().GetMessage(&m));
    plat::Reset();
}

TEST_F(OffscreenTest, BackToBackTicksRunThroughSdlsQueue) {
    auto services = plat::CreateSdlServices(plat::SdlOptions{false});
    ASSERT_TRUE(services);
    plat::Install(plat::WithBackToBackTicks(std::move(*services)));
    ASSERT_NE(plat::Timer().TimeSetEvent(1000000, 1, PostTick, 0, plat::kTimePeriodic), 0u);
    int ticks = 0;
    {
        // Ends the wait if the ticks stop.
        Watchdog guard{std::chrono::seconds(20), kDeadline};
        plat::Message m;
        while (ticks < 500 && plat::Window().GetMessage(&m) && m.message != kDeadline) ticks += m.message == kTick;
    }
    EXPECT_EQ(ticks, 500);
}

}  // namespace
