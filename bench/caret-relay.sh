#!/usr/bin/env bash
# Caret relays per minute of the signed-in program with its account room open, on a
# private desktop with the GTK test window's entry focused: with no phone, with a phone in the
# room that never asks, and with a phone asking every 2 s (ORVANE_CARET_BENCH_SECONDS per phase,
# 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_CARET_BENCH_SECONDS=2
desktop_figures caret-relay-figures 900000
