#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser version:
#  - the page's server (scripts/serve-web.sh) serves its folder and nothing
#    outside it;
#  - builds it (scripts/build-web.sh: Emscripten, the page in build-web/site/
#    with its compressed copies, icons, manifest and service worker, its zip
#    build-web/pexa-web-VERSION.zip, and the same program for node,
#    build-web/pexa-node.js); the compressed copies unpack to their files, the
#    build's list names every file, the zip holds the folder and is the same
#    for the same files; every function of the page with a catch block is
#    one its build lets catch;
#  - under node, every golden demo must write its golden trace byte for byte,
#    the packed pictures and sounds must be the desktop build's, a game the
#    node build records must replay the same in the desktop program, and it
#    refuses named pipes and reports missing or damaged pictures with the
#    desktop program's messages and exit status; the generator's WebAssembly
#    module makes the build machine's files (their SHA-256), the bytes listed
#    put right, and pexa.data put together from them is pexa.data;
#  - in headless Chromium (Debian's chromium through puppeteer-core, served
#    from 127.0.0.1): the title picture pixel for pixel, the canvas sized to
#    the page by the scale mode and sharply scaled, a click and Enter
#    starting the game, keys and mouse, golden demos through ?demo= giving the
#    desktop program's traces, a game recorded in the page and saved with its
#    button replaying the same natively, the pause of a hidden page, the
#    Options button and the pointer freed while the menu is open, the
#    settings and screenshots folders kept in IndexedDB across reloads, the
#    sound reaching Web Audio's output, the message box overlay, the page without
#    WebAssembly or its SIMD, a missing or damaged picture named as the desktop
#    program names it; the loading bar up to 100 %, the compressed copies sent,
#    a plain static server, the installable app, a visit offline and a changed
#    build replacing the kept one, a missing or damaged file of the program or
#    a demo that cannot be fetched told over the canvas; a touch screen (the
#    stick walking while a second finger fires, a drag aiming, the game
#    replaying natively) and a game controller (a stand-in for
#    navigator.getGamepads); the page at 1920 x 1080, 1366 x 768 and on a
#    phone upright and lying, nothing over the playfield; a golden demo
#    dropped on the canvas watched to its golden trace, the viewer's seeks
#    giving the golden state, a game played in the page kept in IndexedDB and
#    watched from the Replays page after a reload; pexa.data made in the page
#    on a slow line and downloaded on a fast one, downloaded after all when
#    making it fails, and made again offline; screenshots in
#    build-web/test-out/;
#  - the figures: node's --timedemo against the desktop program's, the page's
#    size (raw, gzip, Brotli) and its time to the first title frame, locally
#    and on a throttled 4 Mbit/s line, the same timed demo in the page
#    against the desktop program's (build-web/test-out/figures.json).
# A part whose tool cannot be had says SKIPPED loudly and the rest still runs.
source "$(dirname "$0")/../common.sh"

web_build="${PEXA_WEB_BUILD:-$PEXA_ROOT/build-web}"
export PEXA_WEB_BUILD="$web_build" PEXA_BUILD
export PEXA_WEB_OUT="$web_build/test-out"
tests="$PEXA_ROOT/tests/web"

# Node and npm may come from elsewhere than Debian (its npm package would
# then conflict): only what is missing.
# librsvg2-bin draws the page's icons.
packages=(emscripten chromium librsvg2-bin)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
pexa_install_packages "${packages[@]}" || echo "web: SKIPPED installing ${packages[*]}: apt-get failed" >&2

failed=0
if command -v node >/dev/null 2>&1; then
  echo "== web: the page's server serves its folder only"
  node --test --test-reporter=spec "$tests/server.test.mjs" || failed=1
fi

if ! command -v emcmake >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  echo "web: SKIPPED: no Emscripten or no node (apt-get install emscripten nodejs): the browser version was neither built nor tested" >&2
  exit "$failed"
fi

# The desktop program the traces are compared with (built already by the
# main test run; only what is missing is built here).
cmake -S "$PEXA_ROOT" -B "$PEXA_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$PEXA_BUILD" -j "$PEXA_JOBS" --target pexa pexa_data >/dev/null
# The checker of sharply scaled pictures, where the desktop tests are set up.
cmake --build "$PEXA_BUILD" -j "$PEXA_JOBS" --target pexa_sharp_check >/dev/null 2>&1 ||
  echo "web: no pexa_sharp_check in $PEXA_BUILD (configured without tests): the page's pixels are not checked" >&2

PEXA_JOBS="$PEXA_JOBS" bash "$PEXA_ROOT/scripts/build-web.sh"
rm -rf "$PEXA_WEB_OUT"
mkdir -p "$PEXA_WEB_OUT"

echo "== web: the node build against the golden traces and the desktop program's refusals; the page's folder and zip"
node --test --test-reporter=spec "$tests/golden.test.mjs" "$tests/inputs.test.mjs" "$tests/site.test.mjs" \
  "$tests/catching.test.mjs" "$tests/datagen.test.mjs" || failed=1

browser=1
if ! [ -x /usr/bin/chromium ]; then
  echo "web: SKIPPED the page's tests and figures: no /usr/bin/chromium (apt-get install chromium)" >&2
  browser=0
elif ! command -v npm >/dev/null 2>&1; then
  echo "web: SKIPPED the page's tests and figures: no npm for puppeteer-core" >&2
  browser=0
elif ! (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error >/dev/null); then
  echo "web: SKIPPED the page's tests and figures: npm ci of puppeteer-core failed (no registry?)" >&2
  browser=0
fi

if [ "$browser" -eq 1 ]; then
  echo "== web: the page in headless Chromium"
  node --test --test-reporter=spec --test-concurrency=1 "$tests/page.test.mjs" "$tests/pictures.test.mjs" \
    "$tests/devices.test.mjs" "$tests/load.test.mjs" "$tests/replays.test.mjs" "$tests/datagen-page.test.mjs" || failed=1
  echo "== web: figures"
  (cd "$tests" && node bench.mjs) || failed=1
else
  echo "== web: figures (no browser)"
  (cd "$tests" && node bench.mjs --no-browser) || failed=1
fi
echo "web: screenshots and figures in $PEXA_WEB_OUT"
exit "$failed"
