#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real window: P freezes the picture and the game (no tick while
# paused) and P again goes on; the mouse moved while paused does not move the
# crosshair when the game goes on; moving the focus to another window pauses
# and giving it back does not go on by itself; the volume and mute keys
# change the level SDL's disk audio driver writes; a short tap of Escape
# quits from a pause that began with a focus loss.
# Usage: pause.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import compare xmessage sox
fresh_workdir
start_xvfb

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/out.raw"
"$PEXA" --windowed --data "$DATA" --set game.pause_on_focus_loss=true --trace live.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 5 ]'
hold_key Return
wait_for 5 "play to start" 'last_tick_has live.jsonl "\"title\":0,"'

# still_for SECONDS: no tick came in that time.
still_for() {
  local n
  n=$(trace_lines live.jsonl)
  sleep "$1"
  [ "$(trace_lines live.jsonl)" -eq "$n" ]
}
shot() { import -window root "$1.png"; }
same() { [ "$(compare -metric AE "$1.png" "$2.png" null: 2>&1 || true)" = 0 ]; }

# P: the picture and the game stand still.
xdotool key p
sleep 0.3
shot paused1
still_for 1 || fail "ticks went on while paused"
shot paused2
same paused1 paused2 || fail "the picture changed while paused"
xdotool key p
wait_for 3 "ticks after P again" '! still_for 0.3'
shot playing
same paused2 playing && fail "the picture stayed the same after going on"
echo "P: paused and went on"

# The mouse moved while paused: the crosshair is where it was on going on.
crosshair() { echo "$(player_field live.jsonl 5),$(player_field live.jsonl 6)"; }
xdotool key p
sleep 0.3
before=$(crosshair)
xdotool mousemove_relative -- -150 -100
sleep 0.3
xdotool key p
wait_for 3 "ticks after P again" '! still_for 0.3'
after=$(crosshair)
[ "$before" = "$after" ] || fail "the crosshair moved from $before to $after with the mouse moved while paused"
echo "mouse: still at $after after the pause"

# The focus goes to another window: paused; back: still paused until P.
xmessage -title focus-thief -geometry 200x50+0+0 "another window" >/dev/null 2>&1 &
THIEF=$!
wait_for 10 "the other window" "xdotool search --name focus-thief"
xdotool windowfocus --sync "$(xdotool search --name focus-thief | head -n 1)"
sleep 0.3
still_for 1 || fail "ticks went on without the focus"
xdotool windowfocus --sync "$WIN"
sleep 0.3
still_for 1 || fail "the game went on by itself when the focus came back"
xdotool key p
wait_for 3 "ticks after P" '! still_for 0.3'
kill "$THIEF" 2>/dev/null || true
echo "focus: paused, and went on only with P"

# The volume keys, heard in what the disk driver writes.
# level SECONDS: the peak of the output written in the next SECONDS.
level() {
  local from to
  from=$(stat -c %s out.raw)
  sleep "$1"
  to=$(stat -c %s out.raw)
  tail -c +"$(( from + 1 ))" out.raw | head -c "$(( (to - from) / 8 * 8 ))" >segment.raw
  sox -t raw -r 44100 -e floating-point -b 32 -c 2 segment.raw -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'
}
loud=$(level 1)
awk -v v="$loud" 'BEGIN { exit !(v > 0.01) }' || fail "no sound before the volume keys ($loud)"
xdotool key m
sleep 0.3
muted=$(level 1)
awk -v v="$muted" 'BEGIN { exit !(v == 0) }' || fail "M did not mute ($muted)"
xdotool key m
for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool key minus; done
sleep 0.3
zero=$(level 1)
awk -v v="$zero" 'BEGIN { exit !(v == 0) }' || fail "volume 0 is not silent ($zero)"
for _ in 1 2 3 4 5; do xdotool key equal; done
sleep 0.3
half=$(level 1)
awk -v v="$half" 'BEGIN { exit !(v > 0.005) }' || fail "volume 50 is silent ($half)"
echo "volume: peak $loud at 100, $muted muted, $zero at 0, $half at 50"

# Paused by a focus loss, back: a tap of Escape of 50 ms quits.
xmessage -title focus-thief-2 -geometry 200x50+0+0 "another window" >/dev/null 2>&1 &
THIEF=$!
wait_for 10 "the other window" "xdotool search --name focus-thief-2"
xdotool windowfocus --sync "$(xdotool search --name focus-thief-2 | head -n 1)"
sleep 0.3
xdotool windowfocus --sync "$WIN"
sleep 0.3
still_for 0.5 || fail "the game went on by itself when the focus came back"
xdotool keydown Escape
sleep 0.05
xdotool keyup Escape
wait_for 5 "the program to end after a short tap of Escape" '! kill -0 "$PEXA_PID"'
kill "$THIEF" 2>/dev/null || true
ended_well pexa.err
echo "pause: ok"
