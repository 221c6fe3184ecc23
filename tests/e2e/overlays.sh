#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real window: the pause, the help and the line under GAME OVER each sit
# on an opaque panel with a border, inside the playfield (never over the
# side panel), at both text sizes, the larger taller; with start and quit
# rebound a panel over the title picture's own key lines names them, and the
# key it names quits. Screenshots are left in the work folder.
# Usage: overlays.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import convert
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy

# The panel's colours (platform/present.h) and the playfield's columns.
FILL='#121A6A'
BORDER='srgb(184,196,220)'
FIELD_LEFT=48
FIELD_RIGHT=448
IDLE="$E2E_DIR/../replay/golden/idle.demo"

# shot NAME: the window's picture in game pixels, once the frame is shown.
shot() {
  sleep 0.4
  import -window "$WIN" "$1.window.png"
  convert "$1.window.png" -sample '640x480!' "$1.png"
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# panel NAME LEFT RIGHT: the panel in NAME.png is opaque (its fill colour
# covers most of it), has its border on all four sides, and lies within
# columns LEFT to RIGHT, centred between them; sets PX PY PW PH to its
# fill's box.
panel() {
  local name=$1 left=$2 right=$3 box fill
  convert "$name.png" -fill black +opaque "$FILL" -fill white -opaque "$FILL" "$name.fill.png"
  box=$(convert "$name.fill.png" -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "$name: no panel ($box)"
  PW=${BASH_REMATCH[1]} PH=${BASH_REMATCH[2]} PX=${BASH_REMATCH[3]} PY=${BASH_REMATCH[4]}
  [ "$PW" -ge 40 ] && [ "$PH" -ge 20 ] || fail "$name: the panel is only ${PW}x$PH"
  fill=$(convert "$name.fill.png" -crop "${PW}x$PH+$PX+$PY" +repage -format '%[fx:int(mean*100)]' info:)
  [ "$fill" -ge 60 ] || fail "$name: only $fill% of the panel is its backing"
  local mx=$(( PX + PW / 2 )) my=$(( PY + PH / 2 ))
  for at in "$(( PX - 1 )) $my" "$(( PX + PW )) $my" "$mx $(( PY - 1 ))" "$mx $(( PY + PH ))"; do
    # shellcheck disable=SC2086
    [ "$(pixel "$name.png" $at)" = "$BORDER" ] || fail "$name: no border at $at ($(pixel "$name.png" $at))"
  done
  [ $(( PX - 2 )) -ge "$left" ] && [ $(( PX + PW + 2 )) -le "$right" ] ||
    fail "$name: the panel (columns $(( PX - 2 )) to $(( PX + PW + 2 ))) is not inside $left to $right"
  local gap=$(( (PX - 2 - left) - (right - PX - PW - 2) ))
  [ "${gap#-}" -le 2 ] || fail "$name: the panel is not centred between columns $left and $right"
  echo "$name: panel ${PW}x$PH at $PX,$PY"
}

# The pause, the help and game over of the idle demo, at each text size.
declare -A HEIGHT
for size in 1 2; do
  "$PEXA" --windowed --data "$DATA" --demo "$IDLE" --trace "live$size.jsonl" \
    --set "accessibility.text_size=$size" >"pexa$size.out" 2>"pexa$size.err" &
  PEXA_PID=$!
  game_window
  wait_for 10 "play" '[ "$(trace_lines live$size.jsonl)" -ge 20 ]'
  xdotool key p
  shot "pause$size"
  panel "pause$size" "$FIELD_LEFT" "$FIELD_RIGHT"
  HEIGHT[pause$size]=$PH
  xdotool key F1
  shot "help$size"
  panel "help$size" "$FIELD_LEFT" "$FIELD_RIGHT"
  HEIGHT[help$size]=$PH
  xdotool key F1
  wait_for 60 "game over" 'last_tick_has live$size.jsonl "\"over\":1,"'
  over=$(trace_lines "live$size.jsonl")
  # The line comes two seconds after GAME OVER shows, the game's figures
  # 40 ticks after it.
  sleep 2.5
  wait_for 30 "the figures" '[ "$(trace_lines live$size.jsonl)" -ge $(( over + 42 )) ]'
  shot "over$size"
  # The line under the GAME OVER picture (rows 264 on), the figures above
  # it (rows before 200): each on its own panel.
  convert "over$size.png" -fill black -draw "rectangle 0,0 639,263" "over$size.png"
  convert "over$size.window.png" -sample '640x480!' -fill black -draw "rectangle 0,200 639,479" "figures$size.png"
  panel "over$size" "$FIELD_LEFT" "$FIELD_RIGHT"
  HEIGHT[over$size]=$PH
  [ "$PY" -ge 264 ] || fail "over$size: the line is not under the GAME OVER picture (row $PY)"
  panel "figures$size" "$FIELD_LEFT" "$FIELD_RIGHT"
  [ $(( PY + PH )) -le 200 ] || fail "figures$size: the panel reaches into the GAME OVER picture (row $(( PY + PH )))"
  kill "$PEXA_PID"
  wait "$PEXA_PID" 2>/dev/null || true
  PEXA_PID=""
done
for name in pause help over; do
  [ "${HEIGHT[${name}2]}" -gt "${HEIGHT[${name}1]}" ] ||
    fail "$name: no larger at text size 2 (${HEIGHT[${name}1]} and ${HEIGHT[${name}2]} rows)"
done

# Start and quit rebound: the title names them over its own key lines
# (PRESS ENTER at about rows 354 to 386, ESC: QUIT down to 418).
"$PEXA" --windowed --data "$DATA" --trace title.jsonl --set keys.start=Space --set keys.quit=Q \
  >title.out 2>title.err &
PEXA_PID=$!
game_window
wait_for 10 "title ticks" '[ "$(trace_lines title.jsonl)" -ge 5 ]'
shot title
panel title 0 640
[ "$PX" -le 188 ] && [ $(( PX + PW )) -ge 450 ] && [ "$PY" -le 354 ] && [ $(( PY + PH )) -ge 418 ] ||
  fail "title: the panel ${PW}x$PH at $PX,$PY leaves the picture's own key lines showing"
hold_key q
wait_for 5 "Q to quit" '! kill -0 "$PEXA_PID"'
ended_well title.err
echo "overlays: ok"
