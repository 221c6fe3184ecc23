// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The overlays a player meets, composed over a frame by the present code at
// each text size: the pause, the help (with many keys bound), the line under
// GAME OVER (with the restart rule and long key names) and the one over the
// title picture. Each sits on an opaque panel with a whole border, inside
// the playfield (the title's inside the frame), with every line drawn whole
// and nothing outside the panel touched but the dimming.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "app/Comforts.h"
#include "app/Setup.h"
#include "pexaView.h"
#include "platform/present.h"

namespace {

using plat::FrameRect;

struct Shown {
    const char* what;
    plat::Overlay overlay;
    int left, right;  // the columns the panel must stay inside
};

// The overlays of a game with these settings, as CComforts shows them.
std::vector<Shown> Overlays(const std::vector<std::string>& sets) {
    std::vector<std::string> warnings;
    const PexaSettings settings = LoadPexaSettings("/nonexistent/pexa.ini", sets, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    CComforts c(ComfortOptionsFromSettings(settings));
    const auto t0 = CComforts::Clock::now();
    std::vector<Shown> out;
    c.OnGameScreen(GameScreen{true, false, true}, t0);
    out.push_back({"the title", c.Screen(), 0, 640});
    c.OnGameScreen(GameScreen{false, false, true}, t0);
    c.OnKeyDown(DIK_P, false, t0);
    out.push_back({"the pause", c.Screen(), kPlayfieldLeft, kPlayfieldRight});
    c.OnKeyDown(DIK_F1, false, t0);
    out.push_back({"the help", c.Screen(), kPlayfieldLeft, kPlayfieldRight});
    c.OnKeyDown(DIK_F1, false, t0);
    c.OnGameScreen(GameScreen{false, true, true}, t0);
    c.OnTick(t0 + CComforts::kGameOverHintDelay);
    out.push_back({"game over", c.Screen(), kPlayfieldLeft, kPlayfieldRight});
    return out;
}

class OverlayLayout : public ::testing::Test {
protected:
    std::vector<uint32_t> Compose(const plat::Overlay& overlay) const {
        std::vector<uint32_t> out(640 * 480);
        plat::ComposeFrame(frame.data(), 640, palette.data(), overlay, out.data(), 640);
        return out;
    }
    uint32_t FramePixel(int x, int y, bool dim) const {
        const plat::PaletteEntry& c = palette[frame[size_t(y) * 640 + size_t(x)]];
        const uint32_t k = dim ? 2 : 5;
        return 0xFF000000u | (uint32_t{c.red} * k / 5) << 16 | (uint32_t{c.green} * k / 5) << 8 |
               (uint32_t{c.blue} * k / 5);
    }

    // Colours far from the panel's, white and black, dimmed or not.
    std::vector<plat::PaletteEntry> palette = [] {
        std::vector<plat::PaletteEntry> p(256);
        for (int i = 0; i < 256; ++i)
            p[size_t(i)] = plat::PaletteEntry{uint8_t(40 + i / 2), uint8_t(200 - i / 3), 90, 0};
        return p;
    }();
    std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> f(640 * 480);
        for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t((i * 7 + i / 640 * 13) & 0xFF);
        return f;
    }();
};

// The white pixels a laid-out panel's lines draw, glyph by glyph.
size_t WhiteOf(const plat::PanelLayout& panel) {
    size_t n = 0;
    for (const plat::PanelLine& line : panel.lines)
        for (size_t at = 0; at < line.text.size();)
            for (uint8_t row : plat::GlyphOf(plat::NextCodePoint(line.text, &at))) n += size_t(std::popcount(row));
    return n * size_t(panel.scale * panel.scale);
}

// The characters of lines other than blanks and the middle dots that
// wrapping may take out.
std::string Letters(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        for (size_t at = 0; at < line.size();) {
            const char32_t c = plat::NextCodePoint(line, &at);
            if (c != U' ' && c != U'\u00B7') out += static_cast<char>(c);
        }
    return out;
}

TEST_F(OverlayLayout, EveryOverlayIsOnAWholePanelInsideItsAreaAtEveryTextSize) {
    // A few keys rebound, and as many as the help can list (which then no
    // longer fits at the larger size and stays at the font's own).
    const std::vector<std::vector<std::string>> bindings = {
        {"keys.quit=Q", "keys.start=Space"},
        {"keys.quit=Escape, Backspace, Delete", "keys.start=Space, Keypad Enter", "keys.fire=Left Ctrl, F",
         "keys.load=Left Alt, R", "keys.aim_up=I", "keys.aim_down=K", "keys.aim_left=J", "keys.aim_right=L"},
    };
    for (size_t many = 0; many < bindings.size(); ++many) {
        std::vector<size_t> whiteAtSize1;
        for (int size : {1, 2}) {
            std::vector<std::string> sets = bindings[many];
            sets.push_back("accessibility.text_size=" + std::to_string(size));
            const std::vector<Shown> shown = Overlays(sets);
            ASSERT_EQ(shown.size(), 4u);
            for (size_t n = 0; n < shown.size(); ++n) {
                const Shown& s = shown[n];
                SCOPED_TRACE(std::string(s.what) + " at text size " + std::to_string(size));
                const bool caption = !s.overlay.caption.empty();
                ASSERT_NE(caption, !s.overlay.lines.empty()) << "one panel each";
                const plat::PanelLayout panel = caption ? plat::CaptionPanel(s.overlay) : plat::LinesPanel(s.overlay);
                const std::vector<std::string>& lines = caption ? s.overlay.caption : s.overlay.lines;
                const FrameRect b = panel.box;
                ASSERT_GT(b.w, 0);
                EXPECT_GE(b.x, s.left + plat::kPanelMargin);
                EXPECT_LE(b.x + b.w, s.right - plat::kPanelMargin);
                EXPECT_GE(b.y, 0);
                EXPECT_LE(b.y + b.h, 480);
                // Nothing was left out in wrapping.
                std::vector<std::string> laid;
                for (const plat::PanelLine& l : panel.lines) laid.push_back(l.text);
                EXPECT_EQ(Letters(laid), Letters(lines));

                const std::vector<uint32_t> out = Compose(s.overlay);
                const int k = plat::kPanelBorderWidth;
                size_t white = 0;
                for (int y = 0; y < 480; ++y) {
                    for (int x = 0; x < 640; ++x) {
                        const uint32_t p = out[size_t(y) * 640 + size_t(x)];
                        const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
                        const bool ring =
                            inside && (x < b.x + k || x >= b.x + b.w - k || y < b.y + k || y >= b.y + b.h - k);
                        if (!inside) {
                            ASSERT_EQ(p, FramePixel(x, y, s.overlay.dim)) << x << "," << y;
                        } else if (ring) {
                            ASSERT_EQ(p, plat::kPanelBorder) << x << "," << y;
                        } else {
                            // Opaque: nothing of the frame shows through.
                            ASSERT_TRUE(p == plat::kPanelFill || p == plat::kWhite || p == plat::kBlack)
                                << x << "," << y;
                            white += p == plat::kWhite;
                        }
                    }
                }
                // Every line drawn whole: as many white pixels as its glyphs have.
                EXPECT_EQ(white, WhiteOf(panel));
                if (size == 1) {
                    whiteAtSize1.push_back(white);
                } else if (many == 0 || n != 2) {
                    EXPECT_GT(white * 2, whiteAtSize1[n] * 3) << "no larger at text size 2";
                }
            }
        }
    }
}

}  // namespace
