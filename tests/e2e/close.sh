#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The other ways to close the window end the program cleanly with status 0:
# the window manager's close (WM_DELETE_WINDOW), Ctrl+C in the terminal
# (SIGINT) and the termination signal of a session ending (SIGTERM).
# Usage: close.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool cc
fresh_workdir
# Without a window manager, a small helper sends the window manager's close.
cc -o wm_close "$E2E_DIR/wm_close.c" -lX11 || fail "cannot build the close helper"

start_xvfb
export SDL_AUDIODRIVER=dummy

for how in window sigint sigterm; do
  rm -f "$how.jsonl"
  # A background job of a script starts with SIGINT ignored; a terminal's
  # program has it at its default, which is what Ctrl+C meets.
  env --default-signal=INT "$PEXA" --windowed --data "$DATA" --trace "$how.jsonl" >"$how.out" 2>"$how.err" &
  PEXA_PID=$!
  game_window
  wait_for 10 "ticks" '[ "$(trace_lines "$how.jsonl")" -ge 5 ]'
  case $how in
    window) ./wm_close "$WIN" ;;
    sigint) kill -INT "$PEXA_PID" ;;
    sigterm) kill -TERM "$PEXA_PID" ;;
  esac
  start=$(now_ms)
  while kill -0 "$PEXA_PID" 2>/dev/null && [ $(( $(now_ms) - start )) -lt 3000 ]; do sleep 0.02; done
  kill -0 "$PEXA_PID" 2>/dev/null && fail "$how: still running 3 s after the close"
  ended_well "$how.err" "$how"
  # The trace ends with a whole line: nothing was cut off.
  ends_whole "$how.jsonl" || fail "$how: the trace ends in a broken line"
  echo "$how: closed with status 0"
done
echo "close: ok"
