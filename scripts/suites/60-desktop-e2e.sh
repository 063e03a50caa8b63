#!/usr/bin/env bash
# The real program driven through WebKitWebDriver, inside a private desktop. A file that fails
# (three at most) runs once more on its own: these tests wait on a real desktop, a real engine
# and real time, and a loaded machine can make one miss its time once; the miss is still named.
source "$(dirname "$0")/../lib.sh"
"$ORVANE_ROOT/scripts/harness/with-desktop.sh" bash -c "source '$ORVANE_ROOT/scripts/lib.sh';
  ORVANE_RERUN_FAILED=3 vitest_result '$ORVANE_ROOT/tests/e2e' desktop --no-file-parallelism --testTimeout=120000 --hookTimeout=180000"
