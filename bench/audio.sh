#!/usr/bin/env bash
# The capture pipeline: the emitter's cost for one second of 48 kHz microphone audio, alone
# and mixed with system sound (callgrind instruction counts, repeatable under any load), the
# bytes it sends beside the floor of 16 kHz mono 16-bit audio (32,000 bytes a second), and a
# 60 s real-time capture through the real threads: the delay from the block that completes a
# chunk to the chunk's event, and whether any block was lost.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_audio_bench >/dev/null
source bench/support/lib.sh
smoke ORVANE_AUDIO_BENCH_SECONDS=2
echo "floor: 32000 bytes/s of 16 kHz mono 16-bit PCM"
for scenario in emit-mic emit-mixed; do
  read -r instructions bytes < <(callgrind_count "$build/bench/orvane_audio_bench" "$scenario")
  printf '%-10s %12s instructions per second of audio  %6s payload bytes/s\n' "$scenario" "$instructions" "$bytes"
done
"$build/bench/orvane_audio_bench" latency "${ORVANE_AUDIO_BENCH_SECONDS:-60}"
