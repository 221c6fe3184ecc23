// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Composing only part of a frame under an overlay, and the part an overlay
// change touches: what the window surface path redraws when a game frame
// changes under the overlay, or the overlay (a watched replay's timeline,
// every tick) changes over the same frame. Every pixel must come out as
// composing the whole frame gives it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/present.h"

namespace {

using plat::FrameRect;
using plat::Overlay;

// The cast comes before the multiplication so the product is a size_t. Buffers of this size hold
// rows back to back with no padding, so pixel (x, y) sits at y * kFrameWidth + x throughout.
constexpr size_t kPixels = size_t(plat::kFrameWidth) * plat::kFrameHeight;

// The first component equals the index, so no two entries are alike and two different frame bytes
// never look up the same colour. The third wraps modulo 256: index 255 gives 1785, stored as 249.
std::vector<plat::PaletteEntry> Palette() {
    std::vector<plat::PaletteEntry> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = plat::PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    return palette;
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. Each byte is the
// low eight bits of one draw.
std::vector<uint8_t> RandomFrame(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> frame(kPixels);
    for (uint8_t& p : frame) p = uint8_t(rng());
    return frame;
}

// Passes no rectangle, so this is the whole-frame result that the tests take as their reference.
// The temporary palette lives until the end of the full expression, so its data() stays valid
// during the call.
std::vector<uint32_t> Composed(const std::vector<uint8_t>& frame, const Overlay& overlay) {
    std::vector<uint32_t> out(kPixels);
    plat::ComposeFrame(frame.data(), plat::kFrameWidth, Palette().data(), overlay, out.data(), plat::kFrameWidth);
    return out;
}

// The right and bottom edges are excluded, so a rectangle of zero width or height holds no pixel:
// with x 10 and w 0, no x is both at least 10 and below 10.
bool Inside(const FrameRect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

Overlay Timeline(const std::string& text, int32_t done) {
    Overlay overlay;
    overlay.timeline = text;
    overlay.timelineDone = done;
    return overlay;
}

// The overlays the game shows: a replay's timeline alone and with the
// volume notice, the pause screen, the menu, the title's caption, a game's
// figures.
std::vector<std::pair<const char*, Overlay>> Overlays() {
    std::vector<std::pair<const char*, Overlay>> all;
    all.emplace_back("timeline", Timeline("00:07 / 00:08   1x   Space: pause   [ ]: speed   T: take over", 4321));
    // A copy, not a reference: the next emplace_back may reallocate the vector and would leave a
    // reference dangling.
    Overlay notice = all.back().second;
    notice.notice = "Volume 70%";
    all.emplace_back("timeline and notice", notice);
    Overlay pause;
    pause.dim = true;
    pause.lines = {"PAUSED", "Press P to go on"};
    pause.notice = "Volume 70%";
    all.emplace_back("pause", pause);
    // This entry must stay fourth, because the OverlayChange test fetches the menu as
    // Overlays()[3].
    Overlay menu;
    menu.menu = {"OPTIONS", "Scale\tsharp", "Volume\t70%", "Back"};
    menu.menuSelected = 2;
    menu.menuNote = "Enter changes it\nEsc goes back";
    menu.areaLeft = 48;
    menu.areaRight = 448;
    all.emplace_back("menu", menu);
    Overlay caption;
    caption.caption = {"Enter: start", "Esc: leave"};
    caption.captionTop = 300;
    caption.captionMinWidth = 200;
    all.emplace_back("caption", caption);
    Overlay summary;
    summary.summary = {"Score 12345", "Stage 3", "Time 04:12"};
    summary.summaryBottom = 200;
    all.emplace_back("summary", summary);
    return all;
}

TEST(ComposePart, OnlyThePartIsWrittenEachPixelAsTheWholeComposingMakesIt) {
    const std::vector<uint8_t> before = RandomFrame(1);
    const std::vector<uint8_t> after = RandomFrame(2);
    // The part past the corner overlaps a 640 by 480 frame only in columns 600 to 639 and rows 470
    // to 479. A write at column 640 would land at column 0 of the next row, where the comparison
    // would count it.
    const FrameRect parts[] = {
        {48, 0, 400, 480},   // the play area
        {17, 440, 129, 37},  // across the timeline's text and bar
        {590, 5, 50, 30},    // through the notice
        {100, 150, 300, 200},
        {0, 0, 640, 480},
        {600, 470, 100, 100},  // past the frame's corner
        {10, 10, 0, 5},        // empty
    };
    for (const auto& [name, overlay] : Overlays()) {
        const std::vector<uint32_t> old = Composed(before, overlay);
        const std::vector<uint32_t> whole = Composed(after, overlay);
        for (const FrameRect& part : parts) {
            SCOPED_TRACE(std::string(name) + " part " + std::to_string(part.x) + "," + std::to_string(part.y) + " " +
                         std::to_string(part.w) + "x" + std::to_string(part.h));
            // Each part starts from a fresh copy of the old picture, so pixels written for an
            // earlier part can't pass for this one's.
            std::vector<uint32_t> out = old;
            plat::ComposeFrame(after.data(), plat::kFrameWidth, Palette().data(), overlay, out.data(),
                               plat::kFrameWidth, part);
            size_t wrong = 0;
            for (int y = 0; y < plat::kFrameHeight; ++y) {
                for (int x = 0; x < plat::kFrameWidth; ++x) {
                    const size_t i = size_t(y) * plat::kFrameWidth + size_t(x);
                    // The comparison adds 0 or 1. Counting first gives one failure per part
                    // instead of up to 307200.
                    wrong += out[i] != (Inside(part, x, y) ? whole[i] : old[i]);
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// The change rectangle may hold pixels that stay the same, but must miss none that differ. The
// cases with a positive limit also keep it small, since returning the whole frame would otherwise
// pass.
TEST(OverlayChange, EveryPixelThatDiffersIsInsideIt) {
    const std::string text = "00:07 / 00:08   1x   Space: pause   [ ]: speed   T: take over";
    const Overlay ticking = Timeline(text, 5000);
    Overlay noticed = ticking;
    noticed.notice = "Volume 70%";
    Overlay dimmed = ticking;
    dimmed.dim = true;
    Overlay menu = Overlays()[3].second;
    Overlay moved = menu;
    moved.menuSelected = 3;
    struct Case {
        const char* name;
        Overlay before, after;
        // Below zero means that no pixel may differ and the rectangle must be empty.
        int32_t most;  // the largest area it may be, in pixels; 0: any
    };
    // "00:07 / 00:08" is 13 characters, so substr(13) keeps the rest of the line and only one
    // digit changes, with timelineDone still 5000. The one-tick cases keep the text and move only
    // timelineDone, and their rectangle may cover at most 36 pixels.
    const Case cases[] = {
        {"one tick on", ticking, Timeline(text, 5057), 6 * 6},
        {"one tick back", ticking, Timeline(text, 4990), 6 * 6},
        {"the next second", ticking, Timeline("00:08 / 00:08" + text.substr(13), 5000), 0},
        {"paused at once", ticking, Timeline("00:07 / 00:08   1x   paused: Space goes on, . one tick", 5057), 0},
        {"the same", ticking, ticking, -1},
        {"a notice shown", ticking, noticed, 0},
        {"a notice gone", noticed, ticking, 0},
        {"dimmed", ticking, dimmed, 0},
        {"undimmed", dimmed, ticking, 0},
        {"the timeline shown", Overlay{}, ticking, 0},
        {"the timeline gone", ticking, Overlay{}, 0},
        {"the menu's line moved", menu, moved, 0},
        {"the menu gone", menu, Overlay{}, 0},
    };
    // Both overlays go over this same frame, so any difference comes from the overlays alone.
    const std::vector<uint8_t> frame = RandomFrame(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRect change = plat::OverlayChange(c.before, c.after);
        const std::vector<uint32_t> a = Composed(frame, c.before);
        const std::vector<uint32_t> b = Composed(frame, c.after);
        size_t outside = 0;
        size_t differ = 0;
        for (int y = 0; y < plat::kFrameHeight; ++y) {
            for (int x = 0; x < plat::kFrameWidth; ++x) {
                const size_t i = size_t(y) * plat::kFrameWidth + size_t(x);
                if (a[i] == b[i]) continue;
                ++differ;
                outside += !Inside(change, x, y);
            }
        }
        EXPECT_EQ(outside, 0u);
        if (c.most < 0) {
            EXPECT_EQ(differ, 0u);
            EXPECT_LE(change.w * change.h, 0);
        } else {
            // Without this, a pair of overlays that drew alike would pass the outside check
            // without testing anything.
            EXPECT_GT(differ, 0u);
        }
        if (c.most > 0) {
            EXPECT_LE(change.w * change.h, c.most);
        }
    }
    // An overlay's own area holds all it draws (everything when it dims).
    for (const auto& [name, overlay] : Overlays()) {
        SCOPED_TRACE(name);
        const FrameRect area = plat::OverlayArea(overlay);
        // A default Overlay is the baseline: a pixel that differs from it was changed by the
        // overlay.
        const std::vector<uint32_t> plain = Composed(frame, Overlay{});
        const std::vector<uint32_t> over = Composed(frame, overlay);
        size_t outside = 0;
        // The comparison binds tighter than &&, so each pixel adds 1 only if it differs and also
        // lies outside the area.
        for (int y = 0; y < plat::kFrameHeight; ++y)
            for (int x = 0; x < plat::kFrameWidth; ++x)
                outside += plain[size_t(y) * plat::kFrameWidth + size_t(x)] !=
                               over[size_t(y) * plat::kFrameWidth + size_t(x)] &&
                           !Inside(area, x, y);
        EXPECT_EQ(outside, 0u);
        // Dimming can touch pixels far from any text, so the area must be exactly the whole frame.
        if (overlay.dim) {
            EXPECT_EQ(area, plat::kFrame);
        }
    }
}

}  // namespace
