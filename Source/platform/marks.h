// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The marks over the presented frame (platform.h's Mark) as runs of output
// pixels: rasterised at the output's resolution for the frame's place there,
// so a ring stays round and its lines crisp at any scale, then written into
// a 32-bit surface or handed to a renderer as rectangles. Free of SDL.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/present.h"

namespace plat {

// Pixels x .. x + w - 1 of output row y in one colour (0xFFRRGGBB).
struct MarkSpan {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    uint32_t colour = 0;
    bool operator==(const MarkSpan&) const = default;
};

// The widths, in frame pixels (scaled with the picture): a ring's coloured
// line is kRingLine wide, centred on the circle, with an edge of kMarkEdge
// on either side; a box's two lines are kMarkEdge wide each, the inner one
// touching the rectangle.
constexpr int32_t kRingLine = 2;
constexpr int32_t kMarkEdge = 1;

// Relative luminance of 0xRRGGBB (any alpha), 0 to 255.
int32_t Luminance(uint32_t rgb);
// Black beside a light colour, white beside a dark one (0xFFRRGGBB).
uint32_t ContrastingEdge(uint32_t rgb);
// The pixel (x, y) of a 640 x 480 frame, 0xFFRRGGBB.
uint32_t FramePixel(const FrameSource& frame, int32_t x, int32_t y);

// The spans of `marks` over `frame` shown at `rect` of the output, in
// drawing order (a later span covers an earlier one), all inside `rect`.
// `out` is replaced.
void RasteriseMarks(const std::vector<Mark>& marks, const FrameRect& rect, const FrameSource& frame,
                    std::vector<MarkSpan>* out);

// The smallest output rectangle holding every span (w 0 for none).
FrameRect SpansBounds(const std::vector<MarkSpan>& spans);

// Writes the spans into a 32-bit surface, pitch in pixels; each colour's
// bytes go through `swizzle` first when one is given (the page's R, G, B, A).
void FillSpans(const std::vector<MarkSpan>& spans, uint32_t* dst, int32_t pitch,
               uint32_t (*swizzle)(uint32_t) = nullptr);

}  // namespace plat
