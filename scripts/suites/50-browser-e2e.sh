#!/usr/bin/env bash
# The web edition in Debian's chromium (playwright-core): routes, layout, theme, icons and
# screenshots of the built bundle (web/dist), served as the desktop shell serves it. The day-one
# audit (ui-audit.test.ts) is a suite of its own, 55-ui-audit.
source "$(dirname "$0")/../lib.sh"
vitest_result "$ORVANE_ROOT/tests/e2e" browser --exclude browser/ui-audit.test.ts
