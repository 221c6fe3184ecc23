# Helpers for the end-to-end scripts, sourced by each of them.

set -euo pipefail

# The folder of these scripts (and of their helpers).
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# fresh_workdir: empties $WORK, makes it absolute and goes there. The
# program reads the settings file made there: the game goes on when a window
# of the test takes the focus (scripts about the pause ask for it again).
fresh_workdir() {
  rm -rf "$WORK"
  mkdir -p "$WORK"
  WORK=$(realpath "$WORK")
  cd "$WORK"
  mkdir -p "$WORK/config/pexa"
  printf '[game]\npause_on_focus_loss = false\n' >"$WORK/config/pexa/pexa.ini"
  export XDG_CONFIG_HOME="$WORK/config"
}

need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || fail "$t is not installed"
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

XVFB_PID=""
# The program under test; it is killed, and Xvfb stopped, when the script
# ends however it ends.
PEXA_PID=""
end_program_and_xvfb() {
  if [ -n "$PEXA_PID" ] && kill -0 "$PEXA_PID" 2>/dev/null; then kill -9 "$PEXA_PID" 2>/dev/null || true; fi
  stop_xvfb
}
trap end_program_and_xvfb EXIT

# ends_whole FILE: the file ends with a line end (nothing cut off).
ends_whole() { [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ]; }

# start_xvfb [WxHxDEPTH]: starts Xvfb (screen 1024x768x24 unless given) on
# a display number of its own choosing and exports DISPLAY.
# -displayfd makes the server itself take the first free number (through its
# lock file), so scripts running side by side never share or kill a server.
start_xvfb() {
  local numberfile="$WORK/xvfb.display" screen=${1:-1024x768x24}
  rm -f "$numberfile"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$numberfile" >"$WORK/xvfb.log" 2>&1 &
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

# game_window: waits for the window of the program started as $PEXA_PID,
# gives it the focus and sets WIN to it.
game_window() {
  wait_for 10 "the window" "xdotool search --pid $PEXA_PID"
  WIN=$(xdotool search --pid "$PEXA_PID" | head -n 1)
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
