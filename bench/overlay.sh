#!/usr/bin/env bash
# The overlay in the real program under Xvfb and openbox: syncOverlay ("recording") to the
# overlay mapped (MapNotify), p50 and p99 over 100 cycles; the CPU of the web process and of the
# program while the overlay receives 25 levels a second for 60 s (ORVANE_OVERLAY_BENCH_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node bench/support/build-page-script.mjs bench/support/overlay-page.ts "$tmp/overlay-page.js"
ORVANE_BENCH_OUT="$tmp/figures" ORVANE_OVERLAY_PAGE="$tmp/overlay-page.js" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/overlay-figures --testTimeout=600000 --hookTimeout=300000 >/dev/null"
cat "$tmp/figures"
