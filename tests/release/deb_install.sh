#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on a fresh machine: a minimal bookworm root
# (debootstrap), where `apt-get install ./pexa_*.deb` fetches its
# dependencies, and then /usr/games/pexa prints its version, plays 100 ticks
# headless and opens its window on an X server (Xvfb, outside the root).
# Skipped, with the reason, where debootstrap cannot run (not root, no
# debootstrap or chroot, no Debian mirror).
# Usage: deb_install.sh PACKAGE.deb WORKDIR
# WORKDIR keeps the bare root as a tar file and apt's downloads between runs,
# so only the first run fetches the whole root.
#   PEXA_DEBIAN_MIRROR  the mirror (default http://deb.debian.org/debian)
DEB=$(realpath "$1")
WORK=$2
source "$(dirname "$0")/../e2e/common.bash"

[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
need_tools debootstrap chroot unshare mount Xvfb xdotool
mirror=${PEXA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$WORK"
WORK=$(realpath "$WORK")
base=$WORK/bookworm-minbase.tar
root=$WORK/root
mkdir -p "$WORK/apt-archives/partial" "$WORK/apt-lists/partial"

reachable() {
  if command -v curl >/dev/null; then
    curl -fsI --max-time 15 "$mirror/dists/bookworm/Release" >/dev/null
  elif command -v wget >/dev/null; then
    wget -q --spider --timeout=15 "$mirror/dists/bookworm/Release"
  else
    return 1
  fi
}
# The package's dependencies come from the mirror too.
reachable || skip "no Debian mirror reachable at $mirror (or no curl or wget to ask)"
if [ ! -s "$base" ]; then
  rm -rf "$WORK/base"
  if ! debootstrap --variant=minbase bookworm "$WORK/base" "$mirror" >"$WORK/debootstrap.log" 2>&1; then
    tail -5 "$WORK/debootstrap.log"
    grep -qiE 'permission|not permitted|mknod' "$WORK/debootstrap.log" \
      && skip "debootstrap cannot run here: $(grep -m1 -iE 'permission|not permitted|mknod' "$WORK/debootstrap.log")"
    fail "debootstrap failed (see $WORK/debootstrap.log)"
  fi
  tar -C "$WORK/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$WORK/base"
fi

rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$base"
cp "$DEB" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$root/tmp/.X11-unix" "$root/tmp/home"

# The X server runs outside the root; the program reaches it through the
# socket folder.
saved_work=$WORK
WORK=$WORK/xvfb
mkdir -p "$WORK"
start_xvfb
WORK=$saved_work

# Everything in a mount namespace of its own: its mounts go when it ends.
status=0
unshare -m --propagation private bash -euo pipefail -c '
  root=$1 work=$2 deb=$3
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  mount --bind "$work/apt-archives" "$root/var/cache/apt/archives"
  mount --bind "$work/apt-lists" "$root/var/lib/apt/lists"
  run() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home \
            XDG_CONFIG_HOME=/tmp/home/.config XDG_DATA_HOME=/tmp/home/.local/share \
            DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy DEBIAN_FRONTEND=noninteractive "$@"; }
  # The lists are fetched again when older than a day.
  if [ -z "$(find "$work/apt-lists" -maxdepth 1 -name "*_Packages*" -mtime -1 2>/dev/null)" ]; then
    run apt-get update -qq >"$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log"; exit 10; }
  fi
  run apt-get install -y -qq --no-install-recommends "/tmp/$deb" >"$work/apt-install.log" 2>&1 \
    || { tail -20 "$work/apt-install.log"; exit 11; }
  version=$(run /usr/games/pexa --version) || exit 12
  case "$version" in "pexa "[0-9]*) ;; *) echo "--version printed: $version"; exit 12 ;; esac
  echo "$version" | head -n 1
  run sh -c "cd /tmp/home && /usr/games/pexa --headless --frames 100 --trace /tmp/home/t.jsonl" || exit 13
  [ "$(wc -l <"$root/tmp/home/t.jsonl")" -eq 100 ] || { echo "not 100 ticks"; exit 13; }
  run /usr/games/pexa --headless --about 2>"$work/about.log" && grep -q "pexa 버전 " "$work/about.log" \
    || { cat "$work/about.log"; exit 13; }
  # The window: started in the root, seen from outside, closed with Escape.
  run /usr/games/pexa --windowed >"$work/window.log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do xdotool search --name pexa >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool search --name pexa >/dev/null 2>&1 || { kill -9 $pid 2>/dev/null; cat "$work/window.log"; exit 14; }
  win=$(xdotool search --name pexa | head -n 1)
  echo "window: $(xdotool getwindowname "$win")"
  for _ in $(seq 6); do
    kill -0 $pid 2>/dev/null || break
    xdotool key --window "$win" Escape 2>/dev/null || true
    sleep 1
  done
  if kill -0 $pid 2>/dev/null; then kill -9 $pid; echo "the window did not close on Escape"; exit 14; fi
  wait $pid || { echo "the windowed game ended with status $?"; cat "$work/window.log"; exit 14; }
' _ "$root" "$WORK" "$(basename "$DEB")" || status=$?
case $status in
  0) ;;
  10) fail "apt-get update failed in the root" ;;
  11) fail "apt-get install ./$(basename "$DEB") failed in the fresh root" ;;
  12) fail "/usr/games/pexa --version failed in the root" ;;
  13) fail "/usr/games/pexa --headless --frames 100 failed in the root" ;;
  14) fail "/usr/games/pexa did not open (or close) its window in the root" ;;
  *) fail "the root's run failed with status $status" ;;
esac
rm -rf "$root"
echo "deb_install: the package installs and plays in a fresh bookworm root: ok"
