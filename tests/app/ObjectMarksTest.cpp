// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The marks over the presented frame, gathered from the game's own draws:
// recorded games replayed through the view with the marks on put a ring
// exactly where the crosshair shows and an outline around every enemy shot
// that shows, and nowhere else; the game's frames and its trace stay as they
// were; and in a busy frame seen as a deuteranope sees it, every marked shot
// stands out from the ground around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ObjectMarks.h"
#include "display/CDD.h"
#include "platform/marks.h"
#include "platform/present.h"
#include "replay/Demo.h"
#include "replay/Trace.h"
#include "support/GameFixture.h"
#include "support/TraceDump.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(PEXA_SOURCE_DIR) / "tests" / "replay" / "golden";

int PictureId(int CPexaView::*member) {
    for (int i = 0; i < CPexaView::kPictureCount; ++i)
        if (CPexaView::kPictures[i].member == member) return i;
    return -1;
}

uint8_t Clear(int, int) { return 0; }  // the colour key: nothing drawn

// A recorded game replayed tick by tick with the marks on; `check` sees
// each tick's presented frame and marks.
struct Replayed {
    std::vector<std::string> trace;
    std::vector<uint64_t> frameHashes;
};

using TickCheck = std::function<void(long tick, const std::vector<uint8_t>& frame,
                                     const std::vector<plat::PaletteEntry>& palette,
                                     const std::vector<plat::Mark>& marks, GameHarness& game)>;

Replayed Replay(const std::string& name, bool dataFiles, CDrawObserver* observer,
                const std::function<void(GameHarness&)>& prepare, const TickCheck& check) {
    Replayed out;
    Demo demo;
    std::string error;
    EXPECT_TRUE(LoadDemo((kGolden / (name + ".demo")).string(), &demo, &error)) << error;
    GameOptions options;
    options.seed = demo.seed;
    options.rules = demo.rules;
    options.dataFiles = dataFiles;
    options.drawObserver = observer;
    GameHarness game(options);
    if (prepare) prepare(game);
    for (size_t t = 0; t < demo.ticks.size(); ++t) {
        const DemoTick& d = demo.ticks[t];
        game.Tick(std::vector<int>(d.keys.begin(), d.keys.end()), d.dx, d.dy, d.buttons);
        out.trace.push_back(FormatTraceLine(long(t) + 1, *game.view, game.TakeSounds()));
        std::vector<uint8_t> frame;
        std::vector<plat::PaletteEntry> palette;
        plat::Video().GetPresentedFrame(&frame, &palette);
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over the indexes
        for (uint8_t b : frame) hash = (hash ^ b) * 1099511628211ull;
        out.frameHashes.push_back(hash);
        if (check) check(long(t) + 1, frame, palette, game.headless->CurrentMarks(), game);
        if (!game.TakeMessages().empty()) break;  // the quit ran in this tick
    }
    return out;
}

MarkOptions AllMarks() {
    MarkOptions options;
    options.bCrosshair = true;
    options.nCrosshairColour = 0xFFFF00;
    options.nCrosshairSize = 32;
    options.bShots = true;
    return options;
}

bool Inside(const plat::Mark& m, int x, int y) { return x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h; }

// With one colour per picture, a shot shows as its picture's colour and the
// crosshair as its own (each game is played until it is over). The pictures that the frame draws after the shots,
// but for the crosshair, draw nothing here, so that a shot is hidden only
// under the crosshair (or the side panels, which its mark leaves out).
TEST(ObjectMarksTest, RingAndOutlinesAreWhereTheFrameShowsTheCrosshairAndTheShots) {
    const int target = PictureId(&CPexaView::m_imgTarget);
    const int missile = PictureId(&CPexaView::m_imgMissile);
    const uint8_t targetColour = PictureColor(target);
    const uint8_t missileColour = PictureColor(missile);
    for (const char* name : {"boss", "lastlife"}) {
        SCOPED_TRACE(name);
        CObjectMarks marks(AllMarks());
        size_t ringTicks = 0;
        size_t shotsMarked = 0;
        size_t hiddenUnderCrosshair = 0;
        size_t overTicks = 0;
        auto prepare = [&](GameHarness& game) {
            for (int CPexaView::*member : {&CPexaView::m_imgChara, &CPexaView::m_imgSplint, &CPexaView::m_imgFire,
                                           &CPexaView::m_imgOver})
                game.PaintPicture(PictureId(member), Clear);
        };
        auto check = [&](long tick, const std::vector<uint8_t>& frame, const std::vector<plat::PaletteEntry>&,
                         const std::vector<plat::Mark>& got, GameHarness& game) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            EXPECT_EQ(got, marks.Shown());
            // Once the game is over nothing is marked (the crosshair is gone
            // and the shots hit no one).
            if (game.view->m_bGameOver) {
                EXPECT_EQ(got, std::vector<plat::Mark>{});
                ++overTicks;
                return;
            }
            std::vector<plat::Mark> boxes;
            std::vector<plat::Mark> rings;
            for (const plat::Mark& m : got) (m.shape == plat::MarkShape::Box ? boxes : rings).push_back(m);
            // Every shot's pixel is in an outline, and the crosshair's pixels
            // are a 24 pixel square.
            int tx0 = 640, ty0 = 480, tx1 = -1, ty1 = -1;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const uint8_t c = frame[size_t(y) * 640 + size_t(x)];
                    if (c == missileColour) {
                        ASSERT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                                [&](const plat::Mark& m) { return Inside(m, x, y); }))
                            << "a shot's pixel at " << x << "," << y << " has no outline";
                    } else if (c == targetColour) {
                        tx0 = std::min(tx0, x), ty0 = std::min(ty0, y);
                        tx1 = std::max(tx1, x), ty1 = std::max(ty1, y);
                    }
                }
            // Every outline holds a shot's pixel, unless the crosshair
            // covers all of it.
            for (const plat::Mark& m : boxes) {
                bool shot = false;
                bool covered = true;
                for (int y = m.y; y < m.y + m.h; ++y)
                    for (int x = m.x; x < m.x + m.w; ++x) {
                        shot = shot || frame[size_t(y) * 640 + size_t(x)] == missileColour;
                        covered = covered && frame[size_t(y) * 640 + size_t(x)] == targetColour;
                    }
                ASSERT_TRUE(shot || covered) << "an outline at " << m.x << "," << m.y << " around no shot";
                EXPECT_GE(m.x, 48);
                EXPECT_LE(m.x + m.w, 448);
                shotsMarked += shot;
                hiddenUnderCrosshair += !shot;
            }
            // One ring, centred on the crosshair, exactly while it shows.
            if (tx1 < 0) {
                EXPECT_TRUE(rings.empty());
                return;
            }
            ASSERT_EQ(rings.size(), 1u);
            ++ringTicks;
            EXPECT_EQ(tx1 - tx0 + 1, 24);
            EXPECT_GE(ty1 - ty0 + 1, 23);
            // Round the pixel aimed at, 32 across.
            EXPECT_EQ(rings[0].w, 32);
            EXPECT_EQ(rings[0].colour, 0xFFFF00u);
            EXPECT_EQ(rings[0].x, tx0 + 12);
            EXPECT_EQ(rings[0].y, ty0 + 12);
            EXPECT_EQ(tx0, game.view->m_player.m_tx);
            EXPECT_EQ(ty0, game.view->m_player.m_ty);
        };
        const Replayed run = Replay(name, false, &marks, prepare, check);
        // The game played as recorded.
        EXPECT_EQ(FirstDifference(ReadLines((kGolden / (std::string(name) + ".trace.jsonl.gz")).string()), run.trace),
                  "");
        EXPECT_GT(ringTicks, 100u);
        EXPECT_GT(shotsMarked, 1000u);
        EXPECT_GT(overTicks, 0u);
        std::printf("%s: the ring in %zu ticks, %zu shots outlined, %zu hidden under the crosshair\n", name, ringTicks,
                    shotsMarked, hiddenUnderCrosshair);
    }
}

// With the generated pictures: the same frames, tick for tick, and the same
// trace with the marks on as with them off.
TEST(ObjectMarksTest, TheGamesFramesAndTraceAreTheSameWithTheMarksOn) {
    for (const char* name : {"boss", "bombs"}) {
        SCOPED_TRACE(name);
        const Replayed plain = Replay(name, true, nullptr, nullptr, nullptr);
        CObjectMarks marks(AllMarks());
        size_t marked = 0;
        const Replayed withMarks =
            Replay(name, true, &marks, nullptr,
                   [&](long, const std::vector<uint8_t>&, const std::vector<plat::PaletteEntry>&,
                       const std::vector<plat::Mark>& got, GameHarness& game) {
                       if (!game.UsesDataFiles()) return;
                       marked += !got.empty();
                   });
        if (marked == 0) GTEST_SKIP() << "no generated pictures and sounds";
        EXPECT_EQ(FirstDifference(plain.trace, withMarks.trace), "");
        EXPECT_EQ(FirstDifference(ReadLines((kGolden / (std::string(name) + ".trace.jsonl.gz")).string()),
                                  withMarks.trace),
                  "");
        ASSERT_EQ(plain.frameHashes.size(), withMarks.frameHashes.size());
        for (size_t t = 0; t < plain.frameHashes.size(); ++t)
            ASSERT_EQ(plain.frameHashes[t], withMarks.frameHashes[t]) << "the frame of tick " << t + 1;
    }
}

// ---------------------------------------------------------------------------
// Seen with deuteranopia

// sRGB to linear light.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct Colour {
    double r, g, b;  // linear light, 0..1
};

// The colour as a deuteranope sees it (Machado, Oliveira and Fernandes 2009,
// severity 1), in linear light.
Colour Deuteranope(uint32_t argb) {
    const double r = Linear(((argb >> 16) & 0xFF) / 255.0);
    const double g = Linear(((argb >> 8) & 0xFF) / 255.0);
    const double b = Linear((argb & 0xFF) / 255.0);
    return Colour{std::clamp(0.367322 * r + 0.860646 * g - 0.227968 * b, 0.0, 1.0),
                  std::clamp(0.280085 * r + 0.672501 * g + 0.047413 * b, 0.0, 1.0),
                  std::clamp(-0.011820 * r + 0.042940 * g + 0.968881 * b, 0.0, 1.0)};
}

double RelativeLuminance(const Colour& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// The contrast ratio of two luminances (1 to 21), as for user interface
// parts against what is next to them (at least 3).
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The busiest frame of a recorded game, shown at twice its size with the
// shots outlined as the window shows it, then seen as a deuteranope sees
// it: each shot's outline stands out from the ground around it, by far
// more than many an unmarked shot does (the red shots on olive ground).
TEST(ObjectMarksTest, MarkedShotsStandOutFromTheGroundForADeuteranope) {
    MarkOptions options;
    options.bShots = true;
    CObjectMarks marks(options);
    std::vector<uint8_t> busiest;
    std::vector<plat::PaletteEntry> palette;
    std::vector<plat::Mark> busiestMarks;
    std::vector<uint8_t> shotMask;  // the missile picture's pixels that are not the key
    int maskW = 0;
    bool data = true;
    Replay("idle", true, &marks,
           [&](GameHarness& game) {
               data = game.UsesDataFiles();
               CDD& dd = *game.view->m_pCDD;
               plat::Surface* s = dd.m_pSurface[PictureId(&CPexaView::m_imgMissile)].get();
               plat::LockedRect r;
               if (s && s->Lock(&r) == S_OK) {
                   maskW = r.width;
                   shotMask.resize(size_t(r.width) * size_t(r.height));
                   for (int y = 0; y < r.height; ++y)
                       for (int x = 0; x < r.width; ++x)
                           shotMask[size_t(y) * size_t(r.width) + size_t(x)] = r.bits[y * r.pitch + x] != 0;
                   s->Unlock();
               }
           },
           [&](long, const std::vector<uint8_t>& frame, const std::vector<plat::PaletteEntry>& pal,
               const std::vector<plat::Mark>& got, GameHarness&) {
               if (got.size() > busiestMarks.size()) {
                   busiest = frame;
                   palette = pal;
                   busiestMarks = got;
               }
           });
    if (!data) GTEST_SKIP() << "no generated pictures";
    ASSERT_GE(busiestMarks.size(), 15u);
    ASSERT_EQ(palette.size(), 256u);

    // What the window shows at 2x.
    constexpr int k = 2;
    uint32_t lut[256];
    plat::BuildLut(palette.data(), false, lut);
    const plat::FrameSource source{busiest.data(), 640, lut, nullptr, 0};
    const plat::FrameRect rect{0, 0, 640 * k, 480 * k};
    std::vector<uint32_t> shown(size_t(rect.w) * size_t(rect.h));
    plat::FrameScaler scaler;
    scaler.Draw(source, shown.data(), rect.w, rect);
    std::vector<plat::MarkSpan> spans;
    plat::RasteriseMarks(busiestMarks, rect, source, &spans);
    plat::FillSpans(spans, shown.data(), rect.w);
    auto seen = [&](int x, int y) { return RelativeLuminance(Deuteranope(shown[size_t(y) * size_t(rect.w) + size_t(x)])); };
    auto seenFrame = [&](int x, int y) { return RelativeLuminance(Deuteranope(lut[busiest[size_t(y) * 640 + size_t(x)]])); };

    // Which of the missile picture's cells a shot of this size shows.
    auto cellX = [](const plat::Mark& m) { return m.w >= 90 ? 27 : m.w >= 15 ? 10 : 0; };
    size_t faint = 0;
    size_t shots = 0;
    for (const plat::Mark& m : busiestMarks) {
        if (m.w != m.h) continue;  // cut by a panel or the frame's edge
        ++shots;
        // The ground: the frame three to six pixels around the shot.
        double ground = 0;
        int groundCount = 0;
        for (int y = m.y - 6; y < m.y + m.h + 6; ++y)
            for (int x = m.x - 6; x < m.x + m.w + 6; ++x) {
                if (x < 48 || x >= 448 || y < 0 || y >= 480) continue;
                if (x >= m.x - 3 && x < m.x + m.w + 3 && y >= m.y - 3 && y < m.y + m.h + 3) continue;
                ground += seenFrame(x, y);
                ++groundCount;
            }
        ASSERT_GT(groundCount, 0);
        ground /= groundCount;
        // The shot's own pixels, unmarked.
        double shot = 0;
        int shotCount = 0;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (!shotMask.empty() && shotMask[size_t(y) * size_t(maskW) + size_t(cellX(m) + x)]) {
                    shot += seenFrame(m.x + x, m.y + y);
                    ++shotCount;
                }
        if (shotCount > 0 && Contrast(shot / shotCount, ground) < 3) ++faint;
        // The outline's outer line, two frame pixels outside the shot, on
        // the screen: every one of its pixels against the ground.
        for (int x = (m.x - 2) * k; x < (m.x + m.w + 2) * k; ++x) {
            const int y = (m.y - 2) * k;
            ASSERT_GE(Contrast(seen(x, y), ground), 3.0) << "the outline of the shot at " << m.x << "," << m.y;
        }
    }
    std::printf("%zu shots: %zu of them faint against their ground unmarked\n", shots, faint);
    EXPECT_GE(shots, 10u);
    EXPECT_GT(faint, 0u);

}

}  // namespace
