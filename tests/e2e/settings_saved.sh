#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real window the volume and mute keys keep their values in the
# settings file in use: only those lines change (the player's comment, the
# trailing comment, an unknown line and an unknown section stay as they
# were), a value given with --set is never written, and a file that cannot
# be written (made immutable: tests run as root, whom mode bits do not stop)
# is left whole with one line on standard error, the game going on.
# Usage: settings_saved.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool
fresh_workdir
INI="$WORK/config/pexa/pexa.ini"
cleanup() {
  chattr -i "$INI" 2>/dev/null || true
  end_program_and_xvfb
}
trap cleanup EXIT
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

# quit: Escape ends the game with status 0.
quit() {
  xdotool key Escape
  wait_for 10 "the program to end" '! kill -0 "$PEXA_PID"'
  local status=0
  wait "$PEXA_PID" || status=$?
  PEXA_PID=""
  [ "$status" -eq 0 ] || { cat pexa.err >&2; fail "exit status $status"; }
}

# 1. The keys' values are written, nothing else changes.
"$PEXA" --windowed --data "$DATA" --set display.vsync=false >pexa.out 2>pexa.err &
PEXA_PID=$!
game_window
xdotool key minus
wait_for 10 "the volume in the file" 'grep -qx "volume = 40  # not too loud" "$INI"'
xdotool key m
wait_for 10 "the mute in the file" 'grep -qx "mute = true" "$INI"'
quit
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

# 3. An immutable file: left whole, the reason on stderr, the game goes on.
if chattr +i "$INI" 2>/dev/null; then
  cp "$INI" before.ini
  xdotool key m
  wait_for 10 "the failure on stderr" 'grep -q "^pexa: Cannot save the settings to $INI: " pexa.err'
  cmp -s before.ini "$INI" || fail "the immutable file changed"
  [ "$(grep -c "Cannot save" pexa.err)" -eq 1 ] || fail "not one line: $(cat pexa.err)"
  kill -0 "$PEXA_PID" || fail "the game ended"
  chattr -i "$INI"
else
  echo "settings_saved: chattr +i does not work here; the immutable file is not tried"
fi
quit
echo "settings_saved: ok"
