#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Full screen on screens of 1366x768, 1280x720 and 1920x1080 (an Xvfb each),
# scale modes sharp and auto, through the window surface and through SDL's
# renderer (GL on Mesa's software rasteriser here: a target texture drawn
# with linear filtering): a screenshot of the title is the game's own frame (as F12 saves
# it) in the largest 4:3 place (auto: twice the frame on 1920x1080), black
# around it, every frame pixel's centre of that pixel's colour, each screen
# pixel one pixel's colour or a mix of neighbours, and the pixels of one
# size (pexa_sharp_check says how they came out). Screenshots are left in
# the work folder.
# Usage: sharp.sh PEXA DATADIR WORKDIR (PEXA_SHARP_CHECK: the checker)
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import convert
CHECK=${PEXA_SHARP_CHECK:-}
[ -n "$CHECK" ] && [ -x "$CHECK" ] || skip "no checker (PEXA_SHARP_CHECK, built as pexa_sharp_check)"
fresh_workdir
# Nothing of the account this runs under: F12's pictures go into the work
# folder (or its home's pictures folder).
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data"
mkdir -p "$HOME"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION

# The frame's place on each screen, by mode (x y w h): the aspect fit, or for
# auto on 1920x1080 twice the frame (960 of the 1080 rows).
place() {
  case "$1 $2" in
    "1366x768 "*) echo 171 0 1024 768 ;;
    "1280x720 "*) echo 160 0 960 720 ;;
    "1920x1080 sharp") echo 240 0 1440 1080 ;;
    "1920x1080 auto") echo 320 60 1280 960 ;;
  esac
}

# The newest F12 picture, wherever this build puts it.
newest_shot() {
  find "$WORK" -name 'pexa-[0-9]*.bmp' -newer "$1" -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-
}

runs=0
for screen in 1366x768 1280x720 1920x1080; do
  start_xvfb "${screen}x24"
  for mode in sharp auto; do
    for path in surface renderer; do
      name="$screen-$mode-$path"
      rm -f live.jsonl
      renderer_env "$path"
      env "${RENDERER_ENV[@]}" "$PEXA" --data "$DATA" --set "display.scale=$mode" --trace live.jsonl \
        >"$name.out" 2>"$name.err" &
      PEXA_PID=$!
      game_window
      wait_for 10 "title ticks ($name)" '[ "$(trace_lines live.jsonl)" -ge 10 ]'
      eval "$(xdotool getwindowgeometry --shell "$WIN" | grep -E '^(WIDTH|HEIGHT)=')"
      [ "${WIDTH}x${HEIGHT}" = "$screen" ] || fail "$name: the window is ${WIDTH}x${HEIGHT}, not full screen"
      sleep 0.3
      # The screen first, then the game's frame: the title stands still,
      # and F12's own notice (if any) comes after the screenshot.
      import -window root "$name.png"
      touch "$name.mark"
      # The window may still be taking the focus: F12 again until it saves.
      for try in 1 2 3 4 5; do
        xdotool windowfocus "$WIN" 2>/dev/null || true
        hold_key F12 0.1
        saved=0
        for _ in $(seq 20); do
          [ -n "$(newest_shot "$name.mark")" ] && { saved=1; break; }
          sleep 0.1
        done
        [ "$saved" = 1 ] && break
      done
      [ "$saved" = 1 ] || fail "$name: F12 saved no picture"
      sleep 0.2
      frame=$(newest_shot "$name.mark")
      convert "$frame" -depth 8 "ppm:$name-frame.ppm"
      convert "$name.png" -depth 8 "ppm:$name.ppm"
      xdotool key Escape
      wait_for 5 "the program to end ($name)" '! kill -0 "$PEXA_PID"'
      ended_well "$name.err" "$name"
      # shellcheck disable=SC2046
      if ! result=$("$CHECK" "$name.ppm" "$name-frame.ppm" $(place "$screen" "$mode")); then
        fail "$name: not sharply scaled at $(place "$screen" "$mode"): $result"
      fi
      echo "$name: $result"
      rm -f "$name.ppm" "$name-frame.ppm"
      runs=$((runs + 1))
    done
  done
  stop_xvfb
done
[ "$runs" -eq 12 ] || fail "only $runs runs"
echo "sharp: ok"
