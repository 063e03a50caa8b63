#!/usr/bin/env bash
# Key-up to text in the GTK test window's entry, on a private desktop with the test microphone
# and the local service (instant scripted transcripts, anonymous session): p50/p95/p99 over 200
# push-to-talk dictations of 1 s (ORVANE_DICTATION_BENCH_ROUNDS), split by the page's stage
# marks, and key-down to the first chunk sent.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DICTATION_BENCH_ROUNDS=2 ORVANE_DICTATION_BENCH_LONG_ROUNDS=0
desktop_figures dictation-figures 1800000
