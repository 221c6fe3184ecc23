// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SharpCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

namespace sharpcheck {

namespace {

constexpr int kFrameW = 640;
constexpr int kFrameH = 480;
// Rounding of two mixes, and of a GPU's filter weights.
constexpr double kTolerance = 4.0;

int Channel(uint32_t c, int i) { return static_cast<int>((c >> (16 - 8 * i)) & 0xFF); }

// One screen column (or row) of the rectangle: the frame pixel whose span
// holds its centre, the neighbour mixed in, and the first one's weight.
struct Tap {
    int first = 0;
    int second = 0;
    double weight = 1;  // 1: only `first`
};

// The frame pixel whose span holds the centre of screen pixel o of `size`,
// for n frame pixels; and the screen pixel holding frame pixel i's centre.
int Under(int o, int size, int n) {
    return std::min(static_cast<int>((int64_t{2} * o + 1) * n / (int64_t{2} * size)), n - 1);
}
int CentreOf(int i, int n, int size) { return static_cast<int>((int64_t{2} * i + 1) * size / (int64_t{2} * n)); }

std::string Str(int v) { return std::to_string(v); }

// The taps of one axis: `size` screen pixels over n frame pixels, seen
// through `lines` lines across it (the frame's rows through their centres,
// for the columns); screen(o, k) and frame(i, k) the colours there.
bool ReadTaps(int n, int size, int lines, const std::function<uint32_t(int, int)>& screen,
              const std::function<uint32_t(int, int)>& frame, const std::string& name, std::vector<Tap>* taps,
              std::string* problem) {
    taps->assign(static_cast<size_t>(size), Tap{});
    for (int o = 0; o < size; ++o) {
        const int i = Under(o, size, n);
        Tap& tap = (*taps)[static_cast<size_t>(o)];
        tap = Tap{i, i, 1};
        bool pure = true;
        for (int k = 0; k < lines && pure; ++k) pure = screen(o, k) == frame(i, k);
        if (pure) continue;
        // The neighbour on the side of i's centre that o's centre lies on
        // first: a frame of stripes (a dither) has the same pixels on both
        // sides.
        const bool before = (int64_t{2} * o + 1) * n < (int64_t{2} * i + 1) * size;
        double bestError = 1e9;
        for (const int j : {before ? i - 1 : i + 1, before ? i + 1 : i - 1}) {
            if (j < 0 || j >= n || bestError <= kTolerance) continue;
            // The weight of i that fits every line best (least squares).
            double num = 0;
            double den = 0;
            for (int k = 0; k < lines; ++k) {
                const uint32_t c = screen(o, k);
                const uint32_t a = frame(i, k);
                const uint32_t b = frame(j, k);
                for (int ch = 0; ch < 3; ++ch) {
                    const double d = Channel(a, ch) - Channel(b, ch);
                    num += (Channel(c, ch) - Channel(b, ch)) * d;
                    den += d * d;
                }
            }
            if (den <= 0) continue;
            const double t = num / den;
            double error = 0;
            for (int k = 0; k < lines && error <= kTolerance; ++k) {
                const uint32_t c = screen(o, k);
                const uint32_t a = frame(i, k);
                const uint32_t b = frame(j, k);
                for (int ch = 0; ch < 3; ++ch) {
                    error = std::max(error, std::abs(t * Channel(a, ch) + (1 - t) * Channel(b, ch) - Channel(c, ch)));
                }
            }
            if (error < bestError && t >= 0.45 && t <= 1.001) {
                bestError = error;
                tap = Tap{i, j, std::min(t, 1.0)};
            }
        }
        if (bestError > kTolerance) {
            *problem = name + " " + Str(o) + " of the frame's place is neither frame pixel " + Str(i) +
                       " nor a mix of it with a neighbour";
            return false;
        }
    }
    return true;
}

// Which of the n lines along an axis differ from both neighbours somewhere
// (seen through `lines` samples): only their sizes can be told apart.
std::vector<bool> Distinct(int n, int lines, const std::function<uint32_t(int, int)>& frame) {
    std::vector<bool> next(static_cast<size_t>(n), false);  // line i differs from line i + 1
    for (int i = 0; i + 1 < n; ++i) {
        for (int k = 0; k < lines && !next[static_cast<size_t>(i)]; ++k) {
            next[static_cast<size_t>(i)] = frame(i, k) != frame(i + 1, k);
        }
    }
    std::vector<bool> distinct(static_cast<size_t>(n), false);
    for (int i = 1; i + 1 < n; ++i) {
        distinct[static_cast<size_t>(i)] = next[static_cast<size_t>(i - 1)] && next[static_cast<size_t>(i)];
    }
    return distinct;
}

// The sizes of the frame's pixels along one axis, and whether any edge is
// blended over more than one screen pixel. A pixel the same as a neighbour
// all along has no edge to see there: only the others are measured (at
// least half of them must be).
bool Measure(int n, const std::vector<Tap>& taps, const std::vector<bool>& distinct, const std::string& name,
             Sizes* sizes, std::string* problem) {
    std::vector<int> whole(static_cast<size_t>(n), 0);
    std::vector<double> size(static_cast<size_t>(n), 0.0);
    std::vector<int> edge(static_cast<size_t>(n), 0);  // blends of i and i + 1
    for (const Tap& t : taps) {
        if (t.first == t.second) {
            ++whole[static_cast<size_t>(t.first)];
            size[static_cast<size_t>(t.first)] += 1;
            continue;
        }
        size[static_cast<size_t>(t.first)] += t.weight;
        size[static_cast<size_t>(t.second)] += 1 - t.weight;
        ++edge[static_cast<size_t>(std::min(t.first, t.second))];
        ++sizes->blended;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (edge[static_cast<size_t>(i)] > 1) {
            *problem = "the edge between " + name + "s " + Str(i) + " and " + Str(i + 1) + " is blended over " +
                       Str(edge[static_cast<size_t>(i)]) + " screen pixels";
            return false;
        }
    }
    std::vector<int> wholes;
    std::vector<double> sizesSeen;
    for (int i = 1; i + 1 < n; ++i) {
        if (!distinct[static_cast<size_t>(i)]) continue;
        wholes.push_back(whole[static_cast<size_t>(i)]);
        sizesSeen.push_back(size[static_cast<size_t>(i)]);
    }
    if (wholes.size() * 2 < static_cast<size_t>(n)) {
        *problem = "only " + Str(static_cast<int>(wholes.size())) + " of the frame's " + Str(n) + " " + name +
                   "s differ from both neighbours: too few to measure";
        return false;
    }
    const auto [wMin, wMax] = std::minmax_element(wholes.begin(), wholes.end());
    const auto [sMin, sMax] = std::minmax_element(sizesSeen.begin(), sizesSeen.end());
    sizes->wholeMin = *wMin;
    sizes->wholeMax = *wMax;
    sizes->sizeMin = *sMin;
    sizes->sizeMax = *sMax;
    sizes->measured = static_cast<int>(wholes.size());
    // Whole pixels by at most one, sizes by less (nearest-neighbour scaling
    // to a fit that is no whole multiple makes them differ by exactly one;
    // a little is left for the rounding of the weights).
    if (*wMax - *wMin > 1 || *sMax - *sMin > 0.95) {
        char text[160];
        std::snprintf(text, sizeof text, "%ss are uneven: %d to %d whole, sizes %.2f to %.2f",
                      name.c_str(), *wMin, *wMax, *sMin, *sMax);
        *problem = text;
        return false;
    }
    return true;
}

}  // namespace

std::string Result::Summary() const {
    if (!problem.empty()) return problem;
    char text[200];
    std::snprintf(text, sizeof text,
                  "across %d to %d whole, sizes %.2f to %.2f (%d columns measured), %d blended; down %d to %d whole, "
                  "sizes %.2f to %.2f (%d rows measured), %d blended",
                  across.wholeMin, across.wholeMax, across.sizeMin, across.sizeMax, across.measured, across.blended,
                  down.wholeMin, down.wholeMax, down.sizeMin, down.sizeMax, down.measured, down.blended);
    return text;
}

Result Check(const Image& screen, const Image& frame, const Rect& r) {
    Result result;
    std::string& problem = result.problem;
    if (frame.w != kFrameW || frame.h != kFrameH) {
        problem = "the frame is " + Str(frame.w) + "x" + Str(frame.h) + ", not 640x480";
        return result;
    }
    if (r.w < kFrameW || r.h < kFrameH || r.x < 0 || r.y < 0 || r.x + r.w > screen.w || r.y + r.h > screen.h) {
        problem = "the place " + Str(r.w) + "x" + Str(r.h) + "+" + Str(r.x) + "+" + Str(r.y) +
                  " is smaller than the frame or not inside the " + Str(screen.w) + "x" + Str(screen.h) + " screen";
        return result;
    }
    for (int y = 0; y < screen.h; ++y) {
        for (int x = 0; x < screen.w; ++x) {
            const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
            if (!inside && screen.At(x, y) != 0) {
                problem = "screen pixel " + Str(x) + "," + Str(y) + " outside the frame's place is not black";
                return result;
            }
        }
    }
    int wrong = 0;
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const int sx = r.x + CentreOf(x, kFrameW, r.w);
            const int sy = r.y + CentreOf(y, kFrameH, r.h);
            if (screen.At(sx, sy) == frame.At(x, y)) continue;
            if (wrong++ == 0) {
                char text[160];
                std::snprintf(text, sizeof text, "the centre of frame pixel %d,%d (screen %d,%d) is %06X, not %06X",
                              x, y, sx, sy, static_cast<unsigned>(screen.At(sx, sy)),
                              static_cast<unsigned>(frame.At(x, y)));
                problem = text;
            }
        }
    }
    if (wrong > 0) {
        problem += " (" + Str(wrong) + " pixels so)";
        return result;
    }

    std::vector<Tap> columns;
    std::vector<Tap> rows;
    const auto screenAt = [&](int x, int y) { return screen.At(r.x + x, r.y + y); };
    if (!ReadTaps(
            kFrameW, r.w, kFrameH, [&](int o, int k) { return screenAt(o, CentreOf(k, kFrameH, r.h)); },
            [&](int i, int k) { return frame.At(i, k); }, "column", &columns, &problem) ||
        !ReadTaps(
            kFrameH, r.h, kFrameW, [&](int o, int k) { return screenAt(CentreOf(k, kFrameW, r.w), o); },
            [&](int i, int k) { return frame.At(k, i); }, "row", &rows, &problem)) {
        return result;
    }
    // Every screen pixel is what its column's and row's taps make of the
    // (up to) four frame pixels.
    for (int y = 0; y < r.h; ++y) {
        const Tap& ty = rows[static_cast<size_t>(y)];
        for (int x = 0; x < r.w; ++x) {
            const Tap& tx = columns[static_cast<size_t>(x)];
            const uint32_t c = screenAt(x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const auto mix = [&](int fy) {
                    return tx.weight * Channel(frame.At(tx.first, fy), ch) +
                           (1 - tx.weight) * Channel(frame.At(tx.second, fy), ch);
                };
                const double want = ty.weight * mix(ty.first) + (1 - ty.weight) * mix(ty.second);
                if (std::abs(want - Channel(c, ch)) > kTolerance) {
                    char text[200];
                    std::snprintf(text, sizeof text,
                                  "screen pixel %d,%d is %06X, not the mix of frame pixels %d..%d, %d..%d that its "
                                  "row and column show",
                                  r.x + x, r.y + y, static_cast<unsigned>(c), tx.first, tx.second, ty.first,
                                  ty.second);
                    problem = text;
                    return result;
                }
            }
        }
    }
    const std::vector<bool> distinctColumns =
        Distinct(kFrameW, kFrameH, [&](int i, int k) { return frame.At(i, k); });
    const std::vector<bool> distinctRows = Distinct(kFrameH, kFrameW, [&](int i, int k) { return frame.At(k, i); });
    if (!Measure(kFrameW, columns, distinctColumns, "column", &result.across, &problem)) return result;
    Measure(kFrameH, rows, distinctRows, "row", &result.down, &problem);
    return result;
}

bool ReadPpm(const std::string& path, Image* image, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be opened";
        return false;
    }
    std::string magic;
    int maxval = 0;
    in >> magic;
    // Comments may sit between the numbers.
    const auto number = [&](int* v) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        return static_cast<bool>(in >> *v);
    };
    if (magic != "P6" || !number(&image->w) || !number(&image->h) || !number(&maxval) || maxval != 255 ||
        image->w <= 0 || image->h <= 0 || image->w > 16384 || image->h > 16384) {
        *error = path + ": not a binary PPM of 8-bit channels";
        return false;
    }
    in.get();  // the one white space before the pixels
    std::vector<unsigned char> bytes(static_cast<size_t>(image->w) * static_cast<size_t>(image->h) * 3);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        *error = path + ": cut short";
        return false;
    }
    image->rgb.resize(bytes.size() / 3);
    for (size_t i = 0; i < image->rgb.size(); ++i) {
        image->rgb[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    }
    return true;
}

}  // namespace sharpcheck
