#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# ThreadSanitizer over the code that runs on more than one thread: the timer
# threads that post ticks, the message queue they post into, and the mixer
# that the audio thread reads; then the program itself in a window (SDL's
# dummy drivers) playing recorded demos in real time, with its timer thread,
# its audio thread and the sounds it loads and plays.
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/scripts/test-stages/sanitizers.env"

dir="${PEXA_BUILD}-tsan"
pexa_build "$dir" -DPEXA_SANITIZE=thread -DPEXA_BUILD_TESTS=ON -DPEXA_BUILD_BENCHMARKS=OFF \
  --target platform_tests platform_headless_tests platform_sdl_tests timer_tests pexa
# The tests labelled tsan (tests/CMakeLists.txt names their files); none
# found is a failure.
(cd "$dir" && ctest -L tsan --no-tests=error --output-on-failure -j "$PEXA_JOBS")
echo "tsan: the timer, message queue, mixer and SDL backend tests passed under ThreadSanitizer"

demos="$PEXA_ROOT/tests/replay/golden"
pids=()
names=(bombs weapon2)
for name in "${names[@]}"; do
  # A replay watched in a window stays at its end: --frames ends the run at
  # the demo's last tick (its golden trace's length).
  ticks=$(gzip -dc "$demos/$name.trace.jsonl.gz" | wc -l)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 "$dir/pexa" --windowed --data "$dir/data" \
    --demo "$demos/$name.demo" --frames "$ticks" >"$dir/tsan-$name.out" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -ne 0 ] || grep -q 'WARNING: ThreadSanitizer' "$dir/tsan-${names[$i]}.out"; then
    echo "tsan: pexa --windowed --demo ${names[$i]}.demo: FAILED (exit status $status)" >&2
    head -n 40 "$dir/tsan-${names[$i]}.out" >&2
    exit 1
  fi
done
echo "tsan: pexa --windowed played ${names[*]} (real timer and audio threads) with no report"
