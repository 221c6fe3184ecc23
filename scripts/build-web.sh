#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser version into build-web/site/ (a static folder: serve it
# with scripts/serve-web.sh or any web server), its zip for a web host,
# build-web/pexa-web-VERSION.zip, and build-web/pexa-node.js.
# Needs Debian's emscripten and librsvg2-bin (apt-get install emscripten
# librsvg2-bin; ImageMagick's convert can draw the icons instead).
#   PEXA_WEB_BUILD  build folder (default: build-web beside the sources)
#   PEXA_JOBS       parallel jobs (default: the number of cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PEXA_WEB_BUILD:-$root/build-web}"
jobs="${PEXA_JOBS:-$(nproc 2>/dev/null || echo 2)}"

if ! command -v emcmake >/dev/null 2>&1; then
  echo "build-web: emcmake not found (apt-get install emscripten)" >&2
  exit 1
fi
if ! command -v rsvg-convert >/dev/null 2>&1 && ! command -v convert >/dev/null 2>&1; then
  echo "build-web: rsvg-convert not found to draw the page's icons (apt-get install librsvg2-bin)" >&2
  exit 1
fi
# Debian's Emscripten runs its tools with the system's python and its node
# modules (another python or node may come first on the PATH).
export PATH="/usr/bin:$PATH"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"
echo "build-web: the page is in $build/site/ (scripts/serve-web.sh serves it), its zip in $build/pexa-web-*.zip"
