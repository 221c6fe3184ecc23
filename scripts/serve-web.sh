#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Serves the browser version (built by scripts/build-web.sh) on this machine
# only: http://127.0.0.1:PORT/ (default 8080). Any static web server will do
# as well; the folder works offline once loaded.
#   scripts/serve-web.sh [PORT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
site="${PEXA_WEB_BUILD:-$root/build-web}/site"
if [ ! -f "$site/pexa.wasm" ]; then
  echo "serve-web: no page in $site yet: run scripts/build-web.sh first" >&2
  exit 1
fi
exec node "$root/tests/web/server.mjs" "$site" "${1:-8080}"
