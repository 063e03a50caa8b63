#!/usr/bin/env bash
# Phone "stop" posted to the local service's mailbox → text in the GTK test window's entry, on a
# private desktop with the program signed in: p50/p95/p99 over 50 rounds
# (ORVANE_REMOTE_BENCH_ROUNDS). The program drains every 300 ms: that is the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_REMOTE_BENCH_ROUNDS=2
desktop_figures remote-control-figures 600000
