#!/usr/bin/env bash
# Phone "stop" posted to the local service's mailbox → text in the GTK test window's entry, on a
# private desktop with the program signed in: p50/p95/p99 over 50 rounds
# (ORVANE_REMOTE_BENCH_ROUNDS). The program drains every 300 ms: that is the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target vantrel-orvane orvane-test-window >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ORVANE_BENCH_OUT="$tmp/figures" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/remote-control-figures --testTimeout=600000 --hookTimeout=300000 >'$tmp/log' 2>&1" ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
