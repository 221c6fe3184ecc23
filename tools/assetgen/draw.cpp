// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "draw.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// Turns reliefs, material settings and dithered glows into canvas pixels; RenderCell sets and
// resets the canvas clip itself, so a clip its caller had set is lost.
void RenderCell(Canvas& c, const Relief& r, int x, int y, const RenderOptions& opt) {
    c.SetClip(x, y, x + r.Width(), y + r.Height());
    r.Render(c, x, y, opt);
    c.ResetClip();
}

Material Mat(Ramp ramp, float lo, float hi, float gloss, float shine) {
    Material m;
    m.ramp = ramp;
    m.lo = lo;
    m.hi = hi;
    m.gloss = gloss;
    m.shine = shine;
    return m;
}

void Glow(Canvas& c, float cx, float cy, float r, Ramp ramp, float coreLevel, float edgeLevel, float power) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
            if (d > 1.f) continue;
            // t is 1 at the centre and 0 at the rim. The test above keeps the base from going
            // negative, where a fractional power would give NaN.
            float t = std::pow(1.f - d, power);
            c.Put(x, y, DitherShade(ramp, edgeLevel + (coreLevel - edgeLevel) * t, x, y));
        }
}

}  // namespace assetgen
