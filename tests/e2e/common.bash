# Helpers for the end-to-end scripts, sourced by each of them.

set -euo pipefail

# The folder of these scripts (and of their helpers).
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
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
# Starts Xvfb on the first free display number from 90 and exports DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local deadline=$(( $(now_ms) + 5000 ))
    while [ "$(now_ms)" -lt "$deadline" ]; do
      if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi  # lost a race for :$n
      if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        # Another script may have started its server on :$n at the same
        # moment; ours is the one if it is still running a little later.
        sleep 0.3
        if kill -0 "$XVFB_PID" 2>/dev/null; then
          export DISPLAY=":$n"
          return 0
        fi
        break
      fi
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  fail "no display number free for Xvfb"
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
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
