// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Frame placement, conversion, scaling and the overlay (see present.h).
#include "platform/present.h"

#include "platform/convert.h"
#include "platform/simd/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace plat {

Scaling ResolveScaling(Scaling scale, int32_t outW, int32_t outH) {
    if (scale != Scaling::Auto) return scale;
    // Whole multiples while they lose little of the screen: 2x of 1920 x 1080
    // is 960 of its 1080 rows, 1x of 1366 x 768 only 480 of 768.
    const int32_t k = std::min(outW / kFrameWidth, outH / kFrameHeight);
    const FrameRect fit = PlaceFrame(Scaling::Aspect, outW, outH);
    if (k >= 2 && int64_t{k} * kFrameHeight * 100 >= int64_t{fit.h} * 85) return Scaling::Integer;
    return Scaling::Sharp;
}

FrameRect PlaceFrame(Scaling scale, int32_t outW, int32_t outH) {
    if (outW <= 0 || outH <= 0) return FrameRect{};
    scale = ResolveScaling(scale, outW, outH);
    if (scale == Scaling::Stretch) return FrameRect{0, 0, outW, outH};
    if (scale == Scaling::Integer) {
        const int32_t k = std::min(outW / kFrameWidth, outH / kFrameHeight);
        if (k >= 1) {
            const int32_t w = kFrameWidth * k;
            const int32_t h = kFrameHeight * k;
            return FrameRect{(outW - w) / 2, (outH - h) / 2, w, h};
        }
        // Smaller than one frame: shrunk, the whole picture kept.
    }
    // 4:3: as wide as it can be unless that makes it too tall.
    int32_t w = outW;
    int32_t h = static_cast<int32_t>(int64_t{outW} * 3 / 4);
    if (h > outH) {
        h = outH;
        w = static_cast<int32_t>(int64_t{outH} * 4 / 3);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return FrameRect{(outW - w) / 2, (outH - h) / 2, w, h};
}

// Returns 0 unless both sides are the same whole multiple of the frame: 1280 x 960 gives 2, 1280 x
// 961 gives 0. The position is not looked at. Draw picks its exact-copy path by this, whatever
// Scaling produced the rectangle.
int32_t WholeScale(const FrameRect& rect) {
    const int32_t k = rect.w / kFrameWidth;
    return k >= 1 && rect.w == k * kFrameWidth && rect.h == k * kFrameHeight ? k : 0;
}

int32_t SharpFactor(const FrameRect& rect) {
    if (const int32_t k = WholeScale(rect); k >= 1) return k;
    const double fit = std::min(double(rect.w) / kFrameWidth, double(rect.h) / kFrameHeight);
    if (!(fit > 1)) return 1;
    // A multiplied pixel's edge blends over fit / k output pixels; below
    // fit - 1 the output pixel nearest each pixel's centre keeps its colour.
    const auto next = static_cast<int32_t>(std::floor(fit)) + 1;
    const auto narrow = static_cast<int32_t>(std::ceil(fit / (fit - 1) - 1e-9));
    return std::clamp(std::max(next, narrow), 1, 8);
}

std::vector<SharpTap> SharpTaps(int32_t inSize, int32_t outSize, int32_t factor) {
    std::vector<SharpTap> taps(static_cast<size_t>(std::max(outSize, 0)));
    if (outSize <= 0 || inSize <= 0) return taps;
    factor = std::max(factor, 1);
    const int64_t texels = int64_t{inSize} * factor;  // of the multiplied frame
    const int64_t twice = int64_t{2} * outSize;
    for (int32_t x = 0; x < outSize; ++x) {
        // The output pixel's centre in texels, less half a texel: the left of
        // the two texels linear filtering blends, and how far past it.
        const int64_t num = (int64_t{2} * x + 1) * texels - outSize;  // over 2 * outSize
        const int64_t left = num >= 0 ? num / twice : -((-num + twice - 1) / twice);
        const int64_t rest = num - left * twice;
        const auto texel = [&](int64_t t) {
            return static_cast<int32_t>(std::clamp<int64_t>(t, 0, texels - 1) / factor);
        };
        SharpTap& tap = taps[static_cast<size_t>(x)];
        tap.first = texel(left);
        tap.second = texel(left + 1);
        tap.weight = tap.first == tap.second ? 0 : static_cast<int32_t>((rest * 256 + outSize) / twice);
        if (tap.weight == 256) tap = SharpTap{tap.second, tap.second, 0};
        if (tap.weight == 0) tap.second = tap.first;
    }
    return taps;
}

int32_t FittingWindowScale(int32_t usableW, int32_t usableH) {
    // A panel and a title bar take about this much of the height where the
    // usable area does not already leave them out; the width keeps as much
    // for the window's borders.
    constexpr int32_t kRoom = 64;
    // A usable area of 1920 x 1040 gives min(1856 / 640, 976 / 480) = 2. An area smaller than one
    // frame plus the room gives 0 or less, which is raised to 1, so the window may then be larger
    // than the area.
    const int32_t k = std::min((usableW - kRoom) / kFrameWidth, (usableH - kRoom) / kFrameHeight);
    return std::max(k, 1);
}

// Dimming is done here, on 256 entries, so a dimmed frame costs no more to convert than a plain
// one. Each channel is scaled by 2/5 in whole numbers, 255 becoming 102. The entry's flags are
// ignored.
void BuildLut(const PaletteEntry palette[256], bool dimmed, uint32_t lut[256]) {
    for (int i = 0; i < 256; ++i) {
        uint32_t r = palette[i].red;
        uint32_t g = palette[i].green;
        uint32_t b = palette[i].blue;
        if (dimmed) {
            r = r * 2 / 5;
            g = g * 2 / 5;
            b = b * 2 / 5;
        }
        lut[i] = kBlack | (r << 16) | (g << 8) | b;
    }
}

void ConvertRow(const uint8_t* src, uint32_t* dst, int32_t count, const uint32_t lut[256]) {
    // The lookup chosen for this processor (convert.h).
    ConvertIndexed(dst, 0, src, 0, count, 1, lut);
}

// Finds the smallest rectangle holding every differing byte, or an empty one for equal frames. If
// row 10 differs in columns 100 to 199 and row 12 in 150 to 249, the result is x 100, y 10, 150
// wide, 3 high. Only the bytes are compared, so a change of palette alone does not show up here.
FrameRect ChangedRect(const uint8_t* a, int32_t pitchA, const uint8_t* b, int32_t pitchB) {
    // Starting with x0 at the right edge and x1 at the left makes the first differing row search
    // its full width from both sides.
    int32_t x0 = kFrameWidth;
    int32_t x1 = 0;  // one past the last differing column
    int32_t y0 = -1;
    int32_t y1 = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        const uint8_t* ra = a + static_cast<ptrdiff_t>(y) * pitchA;
        const uint8_t* rb = b + static_cast<ptrdiff_t>(y) * pitchB;
        if (std::memcmp(ra, rb, kFrameWidth) == 0) continue;
        if (y0 < 0) y0 = y;
        y1 = y + 1;
        // Only columns outside those already known to differ can widen it;
        // most rows of a frame differ in the same columns as the last.
        if (x0 > 0 && std::memcmp(ra, rb, static_cast<size_t>(x0)) != 0) {
            // No bound is needed in this scan: memcmp has just found a difference within the first
            // x0 bytes. The scan from the right likewise stops before it reaches x1.
            int32_t left = 0;
            while (ra[left] == rb[left]) ++left;
            x0 = left;
        }
        if (x1 < kFrameWidth && std::memcmp(ra + x1, rb + x1, static_cast<size_t>(kFrameWidth - x1)) != 0) {
            int32_t right = kFrameWidth;
            while (ra[right - 1] == rb[right - 1]) --right;
            x1 = right;
        }
    }
    if (y0 < 0) return FrameRect{};
    return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

void ChangedRects(const uint8_t* a, int32_t pitchA, const uint8_t* b, int32_t pitchB, std::vector<FrameRect>* out) {
    constexpr int32_t kStrip = 64;
    constexpr int32_t kStrips = kFrameWidth / kStrip;
    static_assert(kFrameWidth % kStrip == 0);
    // Each strip's differing columns [x0, x1) and rows [y0, y1).
    struct Bounds {
        int32_t x0, x1, y0, y1;
    };
    std::array<Bounds, kStrips> bounds;
    for (int32_t s = 0; s < kStrips; ++s) bounds[static_cast<size_t>(s)] = {(s + 1) * kStrip, s * kStrip, -1, 0};
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        const uint8_t* ra = a + static_cast<ptrdiff_t>(y) * pitchA;
        const uint8_t* rb = b + static_cast<ptrdiff_t>(y) * pitchB;
        if (std::memcmp(ra, rb, kFrameWidth) == 0) continue;
        for (int32_t s = 0; s < kStrips; ++s) {
            const int32_t sx = s * kStrip;
            const int32_t ex = sx + kStrip;
            if (std::memcmp(ra + sx, rb + sx, kStrip) == 0) continue;
            Bounds& k = bounds[static_cast<size_t>(s)];
            if (k.y0 < 0) k.y0 = y;
            k.y1 = y + 1;
            // Only columns outside those already known to differ can widen
            // the strip's bounds; most rows differ where the last one did.
            if (k.x0 > sx && std::memcmp(ra + sx, rb + sx, static_cast<size_t>(k.x0 - sx)) != 0) {
                int32_t left = sx;
                while (ra[left] == rb[left]) ++left;
                k.x0 = left;
            }
            if (k.x1 < ex && std::memcmp(ra + k.x1, rb + k.x1, static_cast<size_t>(ex - k.x1)) != 0) {
                int32_t right = ex;
                while (ra[right - 1] == rb[right - 1]) --right;
                k.x1 = right;
            }
        }
    }
    std::array<FrameRect, kStrips> strips{};
    for (size_t s = 0; s < strips.size(); ++s) {
        const Bounds& k = bounds[s];
        if (k.y0 >= 0) strips[s] = FrameRect{k.x0, k.y0, k.x1 - k.x0, k.y1 - k.y0};
    }
    out->clear();
    auto area = [](const FrameRect& r) { return int64_t{r.w} * r.h; };
    FrameRect run;
    int64_t runArea = 0;  // the pixels of the strips joined into run
    for (const FrameRect& r : strips) {
        if (r.w <= 0) continue;
        const FrameRect joined = Union(run, r);
        // Joined while what the rectangle adds to the two is at most an
        // eighth of the smaller: a few rows beside many stay apart.
        if (run.w <= 0 || (area(joined) - runArea - area(r)) * 8 <= std::min(runArea, area(r))) {
            run = joined;
            runArea += area(r);
            continue;
        }
        out->push_back(run);
        run = r;
        runArea = area(r);
    }
    if (run.w > 0) out->push_back(run);
}

// Element 0 of the result is column x of the frame, not column 0. With a pixel source the pointer
// leads into the source itself; with indexes it leads to row_, which the next call overwrites, so
// use one row before asking for another.
const uint32_t* FrameScaler::Row(const FrameSource& source, int32_t y, int32_t x, int32_t count) {
    if (source.pixels != nullptr) return source.pixels + static_cast<ptrdiff_t>(y) * source.pixelPitch + x;
    ConvertRow(source.indexes + static_cast<ptrdiff_t>(y) * source.indexPitch + x, row_.data(), count, source.lut);
    return row_.data();
}

namespace {

// The output pixels [*begin, *end) whose taps read any of the frame's pixels
// [from, from + count); taps run in order, each its first and the next.
void TapsReading(const std::vector<SharpTap>& taps, int32_t from, int32_t count, int32_t* begin, int32_t* end) {
    const auto size = static_cast<int32_t>(taps.size());
    int32_t b = 0;
    while (b < size && taps[static_cast<size_t>(b)].second < from) ++b;
    int32_t e = size;
    while (e > b && taps[static_cast<size_t>(e - 1)].first >= from + count) --e;
    *begin = b;
    *end = e;
}

}  // namespace

const uint32_t* FrameScaler::SharpRow(const FrameSource& source, int32_t y, int32_t x0, int32_t x1) {
    for (size_t i = 0; i < 2; ++i) {
        if (sharpLineRow_[i] == y) {
            sharpNext_ = static_cast<int32_t>(i ^ 1);  // kept for the next row
            return sharpLines_[i].data();
        }
    }
    const auto slot = static_cast<size_t>(sharpNext_);
    sharpNext_ ^= 1;
    std::vector<uint32_t>& line = sharpLines_[slot];
    line.resize(sharpColumnFirst_.size());
    // Only the frame's columns these output columns read.
    const int32_t from = sharpColumnFirst_[static_cast<size_t>(x0)];
    const int32_t to = sharpColumnFirst_[static_cast<size_t>(x1 - 1)] + 1;
    const uint32_t* in;
    if (source.pixels != nullptr) {
        in = source.pixels + static_cast<ptrdiff_t>(y) * source.pixelPitch;
    } else {
        ConvertRow(source.indexes + static_cast<ptrdiff_t>(y) * source.indexPitch + from, row_.data() + from,
                   to + 1 - from, source.lut);
        in = row_.data();
    }
    simd::Active().spread(in, sharpColumnFirst_.data() + x0, sharpColumnWeights_.data() + x0, line.data() + x0,
                          x1 - x0);
    sharpLineRow_[slot] = y;
    return line.data();
}

FrameRect FrameScaler::DrawSharp(const FrameSource& source, uint32_t* dst, int32_t dstPitch, const FrameRect& rect,
                                 const FrameRect& part) {
    if (!(sharpFor_ == rect)) {
        const int32_t k = SharpFactor(rect);
        sharpColumns_ = SharpTaps(kFrameWidth, rect.w, k);
        sharpRows_ = SharpTaps(kFrameHeight, rect.h, k);
        // As the spreading kernel reads them: a pixel and the next, the
        // last column's as all of the next.
        sharpColumnWeights_.resize(sharpColumns_.size());
        sharpColumnFirst_.resize(sharpColumns_.size());
        for (size_t x = 0; x < sharpColumns_.size(); ++x) {
            SharpTap t = sharpColumns_[x];
            if (t.first == kFrameWidth - 1) t = SharpTap{kFrameWidth - 2, kFrameWidth - 1, 256};
            sharpColumnWeights_[x] = static_cast<uint16_t>(t.weight);
            sharpColumnFirst_[x] = t.first;
        }
        sharpFor_ = rect;
    }
    const int32_t px = std::clamp(part.x, 0, kFrameWidth);
    const int32_t py = std::clamp(part.y, 0, kFrameHeight);
    const int32_t pw = std::clamp(part.w, 0, kFrameWidth - px);
    const int32_t ph = std::clamp(part.h, 0, kFrameHeight - py);
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    TapsReading(sharpColumns_, px, pw, &x0, &x1);
    TapsReading(sharpRows_, py, ph, &y0, &y1);
    if (x0 >= x1 || y0 >= y1) return FrameRect{};
    // Rows are made again for every frame.
    sharpLineRow_ = {-1, -1};
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
    for (int32_t r = y0; r < y1; ++r) {
        const SharpTap& t = sharpRows_[static_cast<size_t>(r)];
        uint32_t* out = dst + static_cast<ptrdiff_t>(rect.y + r) * dstPitch + rect.x;
        const uint32_t* a = SharpRow(source, t.first, x0, x1);
        if (t.weight == 0) {
            std::memcpy(out + x0, a + x0, rowBytes);
            continue;
        }
        const uint32_t* b = SharpRow(source, t.second, x0, x1);
        sharpRowWeights_.assign(static_cast<size_t>(x1 - x0), static_cast<uint16_t>(t.weight));
        simd::Active().mix(a + x0, b + x0, sharpRowWeights_.data(), out + x0, x1 - x0);
    }
    return FrameRect{rect.x + x0, rect.y + y0, x1 - x0, y1 - y0};
}

void FrameScaler::Draw(const FrameSource& source, uint32_t* dst, int32_t dstPitch, const FrameRect& rect,
                       bool sharp) {
    Draw(source, dst, dstPitch, rect, FrameRect{0, 0, kFrameWidth, kFrameHeight}, sharp);
}

FrameRect FrameScaler::Draw(const FrameSource& source, uint32_t* dst, int32_t dstPitch, const FrameRect& rect,
                            const FrameRect& part, bool sharp) {
    if (rect.w <= 0 || rect.h <= 0) return FrameRect{};
    if (sharp && WholeScale(rect) == 0) return DrawSharp(source, dst, dstPitch, rect, part);
    uint32_t* origin = dst + static_cast<ptrdiff_t>(rect.y) * dstPitch + rect.x;
    auto outRow = [&](int32_t r) { return origin + static_cast<ptrdiff_t>(r) * dstPitch; };
    const size_t rowBytes = static_cast<size_t>(rect.w) * sizeof(uint32_t);

    if (const int32_t k = WholeScale(rect); k >= 1) {
        const int32_t px = std::clamp(part.x, 0, kFrameWidth);
        const int32_t py = std::clamp(part.y, 0, kFrameHeight);
        const int32_t pw = std::clamp(part.w, 0, kFrameWidth - px);
        const int32_t ph = std::clamp(part.h, 0, kFrameHeight - py);
        const size_t partBytes = static_cast<size_t>(pw) * sizeof(uint32_t);
        for (int32_t y = py; y < py + ph; ++y) {
            uint32_t* first = outRow(y * k) + px * k;
            if (k == 1) {
                if (source.pixels != nullptr) {
                    std::memcpy(first, Row(source, y, px, pw), partBytes);
                } else {
                    // Straight into the destination.
                    ConvertRow(source.indexes + static_cast<ptrdiff_t>(y) * source.indexPitch + px, first, pw,
                               source.lut);
                }
                continue;
            }
            // The row widened straight into its first row of the window,
            // which the copies into the other k - 1 read back from the cache.
            simd::Active().widen(Row(source, y, px, pw), first, pw, k);
            for (int32_t j = 1; j < k; ++j) std::memcpy(outRow(y * k + j) + px * k, first, partBytes * k);
        }
        return FrameRect{rect.x + px * k, rect.y + py * k, pw * k, ph * k};
    }

    // Any other size: the source pixel under the centre of each output pixel,
    // stepped in 16.16 fixed point (SDL's nearest-neighbour scaling does the
    // same, so both present paths show the same pixels).
    if (columnsFor_ != rect.w) {
        columns_.resize(static_cast<size_t>(rect.w));
        const uint32_t step = (uint32_t{kFrameWidth} << 16) / static_cast<uint32_t>(rect.w);
        uint32_t pos = step / 2;
        for (int32_t x = 0; x < rect.w; ++x, pos += step) {
            columns_[static_cast<size_t>(x)] = std::min<int32_t>(static_cast<int32_t>(pos >> 16), kFrameWidth - 1);
        }
        columnsFor_ = rect.w;
    }
    const uint32_t step = (uint32_t{kFrameHeight} << 16) / static_cast<uint32_t>(rect.h);
    uint32_t pos = step / 2;
    int32_t lastY = -1;
    for (int32_t r = 0; r < rect.h; ++r, pos += step) {
        const int32_t y = std::min<int32_t>(static_cast<int32_t>(pos >> 16), kFrameHeight - 1);
        uint32_t* out = outRow(r);
        if (y == lastY) {
            std::memcpy(out, outRow(r - 1), rowBytes);
            continue;
        }
        const uint32_t* in = Row(source, y);
        for (int32_t x = 0; x < rect.w; ++x) out[x] = in[columns_[static_cast<size_t>(x)]];
        lastY = y;
    }
    return rect;
}

// Leaves the pixels inside rect alone. The lower bounds of bottom and right keep the spans ordered
// even when rect lies partly or wholly outside; a rect of zero height gets every row filled. For
// 1920 x 1080 around 1280 x 960 at (320, 60), that is 60 full rows above and below and 320 pixels
// on each side.
void FillOutside(uint32_t* dst, int32_t dstPitch, int32_t outW, int32_t outH, const FrameRect& rect,
                 uint32_t colour) {
    const int32_t top = std::clamp(rect.y, 0, outH);
    const int32_t bottom = std::clamp(rect.y + rect.h, top, outH);
    const int32_t left = std::clamp(rect.x, 0, outW);
    const int32_t right = std::clamp(rect.x + rect.w, left, outW);
    for (int32_t y = 0; y < outH; ++y) {
        uint32_t* row = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        if (y < top || y >= bottom) {
            std::fill_n(row, outW, colour);
        } else {
            std::fill(row, row + left, colour);
            std::fill(row + right, row + outW, colour);
        }
    }
}

namespace {

// Where the overlay's pieces are drawn: 640 x 480 pixels, only inside
// `clip`; without pixels, each piece widens *area by what it would cover.
struct Canvas {
    uint32_t* out = nullptr;
    int32_t pitch = 0;
    FrameRect clip{0, 0, kFrameWidth, kFrameHeight};
    FrameRect* area = nullptr;

    // [x0, x1) x [y0, y1) clipped; false when there is nothing to draw.
    bool Take(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) const {
        *x0 = std::max(*x0, clip.x);
        *y0 = std::max(*y0, clip.y);
        *x1 = std::min(*x1, clip.x + clip.w);
        *y1 = std::min(*y1, clip.y + clip.h);
        if (*x0 >= *x1 || *y0 >= *y1) return false;
        if (out != nullptr) return true;
        if (area != nullptr) *area = Union(*area, FrameRect{*x0, *y0, *x1 - *x0, *y1 - *y0});
        return false;
    }
    uint32_t* Row(int32_t y) const { return out + static_cast<ptrdiff_t>(y) * pitch; }
};

// Text's glyph pixels inside `clip` of a surface.
void DrawTextIn(uint32_t* out, int32_t pitch, const FrameRect& clip, int32_t x, int32_t y, std::string_view text,
                int32_t scale, uint32_t colour) {
    if (scale < 1) return;
    const int32_t right = clip.x + clip.w;
    const int32_t bottom = clip.y + clip.h;
    for (size_t at = 0; at < text.size();) {
        const auto& rows = GlyphOf(NextCodePoint(text, &at));
        for (int32_t gy = 0; gy < kGlyphHeight; ++gy) {
            for (int32_t gx = 0; gx < kGlyphWidth; ++gx) {
                if ((rows[static_cast<size_t>(gy)] & (0x10 >> gx)) == 0) continue;
                const int32_t px0 = std::max(x + gx * scale, clip.x);
                const int32_t px1 = std::min(x + (gx + 1) * scale, right);
                const int32_t py0 = std::max(y + gy * scale, clip.y);
                const int32_t py1 = std::min(y + (gy + 1) * scale, bottom);
                for (int32_t py = py0; py < py1; ++py) {
                    uint32_t* row = out + static_cast<ptrdiff_t>(py) * pitch;
                    for (int32_t px = px0; px < px1; ++px) row[px] = colour;
                }
            }
        }
        x += kGlyphAdvance * scale;
    }
}

// Darkens a rectangle of the frame to 40%, clipped.
void DarkenBox(const Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!c.Take(&x0, &y0, &x1, &y1)) return;
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = c.Row(y);
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t p = row[x];
            const uint32_t r = ((p >> 16) & 0xFF) * 2 / 5;
            const uint32_t g = ((p >> 8) & 0xFF) * 2 / 5;
            const uint32_t b = (p & 0xFF) * 2 / 5;
            row[x] = kBlack | (r << 16) | (g << 8) | b;
        }
    }
}

// The width of `length` characters, without the space after the last.
int32_t TextWidth(size_t length, int32_t scale) {
    // Without this case an empty text would come out as minus one gap.
    if (length == 0) return 0;
    length = std::min<size_t>(length, 4096);  // far wider than the frame already
    return (static_cast<int32_t>(length) * kGlyphAdvance - (kGlyphAdvance - kGlyphWidth)) * scale;
}

void TextOn(const Canvas& c, int32_t x, int32_t y, std::string_view text, int32_t scale, uint32_t colour) {
    if (scale < 1 || text.empty()) return;
    if (c.out != nullptr) {
        DrawTextIn(c.out, c.pitch, c.clip, x, y, text, scale, colour);
        return;
    }
    int32_t x0 = x, y0 = y;
    int32_t x1 = x + TextWidth(TextLength(text), scale);
    int32_t y1 = y + kGlyphHeight * scale;
    c.Take(&x0, &y0, &x1, &y1);
}

// White text with a black shadow one font pixel down and right.
void DrawShadowed(const Canvas& c, int32_t x, int32_t y, std::string_view text, int32_t scale) {
    TextOn(c, x + scale, y + scale, text, scale, kBlack);
    TextOn(c, x, y, text, scale, kWhite);
}

// Fills a rectangle of the frame, clipped.
void FillBox(const Canvas& c, const FrameRect& r, uint32_t colour) {
    int32_t x0 = r.x, y0 = r.y;
    int32_t x1 = r.x + r.w, y1 = r.y + r.h;
    if (!c.Take(&x0, &y0, &x1, &y1)) return;
    for (int32_t y = y0; y < y1; ++y) std::fill(c.Row(y) + x0, c.Row(y) + x1, colour);
}

// The byte offset after the first `count` characters of text.
size_t PrefixBytes(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count && at < text.size(); ++n) NextCodePoint(text, &at);
    return at;
}

// Packs pieces joined by their separators into lines of at most `width`
// characters; a piece alone wider than that is left as it is.
std::vector<std::string> Pack(const std::vector<std::string>& pieces, const std::vector<std::string>& separators,
                              size_t width) {
    std::vector<std::string> out;
    std::string line = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string joined = line + separators[i - 1] + pieces[i];
        if (TextLength(joined) <= width) {
            line = std::move(joined);
        } else {
            out.push_back(std::move(line));
            line = pieces[i];
        }
    }
    out.push_back(std::move(line));
    return out;
}

// Splits text at each separator found by `find` (its position and length at
// or after a position; npos for none).
template <typename Find>
void Split(std::string_view text, Find find, std::vector<std::string>* pieces, std::vector<std::string>* separators) {
    size_t from = 0;
    for (;;) {
        const auto [at, length] = find(text, from);
        if (at == std::string_view::npos) break;
        pieces->emplace_back(text.substr(from, at - from));
        separators->emplace_back(text.substr(at, length));
        from = at + length;
    }
    pieces->emplace_back(text.substr(from));
}

// One line wrapped to `width` characters: between its parts (three or more
// spaces, or " · "), then between words, then anywhere.
std::vector<std::string> WrapLine(const std::string& text, size_t width) {
    if (TextLength(text) <= width) return {text};
    constexpr std::string_view kDot = " \xC2\xB7 ";
    std::vector<std::string> parts;
    std::vector<std::string> partSeparators;
    Split(
        text,
        [&](std::string_view t, size_t from) -> std::pair<size_t, size_t> {
            const size_t spaces = t.find("   ", from);
            const size_t dot = t.find(kDot, from);
            if (dot < spaces) return {dot, kDot.size()};
            if (spaces == std::string_view::npos) return {spaces, 0};
            size_t end = spaces;
            while (end < t.size() && t[end] == ' ') ++end;
            return {spaces, end - spaces};
        },
        &parts, &partSeparators);
    std::vector<std::string> out;
    for (const std::string& line : Pack(parts, partSeparators, width)) {
        if (TextLength(line) <= width) {
            out.push_back(line);
            continue;
        }
        std::vector<std::string> words;
        std::vector<std::string> spaces;
        Split(
            line,
            [](std::string_view t, size_t from) -> std::pair<size_t, size_t> {
                const size_t at = t.find(' ', from);
                return {at, at == std::string_view::npos ? 0 : 1};
            },
            &words, &spaces);
        for (std::string piece : Pack(words, spaces, width)) {
            while (TextLength(piece) > width) {
                const size_t cut = PrefixBytes(piece, width);
                out.push_back(piece.substr(0, cut));
                piece.erase(0, cut);
            }
            out.push_back(std::move(piece));
        }
    }
    return out;
}

// The space between a panel's border and its text.
int32_t PanelPadding(int32_t scale) { return 3 * scale; }

// Where the menu's panel and lines go: across the overlay's area, centred
// in the frame's height.
struct MenuLayout {
    int32_t left = 0;
    int32_t right = 0;
    int32_t scale = 2;
    int32_t pad = 0;
    int32_t top = 0;
    int32_t height = 0;
    int32_t firstLine = 0;  // the top of the first line
    int32_t lineHeight = 0;
    std::vector<std::string> note;  // wrapped
    int32_t noteTop = 0;

    explicit MenuLayout(const Overlay& overlay) {
        left = std::clamp(overlay.areaLeft, 0, kFrameWidth);
        right = std::clamp(overlay.areaRight, left, kFrameWidth);
        size_t longest = 0;
        for (const std::string& line : overlay.menu) longest = std::max(longest, TextLength(line));
        const auto count = static_cast<int32_t>(overlay.menu.size());
        // Twice the font's size when everything fits so, else its own size.
        for (scale = 2; scale >= 1; --scale) {
            pad = kPanelBorderWidth + PanelPadding(scale) + scale;
            lineHeight = kLineHeight * scale;
            const int32_t inner = right - left - 2 * pad;
            note.clear();
            const size_t width = CharsIn(inner, scale);
            for (std::string_view rest = overlay.menuNote; !rest.empty();) {
                const size_t nl = rest.find('\n');
                for (std::string& piece : WrapLine(std::string(rest.substr(0, nl)), width)) note.push_back(std::move(piece));
                rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
            }
            const int32_t noteHeight = note.empty() ? 0 : lineHeight / 2 + static_cast<int32_t>(note.size()) * lineHeight;
            height = 2 * pad + count * lineHeight + noteHeight;
            if (scale == 1 || (TextWidth(longest, scale) <= inner && height <= kFrameHeight)) break;
        }
        top = std::max((kFrameHeight - height) / 2, 0);
        firstLine = top + pad;
        noteTop = firstLine + count * lineHeight + lineHeight / 2;
    }

    // The characters that fit in `width` pixels at `scale`.
    static size_t CharsIn(int32_t width, int32_t scale) {
        return static_cast<size_t>(
            std::max((width + (kGlyphAdvance - kGlyphWidth) * scale) / (kGlyphAdvance * scale), 1));
    }
};

// Text cut to `chars` characters: the end kept behind "..." (a long path
// keeps its file name).
std::string Fitted(std::string_view text, size_t chars) {
    const size_t length = TextLength(text);
    if (length <= chars) return std::string(text);
    if (chars <= 3) return std::string(text.substr(0, PrefixBytes(text, chars)));
    return "..." + std::string(text.substr(PrefixBytes(text, length - (chars - 3))));
}

// The menu on a panel over the area, its lines in our font, the selected
// one on a brighter band.
void DrawMenu(const Overlay& overlay, const Canvas& c) {
    constexpr uint32_t kSelected = 0xFF3A5AC8u;
    constexpr uint32_t kTitle = 0xFFFFE070u;
    constexpr uint32_t kNote = 0xFFC8D0E0u;
    const MenuLayout m(overlay);
    const int32_t k = kPanelBorderWidth;
    FillBox(c, FrameRect{m.left, m.top, m.right - m.left, m.height}, kPanelBorder);
    FillBox(c, FrameRect{m.left + k, m.top + k, m.right - m.left - 2 * k, m.height - 2 * k}, kPanelFill);
    const size_t chars = MenuLayout::CharsIn(m.right - m.left - 2 * m.pad, m.scale);
    int32_t y = m.firstLine;
    for (size_t i = 0; i < overlay.menu.size(); ++i) {
        const std::string& line = overlay.menu[i];
        if (static_cast<int>(i) == overlay.menuSelected)
            FillBox(c, FrameRect{m.left + 2 * k, y - m.scale, m.right - m.left - 4 * k, m.lineHeight},
                    kSelected);
        const uint32_t colour = i == 0 ? kTitle : kWhite;
        const size_t tab = line.find('\t');
        const std::string_view label = std::string_view(line).substr(0, tab);
        if (tab == std::string::npos) {
            TextOn(c, m.left + m.pad, y, Fitted(label, chars), m.scale, colour);
        } else {
            // The value at the right edge, as much of the label as leaves room.
            const std::string value = Fitted(std::string_view(line).substr(tab + 1), chars);
            const size_t valueLength = TextLength(value);
            TextOn(c, m.right - m.pad - TextWidth(valueLength, m.scale), y,
                     value, m.scale, colour);
            const size_t room = chars > valueLength + 1 ? chars - valueLength - 1 : 0;
            TextOn(c, m.left + m.pad, y, label.substr(0, PrefixBytes(label, room)),
                     m.scale, colour);
        }
        y += m.lineHeight;
    }
    y = m.noteTop;
    for (const std::string& line : m.note) {
        TextOn(c, m.left + m.pad, y, line, m.scale, kNote);
        y += m.lineHeight;
    }
}

// The timeline's bar: across the frame near its foot.
constexpr int32_t kTimelineLeft = 16;
constexpr int32_t kTimelineRight = kFrameWidth - 16;
constexpr int32_t kTimelineTop = kFrameHeight - 18;
constexpr int32_t kTimelineHeight = 8;
constexpr int32_t kTimelineReach = 8;  // rows above and below the bar a click still takes

constexpr int32_t kTimelineTextTop = kTimelineTop - kLineHeight - 4;

// The columns of the bar filled, from its inner left edge.
int32_t TimelineFill(const Overlay& overlay) {
    const int32_t done = std::clamp(overlay.timelineDone, 0, kTimelineWhole);
    return static_cast<int32_t>(int64_t(kTimelineRight - kTimelineLeft - 2) * done / kTimelineWhole);
}

void DrawTimeline(const Overlay& overlay, const Canvas& c) {
    constexpr uint32_t kDone = 0xFFFFE070u;
    constexpr uint32_t kEdge = 0xFF8A909Cu;
    constexpr uint32_t kRest = 0xFF262A34u;
    const int32_t width = kTimelineRight - kTimelineLeft;
    DarkenBox(c, kTimelineLeft - 4, kTimelineTextTop - 3, kTimelineRight + 4, kTimelineTop + kTimelineHeight + 4);
    DrawShadowed(c, kTimelineLeft, kTimelineTextTop, overlay.timeline, 1);
    FillBox(c, FrameRect{kTimelineLeft, kTimelineTop, width, kTimelineHeight}, kEdge);
    FillBox(c, FrameRect{kTimelineLeft + 1, kTimelineTop + 1, width - 2, kTimelineHeight - 2}, kRest);
    const int32_t fill = TimelineFill(overlay);
    if (fill > 0) FillBox(c, FrameRect{kTimelineLeft + 1, kTimelineTop + 1, fill, kTimelineHeight - 2}, kDone);
}

}  // namespace

int32_t TimelineAt(const Overlay& overlay, int32_t x, int32_t y) {
    if (overlay.timeline.empty()) return -1;
    if (y >= 0 && (y < kTimelineTop - kTimelineReach || y >= kTimelineTop + kTimelineHeight + kTimelineReach))
        return -1;
    const int32_t inner = std::clamp(x - (kTimelineLeft + 1), 0, kTimelineRight - kTimelineLeft - 2);
    return static_cast<int32_t>(int64_t(inner) * kTimelineWhole / (kTimelineRight - kTimelineLeft - 2));
}

int MenuLineAt(const Overlay& overlay, int32_t x, int32_t y) {
    if (overlay.menu.empty()) return -1;
    const MenuLayout m(overlay);
    if (x < m.left || x >= m.right || y < m.firstLine - m.scale) return -1;
    const int32_t line = (y - m.firstLine + m.scale) / m.lineHeight;
    return line < static_cast<int32_t>(overlay.menu.size()) ? line : -1;
}

void DrawText(uint32_t* out, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y, std::string_view text,
              int32_t scale, uint32_t colour) {
    DrawTextIn(out, pitch, FrameRect{0, 0, w, h}, x, y, text, scale, colour);
}

PanelLayout LayOutPanel(const std::vector<std::string>& lines, int32_t left, int32_t right, int32_t maxScale,
                        int32_t top, int32_t minW, int32_t minH) {
    PanelLayout panel;
    if (lines.empty()) return panel;
    left = std::clamp(left, 0, kFrameWidth);
    right = std::clamp(right, left, kFrameWidth);
    const int32_t frame = kPanelBorderWidth;
    std::vector<std::string> wrapped;
    int32_t scale = std::clamp(maxScale, 1, 8);
    for (;; --scale) {
        // The text and its shadow, one font pixel right and down.
        const int32_t room = right - left - 2 * (kPanelMargin + frame + PanelPadding(scale));
        const size_t width = static_cast<size_t>(std::max(room / (kGlyphAdvance * scale), 1));
        wrapped.clear();
        for (const std::string& line : lines) {
            for (std::string& piece : WrapLine(line, width)) wrapped.push_back(std::move(piece));
        }
        const auto count = static_cast<int32_t>(wrapped.size());
        const int32_t height = (count * kLineHeight - (kLineHeight - kGlyphHeight) + 1) * scale;
        if (height + 2 * (kPanelMargin + frame + PanelPadding(scale)) <= kFrameHeight || scale == 1) break;
    }
    const int32_t pad = frame + PanelPadding(scale);
    // At the font's size the lines that do not fit in the frame are left out.
    const auto most = static_cast<size_t>(
        std::max((kFrameHeight - 2 * (kPanelMargin + pad) + (kLineHeight - kGlyphHeight - 1) * scale) /
                     (kLineHeight * scale),
                 1));
    if (wrapped.size() > most) wrapped.resize(most);

    size_t longest = 0;
    for (const std::string& line : wrapped) longest = std::max(longest, TextLength(line));
    const int32_t textW = TextWidth(longest, scale) + scale;
    const auto count = static_cast<int32_t>(wrapped.size());
    const int32_t textH = (count * kLineHeight - (kLineHeight - kGlyphHeight) + 1) * scale;
    FrameRect& box = panel.box;
    box.w = std::min(std::max(textW + 2 * pad, minW), right - left - 2 * kPanelMargin);
    box.h = std::min(std::max(textH + 2 * pad, minH), kFrameHeight - 2 * kPanelMargin);
    box.x = std::clamp((left + right) / 2 - box.w / 2, left + kPanelMargin, right - kPanelMargin - box.w);
    const int32_t lowest = std::max(kFrameHeight - kPanelMargin - box.h, kPanelMargin);
    box.y = top < 0 ? (kFrameHeight - box.h) / 2 : std::clamp(top, kPanelMargin, lowest);
    panel.scale = scale;
    int32_t y = box.y + (box.h - textH) / 2;
    for (std::string& line : wrapped) {
        const int32_t w = TextWidth(TextLength(line), scale) + scale;
        panel.lines.push_back(PanelLine{box.x + (box.w - w) / 2, y, std::move(line)});
        y += kLineHeight * scale;
    }
    return panel;
}

PanelLayout LinesPanel(const Overlay& overlay) {
    return LayOutPanel(overlay.lines, overlay.areaLeft, overlay.areaRight, overlay.linesScale, -1);
}

PanelLayout CaptionPanel(const Overlay& overlay) {
    return LayOutPanel(overlay.caption, overlay.areaLeft, overlay.areaRight, overlay.captionScale,
                       overlay.captionTop, overlay.captionMinWidth, overlay.captionMinHeight);
}

PanelLayout SummaryPanel(const Overlay& overlay) {
    PanelLayout panel;
    for (int32_t scale = std::clamp(overlay.summaryScale, 1, 8); scale >= 1; --scale) {
        panel = LayOutPanel(overlay.summary, overlay.areaLeft, overlay.areaRight, scale, kPanelMargin);
        if (panel.box.y + panel.box.h + kPanelMargin <= overlay.summaryBottom) break;
    }
    return panel;
}

namespace {

void PanelOn(const Canvas& c, const PanelLayout& panel) {
    if (panel.box.w <= 0 || panel.box.h <= 0) return;
    const FrameRect& b = panel.box;
    FillBox(c, b, kPanelBorder);
    const int32_t k = kPanelBorderWidth;
    FillBox(c, FrameRect{b.x + k, b.y + k, b.w - 2 * k, b.h - 2 * k}, kPanelFill);
    for (const PanelLine& line : panel.lines) DrawShadowed(c, line.x, line.y, line.text, panel.scale);
}

void OverlayOn(const Canvas& c, const Overlay& overlay) {
    constexpr int32_t kMargin = 8;
    PanelOn(c, SummaryPanel(overlay));
    if (!overlay.timeline.empty()) DrawTimeline(overlay, c);
    PanelOn(c, CaptionPanel(overlay));
    PanelOn(c, LinesPanel(overlay));
    if (!overlay.menu.empty()) DrawMenu(overlay, c);
    if (!overlay.notice.empty()) {
        constexpr int32_t kPad = 4;
        const size_t length = TextLength(overlay.notice);
        int32_t scale = std::clamp(overlay.noticeScale, 1, 8);
        while (scale > 1 && TextWidth(length, scale) > kFrameWidth - 2 * (kMargin + kPad)) --scale;
        const int32_t w = TextWidth(length, scale);
        const int32_t x = kFrameWidth - kMargin - kPad - w;
        const int32_t y = kMargin + kPad;
        DarkenBox(c, x - kPad, y - kPad, x + w + kPad + scale, y + kGlyphHeight * scale + kPad);
        DrawShadowed(c, x, y, overlay.notice, scale);
    }
}

}  // namespace

void DrawPanel(const PanelLayout& panel, uint32_t* out, int32_t outPitch) {
    PanelOn(Canvas{out, outPitch}, panel);
}

void DrawOverlay(const Overlay& overlay, uint32_t* out, int32_t outPitch, const FrameRect& clip) {
    OverlayOn(Canvas{out, outPitch, Intersection(clip, kFrame)}, overlay);
}

FrameRect OverlayArea(const Overlay& overlay) {
    if (overlay.dim) return kFrame;
    FrameRect area;
    OverlayOn(Canvas{nullptr, 0, kFrame, &area}, overlay);
    return area;
}

FrameRect OverlayChange(const Overlay& before, const Overlay& after) {
    if (before == after) return FrameRect{};
    Overlay rest = before;
    rest.timeline = after.timeline;
    rest.timelineDone = after.timelineDone;
    if (!(rest == after) || before.timeline.empty() || after.timeline.empty())
        return Union(OverlayArea(before), OverlayArea(after));
    // Only the timeline moved on (a replay being watched, every tick): its
    // text where either is, and the columns of the bar between the fills.
    FrameRect change;
    if (before.timeline != after.timeline) {
        const Canvas measure{nullptr, 0, kFrame, &change};
        DrawShadowed(measure, kTimelineLeft, kTimelineTextTop, before.timeline, 1);
        DrawShadowed(measure, kTimelineLeft, kTimelineTextTop, after.timeline, 1);
    }
    const int32_t a = TimelineFill(before);
    const int32_t b = TimelineFill(after);
    if (a != b) {
        change = Union(change, FrameRect{kTimelineLeft + 1 + std::min(a, b), kTimelineTop + 1, std::abs(a - b),
                                         kTimelineHeight - 2});
    }
    return change;
}

void ComposeFrame(const uint8_t* indexes, int32_t pitch, const PaletteEntry palette[256], const Overlay& overlay,
                  uint32_t* out, int32_t outPitch, const FrameRect& part) {
    const FrameRect p = Intersection(part, kFrame);
    if (p.w <= 0 || p.h <= 0) return;
    uint32_t lut[256];
    BuildLut(palette, overlay.dim, lut);
    for (int32_t y = p.y; y < p.y + p.h; ++y) {
        ConvertRow(indexes + static_cast<ptrdiff_t>(y) * pitch + p.x, out + static_cast<ptrdiff_t>(y) * outPitch + p.x,
                   p.w, lut);
    }
    DrawOverlay(overlay, out, outPitch, p);
}

FrameRect Union(const FrameRect& a, const FrameRect& b) {
    if (a.w <= 0 || a.h <= 0) return b.w > 0 && b.h > 0 ? b : FrameRect{};
    if (b.w <= 0 || b.h <= 0) return a;
    const int32_t x0 = std::min(a.x, b.x);
    const int32_t y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.w, b.x + b.w);
    const int32_t y1 = std::max(a.y + a.h, b.y + b.h);
    return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

FrameRect Intersection(const FrameRect& a, const FrameRect& b) {
    const int32_t x0 = std::max(a.x, b.x);
    const int32_t y0 = std::max(a.y, b.y);
    const int32_t x1 = std::min(a.x + a.w, b.x + b.w);
    const int32_t y1 = std::min(a.y + a.h, b.y + b.h);
    if (x0 >= x1 || y0 >= y1) return FrameRect{};
    return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace plat
