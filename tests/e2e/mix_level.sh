#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The level of what the player hears over a heavy fight (the bombs demo: a
# dozen explosions and miss sounds starting in one frame, over the music),
# taken from SDL's disk audio driver: the peak stays at or under -1 dBFS, no
# two neighbouring samples of a channel sit at the ceiling (sox's flat
# factor is 0), and the mix is centred on zero.
# Usage: mix_level.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools sox od awk gzip
fresh_workdir

DEMO="$E2E_DIR/../replay/golden/bombs.demo"
# The disk driver writes one buffer of the program's period (512 frames),
# then waits this many milliseconds: about the time the buffer lasts
# (11.6 ms), so the sound keeps pace with the game's 20 ticks a second.
# The viewer stays at the demo's end (its sound paused) until the program
# is told to end: SIGTERM, once the trace holds the last tick.
gzip -dc "$E2E_DIR/../replay/golden/bombs.trace.jsonl.gz" >want.jsonl
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/out.raw" SDL_DISKAUDIODELAY=11 \
  "$PEXA" --windowed --data "$DATA" --demo "$DEMO" --trace played.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
wait_for 120 "the demo's last tick" '[ "$(trace_lines played.jsonl)" -ge "$(trace_lines want.jsonl)" ]'
kill -TERM "$PEXA_PID"
ended_well pexa.err "the demo"
[ -s out.raw ] || fail "no sound was written (is SDL's disk audio driver there?)"

sox -t raw -r 44100 -e floating-point -b 32 -c 2 out.raw -n stats >stats.txt 2>&1 || fail "sox: $(cat stats.txt)"
overall() { awk -v what="$1" 'index($0, what) == 1 { print $(NF - 2) }' stats.txt; }
peak_db=$(overall "Pk lev dB")
flat=$(overall "Flat factor")
dc=$(overall "DC offset")
rms_db=$(overall "RMS lev dB")
seconds=$(awk 'index($0, "Length s") == 1 { print $3 }' stats.txt)
echo "mix_level: ${seconds}s, peak ${peak_db} dBFS, RMS ${rms_db} dBFS, flat factor ${flat}, DC offset ${dc}"

# The fight was heard at all: seconds of sound, and loud.
awk -v s="$seconds" 'BEGIN { exit !(s >= 5) }' || fail "only ${seconds}s of sound"
awk -v r="$rms_db" 'BEGIN { exit !(r > -30) }' || fail "the mix is nearly silent (RMS ${rms_db} dBFS)"
# sox rounds the dB figure: the check is on the levels themselves.
awk -v lo="$(overall "Min level")" -v hi="$(overall "Max level")" \
  'BEGIN { p = -lo > hi ? -lo : hi; exit !(20 * log(p) / log(10) <= -1.0) }' ||
  fail "the peak is ${peak_db} dBFS, over -1 dBFS"
awk -v f="$flat" 'BEGIN { exit !(f == 0) }' || fail "flat factor ${flat}: runs of samples at the peak"
awk -v d="$dc" 'BEGIN { exit !(d <= 0.005 && d >= -0.005) }' || fail "DC offset ${dc}"

# Neighbouring samples of a channel both at the ceiling (-1 dBFS of full
# scale, 29204, less one for rounding). The device takes floats, the 16-bit
# samples over 32767.
pairs=$(od -An -v -tf4 -w8 out.raw | awk '
  function mag(v) { v = int(v * 32767 + (v < 0 ? -0.5 : 0.5)); return v < 0 ? -v : v }
  { l = mag($1); r = mag($2)
    if (l >= 29203 && pl >= 29203) n++
    if (r >= 29203 && pr >= 29203) n++
    pl = l; pr = r }
  END { print n + 0 }')
echo "mix_level: ${pairs} neighbouring samples at the ceiling"
[ "$pairs" -eq 0 ] || fail "$pairs pairs of neighbouring samples at the ceiling"
echo "mix_level: ok"
