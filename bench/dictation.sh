#!/usr/bin/env bash
# Push-to-talk dictations into the GTK test window's entry, on a private desktop with the test
# microphone and the local service (instant scripted transcripts, anonymous session): 50 presses
# of 0.6 s (ORVANE_DICTATION_BENCH_ROUNDS) with 5 each of 1, 2 and 5 s among them
# (ORVANE_DICTATION_BENCH_LONG_ROUNDS). Key-down to the microphone open and to the first chunk
# sent, key-up to the page's stop and to the text in the entry, each split by the page's stage
# marks; the audio the service kept beside each press's length; the presses that gave no text.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DICTATION_BENCH_ROUNDS=2 ORVANE_DICTATION_BENCH_LONG_ROUNDS=0
desktop_figures dictation-figures 1800000
