#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the release's screenshots (the title, a game in play, the options
# menu over it) from the built program in a 640x480 window under Xvfb, as
# the X server shows it (ImageMagick's import), and writes them as PNG files
# into docs/screenshots/ (or the folder given), beside their captions in
# docs/screenshots/README.md. Run by
# hand at release time (the tests never write into the source tree):
#   scripts/screenshots.sh [FOLDER]
# Needs Xvfb, xdotool and ImageMagick; builds the program first.
source "$(dirname "$0")/common.sh"
source "$PEXA_ROOT/tests/e2e/common.bash"
need_tools Xvfb xdotool import
out=$(realpath -m "${1:-$PEXA_ROOT/docs/screenshots}")

pexa_build "$PEXA_BUILD" --target pexa >/dev/null
WORK="$PEXA_BUILD/screenshots"
fresh_workdir
start_xvfb 640x480x24
export SDL_AUDIODRIVER=dummy

"$PEXA_BUILD/pexa" --windowed --data "$PEXA_BUILD/data" >"$WORK/pexa.log" 2>&1 &
PEXA_PID=$!
wait_for 30 "the window" "xdotool search --name pexa"
win=$(xdotool search --name pexa | head -n 1)
xdotool windowmove "$win" 0 0 2>/dev/null || true
xdotool windowfocus "$win" 2>/dev/null || true
sleep 2

# shot NAME: the window as shown, into NAME.png (no time stamps in it).
shot() {
  mkdir -p "$out"
  import -window "$win" -strip -define png:exclude-chunks=date,time "$out/$1.png"
  echo "screenshots: $out/$1.png"
}

shot title
# A game: Enter starts it; walk and fire for a few seconds while the first
# craft come.
xdotool key --window "$win" Return
sleep 1
xdotool mousemove --window "$win" 240 150
for _ in $(seq 4); do
  xdotool keydown --window "$win" Left; sleep 0.3; xdotool keyup --window "$win" Left
  xdotool click --window "$win" 1; sleep 0.2; xdotool click --window "$win" 1
  xdotool keydown --window "$win" Right; sleep 0.3; xdotool keyup --window "$win" Right
  xdotool click --window "$win" 1; sleep 0.2
done
shot play
xdotool key --window "$win" F10
sleep 1
shot menu
xdotool key --window "$win" Escape
sleep 0.5
xdotool key --window "$win" Escape
for _ in $(seq 50); do kill -0 "$PEXA_PID" 2>/dev/null || break; sleep 0.1; done
echo "screenshots: done; captions in $PEXA_ROOT/docs/screenshots/README.md"
