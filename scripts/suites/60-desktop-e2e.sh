#!/usr/bin/env bash
# The real program driven through WebKitWebDriver, inside a private desktop.
source "$(dirname "$0")/../lib.sh"
"$ORVANE_ROOT/scripts/harness/with-desktop.sh" bash -c "source '$ORVANE_ROOT/scripts/lib.sh';
  vitest_result '$ORVANE_ROOT/tests/e2e' desktop --no-file-parallelism --testTimeout=120000 --hookTimeout=180000"
