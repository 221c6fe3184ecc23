/*
 * Makes three plain canvases, two of them in one shade.
 */
#include "assets.h"
namespace assetgen {
Canvas MakeBack() { return Canvas(400, 1681, Shade(Grass, 7)); }
Canvas MakeOpen() { return Canvas(640, 480, Shade(Water, 3)); }
Canvas MakeOver() { Canvas c(512, 64); return c; }
}
