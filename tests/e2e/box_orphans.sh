#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Nothing of a message box outlives the program, however the program ends:
# while the start-up box for a missing picture is up, SIGKILL, SIGSEGV or
# SIGABRT of the game takes the box's whole process tree with it (our box
# process and what SDL starts under it: its own forked child, or zenity),
# and the box's window goes. Each way this machine can show a box is tried.
# Usage: box_orphans.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool xwininfo pgrep ps
fresh_workdir
ways=$(box_ways)
[ -n "$ways" ] || skip "no way to show a message box on this machine"
# A data folder without fire.bmp: the start-up stops at a box naming it.
cp -R "$DATA" data
rm data/fire.bmp
export SDL_AUDIODRIVER=dummy
ulimit -c 0

# The start time of a process (field 22 of its stat), to tell it from a later
# one given the same number.
started() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }
# tree PID: PID and all its descendants, "PID START" one a line.
tree() {
  local pid=$1 kid
  echo "$pid $(started "$pid")"
  for kid in $(pgrep -P "$pid"); do tree "$kid"; done
}
# alive PID START: that very process is still there and not a zombie.
alive() {
  [ "$(started "$1")" = "$2" ] || return 1
  [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" != Z ]
}
# left_over: the processes of the recorded tree, and of the box's group,
# that are still there.
left_over() {
  local pid start
  while read -r pid start; do
    if alive "$pid" "$start"; then echo "$pid"; fi
  done <box.tree
  ps -e -o pgid=,pid=,stat= | awk -v g="$group" '$1 == g && $3 !~ /^Z/ { print $2 }'
}

for way in $ways; do
  use_box_way "$way"
  start_xvfb
  for sig in KILL SEGV ABRT; do
    env "${GAME_ENV[@]}" "$PEXA" --windowed --data "$WORK/data" >"$way-$sig.out" 2>"$way-$sig.err" &
    PEXA_PID=$!
    wait_for 10 "the box ($way)" '[ -n "$(box_window)" ]'
    grep -q 'fire.bmp' "$way-$sig.err" || { cat "$way-$sig.err" >&2; fail "$way: the box is not about fire.bmp"; }
    box=$(pgrep -P "$PEXA_PID" | head -n 1)
    [ -n "$box" ] || fail "$way: no box process under the game"
    group=$(ps -o pgid= -p "$box" | tr -d ' ')
    tree "$box" >box.tree
    kill -"$sig" "$PEXA_PID"
    wait "$PEXA_PID" 2>/dev/null || true
    PEXA_PID=""
    wait_for 5 "the box's processes to end ($way, SIG$sig): $(tr '\n' ' ' <box.tree)" '[ -z "$(left_over)" ]'
    wait_for 5 "the box's window to go ($way, SIG$sig)" '[ -z "$(box_window)" ]'
    echo "$way SIG$sig: the box's $(wc -l <box.tree) processes went with the game"
  done
  stop_xvfb
done
echo "box_orphans: ok"
