#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The crosshair's ring in a real window, set in the settings file: on both
# present paths (the window surface, SDL's software renderer) a screenshot of
# the 1280x960 window shows a magenta ring with white edges, 32 pixels across
# in the game's pixels, centred on the pixel the crosshair aims at where the
# trace puts it, and
# nothing else of that colour; the frame the game presented (F12) has no
# ring. Screenshots are left in the work folder.
# Usage: marks.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"

need_tools Xvfb xdotool import convert identify
fresh_workdir
cat >>"$INI" <<'EOF'
[accessibility]
crosshair_outline = true
crosshair_outline_colour = #ff00ff   # magenta
crosshair_outline_size = 32
EOF

start_xvfb 1920x1080x24
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION

geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
}
# pixel IMAGE X Y: the colour there as "r,g,b" (0 to 255).
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# The crosshair's picture, its top left, and whether it shows (not hit, not
# over): "tx ty" from the trace, or "" while it does not show.
crosshair() {
  local line
  line=$(last_tick live.jsonl)
  echo "$line" | grep -q '"title":0,"over":0,' || return 0
  [ "$(player_field live.jsonl 9)" = 0 ] || return 0
  echo "$(player_field live.jsonl 5) $(player_field live.jsonl 6)"
}

# F12 saves into the pictures folder (~/Pictures/pexa here).
SHOT="$HOME/Pictures/pexa/pexa-0000.bmp"
for path in surface renderer; do
  rm -f live.jsonl "$SHOT"
  renderer_env "$path"
  env "${RENDERER_ENV[@]}" "$PEXA" --windowed --data "$DATA" --trace live.jsonl >"pexa-$path.out" 2>"pexa-$path.err" &
  PEXA_PID=$!
  game_window
  wait_for 10 "title ticks" '[ "$(trace_lines live.jsonl)" -ge 5 ]'
  hold_key Return
  wait_for 5 "play to start" 'last_tick_has live.jsonl "\"title\":0,"'
  sleep 0.5

  # A screenshot and the presented frame while the crosshair stands still.
  before=$(crosshair)
  [ -n "$before" ] || fail "$path: the crosshair does not show"
  import -window root "ring-$path.png"
  hold_key F12 0.1
  wait_for 5 "the F12 screenshot" 'test -s "$SHOT"'
  after=$(crosshair)
  [ "$before" = "$after" ] || fail "$path: the crosshair moved from $before to $after"
  read -r tx ty <<<"$before"

  geometry "$WIN"
  [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 960 ] || fail "$path: the window is ${WIDTH}x${HEIGHT}, not 1280x960"
  convert "ring-$path.png" -crop "1280x960+$X+$Y" +repage "game-$path.png"
  # The ring's centre on the screen: the middle of the pixel aimed at, 12
  # pixels into the crosshair's picture, each game pixel 2x2 here.
  cx=$(( 2 * (tx + 12) + 1 ))
  cy=$(( 2 * (ty + 12) + 1 ))
  echo "$path: crosshair at $tx,$ty, ring centre $cx,$cy in the window"

  # Around the circle: magenta at the ring's radius (16 game pixels), white
  # just inside and outside it (magenta is dark: its edges are white).
  for angle in 0 30 60 90 120 150 180 210 240 270 300 330; do
    for r in 29 32 35; do
      x=$(awk -v c="$cx" -v r="$r" -v a="$angle" 'BEGIN { printf "%d", c + r * cos(a * 3.14159265 / 180) }')
      y=$(awk -v c="$cy" -v r="$r" -v a="$angle" 'BEGIN { printf "%d", c + r * sin(a * 3.14159265 / 180) }')
      want="255,0,255"
      [ "$r" = 32 ] || want="255,255,255"
      got=$(pixel "game-$path.png" "$x" "$y")
      [ "$got" = "$want" ] || fail "$path: at $x,$y ($r pixels from the centre, $angle degrees) $got, not $want"
    done
  done

  # In the playfield (between the side panels, which have magenta lights)
  # the magenta is all in the ring: about its length times its width, all
  # within its square.
  only_magenta() {
    convert "$1" -crop 800x960+96+0 +repage -fill black -opaque white -fill white -opaque '#ff00ff' \
      -fill black +opaque white "$2"
  }
  only_magenta "game-$path.png" "magenta-$path.png"
  count=$(convert "magenta-$path.png" -format '%[fx:int(mean*w*h+0.5)]' info:)
  box=$(convert "magenta-$path.png" -format '%@' info:)
  echo "$path: $count magenta pixels within $box of the playfield"
  [ "$count" -ge 700 ] && [ "$count" -le 920 ] || fail "$path: $count magenta pixels, not a ring of about 800"
  [ "$box" = "68x68+$((cx - 34 - 96))+$((cy - 34))" ] || fail "$path: the magenta is within $box, not the ring's square"

  # The frame the game presented has no ring.
  convert "$SHOT" -sample 200% "frame-$path.png"
  [ "$(identify -format '%w' "frame-$path.png")" = 1280 ] || fail "$path: the F12 screenshot is not 640x480"
  only_magenta "frame-$path.png" "frame-magenta-$path.png"
  [ "$(convert "frame-magenta-$path.png" -format '%[fx:int(mean*w*h+0.5)]' info:)" = 0 ] ||
    fail "$path: the presented frame has the ring's colour in it"

  xdotool key Escape
  wait_for 5 "the program to end" '! kill -0 "$PEXA_PID"'
  ended_well "pexa-$path.err" "$path"
  # Nothing said but the screenshot's name (no setting was refused).
  ! grep -v '^pexa: saved ' "pexa-$path.err" || fail "$path: said more than the screenshot's name"
done
echo "marks: ok"
