#!/usr/bin/env bash
# The overlay in the real program under Xvfb and openbox: syncOverlay ("recording") to the
# overlay mapped (MapNotify), p50 and p99 over 100 cycles (ORVANE_OVERLAY_BENCH_CYCLES); the CPU of
# the web process and of the program while the overlay receives 25 levels a second for 60 s
# (ORVANE_OVERLAY_BENCH_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_OVERLAY_BENCH_CYCLES=2 ORVANE_OVERLAY_BENCH_SECONDS=2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node bench/support/build-page-script.mjs bench/support/overlay-page.ts "$tmp/overlay-page.js"
ORVANE_OVERLAY_PAGE="$tmp/overlay-page.js" desktop_figures overlay-figures 600000
