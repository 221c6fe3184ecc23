#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The best runs of games played in a real window: a game left to its GAME
# OVER goes into the classic table with its replay, the tick it began on and
# its length as the trace tells them; one under an optional rule into the
# other table; the rotation keeps their replays, marked kept or not.
# Usage: best_runs.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy
REPLAYS="$XDG_DATA_HOME/pexa/replays"
BEST="$XDG_DATA_HOME/pexa/best-runs.txt"

replays() { find "$REPLAYS" -maxdepth 1 -name 'pexa-*.demo' -printf '%f\n' 2>/dev/null | sort; }
# The line number of a trace's first tick matching the regular expression.
first_tick() { grep -n -m 1 -E "$2" "$1" | cut -d: -f1; }

# game TRACE ARGS...: a game in a window started with Return and left alone
# until GAME OVER has shown for a few ticks; then Escape.
game() {
  local trace=$1
  shift
  "$PEXA" --windowed --data "$DATA" --trace "$trace" "$@" >pexa.out 2>pexa.err &
  PEXA_PID=$!
  game_window
  wait_for 10 "title ticks" '[ "$(trace_lines "$trace")" -ge 5 ]'
  hold_key Return
  wait_for 5 "play to start" 'last_tick_has "$trace" "\"title\":0,"'
  wait_for 180 "game over" 'last_tick_has "$trace" "\"over\":1,"'
  local over
  over=$(trace_lines "$trace")
  wait_for 10 "ticks after game over" '[ "$(trace_lines "$trace")" -ge $(( over + 5 )) ]'
  quit_with_escape
}

# check TABLE TRACE REPLAY: the table's one line is the game of TRACE in REPLAY.
check() {
  local table=$1 trace=$2 replay=$3 first over line
  first=$(first_tick "$trace" '"title":0,"over":0')
  over=$(first_tick "$trace" '"over":1')
  line=$(grep -E "^$table " "$BEST" || true)
  [ "$(printf '%s\n' "$line" | grep -c .)" -eq 1 ] || fail "the $table table holds: $(cat "$BEST")"
  read -r _ name tick date ticks boss result <<<"$line"
  [ "$name" = "$replay" ] || fail "the $table game names the replay $name, not $replay"
  [ "$tick" = "$first" ] || fail "the $table game began on tick $tick, the trace says $first"
  [ "$ticks" = $(( over - first + 1 )) ] || fail "the $table game lasted $ticks ticks, the trace says $(( over - first + 1 ))"
  [[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "the $table game's date is $date"
  { [ "$boss" = 0 ] && [ "$result" = over ]; } || { [ "$boss" -gt 0 ] && [ "$result" = boss ]; } ||
    fail "the $table game's result is $boss $result"
  echo "$table: $line"
}

game classic.jsonl
classic=$(replays | tail -n 1)
check classic classic.jsonl "$classic"

sleep 1  # a second of its own for the name
game rule.jsonl --set game.respawn_keeps_lives=true
rule=$(replays | tail -n 1)
[ "$rule" != "$classic" ] || fail "the second game has no replay of its own"
check other rule.jsonl "$rule"
check classic classic.jsonl "$classic"

# With keep = 1 the newest replay stays, and the best runs' replays.
for i in 1 2; do
  sleep 1
  "$PEXA" --windowed --data "$DATA" --frames 20 --set replays.keep=1 >pexa.out 2>pexa.err &
  PEXA_PID=$!
  wait_for 20 "short run $i to end" '! kill -0 "$PEXA_PID"'
  ended_well pexa.err "keep = 1"
done
[ "$(replays | wc -l)" -eq 3 ] && [ -e "$REPLAYS/$classic" ] && [ -e "$REPLAYS/$rule" ] ||
  fail "with keep = 1 the replays folder holds $(replays | tr '\n' ' ')"
echo "rotation: $(replays | tr '\n' ' ')"
echo "best_runs: ok"
