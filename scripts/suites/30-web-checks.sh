#!/usr/bin/env bash
# Typecheck, lint (import cycles and layers included), format and first-paint budget (of web/dist,
# built by make test) of the web project; typecheck and lint of the local service.
source "$(dirname "$0")/../lib.sh"
pass=0 fail=0
run_checks() {
  local project=$1; shift
  for check in "$@"; do
    if (cd "$ORVANE_ROOT/$project" && check_result "$project $check" npm run --silent "$check"); then
      pass=$((pass + 1))
    else
      fail=$((fail + 1))
    fi
  done
}
run_checks web typecheck lint format:check budget
run_checks service typecheck lint
echo "RESULT $pass $fail"
