#!/usr/bin/env bash
# The SpeechMike listener on the fake HID facility in real time: the delay from a report to its
# `speechmike-input` event with 1 and 3 collections (bound: one cycle, k × 30 ms), and the
# listener's CPU while scanning and while connected.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_SPEECHMIKE_BENCH_REPORTS=3 ORVANE_SPEECHMIKE_BENCH_SECONDS=1
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_speechmike_bench >/dev/null
bench="$build/bench/orvane_speechmike_bench"
"$bench" latency 1 "${ORVANE_SPEECHMIKE_BENCH_REPORTS:-100}"
"$bench" latency 3 "${ORVANE_SPEECHMIKE_BENCH_REPORTS:-100}"
"$bench" cpu scanning "${ORVANE_SPEECHMIKE_BENCH_SECONDS:-10}"
"$bench" cpu connected "${ORVANE_SPEECHMIKE_BENCH_SECONDS:-10}"
