// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shared drawing helpers of the picture makers.
#pragma once

#include "canvas.h"
#include "relief.h"

namespace assetgen {

// Renders a relief into the cell of c at (x, y), clipped to the cell.
void RenderCell(Canvas& c, const Relief& r, int x, int y, const RenderOptions& opt = {});

// Common materials.
Material Mat(Ramp ramp, float lo, float hi, float gloss = 0.35f, float shine = 16.f);

// A glowing ball: bright core fading outward through a ramp, with ordered dithering.
void Glow(Canvas& c, float cx, float cy, float r, Ramp ramp, float coreLevel, float edgeLevel, float power = 1.f);

}  // namespace assetgen
