#!/usr/bin/env bash
# The history page in Chromium on the built web edition (web/dist, `make bench` builds it), with
# the local service in test mode: from the click on the activities tab to the frame that shows
# the records, with 20 records and with none (ORVANE_HISTORY_BENCH_ROUNDS loads each, 7 by
# default).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_HISTORY_BENCH_ROUNDS=2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd tests/e2e && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run browser/history-figures >"$tmp/log" 2>&1) ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
