#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's own bindings in a real window under Xvfb, driven by xdotool:
# W/A/S/D walk the gunman, the top row's 2 and the mouse wheel change the
# weapon the right panel shows, and a key held while the window loses the
# focus and let go in another window does not keep the gunman walking. The
# recording replays headless to the live trace. Screenshots of the panel's weapon are left in the work folder.
# Usage: controls.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import compare xmessage
fresh_workdir

OTHER_PID=""
cleanup() {
  if [ -n "$OTHER_PID" ]; then kill "$OTHER_PID" 2>/dev/null || true; fi
  end_program_and_xvfb
}
trap cleanup EXIT

start_xvfb
export SDL_AUDIODRIVER=dummy

# The game goes on while another window has the focus (the scripts'
# settings): this is about the keys.
"$PEXA" --windowed --data "$DATA" --record rec.demo --trace live.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 5 ]'

# Another window, to take the focus away.
xmessage -title focus-thief -geometry 200x50+0+0 "another window" >/dev/null 2>&1 &
OTHER_PID=$!
wait_for 10 "the other window" "xdotool search --name focus-thief"
OTHER=$(xdotool search --name focus-thief | head -n 1)
xdotool windowfocus "$WIN"

hold_key Return
wait_for 5 "play to start" 'last_tick_has live.jsonl "\"title\":0,"'

# The weapon picture at the top of the right panel (game pixels 506,56,
# 128 x 54), in screen pixels of the window wherever it is and however big.
eval "$(xdotool getwindowgeometry --shell "$WIN")"
scale_x() { echo $(( $1 * WIDTH / 640 )); }
scale_y() { echo $(( $1 * HEIGHT / 480 )); }
CROP="$(scale_x 128)x$(scale_y 54)+$(( X + $(scale_x 506) ))+$(( Y + $(scale_y 56) ))"
weapon() { player_field live.jsonl 4; }
# shot NAME: the panel's weapon picture once the frame has been shown.
shot() {
  sleep 0.2
  import -window root -crop "$CROP" +repage "$1.png"
}
differ() { [ "$(compare -metric AE "$1.png" "$2.png" null: 2>&1 || true)" != "0" ]; }

shot weapon0
[ "$(weapon)" -eq 0 ] || fail "play starts with weapon $(weapon)"

# The top row's 2 chooses weapon 1 (keypad 2).
hold_key 2
wait_for 5 "weapon 1" '[ "$(weapon)" -eq 1 ]'
shot weapon1
differ weapon0 weapon1 || fail "the panel shows the same weapon after the top row's 2"

# A wheel notch toward the user: the next weapon; away: back to the last one.
xdotool click 5
wait_for 5 "weapon 2" '[ "$(weapon)" -eq 2 ]'
shot weapon2
differ weapon1 weapon2 || fail "the panel shows the same weapon after a wheel notch"
xdotool click 4
wait_for 5 "weapon 1 again" '[ "$(weapon)" -eq 1 ]'
shot weapon1-again
differ weapon1 weapon1-again && fail "the panel's weapon 1 looks different the second time"
xdotool click 4
xdotool click 4
wait_for 5 "weapon 3 (1 -> 0 -> 3)" '[ "$(weapon)" -eq 3 ]'
shot weapon3
differ weapon0 weapon3 || fail "weapons 0 and 3 look the same"

# W/A/S/D walk (from x 236, y 382, 4 pixels a tick).
# walk KEY SECONDS WHAT FIELD TEST: holds KEY, then waits for the gunman's
# FIELD (1: x, 2: y) to pass TEST (-lt, -gt) against where it was before.
walk() {
  local before
  before=$(player_field live.jsonl "$4")
  hold_key "$1" "$2"
  wait_for 5 "$3" "[ \"\$(player_field live.jsonl $4)\" $5 $before ]"
}
walk w 0.4 "W to walk up" 2 -lt
walk a 0.4 "A to walk left" 1 -lt
x1=$(player_field live.jsonl 1)  # the x the walks below are measured from
walk s 0.2 "S to walk down" 2 -gt
walk d 0.2 "D to walk right" 1 -gt
[ "$(player_field live.jsonl 1)" -lt 400 ] || fail "the gunman walked too far"

# D held while the focus goes to another window, and let go there: the
# gunman stops, and stays still once the focus is back.
# no_key_for TICKS CODE: the game's snapshot holds no key CODE (hex) in the
# next TICKS ticks of the recording.
no_key_for() {
  local n
  n=$(wc -l <rec.demo)
  wait_for 5 "$1 ticks" "[ \"\$(wc -l <rec.demo)\" -ge $(( n + $1 )) ]"
  ! tail -n +"$(( n + 1 ))" rec.demo | head -n "$1" | grep -qE " $2( |\$)"
}
xdotool keydown d
wait_for 5 "D to walk" '[ "$(player_field live.jsonl 1)" -gt "$(( x1 + 12 ))" ]'
xdotool windowfocus "$OTHER"
sleep 0.5
no_key_for 10 cd || fail "the game reads D as held while another window has the focus"
xdotool keyup d
xdotool windowfocus "$WIN"
sleep 0.5
no_key_for 10 cd || fail "the game reads D as held once the focus is back"

# Again, with D still held when the focus comes back (the key's
# auto-repeat may walk the gunman again): once let go, he stops.
xdotool keydown d
n=$(trace_lines live.jsonl)
wait_for 5 "D to walk" "[ \"\$(trace_lines live.jsonl)\" -ge $(( n + 4 )) ]"
xdotool windowfocus "$OTHER"
sleep 0.5
xdotool windowfocus "$WIN"
sleep 0.5
xdotool keyup d
sleep 0.2
no_key_for 10 cd || fail "the game reads D as held after it was let go"
x2=$(player_field live.jsonl 1)
hold_key a 0.3
wait_for 5 "A pressed again to walk" '[ "$(player_field live.jsonl 1)" -lt "$x2" ]'

# Escape ends the game; the recording replays to the live trace.
hold_key Escape 0.2
wait_for 5 "the program to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err
grep -q ' 50$\| 50 ' rec.demo || fail "no keypad 2 (from the top row's 2) in rec.demo"
grep -q ' 03$\| 03 ' rec.demo && fail "the top row's 2 itself reached the game"
grep -q ' c8$\| c8 ' rec.demo || fail "no up arrow (from W) in rec.demo"
"$PEXA" --headless --demo rec.demo --trace replay.jsonl --data "$DATA" >/dev/null 2>replay.err || fail "the replay failed"
cmp -s live.jsonl replay.jsonl || fail "the replay differs from the live trace: $(cmp live.jsonl replay.jsonl)"
echo "controls: ok ($(trace_lines live.jsonl) ticks)"
