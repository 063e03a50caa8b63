#!/usr/bin/env bash
# The self-update: the signature check of a 100 MB archive against BLAKE2b's own speed, and the
# swap from a verified archive to `current` switched.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_UPDATER_BENCH_MB=2 ORVANE_UPDATER_BENCH_SWAP_MB=1
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_updater_bench >/dev/null
bench="$build/bench/orvane_updater_bench"
"$bench" signature "${ORVANE_UPDATER_BENCH_MB:-100}"
"$bench" swap "${ORVANE_UPDATER_BENCH_SWAP_MB:-30}"
