#!/usr/bin/env bash
# Typecheck, lint and format of the web project.
source "$(dirname "$0")/../lib.sh"
cd "$ORVANE_ROOT/web"
pass=0 fail=0
for check in typecheck lint format:check; do
  if check_result "$check" npm run --silent "$check"; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
done
echo "RESULT $pass $fail"
