#!/usr/bin/env bash
# The dictation link against the local service in test mode: a dropped socket to the last
# resent chunk acknowledged, stop to transcript with an instant engine, and a soak of 100
# recordings with dropped sockets and acknowledgement stalls that counts frames lost and
# kept twice (goal 0 and 0). ORVANE_BENCH_SEED picks another draw of the drops.
set -euo pipefail
cd "$(dirname "$0")/../web"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
ORVANE_BENCH_OUT="$out" npx vitest run -c vitest.service.config.ts dictation/link-figures >/dev/null
cat "$out"
