#!/usr/bin/env bash
# plan_edits on a 20,000-character French text: 1 and 12 edits, exact and fuzzy needles of 40
# and 400 characters (ORVANE_DEEP_TEXT_BENCH_NEEDLES). Median wall time of 21 plans
# (ORVANE_DEEP_TEXT_BENCH_PLANS), callgrind instructions per plan, and for fuzzy needles
# instructions per cell of the forward alignment (text × needle; the backward pass, trimming and
# edit distance are in the count). A pasted edit waits 250 ms after its paste.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_deep_text_bench >/dev/null
source bench/support/lib.sh
# In smoke mode the 400-character needles, whose fuzzy plans take a minute under callgrind, wait.
smoke ORVANE_DEEP_TEXT_BENCH_PLANS=3 ORVANE_DEEP_TEXT_BENCH_NEEDLES=40
bin="$build/bench/orvane_deep_text_bench"
printf '%-18s %10s %15s %14s\n' scenario median instructions "per cell"
for kind in exact fuzzy; do
  for edits in 1 12; do
    for needle in ${ORVANE_DEEP_TEXT_BENCH_NEEDLES:-40 400}; do
      median=$("$bin" "$kind" "$edits" "$needle" --time "${ORVANE_DEEP_TEXT_BENCH_PLANS:-21}")
      read -r instructions cells < <(callgrind_count "$bin" "$kind" "$edits" "$needle")
      per_cell="-"
      [ "$cells" -gt 0 ] && per_cell=$(awk -v i="$instructions" -v c="$cells" 'BEGIN { printf "%.2f", i / c }')
      printf '%-18s %7s ms %15s %14s\n' "$kind $edits×$needle" "$median" "$instructions" "$per_cell"
    done
  done
done
