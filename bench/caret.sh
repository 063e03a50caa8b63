#!/usr/bin/env bash
# read_caret_window over AT-SPI on the GTK test window's text view holding 20,000 characters,
# on a private desktop (Xvfb, openbox, D-Bus): p50 and p99 of 200 reads (the phone reads every
# 400 ms).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_CARET_BENCH_READS=3
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_caret_bench orvane-test-window >/dev/null
bench="$build/bench/orvane_caret_bench"
window="$build/tests/test_window/orvane-test-window"
# The private desktop hides GTK fields from the accessibility bus; the test window must show them.
scripts/harness/with-desktop.sh env NO_AT_BRIDGE=0 "$bench" "$window" "${ORVANE_CARET_BENCH_READS:-200}"
