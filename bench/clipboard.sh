#!/usr/bin/env bash
# The clipboard's save before a paste, under Xvfb with xclip as the previous owner: a short
# text and a 5 MB image, median and slowest of ORVANE_CLIPBOARD_BENCH_ROUNDS (20) saves each.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_CLIPBOARD_BENCH_ROUNDS=2
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_clipboard_bench >/dev/null
scripts/harness/with-desktop.sh "$build/bench/orvane_clipboard_bench" "${ORVANE_CLIPBOARD_BENCH_ROUNDS:-20}"
