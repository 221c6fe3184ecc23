# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the end-to-end scripts, sourced by each of them.

set -euo pipefail

# The folder of these scripts (and of their helpers).
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# fresh_workdir: empties $WORK, makes it absolute and goes there. The
# program reads the settings file made there, $INI: the game goes on when a
# window of the test takes the focus (scripts about the pause ask for it
# again).
fresh_workdir() {
  rm -rf "$WORK"
  mkdir -p "$WORK"
  WORK=$(realpath "$WORK")
  cd "$WORK"
  mkdir -p "$WORK/config/pexa"
  INI="$WORK/config/pexa/pexa.ini"
  printf '[game]\npause_on_focus_loss = false\n' >"$INI"
  export XDG_CONFIG_HOME="$WORK/config"
  # The game's home and data folders (screenshots go to ~/Pictures/pexa).
  mkdir -p "$WORK/home"
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
  # A session's runtime folder, as a desktop has one: without it the Wayland
  # client library that SDL may try writes a complaint to standard error.
  mkdir -p -m 700 "$WORK/runtime"
  export XDG_RUNTIME_DIR="$WORK/runtime"
}

# The exit status that ctest counts as a skipped test (SKIP_RETURN_CODE).
E2E_SKIP=77
skip() {
  echo "SKIPPED: $*"
  exit "$E2E_SKIP"
}

# need_tools TOOL...: the script is skipped, naming the first tool missing.
need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || skip "$t is not installed"
  done
}

# Milliseconds of the monotonic clock.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_for SECONDS DESCRIPTION 'CONDITION': evaluates the shell condition
# every 50 ms until it holds.
wait_for() {
  local seconds=$1 what=$2 condition=$3
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  until eval "$condition" >/dev/null 2>&1; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.05
  done
}

# unwritable FILE: makes the file one that root cannot replace either
# (tests run as root, whom mode bits do not stop): immutable (chattr +i) or
# on a read-only bind mount of its folder; HOW says which. False when
# neither works here. writable_again undoes it, and so does the script's end.
UNWRITABLE=""
UNWRITABLE_MOUNT=""
unwritable() {
  if chattr +i "$1" 2>/dev/null; then
    UNWRITABLE=$1
    HOW="an immutable file"
    return 0
  fi
  local dir
  dir=$(dirname "$1")
  if mount --bind "$dir" "$dir" 2>/dev/null; then
    UNWRITABLE_MOUNT=$dir
    if mount -o remount,bind,ro "$dir" 2>/dev/null; then
      HOW="a read-only mount"
      return 0
    fi
    umount "$dir" && UNWRITABLE_MOUNT=""
  fi
  return 1
}
writable_again() {
  if [ -n "$UNWRITABLE" ]; then
    chattr -i "$UNWRITABLE" 2>/dev/null || true
    UNWRITABLE=""
  fi
  if [ -n "$UNWRITABLE_MOUNT" ]; then umount "$UNWRITABLE_MOUNT" && UNWRITABLE_MOUNT=""; fi
}

XVFB_PID=""
# The program under test; it is killed, and Xvfb stopped, when the script
# ends however it ends (a file made unwritable is made writable again).
PEXA_PID=""
end_program_and_xvfb() {
  [ -z "$UNWRITABLE" ] || chattr -i "$UNWRITABLE" 2>/dev/null || true
  [ -z "$UNWRITABLE_MOUNT" ] || umount "$UNWRITABLE_MOUNT" 2>/dev/null || true
  if [ -n "$PEXA_PID" ] && kill -0 "$PEXA_PID" 2>/dev/null; then kill -9 "$PEXA_PID" 2>/dev/null || true; fi
  stop_xvfb
}
trap end_program_and_xvfb EXIT

# renderer_env PATH: sets RENDERER_ENV to the environment of a run on the
# present path PATH (surface or renderer; PEXA_RENDERER). Under the address
# sanitizer stage PEXA_E2E_GL_PRELOAD names Mesa's software driver: a run on
# SDL's GL renderer keeps it loaded, so that LeakSanitizer can still name
# (and its suppressions leave out) what the driver holds at exit.
renderer_env() {
  RENDERER_ENV=(PEXA_RENDERER="$1")
  if [ "$1" = renderer ] && [ -n "${PEXA_E2E_GL_PRELOAD:-}" ] && [ -e "$PEXA_E2E_GL_PRELOAD" ]; then
    RENDERER_ENV+=(LD_PRELOAD="$PEXA_E2E_GL_PRELOAD" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0")
  fi
}

# ends_whole FILE: the file ends with a line end (nothing cut off).
ends_whole() { [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ]; }

# start_xvfb [WxHxDEPTH]: starts Xvfb (screen 1024x768x24 unless given) on
# a display number of its own choosing and exports DISPLAY. XVFB_FONTS, when
# set, is the server's font path.
# -displayfd makes the server itself take the first free number (through its
# lock file), so scripts running side by side never share or kill a server.
XVFB_FONTS=""
start_xvfb() {
  local numberfile="$WORK/xvfb.display" screen=${1:-1024x768x24}
  local fonts=()
  [ -z "$XVFB_FONTS" ] || fonts=(-fp "$XVFB_FONTS")
  rm -f "$numberfile"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "${fonts[@]}" 3>"$numberfile" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 10 "Xvfb to choose its display" '[ -s "$numberfile" ] || ! kill -0 "$XVFB_PID"'
  kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$numberfile" | tr -d '[:space:]')"
  wait_for 10 "the X server on $DISPLAY" 'xdotool getdisplaygeometry'
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

# ended_well ERRFILE [NAME]: reaps the program started as $PEXA_PID, which
# has ended, and fails unless it ended with status 0, showing its standard
# error (ERRFILE); NAME, when given, names the run in the failure.
ended_well() {
  local status=0
  wait "$PEXA_PID" || status=$?
  PEXA_PID=""
  [ "$status" -eq 0 ] || { cat "$1" >&2; fail "${2:+$2: }exit status $status"; }
}
# quit_with_escape: Escape ends the program with status 0 (its standard
# error in pexa.err).
# A slow machine (a sanitizer build on two cores) may miss a key sent while
# the window is busy: Escape is sent again every 5 seconds, 30 at the most.
quit_with_escape() {
  local tries
  for tries in 1 2 3 4 5 6; do
    xdotool key Escape
    for _ in $(seq 50); do
      kill -0 "$PEXA_PID" 2>/dev/null || break 2
      sleep 0.1
    done
  done
  kill -0 "$PEXA_PID" 2>/dev/null && fail "the program did not end after Escape ($tries tries)"
  ended_well pexa.err
}

# game_window: waits for the window of the program started as $PEXA_PID,
# gives it the focus and sets WIN to it.
# SDL may make its window again (a renderer that falls back), so the window
# is the first one seen still there and mapped.
game_window() {
  WIN=""
  wait_for 10 "the window" 'WIN=$(xdotool search --onlyvisible --pid "$PEXA_PID" | head -n 1) && [ -n "$WIN" ] && xdotool getwindowgeometry "$WIN"'
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
}

# The last line of a trace, and fields of it.
last_tick() { tail -n 1 "$1" 2>/dev/null || true; }
# player_field TRACE N: the Nth (1-based) number of "player" in the last tick.
player_field() {
  last_tick "$1" | sed -E 's/.*"player":\[([-0-9,]*)\].*/\1/' | cut -d, -f"$2"
}
trace_lines() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }
# True when the last tick of a trace matches the extended regular expression.
last_tick_has() { last_tick "$1" | grep -qE "$2"; }

# Press a key long enough for the game's polled keyboard to see it.
hold_key() {
  xdotool keydown "$1"
  sleep "${2:-0.25}"
  xdotool keyup "$1"
}

# Message boxes. SDL draws a box of its own with the X server's core fonts
# (a window whose WM_NAME has the type UTF-8, which `xdotool search --name`
# does not match); without those fonts it starts zenity from the PATH. Which
# one a machine shows depends on what it has installed, so the scripts about
# boxes run once each way that this machine can show.
X_CORE_FONTS=/usr/share/fonts/X11/misc
# box_ways: "sdl" (the core fonts are installed) and "zenity" (zenity is on
# the PATH), one a line; each way that cannot be shown is named on standard
# error.
box_ways() {
  if [ -e "$X_CORE_FONTS/fonts.dir" ]; then echo sdl; else echo "no $X_CORE_FONTS: SDL's own box is not tried" >&2; fi
  if command -v zenity >/dev/null 2>&1; then echo zenity; else echo "zenity is not installed: its box is not tried" >&2; fi
}
# use_box_way WAY: the next start_xvfb and the program started with
# `env "${GAME_ENV[@]}"` show the box that way: SDL's own with the core fonts
# and a PATH without zenity, zenity's with no core fonts for SDL's box.
GAME_ENV=()
use_box_way() {
  case $1 in
    sdl) XVFB_FONTS="$X_CORE_FONTS,built-ins"
         mkdir -p "$WORK/no-tools"
         GAME_ENV=(PATH="$WORK/no-tools") ;;
    zenity) XVFB_FONTS=built-ins
            GAME_ENV=() ;;
    *) fail "no box way $1" ;;
  esac
}

# top_windows_named NAME: the windows whose name (WM_NAME of any type, as
# xwininfo reads it) is exactly NAME, one a line.
top_windows_named() {
  xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" '$1 ~ /^0x/ && $2 == name { print $1 }'
}
# box_window: the first message box up that is not the game's own window.
box_window() {
  local w
  for w in $(top_windows_named pexa); do
    if [ "$(xdotool getwindowpid "$w" 2>/dev/null || true)" != "$PEXA_PID" ]; then
      echo "$w"
      return 0
    fi
  done
}
