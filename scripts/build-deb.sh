#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as a distribution would: Debian's compiler flags
# (dpkg-buildflags), the games layout (/usr/games/pexa, /usr/share/games/pexa),
# no tests, then cpack's DEB generator (the dependencies from dpkg-shlibdeps).
#   scripts/build-deb.sh [BUILD]   BUILD: the build folder (default: build-deb
#                                  beside the sources); the package lands there.
# DEBFULLNAME and DEBEMAIL name the maintainer, as for dch.
# SOURCE_DATE_EPOCH is the release's date from NEWS.md unless given, so two
# builds of the same tree, in any folders, give the same bytes.
#   PEXA_JOBS  parallel jobs (default: the number of cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-deb}"
jobs="${PEXA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "build-deb: $tool not found (apt-get install cmake dpkg-dev)" >&2; exit 1; }
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  date=$(grep -m 1 -oE '^## [0-9]+\.[0-9]+\.[0-9]+ \([0-9]{4}-[0-9]{2}-[0-9]{2}\)' "$root/NEWS.md" | grep -oE '[0-9]{4}-[0-9]{2}-[0-9]{2}')
  SOURCE_DATE_EPOCH=$(date -u -d "$date 00:00:00" +%s)
fi
export SOURCE_DATE_EPOCH
# Debian's flags (hardening, optimisation); CMake reads no CPPFLAGS.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
export LC_ALL=C.UTF-8 TZ=UTC
umask 022

# The maintainer as dch takes it: DEBFULLNAME and DEBEMAIL.
maintainer=()
if [ -n "${DEBEMAIL:-}" ]; then
  maintainer=("-DPEXA_DEB_MAINTAINER=${DEBFULLNAME:-the pexa developers} <$DEBEMAIL>")
fi
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF ${maintainer[@]+"${maintainer[@]}"} \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games >"$build/configure.log"
cmake --build "$build" -j "$jobs"
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log" >&2; exit 1; }
ls "$build"/pexa_*.deb
