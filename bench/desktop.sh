#!/usr/bin/env bash
# The real program under Xvfb and openbox, driven through WebKitWebDriver, beside the floor
# (bench/floor.cpp): start to the first answered command of the main page, the round trip of a
# command, and memory (PSS of every process of the program, WebKit's included) at rest and after
# a scripted half-day with 50 and 100 dictations, with the engine compositing and without.
# ORVANE_BENCH_SMOKE=1: one run of each, a few dictations, no figure held to its goal.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
cmake --build "${ORVANE_BUILD:-build}" --target orvane_floor >/dev/null
desktop_figures figures 300000
