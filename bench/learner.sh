#!/usr/bin/env bash
# The correction learner's comparison in Node: `extractCorrections` per call on two texts of
# 2,000 characters (one word corrected, every drug name corrected, a text without sentence ends,
# two texts with nothing in common); p50 and p99 of 500 calls after a warm-up of 50.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_LEARNER_BENCH_RUNS=3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd web && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run deep-text/learner/learner-figures >"$tmp/log" 2>&1) ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
