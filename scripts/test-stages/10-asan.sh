#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole test suite again, built with AddressSanitizer (LeakSanitizer
# included) and UndefinedBehaviorSanitizer. Any report fails its test.
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/scripts/test-stages/sanitizers.env"

dir="${PEXA_BUILD}-asan"
pexa_build "$dir" -DPEXA_SANITIZE=address,undefined -DPEXA_BUILD_TESTS=ON -DPEXA_BUILD_BENCHMARKS=OFF
(cd "$dir" && ctest --output-on-failure --no-tests=error -j "$PEXA_JOBS" -LE e2e)
# The windowed runs load the desktop's X11, D-Bus and GL libraries through
# SDL, which keep allocations until the process ends: those are suppressed by
# library (lsan.supp), and leaks of our own still fail the windowed tests.
# Mesa unloads its software driver at exit, leaving its allocations without a
# library to name: the runs on SDL's GL renderer preload it
# (common.bash's renderer_env).
gl_driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
(cd "$dir" && LSAN_OPTIONS="suppressions=$PEXA_ROOT/scripts/test-stages/lsan.supp:print_suppressions=0" \
  PEXA_E2E_GL_PRELOAD="$gl_driver" ctest --output-on-failure -j "$PEXA_JOBS" -L e2e)
echo "asan: the test suite passed under address, leak and undefined-behaviour sanitizers"
