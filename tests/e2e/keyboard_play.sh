#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real window, without touching the mouse: keys bound to aim move the
# crosshair, the fire key fires and the load key loads; the recording
# replays headless, with no such keys bound, to the live trace.
# Usage: keyboard_play.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy

"$PEXA" --windowed --data "$DATA" --record rec.demo --trace live.jsonl \
  --set keys.fire=Space --set keys.load=R --set keys.aim_up=I --set keys.aim_right=L >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 5 ]'
hold_key Return
wait_for 5 "play to start" 'last_tick_has live.jsonl "\"title\":0,"'

# The player's fields in the trace: the crosshair, the revolver's spare
# bullets and those loaded.
tx() { player_field live.jsonl 5; }
ty() { player_field live.jsonl 6; }
ammo() { player_field live.jsonl 11; }
mag() { player_field live.jsonl 12; }

x0=$(tx) y0=$(ty)
hold_key l 0.5
wait_for 5 "L to aim right" '[ "$(tx)" -gt $(( x0 + 10 )) ]'
[ "$(ty)" -eq "$y0" ] || fail "aiming right moved the crosshair up or down"
hold_key i 0.5
wait_for 5 "I to aim up" '[ "$(ty)" -lt $(( y0 - 10 )) ]'
echo "aim: the crosshair went from $x0,$y0 to $(tx),$(ty)"
[ "$(mag)" -eq 6 ] || fail "the revolver starts with $(mag) loaded"
hold_key space 0.2
wait_for 5 "Space to fire" '[ "$(mag)" -eq 5 ]'
ammo0=$(ammo)
hold_key r 0.3
wait_for 5 "R to load" '[ "$(mag)" -eq 6 ] && [ "$(ammo)" -lt "$ammo0" ]'
echo "fire and load: $(mag) loaded, $(ammo) spare"

hold_key Escape 0.2
wait_for 5 "the program to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err
"$PEXA" --headless --demo rec.demo --trace replay.jsonl --data "$DATA" >/dev/null 2>replay.err ||
  fail "the replay failed: $(cat replay.err)"
cmp -s live.jsonl replay.jsonl || fail "the replay differs from the live trace: $(cmp live.jsonl replay.jsonl)"
echo "keyboard_play: ok ($(trace_lines live.jsonl) ticks)"
