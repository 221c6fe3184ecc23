// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay's text and panels: UTF-8 read character by character (the
// middle dot has a glyph of its own, anything else unknown is '?'), lines
// wrapped to their panel between parts, then words, then anywhere, and the
// panel as large as fits, always inside its area and the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/present.h"

namespace {

using Lines = std::vector<std::string>;

TEST(OverlayText, Utf8IsReadCharacterByCharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<char32_t> want;
    } cases[] = {
        {"ASCII", "Esc", {U'E', U's', U'c'}},
        {"the middle dot", "a\xC2\xB7" "b", {U'a', 0xB7, U'b'}},
        {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x98\x80", {0x20AC, 0x1F600}},
        {"an overlong form, each byte", "\xC0\x80", {U'?', U'?'}},
        {"a character cut off", "\xE2\x82", {U'?'}},
        {"a surrogate", "\xED\xA0\x80", {U'?'}},
        {"a stray continuation byte", "\x80" "a", {U'?', U'a'}},
        {"a lead byte before ASCII", "\xC3" "a", {U'?', U'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char32_t> got;
        for (size_t at = 0; at < c.text.size();) got.push_back(plat::NextCodePoint(c.text, &at));
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(plat::TextLength(c.text), c.want.size());
    }
    const auto& dot = plat::GlyphOf(0xB7);
    EXPECT_NE(&dot, &plat::Glyph('?'));
    EXPECT_NE(dot, plat::Glyph('.'));
    EXPECT_NE(dot, plat::Glyph(' '));
    EXPECT_EQ(&plat::GlyphOf(0x20AC), &plat::Glyph('?'));
    EXPECT_EQ(&plat::GlyphOf(U'A'), &plat::Glyph('A'));
}

TEST(OverlayPanel, LinesWrapBetweenPartsThenWordsThenAnywhere) {
    // Twelve characters to a line at the font's size in 90 columns.
    const struct {
        std::string line;
        Lines want;
    } cases[] = {
        {"Esc: quit \xC2\xB7 F10: options", {"Esc: quit", "F10: options"}},
        {"F1: keys   Esc: quit", {"F1: keys", "Esc: quit"}},
        {"Mouse wheel: next or previous weapon", {"Mouse wheel:", "next or", "previous", "weapon"}},
        {"Start: Space, Keypad Enter   Quit: Q", {"Start:", "Space,", "Keypad Enter", "Quit: Q"}},
        {"Backspace/Esc/Left", {"Backspace/Es", "c/Left"}},
        {"\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7",
         {"\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7", "\xC2\xB7"}},
        {"a   b", {"a   b"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const plat::PanelLayout panel = plat::LayOutPanel({c.line}, 0, 90, 1, -1);
        Lines got;
        for (const plat::PanelLine& l : panel.lines) got.push_back(l.text);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(panel.scale, 1);
        EXPECT_GE(panel.box.x, plat::kPanelMargin);
        EXPECT_LE(panel.box.x + panel.box.w, 90 - plat::kPanelMargin);
    }
}

TEST(OverlayPanel, AsLargeAsFitsAndAlwaysInsideItsAreaAndTheFrame) {
    auto inside = [](const plat::PanelLayout& p, int left, int right) {
        const plat::FrameRect& b = p.box;
        return b.x >= left && b.x + b.w <= right && b.y >= 0 && b.y + b.h <= 480;
    };
    // Short lines: the scale asked for, centred both ways on the area.
    plat::PanelLayout p = plat::LayOutPanel({"PAUSED", "P: go on"}, 48, 448, 3, -1);
    EXPECT_EQ(p.scale, 3);
    EXPECT_NEAR(p.box.x - 48, 448 - (p.box.x + p.box.w), 1);
    EXPECT_NEAR(p.box.y, 480 - (p.box.y + p.box.h), 1);
    // Too tall at three times: smaller, wrapped, whole.
    p = plat::LayOutPanel(Lines(20, "a line of some twenty"), 48, 448, 3, -1);
    EXPECT_EQ(p.scale, 2);
    EXPECT_TRUE(inside(p, 48, 448));
    // Too tall even at the font's size: as many lines as fit.
    p = plat::LayOutPanel(Lines(80, "line"), 48, 448, 2, -1);
    EXPECT_EQ(p.scale, 1);
    EXPECT_LT(p.lines.size(), 80u);
    EXPECT_GT(p.lines.size(), 40u);
    EXPECT_TRUE(inside(p, 48, 448));
    // A top below the frame is pulled up into it; a size asked for holds
    // the text in its middle; an area too narrow for the margins draws
    // nothing outside it.
    p = plat::LayOutPanel({"x"}, 0, 640, 2, 470);
    EXPECT_EQ(p.box.y + p.box.h, 480 - plat::kPanelMargin);
    p = plat::LayOutPanel({"x"}, 0, 640, 2, 100, 300, 80);
    EXPECT_EQ(p.box.w, 300);
    EXPECT_EQ(p.box.h, 80);
    EXPECT_EQ(p.box.y, 100);
    EXPECT_NEAR(p.lines[0].y - 100, 100 + 80 - (p.lines[0].y + plat::kGlyphHeight * 2), 2);
    p = plat::LayOutPanel({"a long line"}, 200, 206, 2, -1);
    EXPECT_TRUE(p.box.w <= 0 || inside(p, 200, 206));
    EXPECT_EQ(plat::LayOutPanel({}, 0, 640, 2, -1).box, plat::FrameRect{});
}

}  // namespace
