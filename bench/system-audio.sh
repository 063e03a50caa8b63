#!/usr/bin/env bash
# Ducking through IPC against a private PulseAudio (null sink): 100 cycles of apply ("duck") then
# restore from the main page of the real program, p50 and p99 of a cycle.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DUCKING_BENCH_CYCLES=3
desktop_figures ducking-figures 300000
