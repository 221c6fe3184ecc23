#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# ./play.sh as a player runs it, in a build of its own (build-play/), from a
# folder of the player's, under Xvfb: the game opens its window titled
# "Untitled - pexa" (the document's name and the program's), F12 saves the
# screenshot into the player's pictures folder (as user-dirs.dirs names it),
# neither among the data nor where the game was started, and Escape ends the
# game with status 0.
source "$(dirname "$0")/../common.sh"
source "$PEXA_ROOT/tests/e2e/common.bash"
need_tools Xvfb xdotool xprop

PLAY_BUILD="${PEXA_BUILD}-play"
WORK="$PLAY_BUILD/stage"
fresh_workdir
mkdir -p "$WORK/player"
# fresh_workdir made the player's home and settings folders in $WORK.
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
SHOTS="$HOME/Bilder/pexa"

PLAY_PID=""
cleanup() {
  if [ -n "$PLAY_PID" ] && kill -0 "$PLAY_PID" 2>/dev/null; then kill -9 "$PLAY_PID" 2>/dev/null || true; fi
  stop_xvfb
}
trap cleanup EXIT

# Built first, so the waits below time the game and not the compiler.
pexa_build "$PLAY_BUILD" -DPEXA_BUILD_TESTS=OFF -DPEXA_BUILD_BENCHMARKS=OFF >"$WORK/build.log"

start_xvfb
export SDL_AUDIODRIVER=dummy
cd "$WORK/player"
PEXA_BUILD="$PLAY_BUILD" bash "$PEXA_ROOT/play.sh" --windowed >"$WORK/play.out" 2>"$WORK/play.err" &
PLAY_PID=$!

wait_for 30 "the window" "xdotool search --name pexa"
WIN=$(xdotool search --name pexa | head -n 1)
title=$(xdotool getwindowname "$WIN")
[ "$title" = "Untitled - pexa" ] || fail "the window is titled '$title'"
# Window managers that read only the old Latin-1 property see the same.
xprop -id "$WIN" WM_NAME | grep -qx 'WM_NAME(STRING) = "Untitled - pexa"' \
  || fail "WM_NAME is $(xprop -id "$WIN" WM_NAME)"
xdotool windowfocus "$WIN" 2>/dev/null || true
sleep 0.5

xdotool key F12
wait_for 10 "the screenshot" '[ -s "$SHOTS/pexa-0000.bmp" ]'
if compgen -G "$PLAY_BUILD/data/pexa-*.bmp" >/dev/null; then
  fail "a screenshot was saved among the data: $(ls "$PLAY_BUILD/data"/pexa-*.bmp)"
fi
if compgen -G "$WORK/player/pexa-*.bmp" >/dev/null; then
  fail "a screenshot was saved where the game was started: $(ls "$WORK/player"/pexa-*.bmp)"
fi

xdotool key Escape
status=0
for _ in $(seq 100); do kill -0 "$PLAY_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$PLAY_PID" 2>/dev/null && fail "the game did not end after Escape"
wait "$PLAY_PID" || status=$?
PLAY_PID=""
[ "$status" -eq 0 ] || { cat "$WORK/play.err" >&2; fail "./play.sh ended with status $status"; }
echo "packaging: ./play.sh plays in the player's folder, screenshots in the pictures folder: ok"
