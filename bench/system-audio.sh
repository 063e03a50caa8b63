#!/usr/bin/env bash
# Ducking through IPC against a private PulseAudio (null sink): 100 cycles of apply ("duck") then
# restore from the main page of the real program, p50 and p99 of a cycle.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
ORVANE_BENCH_OUT="$out" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/ducking-figures --testTimeout=300000 --hookTimeout=300000 >/dev/null"
cat "$out"
