// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel work of presenting, free of SDL: where the 640 x 480 frame goes
// in a window, the 8-bit to 32-bit conversion, nearest-neighbour and sharp
// scaling into a 32-bit surface, and the overlay (dimming, text in our own
// bitmap font) composed over a frame. Pixels are 0xAARRGGBB (alpha always
// 0xFF; sharp scaling mixes each byte alike, so any order of the colours
// works).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace plat {

constexpr int32_t kFrameWidth = 640;
constexpr int32_t kFrameHeight = 480;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

struct FrameRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const FrameRect&) const = default;
};
constexpr FrameRect kFrame{0, 0, kFrameWidth, kFrameHeight};

// The smallest rectangle holding both (an empty one adds nothing; empty
// rectangles come out as FrameRect{}).
FrameRect Union(const FrameRect& a, const FrameRect& b);
FrameRect Intersection(const FrameRect& a, const FrameRect& b);

// What Auto means for an output of outW x outH pixels (Integer or Sharp);
// any other mode as it is.
Scaling ResolveScaling(Scaling scale, int32_t outW, int32_t outH);
// Where the frame goes in an output of outW x outH pixels (centred; empty for
// an empty output).
FrameRect PlaceFrame(Scaling scale, int32_t outW, int32_t outH);
// The whole factor Sharp multiplies the frame by before reducing it to
// `rect`: the next above the fit, and more where the fit is just above a
// whole factor, so that the blended edge between two pixels stays narrower
// than the pixels' own colour (at most 8; 1 for a frame shrunk below 1x).
int32_t SharpFactor(const FrameRect& rect);
// The whole multiple of the frame in `rect`, 0 when it is not one.
int32_t WholeScale(const FrameRect& rect);
// The windowed scale for windowScale 0: the largest multiple of 640 x 480
// that fits the desktop's usable area less room for a panel and the title
// bar; at least 1.
int32_t FittingWindowScale(int32_t usableW, int32_t usableH);

// The palette as pixels; dimmed: each colour at 40%.
void BuildLut(const PaletteEntry palette[256], bool dimmed, uint32_t lut[256]);

// The per-pixel conversion: count indexes through the lookup table.
void ConvertRow(const uint8_t* src, uint32_t* dst, int32_t count, const uint32_t lut[256]);

// The smallest rectangle holding every pixel in which two 640 x 480 frames
// differ; empty (w 0) when they are the same.
FrameRect ChangedRect(const uint8_t* a, int32_t pitchA, const uint8_t* b, int32_t pitchB);
// The differing pixels as a few rectangles (none where nothing differs):
// the bounds of each of the frame's column strips, neighbours joined while
// that adds little area. A change spanning the width in a few rows only (a
// side panel beside a changing play area) stays out of the other rows.
void ChangedRects(const uint8_t* a, int32_t pitchA, const uint8_t* b, int32_t pitchB, std::vector<FrameRect>* out);

// A 640 x 480 frame: indexes through a lookup table, or ready pixels.
struct FrameSource {
    const uint8_t* indexes = nullptr;
    int32_t indexPitch = 0;  // bytes
    const uint32_t* lut = nullptr;
    const uint32_t* pixels = nullptr;
    int32_t pixelPitch = 0;  // pixels
};

// One output column (or row) of Sharp: the two frame pixels it blends and
// the second one's weight out of 256 (0: only the first).
struct SharpTap {
    int32_t first = 0;
    int32_t second = 0;
    int32_t weight = 0;
};
// The taps of `outSize` output pixels for `inSize` frame pixels multiplied
// by `factor`, then reduced bilinearly (what a GPU's linear filtering of the
// multiplied frame does).
std::vector<SharpTap> SharpTaps(int32_t inSize, int32_t outSize, int32_t factor);

// Draws a frame into a rectangle of a 32-bit surface, each output pixel the
// source pixel under its centre (whole multiples: each source pixel
// repeated), or with `sharp` and no whole multiple, as Sharp scaling does.
class FrameScaler {
public:
    // dstPitch in pixels; only `rect` of the destination is written.
    void Draw(const FrameSource& source, uint32_t* dst, int32_t dstPitch, const FrameRect& rect,
              bool sharp = false);
    // Only the part of the frame inside `part` (frame pixels), where `rect`
    // is a whole multiple of the frame or scaled sharply; the whole frame
    // otherwise. Returns the rectangle of the destination written.
    FrameRect Draw(const FrameSource& source, uint32_t* dst, int32_t dstPitch, const FrameRect& rect,
                   const FrameRect& part, bool sharp = false);

private:
    // Pixels [x, x + count) of row y.
    const uint32_t* Row(const FrameSource& source, int32_t y, int32_t x = 0, int32_t count = kFrameWidth);
    // Sharp scaling of the output pixels that read `part`; returns them.
    FrameRect DrawSharp(const FrameSource& source, uint32_t* dst, int32_t dstPitch, const FrameRect& rect,
                        const FrameRect& part);
    // Frame row y reduced to the sharp width, output columns [x0, x1) of it
    // (one of two rows kept).
    const uint32_t* SharpRow(const FrameSource& source, int32_t y, int32_t x0, int32_t x1);

    std::vector<SharpTap> sharpColumns_;
    std::vector<SharpTap> sharpRows_;
    // Each output column: the frame column it mixes with the next, and the
    // next one's weight.
    std::vector<int32_t> sharpColumnFirst_;
    std::vector<uint16_t> sharpColumnWeights_;
    std::vector<uint16_t> sharpRowWeights_;  // one row's weight, for each column
    FrameRect sharpFor_;  // the rectangle the taps were made for
    std::array<std::vector<uint32_t>, 2> sharpLines_;
    std::array<int32_t, 2> sharpLineRow_{-1, -1};
    int32_t sharpNext_ = 0;  // the line to reuse next

    std::array<uint32_t, kFrameWidth> row_{};
    std::vector<int32_t> columns_;  // source column of each output column
    int32_t columnsFor_ = -1;       // the output width columns_ was made for
};

// Fills everything of an outW x outH surface outside `rect` with `colour`.
void FillOutside(uint32_t* dst, int32_t dstPitch, int32_t outW, int32_t outH, const FrameRect& rect,
                 uint32_t colour);

// The frame with the overlay over it, as 640 x 480 pixels into `out` (pitch
// in pixels): dimmed when asked, the lines and the caption in white with a
// shadow on panels inside the overlay's area, the notice in the top right
// corner on a darkened box.
// With `part`, only the pixels inside it are written, each as the whole
// frame's composing would make it.
void ComposeFrame(const uint8_t* indexes, int32_t pitch, const PaletteEntry palette[256], const Overlay& overlay,
                  uint32_t* out, int32_t outPitch, const FrameRect& part = kFrame);
// Only the overlay's text and boxes, over 640 x 480 pixels already in `out`
// (only those inside `clip`).
void DrawOverlay(const Overlay& overlay, uint32_t* out, int32_t outPitch, const FrameRect& clip = kFrame);
// The part of the frame an overlay changes: everything when it dims the
// frame; empty for none.
FrameRect OverlayArea(const Overlay& overlay);
// Where the frame composed under `before` and under `after` can differ:
// both areas, or for a timeline that only moved on, its text and the bar's
// columns between the two fills.
FrameRect OverlayChange(const Overlay& before, const Overlay& after);

// A panel of lines over the frame: an opaque box with a border, the lines
// centred on it in white. Where the lines and each line's top left go.
struct PanelLine {
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
    bool operator==(const PanelLine&) const = default;
};
struct PanelLayout {
    FrameRect box;  // border included; empty for no lines
    int32_t scale = 1;
    std::vector<PanelLine> lines;  // after wrapping
};
constexpr uint32_t kPanelFill = 0xFF121A6Au;  // bluer than any dimmed colour can be
constexpr uint32_t kPanelBorder = 0xFFB8C4DCu;
constexpr int32_t kPanelBorderWidth = 2;
constexpr int32_t kPanelMargin = 4;  // kept free between a panel and its area's edges
// Lays out lines at up to maxScale times the font, as large as they fit
// once wrapped to the width of columns [left, right): a line too wide breaks
// between its parts ("a   b", "a · b"), then between words, then
// anywhere. The box is centred on the columns and kept inside them, with its
// top at `top` (clamped into the frame), or centred on the frame's height
// for top < 0; at least minW x minH where that fits, the text in its middle.
PanelLayout LayOutPanel(const std::vector<std::string>& lines, int32_t left, int32_t right, int32_t maxScale,
                        int32_t top, int32_t minW = 0, int32_t minH = 0);
// The panels of an overlay: its lines and its caption.
PanelLayout LinesPanel(const Overlay& overlay);
PanelLayout CaptionPanel(const Overlay& overlay);
PanelLayout SummaryPanel(const Overlay& overlay);
// Draws a laid-out panel over 640 x 480 pixels.
void DrawPanel(const PanelLayout& panel, uint32_t* out, int32_t outPitch);

// The bitmap font: 5 x 8 glyphs (the last row for descenders) in cells of
// kGlyphAdvance x kLineHeight, for printable ASCII and the middle dot
// (U+00B7); anything else draws as '?'.
constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 8;
constexpr int32_t kGlyphAdvance = 6;
constexpr int32_t kLineHeight = 10;
// The rows of a glyph, bit 4 the leftmost column.
const std::array<uint8_t, kGlyphHeight>& Glyph(char c);
const std::array<uint8_t, kGlyphHeight>& GlyphOf(char32_t code);
// The character of UTF-8 text at *at, moving *at past it (a byte that is no
// part of a well-formed character is one '?').
char32_t NextCodePoint(std::string_view text, size_t* at);
// The number of characters drawn for UTF-8 text.
size_t TextLength(std::string_view text);
// Draws text with its top left at (x, y), each font pixel scale x scale,
// clipped to the w x h surface.
void DrawText(uint32_t* out, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y, std::string_view text,
              int32_t scale, uint32_t colour);

}  // namespace plat
