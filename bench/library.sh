#!/usr/bin/env bash
# The local library of templates and text shortcuts, in Node: 100 edits in a row of a library of
# 200 templates through the serial write chain, with the time per edit and the bytes each edit
# writes to the store file. In Chromium on the built web edition (web/dist, `make bench` builds
# it), with the local service in test mode: the templates page's first render with 200 anonymous
# templates and with none (ORVANE_LIBRARY_BENCH_ROUNDS loads each, 7 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_LIBRARY_BENCH_ROUNDS=2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd web && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run workspace/library/library-figures >"$tmp/log" 2>&1) ||
  { cat "$tmp/log" >&2; exit 1; }
(cd tests/e2e && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run browser/library-figures >"$tmp/log" 2>&1) ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
