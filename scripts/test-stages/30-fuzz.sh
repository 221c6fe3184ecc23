#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The libFuzzer targets (BMP reader, a picture file's way through the display
# at start-up, WAV reader, the sound device and mixer behind the WAV reader,
# demo reader), each for PEXA_FUZZ_SECONDS (60) at once, from the seed
# corpora in tests/fuzz/corpus (the two picture targets share the BMP seeds,
# the two sound targets the WAV seeds).
# Built with clang, AddressSanitizer and UndefinedBehaviorSanitizer. A crash,
# a sanitizer report, a leak, a hang or running out of memory fails.
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/scripts/test-stages/sanitizers.env"

seconds="${PEXA_FUZZ_SECONDS:-60}"
dir="${PEXA_BUILD}-fuzz"
CC=clang CXX=clang++ cmake -S "$PEXA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEXA_BUILD_FUZZERS=ON \
  -DPEXA_SANITIZE=address,undefined -DPEXA_BUILD_TESTS=OFF -DPEXA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j "$PEXA_JOBS" --target pexa_fuzzers

out="$dir/fuzz-runs"
mkdir -p "$out"
pids=()
targets=(bmp picture wav sound demo_parse demo)
seeds() {
  case $1 in
    picture) echo bmp ;;
    sound) echo wav ;;
    demo_parse) echo demo ;;
    *) echo "$1" ;;
  esac
}
for target in "${targets[@]}"; do
  # New inputs collect in the build tree, so that later runs start deeper.
  mkdir -p "$out/corpus-$target"
  rm -f "$out/$target".log "$out/$target"-crash-* "$out/$target"-leak-* "$out/$target"-timeout-* \
    "$out/$target"-oom-* "$out/$target"-slow-unit-*
  "$dir/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$target-" \
    "$out/corpus-$target" "$PEXA_ROOT/tests/fuzz/corpus/$(seeds "$target")" >"$out/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
i=0
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  i=$((i + 1))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$target.log")
  cov=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$out/$target.log" | tail -n 1 | grep -o 'cov: [0-9]*' || true)
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target: FINDING (exit status $status); log $out/$target.log, input:" >&2
    ls "$out/$target"-* 2>/dev/null >&2 || true
    grep -E 'ERROR|runtime error|SUMMARY' "$out/$target.log" | head -n 5 >&2 || true
    failed=1
  else
    echo "fuzz: $target: ${runs:-?} runs in ${seconds} s (${speed:-?} exec/s), ${cov:-cov: ?}, no finding"
  fi
done
exit "$failed"
