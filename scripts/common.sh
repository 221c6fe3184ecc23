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

PEXA_BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev)
PEXA_TEST_PACKAGES=(libgtest-dev libgmock-dev googletest libbenchmark-dev imagemagick sox xvfb xauth xdotool x11-utils clang libclang-rt-14-dev time appstream desktop-file-utils man-db zenity)

# Configures and builds into $1 (default $PEXA_BUILD) with extra cmake args.
pexa_build() {
  local dir="${1:-$PEXA_BUILD}"
  shift || true
  cmake -S "$PEXA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$PEXA_JOBS"
}
