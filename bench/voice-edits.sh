#!/usr/bin/env bash
# Voice edits: isEditInstruction per call on 2,000-character texts (Node, the web build's
# settings); then, in the real program under Xvfb with the test microphone, the local service
# (instant scripted transcripts and edits) and the GTK test window: push-to-talk key-up to the
# preview mapped, and the confirm key to the edited text in the entry, p50/p99 over 20 cycles
# (ORVANE_VOICE_EDIT_BENCH_ROUNDS).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node bench/support/build-page-script.mjs bench/support/instruction-bench.ts "$tmp/instruction-bench.js"
node "$tmp/instruction-bench.js"
cmake --build "$build" --target vantrel-orvane orvane-test-window >/dev/null
ORVANE_BENCH_OUT="$tmp/figures" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/voice-edit-figures --testTimeout=1800000 --hookTimeout=300000 >'$tmp/log' 2>&1" ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
