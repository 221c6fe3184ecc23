#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A start-up message box does not hold the program: while "Failed Create
# Sound" waits for OK (no audio device), SIGTERM, SIGINT, SIGHUP and the
# window manager's close of the game's window each end the program at once
# with status 0, and the box goes with it. OK goes on with the start-up.
# Without sound asked for, there is no box at all. Each way this machine can
# show a box (SDL's own, zenity's) is tried.
# Usage: box_interrupt.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool xwininfo cc pgrep
fresh_workdir
ways=$(box_ways)
[ -n "$ways" ] || skip "no way to show a message box on this machine"
cc -o wm_close "$E2E_DIR/wm_close.c" -lX11 || fail "cannot build the close helper"

# An audio driver that does not exist: the sound device cannot be made.
export SDL_AUDIODRIVER=none-such

for way in $ways; do
  use_box_way "$way"
  start_xvfb
  for how in sigterm sigint sighup window ok; do
    env --default-signal=INT "${GAME_ENV[@]}" "$PEXA" --windowed --data "$DATA" >"$way-$how.out" 2>"$way-$how.err" &
    PEXA_PID=$!
    wait_for 10 "the box ($way)" '[ -n "$(box_window)" ]'
    child=$(pgrep -P "$PEXA_PID" | head -n 1)
    case $how in
      sigterm) kill -TERM "$PEXA_PID" ;;
      sigint) kill -INT "$PEXA_PID" ;;
      sighup) kill -HUP "$PEXA_PID" ;;
      window) ./wm_close "$(xdotool search --pid "$PEXA_PID" | head -n 1)" ;;
      ok) xdotool windowfocus --sync "$(box_window)"
          xdotool key Return ;;
    esac
    if [ "$how" = ok ]; then
      # The start-up goes on: the game runs until closed.
      wait_for 5 "the box to close ($way)" '[ -z "$(box_window)" ]'
      sleep 1
      kill -0 "$PEXA_PID" 2>/dev/null || { cat "$way-$how.err" >&2; fail "$way ok: the program ended after the box"; }
      [ -z "$(box_window)" ] || fail "$way ok: the box is still up"
      kill -TERM "$PEXA_PID"
    fi
    start=$(now_ms)
    while kill -0 "$PEXA_PID" 2>/dev/null && [ $(( $(now_ms) - start )) -lt 3000 ]; do sleep 0.02; done
    kill -0 "$PEXA_PID" 2>/dev/null && fail "$way $how: still running 3 s later"
    elapsed=$(( $(now_ms) - start ))
    ended_well "$way-$how.err" "$way $how"
    [ "$elapsed" -le 1000 ] || fail "$way $how: took $elapsed ms"
    if [ -n "$child" ]; then
      wait_for 2 "the box to go ($way)" '! kill -0 '"$child"
    fi
    wait_for 2 "the box's window to go ($way)" '[ -z "$(box_window)" ]'
    echo "$way $how: status 0 after $elapsed ms"
  done
  stop_xvfb
done

# Without sound asked for (--nosound, or the settings' [sound] enabled =
# false) no device is opened and no box stands in the way.
start_xvfb
for how in --nosound --set=sound.enabled=false; do
  rm -f quiet.jsonl
  "$PEXA" --windowed --data "$DATA" "$how" --trace quiet.jsonl >quiet.out 2>quiet.err &
  PEXA_PID=$!
  wait_for 10 "ticks ($how)" '[ "$(trace_lines quiet.jsonl)" -ge 5 ]'
  [ -z "$(box_window)" ] || fail "$how: a box is up"
  grep -q "Failed Create Sound" quiet.err && fail "$how: the sound device was missed"
  kill -TERM "$PEXA_PID"
  wait_for 3 "the end ($how)" '! kill -0 "$PEXA_PID"'
  ended_well quiet.err "$how"
  echo "$how: no device, no box"
done
echo "box_interrupt: ok"
