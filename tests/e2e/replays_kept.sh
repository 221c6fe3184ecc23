#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Every game played in a real window is recorded into the replays folder:
# it replays headless to the trace the played game wrote; one cut by SIGKILL
# replays to where it stopped; the rotation keeps a replay marked kept; with
# the folder impossible to make the game plays on after one line on stderr;
# a run that never begins leaves no replay.
# Usage: replays_kept.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy
REPLAYS="$XDG_DATA_HOME/pexa/replays"

# The replays of the folder, oldest first (names sort by their time; the
# runs here are seconds apart).
replays() { find "$REPLAYS" -maxdepth 1 -name 'pexa-*.demo' -printf '%f\n' 2>/dev/null | sort; }

# play TRACE: starts a game in a window writing TRACE, starts play with
# Return and walks and fires for a while.
play() {
  TRACE=$1
  "$PEXA" --windowed --data "$DATA" --trace "$TRACE" >pexa.out 2>pexa.err &
  PEXA_PID=$!
  game_window
  wait_for 10 "title ticks" '[ "$(trace_lines "$TRACE")" -ge 5 ]'
  hold_key Return
  wait_for 5 "play to start" 'last_tick_has "$TRACE" "\"title\":0,"'
  xdotool mousemove --window "$WIN" 300 200
  hold_key Right 0.4
  xdotool click 1
  xdotool mousemove_relative -- 40 -30
  hold_key Up 0.3
  xdotool click 1 click 3
  wait_for 10 "some ticks of play" '[ "$(trace_lines "$TRACE")" -ge 60 ]'
}

# replay FILE TRACE: plays the replay headless, writing TRACE.
replay() {
  "$PEXA" --headless --demo "$1" --trace "$2" --data "$DATA" >/dev/null 2>replay.err ||
    fail "the replay $1 failed: $(cat replay.err)"
}

# A game ended with Escape.
play live.jsonl
hold_key Escape 0.2
wait_for 5 "the program to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err
[ "$(replays | wc -l)" -eq 1 ] || fail "the replays folder holds: $(replays)"
first=$(replays)
[[ $first =~ ^pexa-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.demo$ ]] || fail "the replay is named $first"
ends_whole "$REPLAYS/$first" || fail "the replay $first ends inside a line"
replay "$REPLAYS/$first" replay.jsonl
cmp -s live.jsonl replay.jsonl || fail "the replay differs from the played trace: $(cmp live.jsonl replay.jsonl)"
echo "kept: $first replays to the played trace ($(trace_lines live.jsonl) ticks)"

# A game cut by SIGKILL: its replay plays to where it stopped.
sleep 1  # a second of its own for the name
play cut.jsonl
kill -9 "$PEXA_PID"
wait "$PEXA_PID" 2>/dev/null || true
PEXA_PID=""
[ "$(replays | wc -l)" -eq 2 ] || fail "after the killed run the replays folder holds: $(replays)"
cut=$(replays | tail -n 1)
[ "$cut" != "$first" ] || fail "the killed run wrote no replay of its own"
ends_whole "$REPLAYS/$cut" || fail "the killed run's replay ends inside a line"
replay "$REPLAYS/$cut" cut_replay.jsonl
n=$(trace_lines cut_replay.jsonl)
[ "$n" -ge 60 ] || fail "the killed run's replay plays $n ticks only"
head -n "$n" cut.jsonl | cmp -s - cut_replay.jsonl ||
  fail "the killed run's replay differs from the played trace's first $n ticks"
echo "killed: $cut replays to the played trace's first $n of $(trace_lines cut.jsonl) ticks"

# With keep = 1 a new run leaves itself and the replay marked kept; the
# files that are not replays stay.
touch "$REPLAYS/$first.keep" "$REPLAYS/notes.txt"
sleep 1
"$PEXA" --windowed --data "$DATA" --frames 20 --set replays.keep=1 >pexa.out 2>pexa.err &
PEXA_PID=$!
wait_for 20 "the short run to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err "keep = 1"
left=$(replays | tr '\n' ' ')
[ "$(replays | wc -l)" -eq 2 ] && [ "$(replays | head -n 1)" = "$first" ] && [ "$(replays | tail -n 1)" != "$cut" ] ||
  fail "with keep = 1 the replays folder holds $left"
[ -e "$REPLAYS/notes.txt" ] && [ -e "$REPLAYS/$first.keep" ] || fail "the rotation removed a file that is no replay"
echo "rotation: $left"

# record = false: no replay.
"$PEXA" --windowed --data "$DATA" --frames 20 --set replays.record=false >pexa.out 2>pexa.err &
PEXA_PID=$!
wait_for 20 "the unrecorded run to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err "record = false"
[ "$(replays | tr '\n' ' ')" = "$left" ] || fail "record = false made a replay: $(replays)"

# A run that never begins (no display) leaves no replay.
status=0
DISPLAY=:9999 "$PEXA" --windowed --data "$DATA" >pexa.out 2>pexa.err || status=$?
[ "$status" -eq 1 ] || fail "without a display the program ended with $status: $(cat pexa.err)"
[ "$(replays | tr '\n' ' ')" = "$left" ] || fail "a run without a display left a replay: $(replays)"

# A replays folder that cannot be made: one line on stderr, the game plays.
export XDG_DATA_HOME="$WORK/nodata"
printf 'a file where the folder would be\n' >"$WORK/nodata"
"$PEXA" --windowed --data "$DATA" --frames 20 --trace nofolder.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
wait_for 20 "the run without a replays folder to end" '! kill -0 "$PEXA_PID"'
ended_well pexa.err "no replays folder"
[ "$(trace_lines nofolder.jsonl)" -eq 20 ] || fail "without a replays folder the game played $(trace_lines nofolder.jsonl) ticks"
[ "$(grep -c 'replays folder' pexa.err)" -eq 1 ] || fail "without a replays folder stderr says: $(cat pexa.err)"
echo "no folder: $(grep 'replays folder' pexa.err)"
echo "replays_kept: ok"
