#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A demo watched in a real window (the game's own timer, not back to back)
# writes the same trace as headless; after the demo's last tick the viewer
# stays on the last frame, and Escape ends the program with status 0.
# Usage: demo_window.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool gzip
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy

GOLDEN="$E2E_DIR/../replay/golden"
for name in weapon1 bombs; do
  gzip -dc "$GOLDEN/$name.trace.jsonl.gz" >"$name.want.jsonl"
  "$PEXA" --windowed --demo "$GOLDEN/$name.demo" --trace "$name.jsonl" --data "$DATA" \
    >"$name.out" 2>pexa.err &
  PEXA_PID=$!
  game_window
  want=$(trace_lines "$name.want.jsonl")
  wait_for 60 "$name: the last tick" '[ "$(trace_lines "$name.jsonl")" -ge "$want" ]'
  # It stays there: no more ticks, the window still open.
  sleep 1
  kill -0 "$PEXA_PID" 2>/dev/null || fail "$name: the program ended by itself at the demo's end"
  [ "$(trace_lines "$name.jsonl")" -eq "$want" ] || fail "$name: ticks played past the demo's end"
  quit_with_escape
  cmp -s "$name.want.jsonl" "$name.jsonl" || fail "$name: the windowed trace differs: $(cmp "$name.want.jsonl" "$name.jsonl")"
  echo "$name: $(trace_lines "$name.jsonl") ticks as headless"
done
echo "demo_window: ok"
