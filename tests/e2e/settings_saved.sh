#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real window the volume and mute keys keep their values in the
# settings file in use: only those lines change (the player's comment, the
# trailing comment, an unknown line and an unknown section stay as they
# were), a value given with --set is never written, and a file that cannot
# be written (immutable or on a read-only mount: tests run as root, whom
# mode bits do not stop) is left whole with one line on standard error, the
# game going on. F12 on the way puts its screenshot in ~/Pictures/pexa.
# Usage: settings_saved.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool
fresh_workdir
start_xvfb
export SDL_AUDIODRIVER=dummy

cat >"$INI" <<'EOF'
# My own settings: keep this line.
[game]
pause_on_focus_loss = false

[sound]
volume = 50  # not too loud
loudness = 11
[mine]
anything = at all
EOF

# 1. The keys' values are written, nothing else changes.
"$PEXA" --windowed --data "$DATA" --set display.vsync=false >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
xdotool key minus
wait_for 10 "the volume in the file" 'grep -qx "volume = 40  # not too loud" "$INI"'
xdotool key m
wait_for 10 "the mute in the file" 'grep -qx "mute = true" "$INI"'
quit_with_escape
want='# My own settings: keep this line.
[game]
pause_on_focus_loss = false

[sound]
volume = 40  # not too loud
loudness = 11
mute = true
[mine]
anything = at all'
[ "$(cat "$INI")" = "$want" ] || fail "the file became: $(cat "$INI")"
ls "$WORK/config/pexa" | grep -qvx pexa.ini && fail "left beside the file: $(ls "$WORK/config/pexa")"

# 2. A volume given on the command line is not written; the unmuting that
# came with the key is.
"$PEXA" --windowed --data "$DATA" --set sound.volume=20 >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
xdotool key minus
wait_for 10 "the unmuting in the file" 'grep -qx "mute = false" "$INI"'
grep -qx "volume = 40  # not too loud" "$INI" || fail "the --set volume was written: $(cat "$INI")"

# 3. A file that cannot be written: left whole, the reason on stderr once
# however often the keys are pressed, the game goes on; once the file can be
# written again the next key saves.
if unwritable "$INI"; then
  cp "$INI" before.ini
  xdotool key m
  wait_for 10 "the failure on stderr" 'grep -q "^pexa: Cannot save the settings to $INI: " pexa.err'
  # The keys are taken in order: once F12's line is there, the volume
  # keys before it have been tried.
  xdotool key equal equal F12
  wait_for 10 "the screenshot" 'grep -qx "pexa: saved $HOME/Pictures/pexa/pexa-0000.bmp" pexa.err'
  cmp -s before.ini "$INI" || fail "$HOW changed: $(cat "$INI")"
  kill -0 "$PEXA_PID" || fail "the game ended"
  writable_again
  xdotool key m
  wait_for 10 "the mute in the file again" 'grep -qx "mute = true" "$INI"'
  [ "$(grep -c "Cannot save" pexa.err)" -eq 1 ] || fail "not one line: $(cat pexa.err)"
  grep -qx "volume = 40  # not too loud" "$INI" || fail "the --set volume was written: $(cat "$INI")"
  ls -A "$WORK/config/pexa" | grep -qvx pexa.ini && fail "left beside the file: $(ls -A "$WORK/config/pexa")"
  echo "settings_saved: $HOW was left whole"
else
  echo "settings_saved: neither chattr +i nor a read-only bind mount works here; an unwritable file is not tried"
fi
quit_with_escape
echo "settings_saved: ok"
