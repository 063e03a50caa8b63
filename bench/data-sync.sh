#!/usr/bin/env bash
# The data-synchronisation link, in the real program under Xvfb driven through WebKitWebDriver,
# signed in against the local service in test mode: the service closing the account's data
# socket (1012) to the link open again (ORVANE_DATA_SYNC_BENCH_CLOSES, 10); bursts of 1,000
# `activity.updated` frames for the open document (ORVANE_DATA_SYNC_BENCH_BURSTS, 3): the page's
# time in the socket's handler, the first frame to the frame painted after the last, and the
# activities lost (goal 0).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DATA_SYNC_BENCH_CLOSES=2 ORVANE_DATA_SYNC_BENCH_BURSTS=2
desktop_figures data-sync-figures 600000
