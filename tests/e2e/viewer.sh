#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A replay watched in a real window: the timeline shows over the frame but
# not in F12's screenshot; Space pauses, `.` steps one tick, Shift+Right
# seeks 30 seconds on and the game goes on from exactly there; T takes over,
# the player walks, fires and quits, and the replay the take-over wrote into
# the replays folder (marked taken_over) replays headless to every tick that
# was watched and then played.
# Usage: viewer.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import convert
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy
BOSS="$E2E_DIR/../replay/golden/boss.demo"
REPLAYS="$XDG_DATA_HOME/pexa/replays"

# The timeline's colours (platform/present.cpp): the part played, the rest.
DONE='srgb(255,224,112)'
REST='srgb(38,42,52)'

shot() {
  sleep 0.4
  import -window "$WIN" "$1.window.png"
  convert "$1.window.png" -sample '640x480!' "$1.png"
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
tick_of() { local n=${1#\{\"tick\":}; echo "${n%%,*}"; }

"$PEXA" --windowed --data "$DATA" --demo "$BOSS" --trace watched.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
wait_for 20 "some ticks watched" '[ "$(trace_lines watched.jsonl)" -ge 40 ]'

xdotool key space
sleep 0.5
held=$(trace_lines watched.jsonl)
sleep 0.6
[ "$(trace_lines watched.jsonl)" -eq "$held" ] || fail "Space did not pause ($held, then $(trace_lines watched.jsonl) ticks)"
xdotool key period
wait_for 5 "one tick stepped" '[ "$(trace_lines watched.jsonl)" -gt "$held" ]'
sleep 0.4
[ "$(trace_lines watched.jsonl)" -eq $(( held + 1 )) ] || fail "'.' stepped $(( $(trace_lines watched.jsonl) - held )) ticks"
echo "viewer: paused at tick $held, stepped one"

# The timeline over the frame, not in the game's own picture.
shot paused
[ "$(pixel paused.png 17 465)" = "$DONE" ] || fail "no timeline played part ($(pixel paused.png 17 465))"
[ "$(pixel paused.png 620 465)" = "$REST" ] || fail "no timeline rest ($(pixel paused.png 620 465))"
xdotool key F12
wait_for 5 "the screenshot" '[ -s "$HOME/Pictures/pexa/pexa-0000.bmp" ]'
sleep 0.3
convert "$HOME/Pictures/pexa/pexa-0000.bmp" screenshot.png
[ "$(pixel screenshot.png 620 465)" != "$REST" ] || fail "the timeline is in the screenshot"

# 30 seconds on, then on from there.
xdotool key shift+Right
sleep 0.3
xdotool key space
wait_for 5 "ticks after the seek" '[ "$(trace_lines watched.jsonl)" -ge $(( held + 3 )) ]'
first=$(tick_of "$(sed -n "$(( held + 2 ))p" watched.jsonl)")
[ "$first" -eq $(( held + 1 + 600 + 1 )) ] || fail "after the seek the game played tick $first"
echo "viewer: Shift+Right went to tick $(( first - 1 ))"

# Taken over: the player's game from here.
wait_for 5 "a few more ticks" '[ "$(trace_lines watched.jsonl)" -ge $(( held + 10 )) ]'
xdotool key t
wait_for 5 "the replay taken over" '[ -n "$(find "$REPLAYS" -name "pexa-*.demo" 2>/dev/null)" ]'
xdotool mousemove --window "$WIN" 300 200
hold_key Left 0.5
xdotool click 1
xdotool mousemove_relative -- 30 -20
xdotool click 1
sleep 0.5
quit_with_escape

replays=$(find "$REPLAYS" -name 'pexa-*.demo')
[ "$(echo "$replays" | wc -l)" -eq 1 ] || fail "the replays folder holds: $replays"
header=$(sed -n 3p "$replays")
[[ $header =~ ^#\ taken_over\ ([0-9]+)\ boss\.demo$ ]] || fail "the taken-over replay's third line is: $header"
echo "viewer: taken over after tick ${BASH_REMATCH[1]}"
"$PEXA" --headless --demo "$replays" --trace replayed.jsonl --data "$DATA" >/dev/null 2>replay.err ||
  fail "the replay failed: $(cat replay.err)"
# Every tick watched or played is the replay's tick.
checked=0
while IFS= read -r line; do
  n=$(tick_of "$line")
  [ "$(sed -n "${n}p" replayed.jsonl)" = "$line" ] || fail "tick $n differs from the replay's"
  checked=$(( checked + 1 ))
done <watched.jsonl
last=$(tick_of "$(tail -n 1 watched.jsonl)")
[ "$(trace_lines replayed.jsonl)" -eq "$last" ] || fail "the replay has $(trace_lines replayed.jsonl) ticks, the game $last"
echo "viewer: $checked ticks as the replay plays them; ok"
