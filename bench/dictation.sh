#!/usr/bin/env bash
# Key-up to text in the GTK test window's entry, on a private desktop with the test microphone
# and the local service (instant scripted transcripts, anonymous session): p50/p95/p99 over 200
# push-to-talk dictations of 1 s (ORVANE_DICTATION_BENCH_ROUNDS), split by the page's stage
# marks, and key-down to the first chunk sent.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target vantrel-orvane orvane-test-window >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ORVANE_BENCH_OUT="$tmp/figures" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/dictation-figures --testTimeout=1800000 --hookTimeout=300000 >'$tmp/log' 2>&1" ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
