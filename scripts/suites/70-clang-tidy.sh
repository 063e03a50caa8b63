#!/usr/bin/env bash
# lane: heavy
# clang-tidy over every source file of src/, with the compile commands of the main build, as
# `make lint` runs it (scripts/clang-tidy.sh): one check per file. The whole tree, not the files a
# branch changed: CI checks out main itself, where nothing differs from main.
source "$(dirname "$0")/../lib.sh"
out=$(mktemp)
bash "$ORVANE_ROOT/scripts/clang-tidy.sh" "$ORVANE_BUILD" "${JOBS:-$(nproc)}" 2>&1 | tee "$out"
summary=$(grep -E '^clang-tidy: [0-9]+ clean, [0-9]+ with findings$' "$out" | tail -n 1)
rm -f "$out"
if [ -z "$summary" ]; then
  echo "RESULT 0 1"
else
  read -r _ clean _ failed _ <<<"$summary"
  echo "RESULT $clean $failed"
fi
