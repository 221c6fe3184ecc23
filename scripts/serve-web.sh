#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Serves the browser version (built by scripts/build-web.sh) on this machine
# only: http://127.0.0.1:PORT/ (default 8080), each file as its compressed
# copy (.br, .gz) where the browser takes it, the program's versioned files
# cached for long, the page checked again at every visit. Any static web
# server will do as well; once visited, the page plays offline.
#   scripts/serve-web.sh [PORT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
site="${PEXA_WEB_BUILD:-$root/build-web}/site"
if [ ! -f "$site/pexa.wasm" ]; then
  echo "serve-web: no page in $site yet: run scripts/build-web.sh first" >&2
  exit 1
fi
exec node "$root/tests/web/server.mjs" "$site" "${1:-8080}"
