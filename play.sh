#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Arguments go to pexa
# (for example --windowed).
source "$(dirname "$0")/scripts/common.sh"
pexa_install_packages "${PEXA_BUILD_PACKAGES[@]}"
pexa_build "$PEXA_BUILD" -DPEXA_BUILD_TESTS=OFF -DPEXA_BUILD_BENCHMARKS=OFF
cd "$PEXA_BUILD/data"
exec "$PEXA_BUILD/pexa" "$@"
