#!/usr/bin/env bash
# The data-synchronisation link, in the real program under Xvfb driven through WebKitWebDriver,
# signed in against the local service in test mode: the service closing the account's data
# socket (1012) to the link open again (ORVANE_DATA_SYNC_BENCH_CLOSES, 10); bursts of 1,000
# `activity.updated` frames for the open document (ORVANE_DATA_SYNC_BENCH_BURSTS, 3): the page's
# time in the socket's handler, the first frame to the frame painted after the last, and the
# activities lost (goal 0).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target vantrel-orvane >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ORVANE_BENCH_OUT="$tmp/figures" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/data-sync-figures --testTimeout=600000 --hookTimeout=300000 >'$tmp/log' 2>&1" ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
