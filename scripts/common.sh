# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up for the play and test commands: install what is missing,
# configure and build.
set -euo pipefail

PEXA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PEXA_BUILD="${PEXA_BUILD:-$PEXA_ROOT/build}"
PEXA_JOBS="${PEXA_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Installs the Debian/Ubuntu packages given that are not installed yet.
pexa_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

PEXA_BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev librsvg2-bin)
PEXA_TEST_PACKAGES=(libgtest-dev libgmock-dev googletest libbenchmark-dev imagemagick sox ffmpeg xvfb xauth xdotool x11-utils clang libclang-rt-14-dev time appstream desktop-file-utils man-db zenity xfonts-base reuse lintian dpkg-dev debootstrap binutils curl)

# pexa_build DIR [CMAKE_ARG...] [--target TARGET...]: configures DIR (default
# $PEXA_BUILD) from the source tree as RelWithDebInfo with the extra cmake
# arguments, then builds everything, or only the targets after --target.
pexa_build() {
  local dir="${1:-$PEXA_BUILD}"
  shift || true
  local configure=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
      shift
      targets=("$@")
      break
    fi
    configure+=("$1")
    shift
  done
  cmake -S "$PEXA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${configure[@]+"${configure[@]}"} >/dev/null
  cmake --build "$dir" -j "$PEXA_JOBS" ${targets[@]+--target "${targets[@]}"}
}
