#!/usr/bin/env bash
# The teleconsultation capture of the real program against a private PulseAudio: from a tone
# starting on the default output to the first chunk that holds it, and a 60 s mixed capture
# (ORVANE_MIXED_SECONDS) with its chunks beside the expected count and the blocks reported lost.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
ORVANE_BENCH_OUT="$out" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/computer-sound-figures --testTimeout=300000 --hookTimeout=300000 >/dev/null"
cat "$out"
