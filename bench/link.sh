#!/usr/bin/env bash
# The dictation link. In the desktop application's web view (the real program under Xvfb,
# driven through WebKitWebDriver): the page's time to send one second of audio
# (ORVANE_LINK_BENCH_ROUNDS rounds, 12). Against the local service in test mode: a dropped socket
# to the last resent chunk acknowledged (ORVANE_LINK_BENCH_DROPS, 10), stop to transcript with an
# instant engine (ORVANE_LINK_BENCH_STOPS, 20), and a soak of 100 recordings with dropped sockets
# and acknowledgement stalls (ORVANE_LINK_BENCH_SOAK_ROUNDS rounds of 10) that counts frames lost
# and kept twice (goal 0 and 0). ORVANE_BENCH_SEED picks another draw of the drops.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_LINK_BENCH_ROUNDS=3 ORVANE_LINK_BENCH_DROPS=2 ORVANE_LINK_BENCH_STOPS=2 ORVANE_LINK_BENCH_SOAK_ROUNDS=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node bench/support/build-page-script.mjs bench/support/link-page.ts "$tmp/link-page.js"
ORVANE_LINK_PAGE="$tmp/link-page.js" desktop_figures link-figures 300000
ORVANE_BENCH_OUT="$tmp/figures" quietly bash -c "cd web && npx vitest run -c vitest.service.config.ts dictation/link-figures"
cat "$tmp/figures"
