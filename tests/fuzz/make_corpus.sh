#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the seed corpora in tests/fuzz/corpus/: small pictures and sounds
# from our asset generator, pictures written by ImageMagick and sounds by sox
# in the kinds of file those tools make, and demos from the replay fixtures.
#   tests/fuzz/make_corpus.sh [DATA_DIR]
# DATA_DIR holds the generator's output (default: build it into a scratch
# folder with pexa_assetgen from a build tree given by PEXA_BUILD).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$here/corpus"
data="${1:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

if [ -z "$data" ]; then
  build="${PEXA_BUILD:-$root/build}"
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" --target pexa_assetgen -j"$(nproc)" >/dev/null
  data="$scratch/data"
  mkdir -p "$data"
  "$build/pexa_assetgen" "$data" >/dev/null
fi
for tool in convert sox; do
  command -v "$tool" >/dev/null || { echo "make_corpus: $tool is needed" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/bmp" "$out/wav" "$out/demo"

# --- Pictures ---------------------------------------------------------------
# The game's smallest pictures as the generator draws them (8-bit, the
# palette of back.bmp).
for f in life.bmp item.bmp splint.bmp target.bmp; do
  cp "$data/$f" "$out/bmp/gen-$f"
done
# ImageMagick: a small noisy picture in every kind of BMP it writes.
src="$scratch/src.png"
convert -size 13x7 xc: +noise Random "$src"
im() { convert "$src" "$@"; }
im -colors 200 -type Palette "BMP3:$out/bmp/im-8bit-200.bmp"
im -resize 30x5\! -colors 16 -type Palette "BMP3:$out/bmp/im-16col-w30.bmp"
im -monochrome "BMP3:$out/bmp/im-1bit.bmp"
im -colors 5 -type Palette -compress RLE "BMP3:$out/bmp/im-rle8.bmp"
im -type Grayscale "BMP3:$out/bmp/im-gray.bmp"
im -type TrueColor "BMP3:$out/bmp/im-24bit.bmp"
im -alpha on -channel A -evaluate set 50% +channel "BMP:$out/bmp/im-32bit-v5.bmp"
im -colors 64 -type Palette "BMP2:$out/bmp/im-os2.bmp"
im -resize 1x1\! -colors 2 -type Palette "BMP3:$out/bmp/im-1x1.bmp"

# --- Sounds -----------------------------------------------------------------
# The generator's two smallest effects.
for f in 033.wav 013.wav; do
  cp "$data/$f" "$out/wav/gen-$f"
done
# sox: a short tone in every layout and encoding the game may meet.
tone() {  # tone NAME [output options...]
  local name="$1"
  shift
  sox -n -r 22050 -c 1 "$@" "$out/wav/sox-$name.wav" synth 0.01 sine 440 2>/dev/null
}
tone u8-mono -b 8 -e unsigned-integer
tone s16-mono -b 16
tone s16-stereo-44k -b 16 -c 2 -r 44100
tone u8-stereo-11k -b 8 -c 2 -r 11025
tone s16-6ch -b 16 -c 6 -r 8000
tone s24 -b 24
tone f32 -e floating-point -b 32
tone alaw -e a-law
tone ulaw -e u-law
tone ima-adpcm -e ima-adpcm
tone ms-adpcm -e ms-adpcm
sox -n -r 8000 -b 16 -c 1 --comment "pexa" "$out/wav/sox-comment.wav" synth 0.01 sine 300 2>/dev/null

# --- Demos ------------------------------------------------------------------
# The replay fixtures, cut to their first 220 lines (the fuzz target plays
# 200 ticks).
demos="$root/tests/replay/golden"
[ -d "$demos" ] || demos=/work/shared/golden
for f in "$demos"/*.demo; do
  head -n 220 "$f" >"$out/demo/$(basename "$f")"
done

echo "corpus: $(ls "$out/bmp" | wc -l) pictures, $(ls "$out/wav" | wc -l) sounds, $(ls "$out/demo" | wc -l) demos," \
     "$(du -sk "$out" | cut -f1) KiB"
