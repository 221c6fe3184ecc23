#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs the whole test suite.
source "$(dirname "$0")/scripts/common.sh"
pexa_install_packages "${PEXA_BUILD_PACKAGES[@]}" "${PEXA_TEST_PACKAGES[@]}"
pexa_build "$PEXA_BUILD" -DPEXA_BUILD_TESTS=ON -DPEXA_BUILD_BENCHMARKS=ON
(cd "$PEXA_BUILD" && ctest --output-on-failure --no-tests=error -j "$PEXA_JOBS")
for stage in "$PEXA_ROOT"/scripts/test-stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage")"
  bash "$stage"
done
echo "All tests passed."
