// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The marks over the presented frame as output pixels: a ring is the pixels
// whose centres lie at its radius, in frame pixels, whatever the frame's
// place and scale; a box is two lines just outside its rectangle, the outer
// one contrasting with the frame around it; nothing reaches outside the
// frame's place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/marks.h"
#include "platform/present.h"

namespace {

using plat::FrameRect;
using plat::Mark;
using plat::MarkShape;

constexpr uint32_t kUnset = 0x12345678u;  // no mark was drawn here

// An output of w x h pixels with the marks drawn over it.
struct Output {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// A 640 x 480 frame of one colour.
struct Frame {
    explicit Frame(uint32_t colour) : pixels(640 * 480, colour) {}
    plat::FrameSource Source() const { return plat::FrameSource{nullptr, 0, nullptr, pixels.data(), 640}; }
    std::vector<uint32_t> pixels;
};

Output Draw(const std::vector<Mark>& marks, const FrameRect& rect, int w, int h, const plat::FrameSource& frame) {
    Output out{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), kUnset)};
    std::vector<plat::MarkSpan> spans;
    plat::RasteriseMarks(marks, rect, frame, &spans);
    for (const plat::MarkSpan& s : spans) {
        EXPECT_GE(s.x, rect.x);
        EXPECT_LE(s.x + s.w, rect.x + rect.w);
        EXPECT_GE(s.y, rect.y);
        EXPECT_LT(s.y, rect.y + rect.h);
        EXPECT_GT(s.w, 0);
    }
    plat::FillSpans(spans, out.px.data(), w);
    return out;
}

struct Placement {
    const char* name;
    int outW, outH;
    FrameRect rect;
};

const Placement kPlacements[] = {
    {"1x", 640, 480, {0, 0, 640, 480}},
    {"2x", 1280, 960, {0, 0, 1280, 960}},
    {"2x-borders", 1920, 1080, {320, 60, 1280, 960}},
    {"3x", 1920, 1440, {0, 0, 1920, 1440}},
    {"aspect-1.6", 1024, 768, {0, 0, 1024, 768}},
    {"aspect-1366", 1366, 768, {171, 0, 1024, 768}},
    {"stretch", 1000, 800, {0, 0, 1000, 800}},
    {"small", 600, 400, {33, 0, 533, 400}},
};

// Frame coordinates of an output pixel's centre.
double FrameX(const FrameRect& r, int x) { return (x + 0.5 - r.x) * 640.0 / r.w; }
double FrameY(const FrameRect& r, int y) { return (y + 0.5 - r.y) * 480.0 / r.h; }

TEST(MarksTest, RingIsThePixelsAtItsRadiusAtEveryScale) {
    constexpr uint32_t kYellow = 0xFFFFFF00u;
    // The crosshair's ring: 32 frame pixels across round pixel (248, 230).
    const Mark ring{MarkShape::Ring, 248, 230, 32, 0, 0xFFFF00};
    const double cx = 248.5, cy = 230.5, radius = 16;
    const double half = plat::kRingLine / 2.0, edge = plat::kMarkEdge;
    const Frame frame(0xFF808080u);
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        const Output out = Draw({ring}, p.rect, p.outW, p.outH, frame.Source());
        // Away from the band's borders (a pixel's centre within 0.01 of
        // one may fall either way) each pixel is what its distance says.
        size_t coloured = 0;
        for (int y = 0; y < out.h; ++y) {
            for (int x = 0; x < out.w; ++x) {
                const double d = std::hypot(FrameX(p.rect, x) - cx, FrameY(p.rect, y) - cy);
                const uint32_t got = out.At(x, y);
                const bool inside = x >= p.rect.x && x < p.rect.x + p.rect.w && y >= p.rect.y && y < p.rect.y + p.rect.h;
                auto near = [&](double r) { return std::abs(d - r) < 0.01; };
                if (near(radius - half - edge) || near(radius - half) || near(radius + half) ||
                    near(radius + half + edge))
                    continue;
                if (!inside || d < radius - half - edge || d > radius + half + edge) {
                    ASSERT_EQ(got, kUnset) << x << "," << y << " at " << d;
                } else if (d > radius - half && d < radius + half) {
                    ASSERT_EQ(got, kYellow) << x << "," << y << " at " << d;
                } else {
                    ASSERT_EQ(got, plat::kBlack) << x << "," << y << " at " << d;  // yellow is light
                }
            }
        }
        for (uint32_t px : out.px) coloured += px == kYellow;
        // The ring's line is about its length times its width, in output pixels.
        const double scale = std::sqrt(double(p.rect.w) * p.rect.h / (640.0 * 480.0));
        const double area = 2 * M_PI * radius * plat::kRingLine * scale * scale;
        EXPECT_NEAR(double(coloured), area, area * 0.1);
    }
}

TEST(MarksTest, RingEdgesContrastWithItsColour) {
    const struct {
        uint32_t colour;
        uint32_t edge;
    } cases[] = {
        {0xFFFFFF, plat::kBlack}, {0xFFFF00, plat::kBlack}, {0x00FFFF, plat::kBlack}, {0x00FF00, plat::kBlack},
        {0x000000, plat::kWhite}, {0x0000FF, plat::kWhite}, {0xFF0000, plat::kWhite}, {0xFF00FF, plat::kWhite},
    };
    const Frame frame(0xFF000000u);
    for (const auto& c : cases) {
        const Mark ring{MarkShape::Ring, 120, 120, 40, 0, c.colour};
        const Output out = Draw({ring}, {0, 0, 640, 480}, 640, 480, frame.Source());
        // Along the row below the centre, from the left: edge, colour,
        // colour, edge, 20 pixels from the centre.
        EXPECT_EQ(out.At(98, 121), kUnset);
        EXPECT_EQ(out.At(99, 121), c.edge) << std::hex << c.colour;
        EXPECT_EQ(out.At(100, 121), 0xFF000000u | c.colour) << std::hex << c.colour;
        EXPECT_EQ(out.At(101, 121), 0xFF000000u | c.colour) << std::hex << c.colour;
        EXPECT_EQ(out.At(102, 121), c.edge) << std::hex << c.colour;
        EXPECT_EQ(out.At(103, 121), kUnset);
        EXPECT_EQ(out.At(120, 121), kUnset);  // the centre is left as it is
    }
}

// At whole multiples a box's lines are exactly the frame pixels around it,
// each scaled k x k; which line is black follows the frame around the box.
TEST(MarksTest, BoxIsTwoLinesOutsideItsRectangleOuterOneAgainstTheGround) {
    const Mark box{MarkShape::Box, 200, 150, 9, 9, 0};
    const struct {
        const char* name;
        uint32_t ground;
        uint32_t outer;
        uint32_t inner;
    } grounds[] = {
        {"olive", 0xFF6B6B2Bu, plat::kWhite, plat::kBlack},  // dark: a white line around
        {"sand", 0xFFD8C890u, plat::kBlack, plat::kWhite},
        {"black", 0xFF000000u, plat::kWhite, plat::kBlack},
        {"white", 0xFFFFFFFFu, plat::kBlack, plat::kWhite},
    };
    for (int k = 1; k <= 3; ++k) {
        for (const auto& g : grounds) {
            SCOPED_TRACE(std::string(g.name) + " at " + std::to_string(k) + "x");
            const Frame frame(g.ground);
            const Output out = Draw({box}, {0, 0, 640 * k, 480 * k}, 640 * k, 480 * k, frame.Source());
            // Distance in frame pixels outside the box (0 inside it).
            auto ring = [&](int fx, int fy) {
                const int dx = std::max({box.x - fx, fx - (box.x + box.w - 1), 0});
                const int dy = std::max({box.y - fy, fy - (box.y + box.h - 1), 0});
                return std::max(dx, dy);
            };
            for (int y = 0; y < out.h; y += 1) {
                for (int x = 0; x < out.w; x += 1) {
                    const int r = ring(x / k, y / k);
                    const uint32_t want = r == 1 ? g.inner : r == 2 ? g.outer : kUnset;
                    ASSERT_EQ(out.At(x, y), want) << x << "," << y;
                }
            }
        }
    }
}

// The ground is read around each box: one on a light part of the frame and
// one on a dark part get opposite lines.
TEST(MarksTest, EachBoxReadsTheGroundAroundIt) {
    Frame frame(0xFF000000u);
    for (int y = 0; y < 480; ++y)
        for (int x = 320; x < 640; ++x) frame.pixels[size_t(y) * 640 + size_t(x)] = 0xFFF0F0F0u;
    // Indexes through a palette read the same as ready pixels.
    std::vector<uint8_t> indexes(640 * 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 320; x < 640; ++x) indexes[size_t(y) * 640 + size_t(x)] = 7;
    uint32_t lut[256] = {};
    lut[0] = 0xFF000000u;
    lut[7] = 0xFFF0F0F0u;
    const Mark dark{MarkShape::Box, 100, 100, 17, 17, 0};
    const Mark light{MarkShape::Box, 500, 100, 17, 17, 0};
    for (const plat::FrameSource& source : {frame.Source(), plat::FrameSource{indexes.data(), 640, lut, nullptr, 0}}) {
        const Output out = Draw({dark, light}, {0, 0, 640, 480}, 640, 480, source);
        EXPECT_EQ(out.At(98, 110), plat::kWhite);
        EXPECT_EQ(out.At(99, 110), plat::kBlack);
        EXPECT_EQ(out.At(498, 110), plat::kBlack);
        EXPECT_EQ(out.At(499, 110), plat::kWhite);
    }
}

// Marks at the frame's edges are cut at its place: nothing goes into the
// borders around it, and what is left is drawn.
TEST(MarksTest, MarksAreClippedToTheFramesPlace) {
    const Frame frame(0xFF404040u);
    const std::vector<Mark> marks = {
        {MarkShape::Ring, -10, -10, 40, 0, 0xFFFFFF},  // centred off the frame
        {MarkShape::Ring, 630, 470, 32, 0, 0xFF0000},
        {MarkShape::Box, 635, 200, 9, 9, 0},
        {MarkShape::Box, 0, 476, 9, 9, 0},
        {MarkShape::Box, 700, 700, 9, 9, 0},  // wholly outside: nothing
        {MarkShape::Ring, 300, 300, 0, 0, 0xFFFFFF},  // no size: nothing
    };
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        const Output out = Draw(marks, p.rect, p.outW, p.outH, frame.Source());
        size_t drawn = 0;
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                const bool inside = x >= p.rect.x && x < p.rect.x + p.rect.w && y >= p.rect.y && y < p.rect.y + p.rect.h;
                if (!inside) {
                    ASSERT_EQ(out.At(x, y), kUnset) << x << "," << y;
                }
                drawn += out.At(x, y) != kUnset;
            }
        EXPECT_GT(drawn, 0u);
        std::vector<plat::MarkSpan> spans;
        plat::RasteriseMarks({marks[4], marks[5]}, p.rect, frame.Source(), &spans);
        EXPECT_TRUE(spans.empty());
    }
}

// A picture smaller than the frame keeps every line at least one pixel wide.
TEST(MarksTest, LinesStayVisibleWhenThePictureIsSmallerThanTheFrame) {
    const Frame frame(0xFF000000u);
    const FrameRect tiny{0, 0, 213, 160};  // a third of the frame
    const Mark box{MarkShape::Box, 300, 200, 9, 9, 0};
    const Output out = Draw({box}, tiny, 213, 160, frame.Source());
    // The row through the box's middle crosses a line on either side of it,
    // and the box's own pixels (a third of 9) are left as they are.
    const int row = 68;  // frame row 204.5
    std::vector<int> marked;
    for (int x = 0; x < 213; ++x)
        if (out.At(x, row) != kUnset) marked.push_back(x);
    ASSERT_GE(marked.size(), 2u);
    EXPECT_LE(marked.front(), 99);   // frame column 299 or left of it
    EXPECT_GE(marked.back(), 103);   // frame column 309 or right of it
    EXPECT_EQ(out.At(101, row), kUnset);
}

}  // namespace
