#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program, its data, the resource
# files, the desktop entry and the icon land in their places, and the
# installed program started from an empty folder finds its data.
# Usage: install.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
WORK=$3
source "$(dirname "$0")/common.bash"

BUILD=$(dirname "$PEXA")
rm -rf "$WORK"
mkdir -p "$WORK/empty"
WORK=$(realpath "$WORK")
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || fail "cmake --install failed"

for f in bin/pexa share/pexa/back.bmp share/pexa/fire.bmp share/pexa/BGM.wav share/pexa/041.wav \
         share/pexa/resources/strings.txt share/pexa/resources/dialogs.txt \
         share/applications/pexa.desktop share/icons/hicolor/scalable/apps/pexa.svg; do
  [ -s "$PREFIX/$f" ] || fail "$f was not installed"
done
[ -x "$PREFIX/bin/pexa" ] || fail "bin/pexa is not executable"
grep -qx 'Exec=pexa' "$PREFIX/share/applications/pexa.desktop" || fail "the desktop entry does not start pexa"
grep -qx 'Icon=pexa' "$PREFIX/share/applications/pexa.desktop" || fail "the desktop entry has no icon"
[ "$(ls "$PREFIX/share/pexa"/*.bmp | wc -l)" -eq 18 ] || fail "not 18 pictures installed"
for f in BGM Bomb_p Bomb_e 011 012 013 021 022 023 031 032 033 041; do
  [ -s "$PREFIX/share/pexa/$f.wav" ] || fail "$f.wav was not installed"
done

# From an empty folder, the installed program reads the installed data.
cd "$WORK/empty"
"$PREFIX/bin/pexa" --headless --frames 5 --trace t.jsonl >out.log 2>err.log || { cat err.log >&2; fail "the installed program did not run"; }
[ "$(wc -l <t.jsonl)" -eq 5 ] || fail "the installed program did not run 5 ticks"
grep -q '"back":1201' t.jsonl || fail "the installed back.bmp was not read"
# ... and its own resource files (the about box's texts).
PEXA_RESOURCES= "$PREFIX/bin/pexa" --headless --about 2>about.log || fail "--about failed"
grep -q 'pexa 버전 1.0' about.log || fail "the installed about box was not found"
echo "install: ok"
