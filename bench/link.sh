#!/usr/bin/env bash
# The dictation link. In the desktop application's web view (the real program under Xvfb,
# driven through WebKitWebDriver): the page's time to send one second of audio. Against the
# local service in test mode: a dropped socket to the last resent chunk acknowledged, stop to
# transcript with an instant engine, and a soak of 100 recordings with dropped sockets and
# acknowledgement stalls that counts frames lost and kept twice (goal 0 and 0).
# ORVANE_BENCH_SEED picks another draw of the drops.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node bench/support/build-page-script.mjs bench/support/link-page.ts "$tmp/link-page.js"
ORVANE_BENCH_OUT="$tmp/figures" ORVANE_LINK_PAGE="$tmp/link-page.js" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/link-figures --testTimeout=300000 --hookTimeout=300000 >/dev/null"
(cd web && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run -c vitest.service.config.ts dictation/link-figures >/dev/null)
cat "$tmp/figures"
