#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A demo played in a real window (the game's own timer, not back to back)
# writes the same trace as headless, and the program ends by itself after
# the demo's last tick with status 0.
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
  status=0
  timeout 60 "$PEXA" --windowed --demo "$GOLDEN/$name.demo" --trace "$name.jsonl" --data "$DATA" \
    >"$name.out" 2>"$name.err" || status=$?
  [ "$status" -eq 0 ] || { cat "$name.err" >&2; fail "$name: exit status $status"; }
  cmp -s "$name.want.jsonl" "$name.jsonl" || fail "$name: the windowed trace differs: $(cmp "$name.want.jsonl" "$name.jsonl")"
  echo "$name: $(trace_lines "$name.jsonl") ticks as headless"
done
echo "demo_window: ok"
