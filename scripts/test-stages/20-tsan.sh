#!/usr/bin/env bash
# ThreadSanitizer over the code that runs on more than one thread: the timer
# threads that post ticks, the message queue they post into, and the mixer
# that the audio thread reads.
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/scripts/test-stages/sanitizers.env"

dir="${PEXA_BUILD}-tsan"
filter='*Timer*:*Message*:*Queue*:*Thread*:*Mixer*:*Tick*'
cmake -S "$PEXA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEXA_SANITIZE=thread \
  -DPEXA_BUILD_TESTS=ON -DPEXA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j "$PEXA_JOBS" --target platform_tests devices_tests
ran=0
for program in "$dir"/tests/platform_tests "$dir"/tests/devices_tests; do
  [ -x "$program" ] || continue
  count=$("$program" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
  [ "$count" -gt 0 ] || continue
  echo "tsan: $(basename "$program"): $count tests"
  "$program" --gtest_filter="$filter" --gtest_brief=1
  ran=$((ran + count))
done
if [ "$ran" -eq 0 ]; then
  echo "tsan: no timer or message tests found" >&2
  exit 1
fi
echo "tsan: $ran timer, message and mixer tests passed under ThreadSanitizer"
