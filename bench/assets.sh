#!/usr/bin/env bash
# Asset lookup plus Brotli decode, as callgrind instruction counts (repeatable whatever the
# load of the machine): the page by find_asset + asset_bytes, the page as the scheme handler
# serves it (with its policy), and the largest script.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_asset_bench >/dev/null
source bench/support/lib.sh
for scenario in lookup request bundle; do
  read -r instructions bytes < <(callgrind_count "$build/bench/orvane_asset_bench" "$scenario")
  printf '%-8s %12s instructions  %9s bytes\n' "$scenario" "$instructions" "$bytes"
done
