#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The release as a distribution meets it:
#  - reuse lint: every file says its licence;
#  - the Debian package (scripts/build-deb.sh), built twice: from this tree
#    and from the source archive (cpack's) unpacked in another folder and
#    built in another: the program, the data and the package byte for byte
#    the same;
#  - lintian on the package: no error, no warning;
#  - the package's desktop entry, AppStream metadata (strictly) and manual
#    page pass desktop-file-validate, appstreamcli and man --warnings;
#  - no path of this machine's folders in the packaged program, nor in
#    pexa.wasm when the browser version was built (60-web.sh);
#  - the package installed in a fresh bookworm root (tests/release/deb_install.sh).
# A part whose tool cannot be had says SKIPPED loudly and the rest still runs.
source "$(dirname "$0")/../common.sh"

pexa_install_packages reuse lintian librsvg2-bin dpkg-dev debootstrap appstream desktop-file-utils man-db \
  xvfb xdotool binutils curl || echo "release: SKIPPED installing the release tools: apt-get failed" >&2

work="${PEXA_BUILD}-release"
mkdir -p "$work"
work=$(realpath "$work")
failed=0
fail() { echo "release: FAIL: $*" >&2; failed=1; }

echo "== release: reuse lint"
if command -v reuse >/dev/null; then
  (cd "$PEXA_ROOT" && reuse lint >"$work/reuse.log" 2>&1) || { cat "$work/reuse.log" >&2; fail "reuse lint"; }
else
  echo "release: SKIPPED reuse lint: no reuse (apt-get install reuse)" >&2
fi

if ! command -v dpkg-shlibdeps >/dev/null || ! command -v cpack >/dev/null; then
  echo "release: SKIPPED the Debian package: no dpkg-shlibdeps or cpack (apt-get install dpkg-dev cmake)" >&2
  exit "$failed"
fi

echo "== release: the package from the tree and from the source archive, in other folders"
rm -rf "$work/a" "$work/b" "$work/src"
"$PEXA_ROOT/scripts/build-deb.sh" "$work/a" >"$work/a.log" 2>&1 || { tail -30 "$work/a.log" >&2; fail "build-deb.sh"; exit 1; }
(cd "$work/a" && cpack --config CPackSourceConfig.cmake >"$work/source.log" 2>&1) || { cat "$work/source.log" >&2; fail "the source archive"; exit 1; }
mkdir -p "$work/src"
archive=$(ls "$work/a"/pexa-*.tar.xz)
tar -C "$work/src" -xJf "$archive"
srcdir=$(ls -d "$work/src"/pexa-*)
"$srcdir/scripts/build-deb.sh" "$work/b" >"$work/b.log" 2>&1 || { tail -30 "$work/b.log" >&2; fail "build-deb.sh from the source archive"; exit 1; }
deb_a=$(ls "$work/a"/pexa_*.deb)
deb_b=$(ls "$work/b"/pexa_*.deb)
cmp "$work/a/pexa" "$work/b/pexa" || fail "the program differs between the two builds"
(cd "$work/a/data" && for f in $(cat MANIFEST); do cmp "$f" "$work/b/data/$f" || echo "$f"; done) >"$work/data-diff.txt"
[ ! -s "$work/data-diff.txt" ] || fail "the data differs between the two builds: $(tr '\n' ' ' <"$work/data-diff.txt")"
if ! cmp "$deb_a" "$deb_b"; then
  fail "the two packages differ"
  rm -rf "$work/xa" "$work/xb"
  dpkg-deb -R "$deb_a" "$work/xa" && dpkg-deb -R "$deb_b" "$work/xb" && diff -r "$work/xa" "$work/xb" >&2 || true
fi
echo "release: $(basename "$deb_a"): the same bytes from both builds"

echo "== release: lintian"
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb_a" >"$work/lintian.log" 2>&1 || fail "lintian"
  if grep -E '^[EW]: ' "$work/lintian.log" >&2; then fail "lintian has errors or warnings"; fi
else
  echo "release: SKIPPED lintian: not installed (apt-get install lintian)" >&2
fi

echo "== release: the package's files and their validators"
rm -rf "$work/root"
dpkg-deb -x "$deb_a" "$work/root"
r=$work/root
[ -x "$r/usr/games/pexa" ] || fail "the package has no /usr/games/pexa"
[ -s "$r/usr/share/games/pexa/back.bmp" ] || fail "the package has no /usr/share/games/pexa/back.bmp"
desktop-file-validate "$r/usr/share/applications/io.github.pexa.Pexa.desktop" || fail "desktop-file-validate"
appstreamcli validate --strict --no-net "$r/usr/share/metainfo/io.github.pexa.Pexa.metainfo.xml" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log" >&2; fail "appstreamcli validate --strict"; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$r/usr/share/man/man6/pexa.6.gz" 2>&1 >/dev/null) || true
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "the manual page has warnings"; }
zcat "$r/usr/share/man/man6/pexa.6.gz" | grep -q '^/usr/share/games/pexa' || zcat "$r/usr/share/man/man6/pexa.6.gz" | grep -q 'usr/share/games/pexa' \
  || fail "the packaged manual page does not name /usr/share/games/pexa"

# The games layout works where the package was unpacked too: the program
# finds /usr/share/games/pexa (and its resource files) from its own folder.
mkdir -p "$work/empty"
(cd "$work/empty" && HOME="$work/empty" XDG_CONFIG_HOME="$work/empty/.config" XDG_DATA_HOME="$work/empty/.local" \
  "$r/usr/games/pexa" --headless --frames 5 --trace "$work/games.jsonl" >/dev/null 2>"$work/games.err") \
  || { cat "$work/games.err" >&2; fail "the unpacked /usr/games/pexa does not find its data"; }
(cd "$work/empty" && HOME="$work/empty" PEXA_RESOURCES= "$r/usr/games/pexa" --headless --about 2>"$work/about.err") \
  && grep -q "pexa 버전 " "$work/about.err" || fail "the unpacked /usr/games/pexa does not find its resource files"

# no_build_paths FILE: none of the folders this test built in appears in the
# file's strings.
no_build_paths() {
  local found
  found=$(strings -a "$1" | grep -F -e "$PEXA_ROOT" -e "$work" -e "$PEXA_BUILD" | head -n 3) || true
  [ -z "$found" ] || fail "$2 holds a build path: $found"
}
echo "== release: no build path in what is shipped"
no_build_paths "$r/usr/games/pexa" "the packaged program"
no_build_paths "$work/b/pexa" "the program built from the source archive"
web_build="${PEXA_WEB_BUILD:-$PEXA_ROOT/build-web}"
if [ -s "$web_build/site/pexa.wasm" ]; then
  no_build_paths "$web_build/site/pexa.wasm" "pexa.wasm"
  found=$(strings -a "$web_build/site/pexa.wasm" | grep -F -e "$web_build" | head -n 3) || true
  [ -z "$found" ] || fail "pexa.wasm holds its build folder: $found"
else
  echo "release: SKIPPED the pexa.wasm check: no $web_build/site/pexa.wasm (scripts/build-web.sh makes it)" >&2
fi

echo "== release: the package in a fresh bookworm root"
status=0
bash "$PEXA_ROOT/tests/release/deb_install.sh" "$deb_a" "$work/debootstrap" || status=$?
if [ "$status" -eq 77 ]; then
  echo "release: SKIPPED the install in a fresh root (the reason is above)" >&2
elif [ "$status" -ne 0 ]; then
  fail "the package does not install and run in a fresh root"
fi

[ "$failed" -eq 0 ] && echo "release: ok"
exit "$failed"
