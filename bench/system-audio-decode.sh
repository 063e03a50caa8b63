#!/usr/bin/env bash
# Reading the computer's sound: the instructions to decode one second of 48 kHz stereo in 10 ms
# fragments into mono, for each declared sample kind and layout (callgrind, repeatable under any
# load).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_system_audio_bench >/dev/null
source bench/support/lib.sh
for kind in F32 I16 I32; do
  for layout in interleaved planar; do
    read -r instructions samples < <(callgrind_count "$build/bench/orvane_system_audio_bench" decode "$kind" "$layout")
    printf '%-4s %-12s %12s instructions per second of audio  %6s mono samples\n' "$kind" "$layout" "$instructions" "$samples"
  done
done
