#!/usr/bin/env bash
# The whole test suite again, built with AddressSanitizer (LeakSanitizer
# included) and UndefinedBehaviorSanitizer. Any report fails its test.
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/scripts/test-stages/sanitizers.env"

dir="${PEXA_BUILD}-asan"
pexa_build "$dir" -DPEXA_SANITIZE=address,undefined -DPEXA_BUILD_TESTS=ON -DPEXA_BUILD_BENCHMARKS=OFF
(cd "$dir" && ctest --output-on-failure --no-tests=error -j "$PEXA_JOBS" -LE e2e)
# The windowed runs load the system's X11, D-Bus and GL libraries through SDL,
# which keep allocations until the process ends (some in libraries already
# unloaded, so that no stack can name them): leak checking is off for these,
# every other check stays on.
(cd "$dir" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure -j "$PEXA_JOBS" -L e2e)
echo "asan: the test suite passed under address, leak and undefined-behaviour sanitizers"
