#!/usr/bin/env bash
# The local service: typecheck, format, and its contract tests (HTTP families, the dictation
# socket step by step, the test controls, the process itself).
source "$(dirname "$0")/../lib.sh"
cd "$ORVANE_ROOT/service"
pass=0 fail=0
for check in typecheck format:check; do
  if check_result "$check" npm run --silent "$check"; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
done
log=$(mktemp)
vitest_result "$ORVANE_ROOT/service" >"$log"
grep -v '^RESULT ' "$log"
read -r _ p f < <(tail -n 1 "$log")
rm -f "$log"
echo "RESULT $((pass + p)) $((fail + f))"
