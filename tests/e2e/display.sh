#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on a 1920x1080 screen without a GPU (Xvfb): --windowed opens at
# 1280x960, twice the frame, with whole-pixel scaling (the game area of a
# screenshot is the game's own frame, as F12 saves it, with every pixel
# doubled), through the window surface with no GL loaded. Alt+Enter fills the
# screen: the same frame at 2x, black borders around; Alt+Enter again brings
# the 1280x960 window back. A timed demo in the window plays back to back to
# the headless trace and reports the present's times and the path taken.
# Screenshots are left in the work folder.
# Usage: display.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import convert compare identify gzip
fresh_workdir

start_xvfb 1920x1080x24
export SDL_AUDIODRIVER=dummy
unset PEXA_RENDERER SDL_VIDEODRIVER SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION

# geometry WINDOW: sets X, Y, WIDTH and HEIGHT of the window.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
}

# differing A B: the number of pixels that differ between two pictures.
differing() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# game_area SHOT X Y W H OUT: the frame's part of a screenshot.
game_area() {
  convert "$1" -crop "$4x$5+$2+$3" +repage "$6"
}

"$PEXA" --windowed --data "$DATA" --trace live.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 10 ]'

geometry "$WIN"
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 960 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 1280x960"
echo "window: ${WIDTH}x${HEIGHT} at $X,$Y"

# No GPU here: nothing of GL is loaded and Mesa's threads never start.
if grep -qE 'libGLX|libGL\.so|swrast|llvmpipe|libLLVM|_dri\.so' "/proc/$PEXA_PID/maps"; then
  fail "GL was set up: $(grep -oE '/[^ ]*(libGLX|libGL\.so|swrast|llvmpipe|libLLVM|_dri\.so)[^ ]*' "/proc/$PEXA_PID/maps" | sort -u | tr '\n' ' ')"
fi
threads=$(ls "/proc/$PEXA_PID/task" | wc -l)
[ "$threads" -le 8 ] || fail "$threads threads"

# The game's frame, as the game itself saves it (F12), doubled.
xdotool windowfocus "$WIN" 2>/dev/null || true
hold_key F12 0.1
wait_for 5 "the F12 screenshot" 'test -s "$HOME/Pictures/pexa/pexa-0000.bmp"'
convert "$HOME/Pictures/pexa/pexa-0000.bmp" -sample 200% frame-2x.png

# F12 says "Saved pexa-0000.bmp" in the corner for a while: the window is
# taken once that notice has gone again.
window_shows_frame() {
  import -window root 1-windowed.png
  game_area 1-windowed.png "$X" "$Y" 1280 960 game.png
  [ "$(differing game.png frame-2x.png)" = 0 ]
}
wait_for 20 "the window to show the frame without the screenshot's notice" window_shows_frame
[ "$(identify -format '%k' game.png)" -gt 16 ] || fail "the game area is nearly blank"
# Every 2x2 block is one colour: taking one pixel of each block and doubling
# it again gives the same picture.
convert game.png -sample 50% -sample 200% blocks.png
[ "$(differing game.png blocks.png)" = 0 ] || fail "2x2 blocks of the game area are not whole pixels"
[ "$(differing game.png frame-2x.png)" = 0 ] || fail "the window shows other pixels than the game's frame doubled"

# Full screen: the frame at 2x in the middle, black around it.
xdotool key alt+Return
wait_for 5 "full screen" 'geometry "$WIN"; [ "$WIDTH" -eq 1920 ] && [ "$HEIGHT" -eq 1080 ]'
sleep 0.3
import -window root 2-fullscreen.png
game_area 2-fullscreen.png 320 60 1280 960 full-game.png
[ "$(differing full-game.png frame-2x.png)" = 0 ] || fail "full screen shows other pixels than the frame doubled"
for border in 1920x60+0+0 1920x60+0+1020 320x960+0+60 320x960+1600+60; do
  convert 2-fullscreen.png -crop "$border" +repage border.png
  [ "$(convert border.png -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ] || fail "the border $border is not black"
done

# And back to the window.
xdotool key alt+Return
wait_for 5 "the window again" 'geometry "$WIN"; [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 960 ]'

xdotool key Escape
wait_for 5 "the program to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err

# A timed demo in the window: back to back, the very trace of headless, and
# the present's figures with the path.
GOLDEN="$E2E_DIR/../replay/golden"
gzip -dc "$GOLDEN/bombs.trace.jsonl.gz" >bombs.want.jsonl
timeout 60 "$PEXA" --timedemo --windowed --demo "$GOLDEN/bombs.demo" --trace bombs.jsonl --data "$DATA" \
  >timedemo.out 2>timedemo.err || { cat timedemo.err >&2; fail "the timed demo in a window failed"; }
cmp -s bombs.want.jsonl bombs.jsonl || fail "the windowed timed demo's trace differs: $(cmp bombs.want.jsonl bombs.jsonl)"
grep -qE '^timedemo: [0-9]+ ticks in' timedemo.out || fail "no speed line: $(cat timedemo.out)"
grep -qE '^timedemo: [0-9]+ presents: median [0-9.]+ ms, 99th percentile [0-9.]+ ms, max [0-9.]+ ms; path surface ' \
  timedemo.out || fail "no present line with the surface path: $(cat timedemo.out)"
cat timedemo.out
echo "display: ok"
