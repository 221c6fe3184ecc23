#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a window under Xvfb, driven by xdotool: the title
# screen, Enter, an arrow key, the mouse and its left button, F12, then
# Escape, which must end the program with status 0 within a second. The
# recorded demo must hold what was pressed and replay headless to the very
# trace the live game wrote. Screenshots are left in the work folder.
# Usage: window.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import
fresh_workdir


start_xvfb
export SDL_AUDIODRIVER=dummy

"$PEXA" --windowed --data "$DATA" --record rec.demo --trace live.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!

game_window
wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 10 ]'
last_tick live.jsonl | grep -q '"title":1,' || fail "not on the title screen"
import -window root 1-title.png

# Enter starts play (the music starts with it).
hold_key Return
wait_for 5 "play to start" 'last_tick_has live.jsonl "\"title\":0,"'
grep -q '"sounds":\["BGM.wav"\]' live.jsonl || fail "the music did not start with Enter"
sleep 0.3
import -window root 2-play.png

# An arrow key walks the gunman left from x 236.
x0=$(player_field live.jsonl 1)
hold_key Left 0.4
wait_for 5 "the gunman to move" '[ "$(player_field live.jsonl 1)" -lt "$x0" ]'

# The mouse moves the crosshair (tx, ty from 236, 218).
xdotool mousemove_relative -- 40 -50
wait_for 5 "the crosshair to move" '[ "$(player_field live.jsonl 5),$(player_field live.jsonl 6)" != "236,218" ]'

# The left button fires weapon 0: a bullet leaves the gun, "011.wav" plays.
xdotool mousedown 1
sleep 0.3
xdotool mouseup 1
wait_for 5 "a shot" "grep -q '\"011.wav\"' live.jsonl"
[ "$(player_field live.jsonl 12)" -lt 6 ] || fail "no bullet left the gun"
import -window root 3-shot.png

# F12 saves the screen into the pictures folder, made for it (no
# user-dirs.dirs here: ~/Pictures/pexa), not where the program was started.
SHOT="$HOME/Pictures/pexa/pexa-0000.bmp"
hold_key F12 0.1
wait_for 5 "the F12 screenshot" 'test -s "$SHOT"'
identify -format '%m %w %h %z\n' "$SHOT" | grep -q '^BMP3 640 480 8$' || fail "pexa-0000.bmp is not an 8-bit 640x480 BMP"
wait_for 5 "the line naming the screenshot" 'grep -qx "pexa: saved $SHOT" pexa.err'
compgen -G "$WORK/pexa-*.bmp" >/dev/null && fail "a screenshot was saved where the game was started"

# Escape ends the program, with status 0, within a second.
start=$(now_ms)
xdotool keydown Escape
deadline=$(( start + 1000 ))
while kill -0 "$PEXA_PID" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.02; done
xdotool keyup Escape 2>/dev/null || true
kill -0 "$PEXA_PID" 2>/dev/null && fail "still running a second after Escape"
status=0
wait "$PEXA_PID" || status=$?
PEXA_PID=""
elapsed=$(( $(now_ms) - start ))
[ "$status" -eq 0 ] || { cat pexa.err >&2; fail "exit status $status after Escape"; }
echo "closed ${elapsed} ms after Escape"

# The recording holds what the game read: Enter, Left, the movement, the
# button and Escape; the trace's last tick is the quit.
head -n 1 rec.demo | grep -qx 'pexa-demo 1' || fail "rec.demo has no header"
grep -q '^seed [0-9]*$' rec.demo || fail "rec.demo has no seed"
grep -q ' 1c$\| 1c ' rec.demo || fail "no Enter in rec.demo"
grep -q ' cb$\| cb ' rec.demo || fail "no Left in rec.demo"
grep -qE '^(-?[1-9][0-9]*) |^0 -?[1-9]' rec.demo || fail "no mouse movement in rec.demo"
grep -qE '^-?[0-9]+ -?[0-9]+ 1( |$)' rec.demo || fail "no left button in rec.demo"
grep -v '^#' rec.demo | tail -n 1 | grep -qE ' 01( |$)' || fail "the last recorded tick does not hold Escape"
grep -q '^# summary {"first_tick":' rec.demo || fail "rec.demo has no summary of its game"
[ "$(grep -cvE '^(#|$|pexa-demo|seed)' rec.demo)" -eq "$(trace_lines live.jsonl)" ] || fail "rec.demo and live.jsonl differ in length"

# The recorded game replays headless to the live trace, twice.
for run in 1 2; do
  "$PEXA" --headless --demo rec.demo --trace "replay$run.jsonl" --data "$DATA" >/dev/null 2>replay.err || fail "replay $run failed"
  cmp -s live.jsonl "replay$run.jsonl" || fail "replay $run differs from the live trace: $(cmp live.jsonl replay$run.jsonl)"
done
echo "window: ok ($(trace_lines live.jsonl) ticks)"
