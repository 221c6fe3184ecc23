#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a fresh prefix: the program, exactly the generated
# pictures and sounds, the resource files, the manual page, the desktop entry,
# the AppStream metadata, the icons and the documents land in their places
# (the desktop files under DATAROOTDIR even when DATADIR is share/games) and
# pass their validators (strictly); the installed program started from an empty folder finds its
# data. Anything else lying in the data folder (a screenshot) stays out, and a
# data folder missing a file fails the install.
# Usage: install.sh PEXA DATADIR WORKDIR
PEXA=$(realpath "$1")
DATA=$(realpath "$2")
WORK=$3
source "$(dirname "$0")/common.bash"
need_tools cmake appstreamcli desktop-file-validate man

BUILD=$(dirname "$PEXA")
rm -rf "$WORK"
mkdir -p "$WORK/empty"
WORK=$(realpath "$WORK")
PREFIX="$WORK/prefix"
# The installed program reads no settings of the user running the tests.
export XDG_CONFIG_HOME="$WORK/config"
# The build's install folders under the prefix (ctest passes them; run by
# hand, the program is looked for under the prefix).
SHARE=${PEXA_INSTALL_DATADIR:-share}
ROOT=${PEXA_INSTALL_DATAROOTDIR:-share}
MAN=${PEXA_INSTALL_MANDIR:-$ROOT/man}
for dir in "${PEXA_INSTALL_BINDIR:-}" "$SHARE" "$ROOT" "$MAN"; do
  [[ "$dir" != /* ]] || skip "the build installs into an absolute folder ($dir), not under a prefix"
done
METAINFO=$ROOT/metainfo/io.github.pexa.Pexa.metainfo.xml
DESKTOP=$ROOT/applications/io.github.pexa.Pexa.desktop
MANPAGE=$MAN/man6/pexa.6.gz
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || fail "cmake --install failed"

if [ -n "${PEXA_INSTALL_BINDIR:-}" ]; then
  PROGRAM=$PEXA_INSTALL_BINDIR/pexa
else
  PROGRAM=$(cd "$PREFIX" && find . -type f -name pexa | sed 's|^\./||')
  [ "$(printf '%s\n' "$PROGRAM" | grep -c .)" -eq 1 ] || fail "not one program named pexa under the prefix: $PROGRAM"
fi
for f in "$PROGRAM" "$SHARE/pexa/back.bmp" "$SHARE/pexa/fire.bmp" "$SHARE/pexa/BGM.wav" "$SHARE/pexa/041.wav" \
         "$SHARE/pexa/resources/strings.txt" "$SHARE/pexa/resources/menus.txt" \
         "$SHARE/pexa/resources/accelerators.txt" "$SHARE/pexa/resources/dialogs.txt" \
         "$DESKTOP" "$METAINFO" "$MANPAGE" "$ROOT/icons/hicolor/scalable/apps/pexa.svg" \
         "$ROOT/doc/pexa/README.md" "$ROOT/doc/pexa/NEWS.md" "$ROOT/doc/pexa/copyright"; do
  [ -s "$PREFIX/$f" ] || fail "$f was not installed"
done
# The PNG icons, drawn at their sizes (when rsvg-convert was there to draw
# them).
if [ -d "$BUILD/release/icons" ]; then
  for size in 16 32 48 64 128 256 512; do
    icon=$PREFIX/$ROOT/icons/hicolor/${size}x${size}/apps/pexa.png
    [ -s "$icon" ] || fail "the ${size}x${size} icon was not installed"
    if command -v identify >/dev/null; then
      [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
    fi
  done
fi
[ -x "$PREFIX/$PROGRAM" ] || fail "$PROGRAM is not executable"
# No folder of the build machine is compiled in: not the sources', not the
# build's (the installed program never looks into them).
# A sanitizer build (never installed for real) has the compiler's own record of
# each source file, which the prefix map does not reach: not checked there.
SANITIZE=$(sed -n 's/^PEXA_SANITIZE:[A-Z]*=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$SANITIZE" ]; then
  echo "install: a $SANITIZE build: the build paths in the program are not checked"
elif command -v strings >/dev/null; then
  SOURCE_ROOT=$(realpath "$(dirname "$0")/../..")
  found=$(strings -a "$PREFIX/$PROGRAM" | grep -F -e "$SOURCE_ROOT" -e "$BUILD" | head -n 3) || true
  [ -z "$found" ] || fail "the installed program holds a build path: $found"
fi
grep -qx 'Exec=pexa' "$PREFIX/$DESKTOP" || fail "the desktop entry does not start pexa"
grep -qx 'Icon=pexa' "$PREFIX/$DESKTOP" || fail "the desktop entry has no icon"

# The data folder holds what the generator listed, no more and no less.
# data_names DIR: the files of DIR, one a line, sorted.
data_names() { find "$1" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort; }
LC_ALL=C sort "$DATA/MANIFEST" >"$WORK/manifest.sorted"
[ "$(wc -l <"$WORK/manifest.sorted")" -eq 31 ] || fail "the MANIFEST does not name 31 files"
data_names "$PREFIX/$SHARE/pexa" >"$WORK/installed.sorted"
diff -u "$WORK/manifest.sorted" "$WORK/installed.sorted" >&2 || fail "$SHARE/pexa does not hold exactly the generated files"
[ "$(grep -c '\.bmp$' "$WORK/installed.sorted")" -eq 18 ] || fail "not 18 pictures installed"
for f in BGM Bomb_p Bomb_e 011 012 013 021 022 023 031 032 033 041; do
  [ -s "$PREFIX/$SHARE/pexa/$f.wav" ] || fail "$f.wav was not installed"
done
while read -r f; do
  cmp -s "$DATA/$f" "$PREFIX/$SHARE/pexa/$f" || fail "the installed $f differs from the generated one"
done <"$WORK/manifest.sorted"

# A screenshot and other leftovers in the data folder are not installed (a
# copy of the folder, so the tests reading the real one never see them).
cp -R "$DATA" "$WORK/data"
cp "$DATA/back.bmp" "$WORK/data/pexa-0000.bmp"
echo notes >"$WORK/data/notes.txt"
cmake -DCMAKE_INSTALL_PREFIX="$WORK/prefix-stray" -DPEXA_INSTALL_DATA_FROM="$WORK/data" \
      -P "$BUILD/cmake_install.cmake" >"$WORK/install-stray.log" || fail "the install from the copied folder failed"
data_names "$WORK/prefix-stray/$SHARE/pexa" | diff -u "$WORK/manifest.sorted" - >&2 \
  || fail "files beside the generated ones were installed"
# ... and a folder missing a generated file is refused, not half installed.
rm "$WORK/data/fire.bmp"
if cmake -DCMAKE_INSTALL_PREFIX="$WORK/prefix-missing" -DPEXA_INSTALL_DATA_FROM="$WORK/data" \
         -P "$BUILD/cmake_install.cmake" >"$WORK/install-missing.log" 2>&1; then
  fail "the install went on without fire.bmp"
fi
grep -q 'fire.bmp' "$WORK/install-missing.log" || fail "the failed install does not name fire.bmp"
rm "$WORK/data/MANIFEST"
if cmake -DCMAKE_INSTALL_PREFIX="$WORK/prefix-nolist" -DPEXA_INSTALL_DATA_FROM="$WORK/data" \
         -P "$BUILD/cmake_install.cmake" >"$WORK/install-nolist.log" 2>&1; then
  fail "the install went on without a MANIFEST"
fi
grep -q 'MANIFEST is missing' "$WORK/install-nolist.log" || fail "the failed install does not say the MANIFEST is missing"

# A packager's staged install (DESTDIR) puts everything under the stage.
DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix /usr >"$WORK/install-stage.log" \
  || fail "cmake --install with DESTDIR failed"
for f in "$PROGRAM" "$SHARE/pexa/back.bmp" "$SHARE/pexa/resources/dialogs.txt" "$DESKTOP" "$METAINFO" "$MANPAGE"; do
  [ -s "$WORK/stage/usr/$f" ] || fail "$f was not staged under DESTDIR"
done

# The desktop entry, the AppStream metadata and the manual page pass their
# validators; groff has nothing to warn about in the page.
desktop-file-validate "$PREFIX/$DESKTOP" >"$WORK/desktop.log" 2>&1 || { cat "$WORK/desktop.log" >&2; fail "desktop-file-validate"; }
[ ! -s "$WORK/desktop.log" ] || { cat "$WORK/desktop.log" >&2; fail "desktop-file-validate has remarks"; }
appstreamcli validate --strict --no-net "$PREFIX/$METAINFO" >"$WORK/appstream.log" 2>&1 \
  || { cat "$WORK/appstream.log" >&2; fail "appstreamcli validate --strict"; }
grep -q '<launchable type="desktop-id">io.github.pexa.Pexa.desktop</launchable>' "$PREFIX/$METAINFO" \
  || fail "the metadata does not launch io.github.pexa.Pexa.desktop"
for tag in '<project_license>GPL-3.0-or-later' '<metadata_license>CC0-1.0</metadata_license>' '<developer_name>'; do
  grep -qF "$tag" "$PREFIX/$METAINFO" || fail "the metadata has no $tag"
done
# The installed tree as a whole: the metadata finds its desktop entry.
appstreamcli validate-tree --no-net "$PREFIX" >"$WORK/appstream-tree.log" 2>&1 \
  || { cat "$WORK/appstream-tree.log" >&2; fail "appstreamcli validate-tree"; }
MANPAGER=cat man -l "$PREFIX/$MANPAGE" >"$WORK/man.txt" 2>&1 || fail "man -l cannot show the manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$PREFIX/$MANPAGE" 2>&1 >/dev/null) || true
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "the manual page has warnings"; }
for section in NAME SYNOPSIS OPTIONS SETTINGS FILES "EXIT STATUS" BUGS AUTHORS COPYRIGHT "SEE ALSO"; do
  grep -qx "$section" "$WORK/man.txt" || fail "the manual page has no $section section"
done
grep -q '128+n' "$WORK/man.txt" || fail "the manual page's EXIT STATUS has no 128+n"
# SEE ALSO names installed documents only.
docs=$(sed -n '/^SEE ALSO/,$p' "$WORK/man.txt" | grep -oE '/[^ ]*\.md' || true)
[ -n "$docs" ] || fail "the manual page's SEE ALSO names no document"
for doc in $docs; do
  [ -s "$PREFIX/$ROOT/doc/pexa/$(basename "$doc")" ] || fail "SEE ALSO names $doc, which is not installed"
done
# Every setting the program writes is in the manual page's SETTINGS.
"$PREFIX/$PROGRAM" --config "$WORK/all.ini" --write-config >/dev/null || fail "--write-config failed"
sed -n '/^SETTINGS/,/^FILES/p' "$WORK/man.txt" >"$WORK/man-settings.txt"
grep -E '^[a-z_0-9]+ = ' "$WORK/all.ini" | sed 's/ = .*//' | sort -u | while read -r key; do
  grep -qE "^ +$key( |$)" "$WORK/man-settings.txt" || fail "the manual page's SETTINGS has no $key"
done
# Every option the program knows is in the manual page.
for option in $("$PREFIX/$PROGRAM" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
  grep -qE -- "${option}([^a-z-]|$)" "$WORK/man.txt" || fail "the manual page does not describe $option"
done

# From an empty folder, the installed program reads the installed data.
cd "$WORK/empty"
version=$("$PREFIX/$PROGRAM" --version) || fail "the installed program does not run"
nl=$'\n'
[[ "$version" =~ ^pexa\ ([0-9]+\.[0-9]+\.[0-9]+)${nl}Copyright\ [^$nl]*${nl}License\ GPLv3\+ ]] || fail "--version printed '$version'"
number=${BASH_REMATCH[1]}
grep -q "<release version=\"$number\"" "$PREFIX/$METAINFO" || fail "the metadata has no release $number"
zcat "$PREFIX/$MANPAGE" | grep -m 1 "^\.TH " | grep -qF "\"pexa $number\"" || fail "the manual page is not of version $number"
"$PREFIX/$PROGRAM" --headless --frames 5 --trace t.jsonl >out.log 2>err.log || { cat err.log >&2; fail "the installed program did not run"; }
[ "$(wc -l <t.jsonl)" -eq 5 ] || fail "the installed program did not run 5 ticks"
grep -q '"back":1201' t.jsonl || fail "the installed back.bmp was not read"
# ... and its own resource files (the about box's texts, with the version).
PEXA_RESOURCES= "$PREFIX/$PROGRAM" --headless --about 2>about.log || fail "--about failed"
grep -qF "pexa 버전 $number" about.log || { cat about.log >&2; fail "the installed about box does not show version $number"; }
[ -z "$(ls "$WORK/empty" | grep -v -e '^t.jsonl$' -e '\.log$')" ] || fail "the program left files in the folder it ran in"
echo "install: ok"
