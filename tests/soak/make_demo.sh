#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a demo file for the soak runs to stdout.
#   make_demo.sh heavy TICKS   Enter, then TICKS - 1 ticks of scripted heavy
#                              play: walking in a square, the crosshair
#                              sweeping, the left button pressed every other
#                              tick (single shots, the automatic, bombs), the
#                              right button loading, a new weapon every 150
#                              ticks (keypad 1, 2, 3, 4 in turn)
#   make_demo.sh idle          Enter only; a longer run (--frames) has no input
set -euo pipefail
kind="${1:?heavy or idle}"
printf 'pexa-demo 1\nseed 7\n0 0 0 1c\n'
[ "$kind" = idle ] && exit 0
ticks="${2:?number of ticks}"
awk -v n="$ticks" '
function tick(t,    dx, dy, buttons, line) {
  dx = (int(t / 25) % 2) ? 6 : -6
  dy = (int(t / 60) % 2) ? 5 : -5
  buttons = (t % 2 == 0 ? 1 : 0) + (t % 16 >= 10 ? 2 : 0)
  line = dx " " dy " " buttons
  if (t % 150 == 1) line = line " " weapon[int(t / 150) % 4 + 1]
  return line " " walk[int(t / 40) % 4 + 1]
}
BEGIN {
  split("4f 50 51 4b", weapon, " ")
  split("cb c8 cd d0", walk, " ")
  # Every field repeats after 2400 ticks, so a long demo is one period
  # written again and again (millions of ticks in a moment).
  period = 2400
  block = ""
  for (t = 1; t < n && t <= period; t++) block = block tick(t) "\n"
  printf "%s", block
  for (; t + period <= n; t += period) printf "%s", block
  for (; t < n; t++) print tick(t)
}'
