#!/usr/bin/env bash
# The real program under Xvfb and openbox, driven through WebKitWebDriver: start to the first
# answered command of the main page, memory with the three windows (PSS of every process of
# the program, WebKit's included), and the round trip of a command over 1,000 calls
# (ORVANE_DESKTOP_BENCH_CALLS); the same beside the floor (bench/floor.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DESKTOP_BENCH_CALLS=3
cmake --build "${ORVANE_BUILD:-build}" --target orvane_floor >/dev/null
desktop_figures figures 300000
