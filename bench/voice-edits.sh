#!/usr/bin/env bash
# Voice edits: isEditInstruction per call on 2,000-character texts (Node, the web build's
# settings); then, in the real program under Xvfb with the test microphone, the local service
# (instant scripted transcripts and edits) and the GTK test window: push-to-talk key-up to the
# preview mapped, and the confirm key to the edited text in the entry, p50/p99 over 20 cycles
# (ORVANE_VOICE_EDIT_BENCH_ROUNDS).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_VOICE_EDIT_BENCH_ROUNDS=2 ORVANE_INSTRUCTION_BENCH_ROUNDS=3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node bench/support/build-page-script.mjs bench/support/instruction-bench.ts "$tmp/instruction-bench.js"
node "$tmp/instruction-bench.js"
desktop_figures voice-edit-figures 1800000
