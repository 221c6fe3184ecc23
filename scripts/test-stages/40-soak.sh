#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer:
#  - the program itself, pexa --headless --demo, for 100,000 ticks with
#    scripted heavy play and with an idle game (Enter, then nothing): the
#    stage script, the boss's attack loop and the game-over screen hundreds
#    of times over;
#  - tests/soak: 100,000 ticks of heavy play game after game in one process.
# Each must end with status 0 and no report. The peak resident size after
# 100,000 ticks must be within 5% of the peak after 10,000; those runs are
# made with ASan's quarantine off (freed memory held back to catch late uses
# would otherwise grow the figure by up to 256 MiB; every other check stays).
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/scripts/test-stages/sanitizers.env"

ticks="${PEXA_SOAK_TICKS:-100000}"
early=$((ticks / 10))
dir="${PEXA_BUILD}-asan"
pexa_build "$dir" -DPEXA_SANITIZE=address,undefined -DPEXA_BUILD_TESTS=ON -DPEXA_BUILD_BENCHMARKS=OFF \
  --target pexa soak_tests

out="$dir/soak"
rm -rf "$out"
mkdir -p "$out"
bash "$PEXA_ROOT/tests/soak/make_demo.sh" heavy "$ticks" >"$out/heavy.demo"
bash "$PEXA_ROOT/tests/soak/make_demo.sh" idle >"$out/idle.demo"
noquarantine="$ASAN_OPTIONS:quarantine_size_mb=0:thread_local_quarantine_size_kb=0"

# run NAME ASAN_OPTIONS COMMAND...: in the background, with its peak RSS.
pids=()
names=()
run() {
  local name="$1" options="$2"
  shift 2
  ASAN_OPTIONS="$options" /usr/bin/time -f '%M' -o "$out/$name.rss" "$@" >"$out/$name.out" 2>"$out/$name.err" &
  pids+=($!)
  names+=("$name")
}
for kind in heavy idle; do
  game=("$dir/pexa" --headless --data "$dir/data" --demo "$out/$kind.demo")
  run "$kind-full" "$ASAN_OPTIONS" "${game[@]}" --frames "$ticks"
  run "$kind-early" "$noquarantine" "${game[@]}" --frames "$early"
  run "$kind-late" "$noquarantine" "${game[@]}" --frames "$ticks"
done
run inprocess-full "$ASAN_OPTIONS" env PEXA_SOAK_TICKS="$ticks" "$dir/tests/soak_tests"
run inprocess-rss "$noquarantine" env PEXA_SOAK_TICKS="$ticks" PEXA_SOAK_RSS=1 "$dir/tests/soak_tests"

failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out/${names[$i]}.err"; then
    echo "soak: ${names[$i]}: FAILED (exit status $status), see $out/${names[$i]}.err" >&2
    grep -E 'ERROR|runtime error|SUMMARY|Failure|FAILED' "$out/${names[$i]}.err" "$out/${names[$i]}.out" | head -n 8 >&2
    failed=1
  fi
done

rss() { tail -n 1 "$out/$1.rss"; }
for kind in heavy idle; do
  a=$(rss "$kind-early")
  b=$(rss "$kind-late")
  verdict=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%+.1f%%", 100 * (b - a) / a; exit !(b <= a * 1.05) }') || {
    echo "soak: $kind: peak RSS grew from $a KiB after $early ticks to $b KiB after $ticks ($verdict)" >&2
    failed=1
  }
  echo "soak: $kind: $ticks ticks, no finding; peak RSS $a KiB after $early ticks, $b KiB after $ticks" \
       "($verdict; with ASan's quarantine on: $(rss "$kind-full") KiB)"
done
grep -h '^soak:' "$out/inprocess-rss.out" || true
exit "$failed"
