// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// back.bmp: a 400 x 1681 strip of ground seen from above, shown from the
// bottom up. Countryside with fields and a farm, a river with a bridge, a
// war-torn wasteland, a moat, and at the top the fortress plaza where the
// boss is fought.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets.h"
#include "draw.h"
#include "noise.h"

namespace assetgen {
namespace {

// Paints the scrolling background in two stages. Fields, water, road, plaza and craters are
// written into a Ground, where each pixel has a ramp, a fractional level and a tag that tells
// later features to keep away; raised objects are rendered onto separate canvases and darken the
// Ground where their shadows fall. MakeBack sets the order, turns the Ground into palette pixels
// with Quantise and lays objects, walls and towers over it. RoadX, RiverY and Waste depend on
// position alone, so all features agree on where road, river and wasteland are. MakeBack's
// placements share one Rng, so a draw added early moves what is placed later.
constexpr int kW = 400;
constexpr int kH = 1681;
constexpr float kPi = 3.14159265f;

float Smooth(float e0, float e1, float x) {
    // The limits may be given in falling order, as Waste does: from 1150 to 1060 the result is 0
    // at 1150, 0.5 at 1105 and 1 at 1060. Equal limits would divide by zero.
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// Ground as ramp and fractional level per pixel, dithered only at the end so
// shadows and blends stay smooth.
struct Ground {
    // Three arrays of the same size, stored row by row and indexed through I. A fresh Ground is
    // plain grass at level 6 with no tags.
    std::vector<uint8_t> ramp = std::vector<uint8_t>(static_cast<size_t>(kW) * kH, Grass);
    std::vector<float> level = std::vector<float>(static_cast<size_t>(kW) * kH, 6.f);
    // What occupies a pixel, so later features keep off it.
    std::vector<uint8_t> tag = std::vector<uint8_t>(static_cast<size_t>(kW) * kH, 0);
    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < kW && y < kH; }
    // There is no range check here: a column of 400 would silently land in the next row. Set, Add
    // and Tag test In first; other callers have to loop within the strip.
    size_t I(int x, int y) const { return static_cast<size_t>(y) * kW + x; }
    void Set(int x, int y, Ramp r, float l, uint8_t t = 0) {
        if (!In(x, y)) return;
        ramp[I(x, y)] = static_cast<uint8_t>(r);
        level[I(x, y)] = l;
        // A tag of 0 leaves the old one standing, so a later touch of colour, such as scorched
        // earth on the road, does not free the pixel for trees. It also means that Set cannot
        // clear a tag.
        if (t) tag[I(x, y)] = t;
    }
    void Add(int x, int y, float d) {
        if (In(x, y)) level[I(x, y)] += d;
    }
    // Outside the strip the answer is 255, which matches none of the Tag values. The tree search
    // uses that to let crowns hang over the edge.
    uint8_t Tag(int x, int y) const { return In(x, y) ? tag[I(x, y)] : 255; }
};

enum Tag : uint8_t { kFree = 0, kRoad = 1, kWater = 2, kField = 3, kBuilt = 4, kTree = 5, kPlaza = 6, kCrater = 7 };

// --------------------------------------------------------------- layout

// The river's centre line (it crosses the strip from left to right).
float RiverY(float x) { return 1010.f + 32.f * std::sin(x / 62.f + 0.6f) + 12.f * std::sin(x / 23.f + 1.f); }
// Varies between 16 and 28 pixels. The three river and road curves use unrelated wavelengths, so
// width and bends do not repeat together.
float RiverHalf(float x) { return 22.f + 6.f * std::sin(x / 41.f + 2.f); }

// The road's centre line, from the bottom edge up to the fortress gate,
// running straight across the bridge.
float RoadWind(float y) {
    // Up to row 520 the road runs straight at x = 200, which is the middle of the gate gap from
    // 180 to 220. The winding grows in until row 760 and then swings by at most 92 pixels to
    // either side.
    float w = Smooth(520.f, 760.f, y);
    return 200.f + w * (70.f * std::sin((y - 520.f) / 190.f) + 22.f * std::sin((y - 520.f) / 71.f));
}
struct Crossing {
    // half is measured along y, since the bridge runs up and down the strip.
    float x, y, half;  // bridge centre and half its length
};
const Crossing& RiverCrossing() {
    // Worked out on first use and then kept. It has to call RoadWind and not RoadX: RoadX asks for
    // this crossing, and would re-enter the initialisation.
    static const Crossing c = [] {
        float x = RoadWind(1010.f);
        float y = RiverY(x);
        // Road and river each depend on the other's coordinate, so the two are put into each other
        // in turn, starting from row 1010, the river's mean height.
        for (int i = 0; i < 4; ++i) {  // settle where the road meets the river
            x = RoadWind(y);
            y = RiverY(x);
        }
        // The sandy banks reach out to 1.25 times the river's half width. The factor of 1.3 and
        // the extra 14 pixels bring the deck's ends onto dry ground.
        return Crossing{x, y, RiverHalf(x) * 1.3f + 14.f};
    }();
    return c;
}
float RoadX(float y) {
    const Crossing& c = RiverCrossing();
    // Is 1 next to the bridge and falls to 0 from 4 to 70 pixels past its ends. The road therefore
    // keeps the bridge's x all the way across and eases back into its own bends.
    float straight = 1.f - Smooth(c.half + 4.f, c.half + 70.f, std::fabs(y - c.y));
    return RoadWind(y) + (c.x - RoadWind(y)) * straight;
}
constexpr float kRoadHalf = 13.f;
// The road starts at the row where the front wall begins, so it passes through the gate and meets
// the plaza.
constexpr float kRoadTop = 500.f;

// The moat before the fortress wall.
constexpr float kMoatY = 560.f;
// Covers the water only. The stone banks add 4 pixels on each side, so the whole moat takes up
// rows 543 to 577, clear of the wall, which ends at 533.
constexpr float kMoatHalf = 13.f;

// How far into the wasteland a row lies (0 countryside, 1 wasteland).
float Waste(int x, int y) {
    // The noise moves the border up or down by up to some 40 rows, which makes it ragged instead
    // of a straight line across the strip.
    float n = Fbm(x, y, 60.f, 3, 9) - 0.5f;
    return Smooth(1150.f, 1060.f, y + 80.f * n);
}

// --------------------------------------------------------------- ground

void BaseGround(Ground& g) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Each noise layer has its own seed, so patches, fine grain and grit do not line up.
            // n1 makes features about 48 pixels wide, n2 about 9.
            float n1 = Fbm(x, y, 48.f, 4, 1);
            float n2 = Fbm(x, y, 9.f, 2, 2);
            float grit = Hash2(x, y, 3) - 0.5f;
            float waste = Waste(x, y);
            // The hard switch at 0.5 is hidden by the speckling at the end of the loop. Its chance
            // of earth rises from 0 at 0.3 through one half at 0.5 to 1 at 0.7, so it works on
            // both sides of the switch.
            if (waste < 0.5f) {
                // Grass, with darker clumps and lighter dry patches.
                float lvl = 6.4f + 4.f * (n1 - 0.5f) + 1.6f * (n2 - 0.5f) + 0.9f * grit;
                // Halving the coordinates as integers gives 2 by 2 pixels the same hash, so a tuft
                // is a small block and not a single dot.
                if (Hash2(x / 2, y / 2, 4) > 0.93f) lvl -= 1.5f;  // tufts
                g.Set(x, y, Grass, lvl);
                if (n1 > 0.68f) g.Set(x, y, Olive, 7.f + 3.f * (n2 - 0.5f) + grit);
            } else {
                // Churned earth with sand and scorched dry grass.
                float lvl = 6.f + 3.5f * (n1 - 0.5f) + 1.8f * (n2 - 0.5f) + 1.f * grit;
                Ramp r = Earth;
                // The comma ties both assignments to the condition. Splitting them without braces
                // would brighten the plain earth too and cut off the else.
                if (n1 < 0.38f) r = Olive, lvl += 0.5f;
                else if (Fbm(x, y, 22.f, 3, 6) > 0.7f) r = Sand, lvl -= 1.5f;
                g.Set(x, y, r, lvl);
            }
            // Blend band: speckle the two into each other.
            if (waste > 0.3f && waste < 0.7f && Hash2(x, y, 5) < (waste - 0.3f) * 2.5f)
                g.Set(x, y, Earth, 6.f + 2.f * (n2 - 0.5f));
        }
}

// Ploughed fields and crop rows in the countryside.
void Fields(Ground& g) {
    struct Field {
        // x1 and y1 are exclusive. rowStep is the width of one furrow in pixels, and vertical
        // makes the furrows run up and down.
        int x0, y0, x1, y1;
        Ramp ramp;
        float base;
        int rowStep;
        bool vertical;
    };
    const Field fields[] = {
        {8, 1420, 130, 1560, Olive, 7.f, 4, false}, {270, 1240, 392, 1380, Gold, 5.5f, 5, true},
        {290, 1560, 396, 1676, Earth, 6.f, 4, false}, {6, 1190, 120, 1290, Grass, 8.f, 3, true},
        {300, 1410, 392, 1520, Grass, 4.8f, 6, false}};
    for (const Field& f : fields)
        for (int y = f.y0; y < f.y1; ++y)
            for (int x = f.x0; x < f.x1; ++x) {
                // Leaves out a strip of 21 pixels on each side of the road's centre line. Road is
                // painted later and would cover its own width, but the verge and the grass beyond
                // it would be lost.
                if (std::fabs(x - RoadX(y)) < kRoadHalf + 8) continue;
                int k = f.vertical ? x : y;
                // The integer division groups pixels into furrows that alternate between +1.2 and
                // -0.8. With a step of 4, rows 1420 to 1423 are light and 1424 to 1427 are dark.
                float lvl = f.base + ((k / f.rowStep) % 2 ? 1.2f : -0.8f) + 0.8f * (Hash2(x, y, 11) - 0.5f);
                bool edge = x == f.x0 || y == f.y0 || x == f.x1 - 1 || y == f.y1 - 1;
                if (edge) g.Set(x, y, Earth, 4.f, kField);
                else g.Set(x, y, f.ramp, lvl, kField);
            }
}

void Rivers(Ground& g) {
    // A fixed range of rows that has to hold the whole river. Its centre stays within 966 to 1054,
    // and the banks add up to 35 pixels before the noise, which leaves about 30 rows to spare.
    for (int y = 900; y < 1130; ++y)
        for (int x = 0; x < kW; ++x) {
            float half = RiverHalf(x) + 3.f * (Fbm(x, y, 12.f, 2, 21) - 0.5f);
            float d = std::fabs(y - RiverY(x)) / half;
            if (d > 1.25f) continue;
            if (d > 1.f) {
                // The sand goes from level 9 at the water's edge to 6 at the outer rim. It is
                // tagged as water too, so that the road, craters and trees keep off the bank.
                g.Set(x, y, Sand, 9.f - 3.f * (d - 1.f) * 4.f + Hash2(x, y, 22) - 0.5f, kWater);
                continue;
            }
            // Is 1 in midstream and 0 at the edge, which takes the water from level 4 in the
            // middle to 8 at the sides.
            float depth = 1.f - d * d;
            // Glints drawn out along the current, which runs across the strip.
            float glint = ValueNoise(x * 0.3f, y * 1.4f, 1.f, 25) * ValueNoise(x, y, 9.f, 26);
            // Both noises must be high for a glint: 0.8 times 0.7 passes the 0.5 mark and adds 3,
            // while 0.6 times 0.7 adds only 1.2.
            float lvl = 8.f - 4.f * depth + (glint > 0.5f ? 3.f : glint > 0.38f ? 1.2f : 0.f) +
                        1.2f * (Fbm(x, y, 14.f, 2, 27) - 0.5f) + 0.6f * (Hash2(x, y, 23) - 0.5f);
            if (d > 0.85f) lvl += 2.5f;  // shallows and foam at the bank
            g.Set(x, y, Water, lvl, kWater);
        }
    // The moat: a straight channel with stone banks.
    for (int y = static_cast<int>(kMoatY - kMoatHalf - 4); y <= static_cast<int>(kMoatY + kMoatHalf + 4); ++y)
        for (int x = 0; x < kW; ++x) {
            float d = std::fabs(y - kMoatY);
            if (d > kMoatHalf) {
                bool top = y < kMoatY;
                // The upper bank is much darker than the lower one, since its face turns away from
                // the light at the upper left. A darker column each 12 pixels marks the joints
                // between the stones.
                g.Set(x, y, Stone, (top ? 5.f : 10.f) + 0.8f * (Hash2(x / 6, y, 24) - 0.5f) + (x % 12 == 0 ? -2.f : 0.f), kWater);
            } else {
                float glint = ValueNoise(x * 0.3f, y * 1.4f, 1.f, 28) * ValueNoise(x, y, 9.f, 29);
                g.Set(x, y, Water, 4.f + 2.f * d / kMoatHalf + (glint > 0.5f ? 2.5f : 0.f), kWater);
            }
        }
}

void Road(Ground& g) {
    for (int y = static_cast<int>(kRoadTop); y < kH; ++y) {
        float cx = RoadX(y);
        // The loop runs 3 pixels past the surface on both sides, to hold the 2-pixel verge
        // whatever the fraction in cx. The exact limits are tested on d.
        for (int x = static_cast<int>(cx - kRoadHalf - 3); x <= static_cast<int>(cx + kRoadHalf + 3); ++x) {
            float d = std::fabs(x + 0.5f - cx);
            if (d > kRoadHalf + 2.f) continue;
            uint8_t t = g.Tag(x, y);
            // The tags come from Rivers, so that has to run first. Without this test the road
            // would be painted over river and moat.
            if (t == kWater) continue;  // bridges are built later
            if (d > kRoadHalf) {
                g.Set(x, y, Sand, 7.f + Hash2(x, y, 31) - 0.5f, kRoad);  // verge
                continue;
            }
            float waste = Waste(x, y);
            float lvl = 4.3f + 0.8f * (Fbm(x, y, 6.f, 2, 32) - 0.5f) + 0.7f * (Hash2(x, y, 33) - 0.5f);
            if (d > kRoadHalf - 1.5f) lvl += 3.f;  // kerb
            // Dashes 9 rows long with gaps of 9. The wasteland gets none, so the line ends where
            // the countryside does.
            if (d < 1.f && (y / 9) % 2 == 0 && waste < 0.5f) {
                g.Set(x, y, Gold, 11.f, kRoad);
                continue;
            }
            // Cracks in the war-torn stretch.
            if (waste > 0.5f && std::fabs(std::sin(x * 0.7f + y * 0.13f) + std::sin(y * 0.31f)) < 0.06f) lvl -= 2.5f;
            // The crack test before this line picks the thin curves where two sine waves nearly
            // cancel, which gives connected lines and not scattered dots.
            g.Set(x, y, Stone, lvl, kRoad);
        }
    }
}

// --------------------------------------------------------------- features

// Darkens the ground under a shape shifted to the lower right (the sun is
// up-left), leaving the shape itself for its own drawing.
template <class Inside>
void CastShadow(Ground& g, int x0, int y0, int x1, int y1, int offset, float amount, Inside inside) {
    // Steps back towards the light from each pixel and darkens it once at the first hit, so a long
    // shadow is no deeper than a short one. The box grows by offset at the lower right only, where
    // shadows fall. The inside test is also called for points up to offset pixels left of and
    // above the box, so it has to cope with those.
    for (int y = y0; y <= y1 + offset; ++y)
        for (int x = x0; x <= x1 + offset; ++x)
            for (int k = 1; k <= offset; ++k)
                if (inside(x - k, y - k) && !inside(x, y)) {
                    g.Add(x, y, -amount);
                    break;
                }
}

// Bowl and rim are tagged as craters and keep trees away. The scorched ring is painted without a
// tag, so what it covers keeps its old one.
void Crater(Ground& g, float cx, float cy, float r, uint32_t seed) {
    for (int y = static_cast<int>(cy - r * 1.8f); y <= static_cast<int>(cy + r * 1.8f); ++y)
        for (int x = static_cast<int>(cx - r * 1.8f); x <= static_cast<int>(cx + r * 1.8f); ++x) {
            // Water is left alone, so a crater near a bank is cut off there. The range test is
            // needed because the box may hang over the strip's edge.
            if (!g.In(x, y) || g.Tag(x, y) == kWater) continue;
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float n = ValueNoise(x, y, 3.f, seed) - 0.5f;
            float d = std::hypot(dx, dy) / r + 0.25f * n;
            // Close to 1 at the rim's upper left and to -1 at its lower right. The rim adds 2.5
            // times this, running from about level 10 down to 5; the bowl subtracts it, and so
            // looks hollow.
            float lit = -(dx + dy) / (r * 1.41f);  // rim and bowl lit from the top-left
            if (d < 0.8f) {
                // The bowl: shaded opposite to the rim.
                g.Set(x, y, Earth, 3.5f - 2.f * lit + 1.5f * d + n, kCrater);
            } else if (d < 1.1f) {
                g.Set(x, y, Earth, 7.5f + 2.5f * lit + n, kCrater);
            } else if (d < 1.75f) {
                // Scorched and scattered earth around it.
                if (Hash2(x, y, seed + 1) < (1.75f - d) * 1.4f) g.Set(x, y, Grey, 3.f + 2.f * Hash2(x, y, seed + 2));
            }
        }
}

void Rock(Canvas& c, Ground& g, float cx, float cy, float r, uint32_t seed) {
    // The 6 extra pixels leave about 3 on each side for the bumps in the contour and for the
    // outline.
    int size = static_cast<int>(r * 2 + 6);
    Relief rel(size, size);
    int stone = rel.AddMaterial(Mat(Stone, 2.f, 12.f, 0.3f));
    float o = size / 2.f;
    rel.Shape(0, 0, size - 1, size - 1, stone, [=](float px, float py) {
        float dx = px - o, dy = py - o;
        float an = std::atan2(dy, dx);
        // The radius changes with the angle, between 0.8 and 1.05 of r, which gives an uneven
        // stone. Adding 10 keeps the noise coordinate above zero, since an * 3 goes down to about
        // -9.4.
        float rr = r * (0.8f + 0.25f * ValueNoise(an * 3.f + 10.f, 0.f, 1.f, seed));
        float d = std::hypot(dx, dy) / rr;
        if (d > 1.f) return std::nanf("");
        return r * 0.8f * std::sqrt(1.f - d * d) + 0.8f * ValueNoise(px, py, 2.f, seed + 1);
    });
    // The Relief counts from its own corner, the strip from (0, 0). This offset links the two, and
    // the shadow test takes it off again before asking Covered.
    int ox = static_cast<int>(cx - o), oy = static_cast<int>(cy - o);
    CastShadow(g, ox, oy, ox + size, oy + size, 3, 3.f, [&](int x, int y) { return rel.Covered(x - ox, y - oy); });
    RenderOptions opt;
    opt.outlineColour = Shade(Stone, 1);
    rel.Render(c, ox, oy, opt);
}

struct Tree {
    float x, y, r;
};

void TreeShadow(Ground& g, const Tree& t) {
    // Larger trees throw longer shadows: a radius of 10 gives 8 pixels.
    int off = static_cast<int>(t.r * 0.6f) + 2;
    // A plain circle stands in for the crown, because the shadows are cast well before TreeCrown
    // models the leaves.
    auto inside = [&](int x, int y) { return std::hypot(x + 0.5f - t.x, y + 0.5f - t.y) < t.r; };
    CastShadow(g, static_cast<int>(t.x - t.r), static_cast<int>(t.y - t.r), static_cast<int>(t.x + t.r),
               static_cast<int>(t.y + t.r), off, 3.5f, inside);
}

void TreeCrown(Canvas& c, const Tree& t, uint32_t seed) {
    // A crown of leafy clumps, each a lit dome.
    int size = static_cast<int>(t.r * 2 + 4);
    Relief rel(size, size);
    Material leaf = Mat(Forest, 1.5f, 12.5f, 0.15f);
    int m = rel.AddMaterial(leaf);
    float o = size / 2.f;
    Rng rng(seed);
    // A dome in the middle closes the gaps that the randomly placed clumps may leave.
    rel.Ellipsoid(o, o, t.r * 0.75f, t.r * 0.75f, 0.f, 0.f, t.r * 0.8f, m);
    for (int k = 0; k < 7; ++k) {
        float an = static_cast<float>(rng.Range(0, 2 * kPi));
        float d = t.r * static_cast<float>(rng.Range(0.3, 0.55));
        float rr = t.r * static_cast<float>(rng.Range(0.38, 0.5));
        rel.Ellipsoid(o + d * std::cos(an), o + d * std::sin(an), rr, rr, 0.f, 0.f, t.r * 0.65f, m);
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) rel.Tone(x, y, 1.6f * (Hash2(x, y, seed) - 0.5f));
    RenderOptions opt;
    opt.outlineColour = Shade(Forest, 0);
    opt.selfShadow = false;
    rel.Render(c, static_cast<int>(t.x - o), static_cast<int>(t.y - o), opt);
}

// A house with a gabled roof; ridge along x when wide.
void House(Canvas& c, Ground& g, int x0, int y0, int w, int h, Ramp roof) {
    // One spare pixel on each side leaves room for the outline around the roof.
    Relief rel(w + 2, h + 2);
    int tiles = rel.AddMaterial(Mat(roof, 2.f, 13.f, 0.2f));
    int chimney = rel.AddMaterial(Mat(Stone, 2.f, 11.f, 0.2f));
    bool alongX = w >= h;
    rel.Shape(0, 0, w + 1, h + 1, tiles, [=](float px, float py) {
        if (px < 1 || py < 1 || px > w + 1 || py > h + 1) return std::nanf("");
        // Distance from the ridge, 0 on it and 1 at the eaves, so the roof falls evenly from
        // height 9 to 2. The ridge follows the longer side, and a square house has it along x.
        float across = alongX ? std::fabs(py - 1 - h / 2.f) / (h / 2.f) : std::fabs(px - 1 - w / 2.f) / (w / 2.f);
        return 2.f + 7.f * (1.f - across);
    });
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x)
            if (((alongX ? x : y) % 4) == 0) rel.Tone(x, y, -1.2f);  // rows of tiles
    // Placed as a share of the house's size but with a fixed size of 4 by 4. In a house of 48 by
    // 28 it starts at (33.6, 5.6), on the upper slope.
    rel.Box(w * 0.7f, h * 0.2f, w * 0.7f + 4.f, h * 0.2f + 4.f, 8.f, 1.f, 2.f, chimney);
    CastShadow(g, x0, y0, x0 + w + 2, y0 + h + 2, 6, 3.5f, [&](int x, int y) { return rel.Covered(x - x0, y - y0); });
    RenderOptions opt;
    opt.outlineColour = Shade(roof, 0);
    opt.crease = 0.f;
    rel.Render(c, x0, y0, opt);
}

// A flat-roofed concrete bunker with a dark firing slit.
void Bunker(Canvas& c, Ground& g, int x0, int y0, int w, int h) {
    Relief rel(w + 2, h + 2);
    int con = rel.AddMaterial(Mat(Stone, 3.f, 12.f, 0.2f));
    int slit = rel.AddMaterial(Mat(Grey, 1.f, 2.f, 0.f));
    rel.Box(1.f, 1.f, w + 1.f, h + 1.f, 0.f, 4.f, 7.f, con);
    // The slit lies along the lower edge and takes up the middle half of the width. It is painted
    // onto the box, so the box has to be there first.
    rel.PaintPolygon({{w * 0.25f, h - 2.f}, {w * 0.75f, h - 2.f}, {w * 0.75f, h + 0.5f}, {w * 0.25f, h + 0.5f}}, slit);
    rel.Ellipsoid(w / 2.f + 1, h / 2.f + 1, w * 0.18f, w * 0.18f, 0.f, 7.f, 2.f, con);
    CastShadow(g, x0, y0, x0 + w + 2, y0 + h + 2, 5, 3.5f, [&](int x, int y) { return rel.Covered(x - x0, y - y0); });
    RenderOptions opt;
    opt.outlineColour = Shade(Stone, 1);
    rel.Render(c, x0, y0, opt);
}

// A burnt-out tank.
void Wreck(Canvas& c, Ground& g, float cx, float cy, float angle, uint32_t seed) {
    // The outermost corner of the tracks is 16.4 pixels from the middle and the gun's end about
    // 15, so the tank fits into the 40-pixel square at any angle.
    const int size = 40;
    Relief rel(size, size);
    int hull = rel.AddMaterial(Mat(Olive, 1.f, 8.f, 0.3f));
    int track = rel.AddMaterial(Mat(Grey, 1.f, 5.f, 0.2f));
    int burnt = rel.AddMaterial(Mat(Grey, 1.f, 4.f, 0.1f));
    float ca = std::cos(angle), sa = std::sin(angle);
    // Turns tank coordinates, u forward and v sideways, about the square's middle at (20, 20). All
    // parts go through it, so a single angle moves the whole wreck.
    auto rot = [&](float u, float v) { return Point{20.f + u * ca - v * sa, 20.f + u * sa + v * ca}; };
    auto quad = [&](float u0, float v0, float u1, float v1) {
        return std::vector<Point>{rot(u0, v0), rot(u1, v0), rot(u1, v1), rot(u0, v1)};
    };
    rel.Slab(quad(-13, -10, 13, -6), 0.f, 1.f, 2.5f, track);
    rel.Slab(quad(-13, 6, 13, 10), 0.f, 1.f, 2.5f, track);
    rel.Slab(quad(-11, -7, 11, 7), 1.f, 2.f, 3.f, hull);
    Point t = rot(-1, 0);
    rel.Ellipsoid(t.x, t.y, 5.f, 5.f, 0.f, 4.f, 2.5f, hull);
    rel.Capsule(rot(3, 0), rot(14, 2), 1.2f, 5.f, 1.f, hull);
    Rng rng(seed);
    for (int k = 0; k < 4; ++k) {
        // The soot is centred within 9 by 5 units of the middle, inside the hull's 11 by 7. It is
        // painted last, so it lies over hull and turret alike.
        Point p = rot(static_cast<float>(rng.Range(-9, 9)), static_cast<float>(rng.Range(-5, 5)));
        rel.PaintEllipse(p.x, p.y, 3.f, 2.5f, burnt);
    }
    int ox = static_cast<int>(cx - 20), oy = static_cast<int>(cy - 20);
    CastShadow(g, ox, oy, ox + size, oy + size, 4, 3.f, [&](int x, int y) { return rel.Covered(x - ox, y - oy); });
    rel.Render(c, ox, oy);
}

// Sandbag walls along a path.
void Sandbags(Canvas& c, Ground& g, const std::vector<Point>& path) {
    // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty path. A
    // path of one point draws nothing.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Point a = path[i], b = path[i + 1];
        float len = std::hypot(b.x - a.x, b.y - a.y);
        // The piece from (250, 620) to (275, 610) is 26.9 long, which gives 4 steps and so 5 bags,
        // 6.7 pixels apart. A bag is 7.2 long, so neighbours overlap slightly.
        int bags = static_cast<int>(len / 6.f);
        for (int k = 0; k <= bags; ++k) {
            // A piece shorter than 6 pixels has no steps and gets one bag at its start; the test
            // avoids dividing zero by zero.
            float t = bags ? static_cast<float>(k) / bags : 0.f;
            float px = a.x + (b.x - a.x) * t, py = a.y + (b.y - a.y) * t;
            // Each bag has a Relief of its own, so it gets its own outline and does not melt into
            // its neighbours.
            Relief rel(10, 10);
            int sand = rel.AddMaterial(Mat(Sand, 2.f, 12.f, 0.1f));
            float an = std::atan2(b.y - a.y, b.x - a.x);
            rel.Ellipsoid(5.f, 5.f, 3.6f, 2.4f, an, 0.f, 2.5f, sand);
            int ox = static_cast<int>(px - 5), oy = static_cast<int>(py - 5);
            CastShadow(g, ox, oy, ox + 10, oy + 10, 2, 2.5f, [&](int x, int y) { return rel.Covered(x - ox, y - oy); });
            RenderOptions opt;
            opt.outlineColour = Shade(Earth, 2);
            rel.Render(c, ox, oy, opt);
        }
    }
}

// A bridge deck across water, running along the road at row cy.
void Bridge(Canvas& c, Ground& g, float cx, float y0, float y1) {
    // Comes to 36 pixels: the road's 26 plus 5 on each side for verge and railing.
    int w = static_cast<int>(kRoadHalf * 2 + 10);
    int h = static_cast<int>(y1 - y0);
    int ox = static_cast<int>(cx - w / 2.f);
    int oy = static_cast<int>(y0);
    Relief rel(w, h);
    int deck = rel.AddMaterial(Mat(Stone, 2.f, 9.f, 0.1f));
    int rail = rel.AddMaterial(Mat(Steel, 2.f, 13.f, 0.8f));
    int line = rel.AddMaterial(Mat(Gold, 6.f, 12.f, 0.1f));
    rel.Box(2.f, 0.f, w - 2.f, static_cast<float>(h), 4.f, 0.f, 0.f, deck);
    rel.Box(1.f, 0.f, 4.f, static_cast<float>(h), 4.f, 1.f, 2.f, rail);
    rel.Box(w - 4.f, 0.f, w - 1.f, static_cast<float>(h), 4.f, 1.f, 2.f, rail);
    // Starts and stops 4 pixels in, so joints and grain stay on the deck and off the rails.
    for (int y = 0; y < h; ++y)
        for (int x = 4; x < w - 4; ++x) {
            if (y % 12 == 0) rel.Tone(x, y, -2.f);  // expansion joints
            // The grain is taken from the position on the strip and not on the deck, so the two
            // bridges do not look alike.
            rel.Tone(x, y, 0.8f * (Hash2(x + ox, y + oy, 41) - 0.5f));
        }
    for (int y = 0; y < h; y += 18) rel.PaintPolygon({{w / 2.f - 1, y * 1.f}, {w / 2.f + 1, y * 1.f}, {w / 2.f + 1, y + 8.f}, {w / 2.f - 1, y + 8.f}}, line);
    CastShadow(g, ox, oy, ox + w, oy + h, 7, 3.5f, [&](int x, int y) { return rel.Covered(x - ox, y - oy); });
    RenderOptions opt;
    // The deck's ends have to run into the road, so the outline and the edge drop that would frame
    // it are turned off.
    opt.outline = false;
    opt.edgeDrop = 0.f;
    rel.Render(c, ox, oy, opt);
}

// --------------------------------------------------------------- fortress

void Plaza(Ground& g) {
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < kW; ++x) {
            // Square flagstones, every other row set half a stone over, each a
            // touch different in tone.
            const int size = 40;
            int row = y / size;
            // Odd rows move by 20 pixels. At x = 10, y = 45 the row is 1, the stone is column 0
            // and the place within it is (30, 5).
            int shift = (row % 2) * (size / 2);
            int col = (x + shift) / size;
            // The first hash depends on the stone alone, so all its pixels share one tone. The
            // other two terms add stains and grain within it.
            float stone = 7.4f + 1.2f * (Hash2(col, row, 51) - 0.5f) + 0.9f * (Fbm(x, y, 7.f, 2, 52) - 0.5f) +
                          0.5f * (Hash2(x, y, 53) - 0.5f);
            int u = (x + shift) % size, v = y % size;
            float lvl = stone;
            // Joint first, then a light line on the upper and left sides and a dark one on the
            // lower and right, which makes each stone look slightly raised.
            if (u == 0 || v == 0) lvl = 4.8f;
            else if (u == 1 || v == 1) lvl += 0.9f;
            else if (u == size - 1 || v == size - 1) lvl -= 0.7f;
            g.Set(x, y, Stone, lvl, kPlaza);
        }
    // Stains and scorch marks of earlier battles.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < kW; ++x) {
            float n = Fbm(x, y, 30.f, 3, 54);
            // Only noise above 0.66 counts and the effect starts from zero there, so the stains
            // fade in without an edge: 0.76 darkens by 1.4.
            if (n > 0.66f) g.Add(x, y, -(n - 0.66f) * 14.f);
        }
}

// The emblem in the middle of the plaza: a cog wheel round a winged diamond.
void Emblem(Ground& g, float cx, float cy) {
    for (int y = static_cast<int>(cy - 80); y <= static_cast<int>(cy + 80); ++y)
        for (int x = static_cast<int>(cx - 80); x <= static_cast<int>(cx + 80); ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::hypot(dx, dy);
            float an = std::atan2(dy, dx);
            float wear = 0.9f * (Fbm(x, y, 5.f, 2, 61) - 0.5f);
            // The cosine peaks 16 times round the circle, giving 16 teeth that reach out to 76
            // pixels with gaps down to 68. The limit of 0.1 makes the teeth a little narrower than
            // the gaps.
            float teeth = std::cos(an * 16.f) > 0.1f ? 76.f : 68.f;
            if (d < teeth && d > 58.f) {
                g.Set(x, y, Gold, 8.5f + wear - (dx + dy) / 60.f, kPlaza);
            } else if (d <= 58.f && d > 54.f) {
                g.Set(x, y, Stone, 3.f + wear, kPlaza);
            } else if (d <= 54.f) {
                float ax = std::fabs(dx), ay = std::fabs(dy);
                bool diamond = ax / 30.f + ay / 44.f < 1.f;
                // The wing gets thinner outwards, and beyond 30 pixels its upper edge slopes down.
                // At ax = 40 it covers dy from -2 to 5.2, at 50 only from 2 to 4.
                bool wing = ay < 10.f - ax * 0.12f && ax < 52.f && dy > -6.f + (ax > 30.f ? (ax - 30.f) * 0.4f : 0.f);
                // The diamond is tested before the wings and so lies over them. The signs of dx
                // and dy split it into four facets, from +2.5 at the upper left to -2 at the lower
                // right.
                if (diamond) g.Set(x, y, Red, 8.f + wear + (dx < 0 ? 1.5f : -1.f) + (dy < 0 ? 1.f : -1.f), kPlaza);
                else if (wing) g.Set(x, y, Gold, 10.f + wear - ax / 25.f, kPlaza);
                else g.Set(x, y, Stone, 3.5f + wear, kPlaza);
            }
        }
}

// Landing pad markings: a ring and an H.
void Pad(Ground& g, float cx, float cy) {
    for (int y = static_cast<int>(cy - 30); y <= static_cast<int>(cy + 30); ++y)
        for (int x = static_cast<int>(cx - 30); x <= static_cast<int>(cx + 30); ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::hypot(dx, dy);
            bool ring = d < 28.f && d > 24.f;
            // Two uprights, 8 to 12 pixels from the middle and 28 high, joined by a bar 4 pixels
            // thick.
            bool h = (std::fabs(dx) < 12.f && std::fabs(dx) > 8.f && std::fabs(dy) < 14.f) ||
                     (std::fabs(dx) < 10.f && std::fabs(dy) < 2.f);
            if (ring || h) g.Set(x, y, Gold, 11.f + 0.8f * (Hash2(x, y, 71) - 0.5f), kPlaza);
            else if (d < 24.f) g.Add(x, y, -1.5f);
        }
}

// Walls: thick stone with a walkway, crenellations on the outer edge.
void WallBlock(Canvas& c, int x0, int y0, int w, int h, bool crenelLeft, bool crenelRight, bool crenelBottom) {
    Relief rel(w, h);
    int stone = rel.AddMaterial(Mat(Stone, 2.f, 12.5f, 0.2f));
    int walk = rel.AddMaterial(Mat(Stone, 2.f, 10.f, 0.1f));
    rel.Box(0.f, 0.f, static_cast<float>(w), static_cast<float>(h), 0.f, 2.f, 10.f, stone);
    // The walkway is set in by 5 pixels, the same depth as the battlements below, so the two meet
    // without overlapping.
    rel.Box(5.f, 5.f, w - 5.f, h - 5.f, 8.f, 1.f, 0.f, walk);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool merlon = false;
            // Six pixels of merlon, six of gap. Where two crenellated edges meet, the later test
            // decides.
            if (crenelLeft && x < 5) merlon = (y / 6) % 2 == 0;
            if (crenelRight && x >= w - 5) merlon = (y / 6) % 2 == 0;
            if (crenelBottom && y >= h - 5) merlon = (x / 6) % 2 == 0;
            if (merlon) rel.Deposit(x, y, 13.f, stone, true);
            // Courses are 10 rows high, with upright joints every 14 pixels that move by half a
            // stone per course: x = 0 and 14 in the first, 7 and 21 in the second.
            if ((y % 10) == 0 || ((x + (y / 10) * 7) % 14) == 0) rel.Tone(x, y, -0.8f);  // masonry
            rel.Tone(x, y, 0.6f * (Hash2(x + x0, y + y0, 81) - 0.5f));
        }
    RenderOptions opt;
    opt.outlineColour = Shade(Stone, 0);
    rel.Render(c, x0, y0, opt);
}

void Tower(Canvas& c, Ground& g, float cx, float cy, float r) {
    int size = static_cast<int>(r * 2 + 4);
    Relief rel(size, size);
    int stone = rel.AddMaterial(Mat(Stone, 2.f, 13.f, 0.2f));
    int floor = rel.AddMaterial(Mat(Stone, 2.f, 9.f, 0.1f));
    int hatch = rel.AddMaterial(Mat(Steel, 1.f, 10.f, 0.7f));
    int lamp = rel.AddMaterial(Mat(Red, 9.f, 15.f, 0.5f));
    float o = size / 2.f;
    rel.Shape(0, 0, size - 1, size - 1, stone, [=](float px, float py) {
        float d = std::hypot(px - o, py - o);
        if (d > r) return std::nanf("");
        float an = std::atan2(py - o, px - o);
        // Seven merlons round the rim, wider than the gaps because the limit lies below zero. The
        // next line rounds off the outermost 1.5 pixels.
        float top = std::sin(an * 7.f) > -0.2f ? 16.f : 13.5f;  // crenellated rim
        return top + 1.5f * std::min(1.f, (r - d) / 1.5f);
    });
    rel.Ellipsoid(o, o, r - 4.f, r - 4.f, 0.f, 11.f, 0.5f, floor);
    // The floor lies at 11, lower than the 15 or 17.5 that the first shape gave these pixels. That
    // is why this call, unlike the first, passes true at the end.
    rel.Shape(0, 0, size - 1, size - 1, floor, [=](float px, float py) {
        return std::hypot(px - o, py - o) < r - 4.f ? 11.f : std::nanf("");
    }, true);
    rel.Box(o - 4.f, o - 4.f, o + 4.f, o + 4.f, 11.f, 1.f, 1.f, hatch);
    rel.Ellipsoid(o + r * 0.45f, o - r * 0.45f, 1.6f, 1.6f, 0.f, 12.f, 1.f, lamp);
    int ox = static_cast<int>(cx - o), oy = static_cast<int>(cy - o);
    CastShadow(g, ox, oy, ox + size, oy + size, 8, 3.5f, [&](int x, int y) { return rel.Covered(x - ox, y - oy); });
    RenderOptions opt;
    opt.outlineColour = Shade(Stone, 0);
    rel.Render(c, ox, oy, opt);
}

// A static gun emplacement: sandbagged ring with a turret.
void Turret(Canvas& c, Ground& g, float cx, float cy, float angle) {
    const int size = 30;
    Relief rel(size, size);
    int ring = rel.AddMaterial(Mat(Stone, 2.f, 11.f, 0.1f));
    int steel = rel.AddMaterial(Mat(Steel, 2.f, 13.f, 0.9f));
    rel.Shape(0, 0, size - 1, size - 1, ring, [](float px, float py) {
        float d = std::hypot(px - 15.f, py - 15.f);
        // The sandbag ring is a half sine wave across its width: height 1 at 8 and 13 pixels from
        // the middle, 5 in between at 10.5.
        return (d < 13.f && d > 8.f) ? 4.f * std::sin((d - 8.f) / 5.f * kPi) + 1.f : std::nanf("");
    });
    rel.Ellipsoid(15.f, 15.f, 6.f, 6.f, 0.f, 1.f, 4.f, steel);
    // Angle 0 points right and larger angles turn towards the bottom, since rows grow downwards.
    // The barrel reaches 13.3 pixels, inside the 15 available.
    rel.Capsule({15.f, 15.f}, {15.f + 12.f * std::cos(angle), 15.f + 12.f * std::sin(angle)}, 1.3f, 4.f, 1.f, steel);
    int ox = static_cast<int>(cx - 15), oy = static_cast<int>(cy - 15);
    CastShadow(g, ox, oy, ox + size, oy + size, 3, 3.f, [&](int x, int y) { return rel.Covered(x - ox, y - oy); });
    rel.Render(c, ox, oy);
}

void Quantise(const Ground& g, Canvas& c) {
    // The fractional levels become palette entries here, with the pixel's position choosing the
    // dither. Smooth shadows and blends have to be finished in g before this.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            c.Put(x, y, DitherShade(static_cast<Ramp>(g.ramp[g.I(x, y)]), g.level[g.I(x, y)], x, y));
}

}  // namespace

Canvas MakeBack() {
    Ground g;
    // The order matters: Road reads the water tags set by Rivers, while Plaza overwrites rows 0 to
    // 499 and has to come before the emblem and the pads drawn on it.
    BaseGround(g);
    Fields(g);
    Rivers(g);
    Road(g);
    Plaza(g);
    Emblem(g, 200.f, 240.f);
    Pad(g, 90.f, 110.f);
    Pad(g, 310.f, 110.f);

    Rng rng(2024);
    // Craters: dense in the wasteland, a few on the plaza, one or two in the fields.
    struct Hole {
        float x, y, r;
    };
    std::vector<Hole> holes;
    for (int i = 0; i < 70; ++i) {
        float y = static_cast<float>(rng.Range(600, 1150));
        float x = static_cast<float>(rng.Range(10, 390));
        // In the countryside four out of five candidates are dropped. The second test draws a
        // number only there, and the radius is drawn only for holes that stay, so a change to
        // Waste shifts all that follows.
        if (Waste(static_cast<int>(x), static_cast<int>(y)) < 0.5f && rng.Unit() < 0.8) continue;
        holes.push_back({x, y, static_cast<float>(rng.Range(4, 13))});
    }
    // These four are placed by hand and skip the lottery above, though they still go through the
    // water tests below.
    holes.push_back({140.f, 380.f, 9.f});
    holes.push_back({286.f, 330.f, 7.f});
    holes.push_back({60.f, 1330.f, 8.f});
    holes.push_back({212.f, 760.f, 10.f});  // in the road
    for (const Hole& h : holes) {
        if (g.Tag(static_cast<int>(h.x), static_cast<int>(h.y)) == kWater) continue;
        // The tag test looks at the centre only. This one keeps the whole crater, with some room
        // for scorched earth, off the river's banks.
        if (std::fabs(h.y - RiverY(h.x)) < RiverHalf(h.x) + h.r * 2) continue;
        Crater(g, h.x, h.y, h.r, static_cast<uint32_t>(h.x * 7 + h.y));
    }
    // Trenches with barbed wire across the wasteland.
    for (int k = 0; k < 2; ++k) {
        float ty = 700.f + k * 150.f;
        for (int x = 0; x < kW; ++x) {
            // A slow wave plus a jump of 8 rows each 24 columns gives the trench its zig-zag
            // course.
            float cy = ty + 10.f * std::sin(x / 17.f + k) + ((x / 24) % 2 ? 4.f : -4.f);
            // Leaves a gap of 19 pixels on each side of the centre line, so the road runs through
            // unbroken.
            if (std::fabs(x - RoadX(cy)) < kRoadHalf + 6) continue;
            for (int d = -3; d <= 3; ++d) {
                int y = static_cast<int>(cy) + d;
                if (g.Tag(x, y) == kWater) continue;
                // A dark upper edge, a light lower one and a nearly black floor make the trench
                // look sunk, with the light from above.
                float lvl = std::abs(d) == 3 ? (d < 0 ? 3.f : 8.f) : 2.f + 0.5f * Hash2(x, y, 91);
                g.Set(x, y, Earth, lvl, kCrater);
            }
            // Wire: a zig-zag of dark pixels beside the trench.
            int wy = static_cast<int>(cy) - 9 + ((x / 3) % 2 ? 1 : -1);
            // The wire runs 8 to 10 rows above the trench's centre. It carries no tag and so does
            // not keep trees or rocks away.
            if (g.Tag(x, wy) != kWater) g.Set(x, wy, Grey, 2.f);
        }
    }

    // Trees: crowns clustered in groves, kept off roads, water, fields and buildings.
    std::vector<Tree> trees;
    auto freeAround = [&](float x, float y, float r) {
        for (int dy = -static_cast<int>(r); dy <= static_cast<int>(r); dy += 2)
            for (int dx = -static_cast<int>(r); dx <= static_cast<int>(r); dx += 2) {
                // Looks at every second pixel of a square around the trunk, which is enough for
                // the broad features tagged so far. Points outside the strip count as free.
                uint8_t t = g.Tag(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
                if (t != kFree && t != 255) return false;
            }
        for (const Tree& o : trees)
            if (std::hypot(o.x - x, o.y - y) < (o.r + r) * 0.75f) return false;
        return true;
    };
    struct Grove {
        float x, y, spread;
        int count;
    };
    // The last number sets the tries, not the trees: 16 means up to 64 attempts, of which those
    // that hit a road, a tag or another tree are lost.
    const Grove groves[] = {{60, 1620, 50, 16}, {330, 1460, 40, 10}, {80, 1350, 45, 14}, {330, 1170, 50, 14},
                            {50, 1150, 40, 10}, {200, 1250, 90, 10}, {200, 1600, 120, 8},  {360, 1330, 30, 6},
                            {120, 1080, 80, 8}, {300, 930, 60, 6},  {40, 880, 30, 4}};
    for (const Grove& gr : groves)
        for (int i = 0; i < gr.count * 4 && i < 400; ++i) {
            float x = gr.x + static_cast<float>(rng.Signed()) * gr.spread;
            float y = gr.y + static_cast<float>(rng.Signed()) * gr.spread;
            // All three numbers are drawn before any test, so a rejected place uses up as many
            // draws as an accepted one.
            float r = static_cast<float>(rng.Range(6, 11));
            if (x < -4 || x > kW + 4 || y > kH) continue;
            if (std::fabs(x - RoadX(y)) < kRoadHalf + r + 3) continue;
            if (!freeAround(x, y, r)) continue;
            trees.push_back({x, y, r});
            if (static_cast<int>(trees.size()) % 200 == 0) break;
        }
    // All tree shadows are cast first and the crowns drawn much later, so no crown is darkened by
    // its neighbour's shadow.
    for (const Tree& t : trees) TreeShadow(g, t);

    Canvas c(kW, kH);
    // Raised objects are drawn onto their own layer while they darken the
    // ground with their shadows; the ground is dithered once every shadow is
    // in, and the layer goes on top.
    Canvas objects(kW, kH, kKey);
    // Farmhouses near the road.
    House(objects, g, 270, 1560 - 46, 48, 28, Red);
    House(objects, g, 236 + 0, 1392, 30, 40, Earth);
    House(objects, g, 30, 1248, 44, 26, Red);
    House(objects, g, 150, 1465, 26, 20, Stone);
    // River rocks and bank boulders.
    for (int i = 0; i < 14; ++i) {
        float x = static_cast<float>(rng.Range(10, 390));
        // Keeps rocks out from under the bridge, whose deck is 36 pixels wide, and away from its
        // sides.
        if (std::fabs(x - RoadX(RiverY(x))) < 40) continue;
        float y = RiverY(x) + static_cast<float>(rng.Signed()) * RiverHalf(x) * 1.2f;
        Rock(objects, g, x, y, static_cast<float>(rng.Range(2.5, 5.5)), 100 + i);
    }
    // Rocks in the wasteland and a few in the grass.
    for (int i = 0; i < 28; ++i) {
        float y = static_cast<float>(rng.Range(580, 1650));
        float x = static_cast<float>(rng.Range(8, 392));
        // Only the rock's centre is tested, so its edge may touch a tagged feature. Trees set no
        // tag, so a rock may lie under a crown, which is drawn over it later.
        if (g.Tag(static_cast<int>(x), static_cast<int>(y)) != kFree) continue;
        if (std::fabs(x - RoadX(y)) < kRoadHalf + 8) continue;
        Rock(objects, g, x, y, static_cast<float>(rng.Range(2.5, 7.0)), 200 + i);
    }
    // Bunkers, wrecks and sandbags.
    Bunker(objects, g, 40, 640, 34, 24);
    Bunker(objects, g, 320, 800, 30, 22);
    Wreck(objects, g, 110.f, 900.f, 0.6f, 1);
    Wreck(objects, g, 330.f, 680.f, -0.9f, 2);
    Wreck(objects, g, 90.f, 770.f, 2.3f, 3);
    Sandbags(objects, g, {{250, 620}, {275, 610}, {300, 620}});
    Sandbags(objects, g, {{20, 840}, {50, 830}, {70, 845}});
    Sandbags(objects, g, {{150, 640}, {170, 650}});
    // The bridge over the river and the causeway over the moat.
    {
        const Crossing& cr = RiverCrossing();
        Bridge(objects, g, cr.x, cr.y - cr.half, cr.y + cr.half);
    }
    // Covers rows 541 to 578 and so the whole moat with its stone banks, 543 to 577.
    Bridge(objects, g, RoadX(kMoatY), kMoatY - kMoatHalf - 6, kMoatY + kMoatHalf + 6);

    // Fortress: the side walls, the front wall with its gate, towers and guns.
    auto wallShadow = [&](int x0, int y0, int w, int h) {
        // WallBlock does not get the Ground, so the walls' shadows are cast here from plain
        // rectangles. These have to match the blocks drawn further down; move one and the other
        // must follow.
        CastShadow(g, x0, y0, x0 + w, y0 + h, 9, 3.5f,
                   [=](int x, int y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; });
    };
    wallShadow(0, 0, 34, 505);
    wallShadow(366, 0, 34, 505);
    wallShadow(0, 500, 180, 34);
    wallShadow(220, 500, 180, 34);
    // The seed comes from the tree's position, so the crowns differ from each other without
    // drawing from rng.
    for (const Tree& t : trees) TreeCrown(objects, t, static_cast<uint32_t>(t.x * 13 + t.y));
    Turret(objects, g, 70.f, 300.f, 1.2f);
    Turret(objects, g, 330.f, 300.f, 1.9f);
    Turret(objects, g, 70.f, 440.f, 1.0f);
    Turret(objects, g, 330.f, 440.f, 2.1f);

    Quantise(g, c);
    c.Blit(objects, 0, 0);
    // The side walls carry their battlements towards the plaza, the front walls towards the moat.
    // The front blocks are drawn later and cover the side walls where they overlap, in rows 500 to
    // 504.
    WallBlock(c, 0, 0, 34, 505, false, true, false);
    WallBlock(c, 366, 0, 34, 505, true, false, false);
    WallBlock(c, 0, 500, 180, 34, false, false, true);
    WallBlock(c, 220, 500, 180, 34, false, false, true);
    Canvas towers(kW, kH, kKey);
    Tower(towers, g, 17.f, 60.f, 17.f);
    Tower(towers, g, 383.f, 60.f, 17.f);
    Tower(towers, g, 17.f, 280.f, 15.f);
    Tower(towers, g, 383.f, 280.f, 15.f);
    // The gate towers stand on the ends of the front wall and narrow its gap from 180 to 220 down
    // to 190 to 210. Being blitted last, they hide the walls' ends.
    Tower(towers, g, 170.f, 517.f, 20.f);
    Tower(towers, g, 230.f, 517.f, 20.f);
    Tower(towers, g, 17.f, 517.f, 19.f);
    Tower(towers, g, 383.f, 517.f, 19.f);
    c.Blit(towers, 0, 0);
    return c;
}

}  // namespace assetgen
