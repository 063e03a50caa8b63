#!/usr/bin/env bash
# The web edition in Debian's chromium (playwright-core): routes, layout, theme, icons and
# screenshots of the built bundle (web/dist), served as the desktop shell serves it.
source "$(dirname "$0")/../lib.sh"
vitest_result "$ORVANE_ROOT/tests/e2e" browser
