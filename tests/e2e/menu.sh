#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real window the options menu: F10 opens it on a backing panel inside
# the playfield (no tick while it is open), a value is changed with the keys
# and another with mouse clicks, a key is rebound by pressing it (a key of
# the program's own refused) and walks the gunman afterwards, Esc backs out
# and closes the menu without quitting or starting the game. The settings
# file afterwards keeps the comment and the unknown lines the test wrote and
# holds no value given by --set. A settings file that cannot be written
# (immutable or on a read-only mount: tests run as root) is left whole while
# the change made in the menu is in effect (the window takes its new size),
# and the menu at 1x is inside the playfield too.
# Usage: menu.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import convert
fresh_workdir
# A screen on which the largest window is twice 640x480.
start_xvfb 1400x1100x24
export SDL_AUDIODRIVER=dummy

cat >"$INI" <<'EOF'
# Keep this comment.
[game]
pause_on_focus_loss = false
[sound]
loudness = 11
[mine]
anything = at all
EOF

still_for() {
  local n
  n=$(trace_lines live.jsonl)
  sleep "$1"
  [ "$(trace_lines live.jsonl)" -eq "$n" ]
}
shot() { import -window "$WIN" "$1.png"; }

# panel_inside IMAGE SCALE: the menu's border (#B8C4DC) bounds a panel
# centred on the playfield (frame columns 48 to 447) and inside it, filled
# with the panel's own colour (#121A6A) so that nothing of the game shows
# through; the image is the window, SCALE frame pixels a window pixel.
panel_inside() {
  local img=$1 s=$2 box w h x y fill
  box=$(convert "$img" -fill black +opaque "#B8C4DC" -fill white -opaque "#B8C4DC" -format %@ info:)
  read -r w h x y <<<"$(echo "$box" | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')"
  [ -n "${y:-}" ] || fail "no panel border in $img ($box)"
  [ "$x" -ge $((48 * s)) ] && [ $((x + w)) -le $((448 * s)) ] || fail "the panel ($box) leaves the playfield"
  [ $((2 * x + w - 496 * s)) -le $((2 * s)) ] && [ $((496 * s - 2 * x - w)) -le $((2 * s)) ] ||
    fail "the panel ($box) is not centred on the playfield"
  [ "$y" -gt 0 ] && [ $((y + h)) -lt $((480 * s)) ] || fail "the panel ($box) leaves the frame"
  fill=$(convert "$img" -crop "${w}x${h}+${x}+${y}" +repage -fill white -opaque "#121A6A" -fill black +opaque white \
    -format "%[fx:mean]" info:)
  awk -v f="$fill" 'BEGIN { exit !(f > 0.5) }' || fail "the panel ($box) is not backed: $fill of it is its colour"
  echo "menu: the panel $box at ${s}x is inside the playfield"
}
# selected_row IMAGE SCALE: the window row in the middle of the selected
# line's highlight (#3A5AC8), seen in a column of it that holds no text.
selected_row() {
  local col=$((441 * $2))
  convert "$1" -crop "1x$((480 * $2))+${col}+0" +repage txt:- | grep -i "#3A5AC8" |
    sed -E 's/^0,([0-9]+):.*/\1/' | awk 'NR == 1 { a = $1 } { b = $1 } END { if (NR) print int((a + b) / 2) }'
}

# 1. A window twice the frame, two values given on the command line.
"$PEXA" --windowed --data "$DATA" --set display.window_scale=2 --set sound.music_volume=70 \
  --trace live.jsonl >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 5 ]'
xdotool key F10
sleep 0.3
still_for 1 || fail "ticks went on with the menu open"
shot menu
panel_inside menu.png 2

# The keys: Sound, the volume down a step (saved), the music (given by
# --set: in effect, not saved).
xdotool key Home Down Return Left
wait_for 10 "the volume in the file" 'grep -qx "volume = 90" "$INI"'
xdotool key Down Left
echo "keys: the volume saved"

# The mouse: where the effects' line is, then the pointer there (hovering
# selects it) and a click of the right button (a step down).
xdotool key Down
sleep 0.3
shot effects
row=$(selected_row effects.png 2)
[ -n "$row" ] || fail "no line selected on the sound page"
xdotool key Up
# Where the pointer rests when the menu frees it selects nothing; moving it
# (a real mouse reports every step) does.
xdotool mousemove --window "$WIN" 870 "$row"
sleep 0.1
xdotool mousemove --window "$WIN" 882 "$row"
sleep 0.3
shot hovered
[ "$(selected_row hovered.png 2)" = "$row" ] || fail "hovering did not select the line at $row"
xdotool click 3
wait_for 10 "the effects' level in the file" 'grep -qx "effects_volume = 90" "$INI"'
echo "mouse: the effects' line at $row, clicked"

# Esc backs out to the first page; Controls, Walk up: F1 is refused, I is
# bound by pressing it.
xdotool key Escape Down Return
sleep 0.2
xdotool key Return F1
sleep 0.5
grep -q "^up =" "$INI" && fail "F1 was bound: $(cat "$INI")"
xdotool key Return i
wait_for 10 "the rebound key in the file" 'grep -qx "up = I" "$INI"'
echo "controls: F1 refused, I bound"

# Esc twice: out of the menu, and neither quitting nor starting the game.
xdotool key Escape Escape
wait_for 5 "ticks after the menu" '! still_for 0.3'
sleep 0.5
kill -0 "$PEXA_PID" || fail "the game quit"
last_tick_has live.jsonl '"title":1,' || fail "the game started: $(last_tick live.jsonl | head -c 80)"
echo "menu: Esc closed it; the game neither quit nor started"

# The new key walks the gunman up; the old one no longer does.
hold_key Return
wait_for 5 "play to start" 'last_tick_has live.jsonl "\"title\":0,"'
sleep 0.5
y0=$(player_field live.jsonl 2)
hold_key Up 0.5
sleep 0.2
y1=$(player_field live.jsonl 2)
[ "$y1" = "$y0" ] || fail "Up still walks ($y0 to $y1)"
hold_key i 0.5
sleep 0.2
y2=$(player_field live.jsonl 2)
[ "$y2" -lt "$y1" ] || fail "I does not walk up ($y1 to $y2)"
echo "controls: I walks up ($y1 to $y2)"

quit_with_escape

# The file: the test's own lines kept, the menu's values in, nothing of --set.
for line in "# Keep this comment." "loudness = 11" "[mine]" "anything = at all" "pause_on_focus_loss = false" \
  "volume = 90" "effects_volume = 90" "up = I"; do
  grep -qxF "$line" "$INI" || fail "no \"$line\" in the file: $(cat "$INI")"
done
grep -qE "^(music_volume|window_scale) *=" "$INI" && fail "a value given by --set was written: $(cat "$INI")"
echo "file: kept and changed as it should be"

# 2. A file that cannot be written: left whole, the change in effect (the
# window scale, from the largest to 1: the window becomes 640x480).
if unwritable "$INI"; then
  cp "$INI" before.ini
  rm -f live.jsonl
  "$PEXA" --windowed --data "$DATA" --trace live.jsonl >pexa.out 2>pexa.err &
  PEXA_PID=$!
  game_window
  wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 5 ]'
  size() { xdotool getwindowgeometry "$WIN" | sed -n 's/^ *Geometry: //p'; }
  [ "$(size)" = 1280x960 ] || fail "the window is $(size), not 1280x960"
  xdotool key F10 Home Return Down Down Right
  wait_for 10 "the window at 1x" '[ "$(size)" = 640x480 ]'
  wait_for 10 "the failure on stderr" 'grep -q "^pexa: Cannot save the settings to $INI" pexa.err'
  cmp -s before.ini "$INI" || fail "$HOW changed: $(cat "$INI")"
  sleep 0.3
  shot menu1x
  panel_inside menu1x.png 1
  xdotool key Escape Escape
  wait_for 5 "ticks after the menu" '! still_for 0.3'
  quit_with_escape
  cmp -s before.ini "$INI" || fail "$HOW changed: $(cat "$INI")"
  echo "menu: $HOW was left whole, the window scale in effect"
else
  echo "menu: neither chattr +i nor a read-only bind mount works here; an unwritable file is not tried"
fi
echo "menu: ok"
