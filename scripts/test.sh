#!/usr/bin/env bash
# Runs every suite in scripts/suites/ in name order and ends with one line "N passed, N failed".
# A suite is a script whose last output line is "RESULT <passed> <failed>"; a suite that ends
# without that line, or exits non-zero with nothing failed, counts as one failure.
# ORVANE_SUITES=pattern runs only the suites whose file name matches the pattern.
set -uo pipefail
cd "$(dirname "$0")/.."

total_pass=0
total_fail=0
summary=()
for suite in scripts/suites/*.sh; do
  name=$(basename "$suite" .sh)
  if [ -n "${ORVANE_SUITES:-}" ] && [[ ! "$name" =~ ${ORVANE_SUITES} ]]; then continue; fi
  echo "=== suite $name"
  log=$(mktemp)
  start=$(date +%s)
  bash "$suite" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  result=$(grep -E '^RESULT [0-9]+ [0-9]+$' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$result" ]; then
    pass=0; fail=1
  else
    read -r _ pass fail <<<"$result"
    if [ "$rc" -ne 0 ] && [ "$fail" -eq 0 ]; then fail=1; fi
  fi
  total_pass=$((total_pass + pass))
  total_fail=$((total_fail + fail))
  summary+=("$(printf '%-28s %5d passed %5d failed %5ds' "$name" "$pass" "$fail" $(( $(date +%s) - start )))")
done

echo
printf '%s\n' "${summary[@]}"
echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
