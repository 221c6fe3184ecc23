#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The display going away ends the program once, with status 1 and one line
# on standard error, and leaves the recording and the trace whole; a window
# destroyed by another program is a close (status 0); without a display the
# program says so and ends with status 1 instead of running invisibly.
# Usage: display_lost.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool
fresh_workdir
RUNS=${PEXA_DISPLAY_LOST_RUNS:-8}

export SDL_AUDIODRIVER=dummy

# wait_exit SECONDS WHAT: waits for the program; sets STATUS and ELAPSED_MS.
wait_exit() {
  local start limit=$(( $1 * 1000 ))
  start=$(now_ms)
  while kill -0 "$PEXA_PID" 2>/dev/null && [ $(( $(now_ms) - start )) -lt "$limit" ]; do sleep 0.01; done
  ELAPSED_MS=$(( $(now_ms) - start ))
  if kill -0 "$PEXA_PID" 2>/dev/null; then
    command -v gdb >/dev/null && gdb -p "$PEXA_PID" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^#|^Thread" >&2
    fail "$2: still running ${1} s later"
  fi
  STATUS=0
  wait "$PEXA_PID" || STATUS=$?
  PEXA_PID=""
}

for run in $(seq 1 "$RUNS"); do
  start_xvfb
  rm -f lost.demo lost.jsonl
  "$PEXA" --windowed --data "$DATA" --record lost.demo --trace lost.jsonl >lost.out 2>lost.err &
  PEXA_PID=$!
  wait_for 10 "ticks" '[ "$(trace_lines lost.jsonl)" -ge 5 ]'
  kill -9 "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  wait_exit 3 "run $run"
  [ "$STATUS" -eq 1 ] || { cat lost.err >&2; fail "run $run: status $STATUS after the display went away"; }
  [ "$ELAPSED_MS" -le 1500 ] || fail "run $run: took $ELAPSED_MS ms to end"
  grep -q "the display went away" lost.err || { cat lost.err >&2; fail "run $run: no message"; }
  [ "$(grep -c . lost.err)" -eq 1 ] || { cat lost.err >&2; fail "run $run: more than one line on standard error"; }
  ends_whole lost.jsonl || fail "run $run: the trace ends in a broken line"
  ends_whole lost.demo || fail "run $run: the recording ends in a broken line"
  # The recording replays to the trace written before the display went away.
  "$PEXA" --headless --data "$DATA" --demo lost.demo --trace replay.jsonl >/dev/null 2>replay.err ||
    { cat replay.err >&2; fail "run $run: the recording does not replay"; }
  cmp -s lost.jsonl replay.jsonl || fail "run $run: the replay differs from the trace"
  echo "run $run: status 1 after $ELAPSED_MS ms, $(trace_lines lost.jsonl) whole ticks"
done

# A window destroyed from outside is a close.
start_xvfb
"$PEXA" --windowed --data "$DATA" --trace closed.jsonl >closed.out 2>closed.err &
PEXA_PID=$!
wait_for 10 "ticks" '[ "$(trace_lines closed.jsonl)" -ge 5 ]'
xdotool windowclose "$(xdotool search --pid "$PEXA_PID" | head -n 1)"
wait_exit 3 windowclose
[ "$STATUS" -eq 0 ] || { cat closed.err >&2; fail "windowclose: status $STATUS"; }
ends_whole closed.jsonl || fail "windowclose: the trace ends in a broken line"
echo "windowclose: status 0"
stop_xvfb

# No display at all: a message and status 1, at once.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PEXA" --windowed --data "$DATA" >nodisplay.out 2>nodisplay.err
STATUS=$?
set -e
[ "$STATUS" -eq 1 ] || { cat nodisplay.err >&2; fail "no display: status $STATUS"; }
grep -q "no display" nodisplay.err || { cat nodisplay.err >&2; fail "no display: no message"; }
echo "no display: status 1"
echo "display_lost: ok"
