#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and starts the game. Arguments go to pexa
# (for example --windowed). The game runs in the folder this was called from,
# reading its pictures and sounds from the build; F12 screenshots go to the
# pictures folder (~/Pictures/pexa), never among the data.
source "$(dirname "$0")/scripts/common.sh"
pexa_install_packages "${PEXA_BUILD_PACKAGES[@]}"
pexa_build "$PEXA_BUILD" -DPEXA_BUILD_TESTS=OFF -DPEXA_BUILD_BENCHMARKS=OFF
exec "$PEXA_BUILD/pexa" --data "$PEXA_BUILD/data" "$@"
