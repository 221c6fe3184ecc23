// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Rasterising the marks over the presented frame (see marks.h).
#include "platform/marks.h"

#include <algorithm>
#include <cmath>

namespace plat {

int32_t Luminance(uint32_t rgb) {
    const int32_t r = (rgb >> 16) & 0xFF;
    const int32_t g = (rgb >> 8) & 0xFF;
    const int32_t b = rgb & 0xFF;
    return (2126 * r + 7152 * g + 722 * b + 5000) / 10000;
}

uint32_t ContrastingEdge(uint32_t rgb) { return Luminance(rgb) >= 128 ? kBlack : kWhite; }

uint32_t FramePixel(const FrameSource& frame, int32_t x, int32_t y) {
    if (frame.pixels != nullptr) return frame.pixels[static_cast<ptrdiff_t>(y) * frame.pixelPitch + x];
    return frame.lut[frame.indexes[static_cast<ptrdiff_t>(y) * frame.indexPitch + x]];
}

namespace {

// Frame coordinates to output pixels for one placement of the frame: a
// frame pixel is the output pixels whose centres fall in it, as the scaler
// shows it.
class Placement {
public:
    explicit Placement(const FrameRect& rect)
        : rect_(rect),
          sx_(static_cast<double>(rect.w) / kFrameWidth),
          sy_(static_cast<double>(rect.h) / kFrameHeight) {}

    // The first output column (row) whose centre is at or right of (below)
    // frame coordinate f.
    int32_t ColumnFrom(double f) const { return static_cast<int32_t>(std::ceil(rect_.x + f * sx_ - 0.5)); }
    int32_t RowFrom(double f) const { return static_cast<int32_t>(std::ceil(rect_.y + f * sy_ - 0.5)); }
    // The first output column whose centre is right of f.
    int32_t ColumnAfter(double f) const { return static_cast<int32_t>(std::floor(rect_.x + f * sx_ - 0.5)) + 1; }
    // The frame coordinate of output row r's centre.
    double FrameY(int32_t r) const { return (r + 0.5 - rect_.y) / sy_; }

    // Output columns [x0, x1) of row y, clipped to the frame's place.
    void Span(int32_t x0, int32_t x1, int32_t y, uint32_t colour, std::vector<MarkSpan>* out) const {
        if (y < rect_.y || y >= rect_.y + rect_.h) return;
        x0 = std::max(x0, rect_.x);
        x1 = std::min(x1, rect_.x + rect_.w);
        if (x1 > x0) out->push_back(MarkSpan{x0, y, x1 - x0, colour});
    }
    // Output rectangle [x0, x1) x [y0, y1), clipped.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, std::vector<MarkSpan>* out) const {
        for (int32_t y = std::max(y0, rect_.y); y < std::min(y1, rect_.y + rect_.h); ++y) Span(x0, x1, y, colour, out);
    }

    // Frame pixels [f0, f1) as output columns or rows: at least one each,
    // so that no line vanishes in a picture smaller than the frame.
    void Columns(int32_t f0, int32_t f1, int32_t* o0, int32_t* o1) const {
        *o0 = ColumnFrom(f0);
        *o1 = std::max(ColumnFrom(f1), *o0 + 1);
    }
    void Rows(int32_t f0, int32_t f1, int32_t* o0, int32_t* o1) const {
        *o0 = RowFrom(f0);
        *o1 = std::max(RowFrom(f1), *o0 + 1);
    }

private:
    FrameRect rect_;
    double sx_;
    double sy_;
};

// The pixels whose centres lie between radii a and b of the circle at
// (cx, cy), frame coordinates: per output row, one span through the middle
// or one on either side.
void Annulus(const Placement& at, double cx, double cy, double a, double b, uint32_t colour,
             std::vector<MarkSpan>* out) {
    if (b <= 0) return;
    a = std::max(a, 0.0);
    for (int32_t r = at.RowFrom(cy - b); r < at.RowFrom(cy + b); ++r) {
        const double v = at.FrameY(r) - cy;
        if (v * v >= b * b) continue;
        const double outer = std::sqrt(b * b - v * v);
        if (v * v <= a * a && a > 0) {
            const double inner = std::sqrt(a * a - v * v);
            at.Span(at.ColumnAfter(cx - outer), at.ColumnAfter(cx - inner), r, colour, out);
            at.Span(at.ColumnFrom(cx + inner), at.ColumnFrom(cx + outer), r, colour, out);
        } else {
            at.Span(at.ColumnAfter(cx - outer), at.ColumnFrom(cx + outer), r, colour, out);
        }
    }
}

// A frame drawn one frame pixel wide along the inside of [x0, x1) x [y0,
// y1), frame pixels.
void Outline(const Placement& at, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
             std::vector<MarkSpan>* out) {
    if (x1 - x0 < 1 || y1 - y0 < 1) return;
    int32_t left0, left1, right0, right1, top0, top1, bottom0, bottom1;
    at.Columns(x0, x0 + 1, &left0, &left1);
    at.Columns(x1 - 1, x1, &right0, &right1);
    at.Rows(y0, y0 + 1, &top0, &top1);
    at.Rows(y1 - 1, y1, &bottom0, &bottom1);
    at.Fill(left0, top0, right1, top1, colour, out);
    at.Fill(left0, bottom0, right1, bottom1, colour, out);
    at.Fill(left0, top1, left1, bottom0, colour, out);
    at.Fill(right0, top1, right1, bottom0, colour, out);
}

// The mean luminance of the frame's pixels in the band `from` to `to`
// frame pixels outside the rectangle; dark when none of it is in the frame.
int32_t SurroundLuminance(const FrameSource& frame, const Mark& m, int32_t from, int32_t to) {
    int64_t sum = 0;
    int64_t count = 0;
    const int32_t y0 = std::max(m.y - to, 0);
    const int32_t y1 = std::min(m.y + m.h + to, kFrameHeight);
    const int32_t x0 = std::max(m.x - to, 0);
    const int32_t x1 = std::min(m.x + m.w + to, kFrameWidth);
    for (int32_t y = y0; y < y1; ++y) {
        const bool inRows = y >= m.y - from && y < m.y + m.h + from;
        for (int32_t x = x0; x < x1; ++x) {
            if (inRows && x >= m.x - from && x < m.x + m.w + from) {
                x = m.x + m.w + from - 1;  // past the part left out
                continue;
            }
            sum += Luminance(FramePixel(frame, x, y));
            ++count;
        }
    }
    return count == 0 ? 0 : static_cast<int32_t>(sum / count);
}

}  // namespace

void RasteriseMarks(const std::vector<Mark>& marks, const FrameRect& rect, const FrameSource& frame,
                    std::vector<MarkSpan>* out) {
    out->clear();
    if (rect.w <= 0 || rect.h <= 0) return;
    const Placement at(rect);
    for (const Mark& m : marks) {
        switch (m.shape) {
        case MarkShape::Ring: {
            if (m.w <= 0) continue;
            const double cx = m.x + 0.5;
            const double cy = m.y + 0.5;
            const double radius = m.w / 2.0;
            const double half = kRingLine / 2.0;
            const uint32_t colour = kBlack | (m.colour & 0xFFFFFF);
            Annulus(at, cx, cy, radius - half - kMarkEdge, radius + half + kMarkEdge, ContrastingEdge(colour), out);
            Annulus(at, cx, cy, radius - half, radius + half, colour, out);
            break;
        }
        case MarkShape::Box: {
            if (m.w <= 0 || m.h <= 0) continue;
            // The outer line stands out from what is around the box, the
            // inner one from the outer.
            const bool light = SurroundLuminance(frame, m, 2 * kMarkEdge, 2 * kMarkEdge + 3) >= 128;
            const uint32_t outer = light ? kBlack : kWhite;
            const uint32_t inner = light ? kWhite : kBlack;
            const int32_t e = kMarkEdge;
            for (int32_t i = 0; i < e; ++i) {
                Outline(at, m.x - 2 * e + i, m.y - 2 * e + i, m.x + m.w + 2 * e - i, m.y + m.h + 2 * e - i, outer,
                        out);
                Outline(at, m.x - e + i, m.y - e + i, m.x + m.w + e - i, m.y + m.h + e - i, inner, out);
            }
            break;
        }
        }
    }
}

FrameRect SpansBounds(const std::vector<MarkSpan>& spans) {
    if (spans.empty()) return FrameRect{};
    int32_t x0 = spans[0].x, y0 = spans[0].y, x1 = spans[0].x + spans[0].w, y1 = spans[0].y + 1;
    for (const MarkSpan& s : spans) {
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x + s.w);
        y1 = std::max(y1, s.y + 1);
    }
    return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

void FillSpans(const std::vector<MarkSpan>& spans, uint32_t* dst, int32_t pitch, uint32_t (*swizzle)(uint32_t)) {
    for (const MarkSpan& s : spans) {
        const uint32_t colour = swizzle != nullptr ? swizzle(s.colour) : s.colour;
        std::fill_n(dst + static_cast<ptrdiff_t>(s.y) * pitch + s.x, s.w, colour);
    }
}

}  // namespace plat
