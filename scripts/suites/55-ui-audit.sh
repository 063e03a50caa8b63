#!/usr/bin/env bash
# lane: heavy
# The day-one audit of the web UI in Debian's chromium (tests/e2e/browser/ui-audit.test.ts): every
# route, dialog, settings pane, guide step and floating window, signed out and in, in both themes
# at each window size, checked by axe and the page rules; screenshots in
# tests/e2e/artifacts/ui-audit/ (docs/ui.md). CPU-bound (rendering and axe), with its own server
# and service on free ports: it runs in the background lane, beside the other suites.
source "$(dirname "$0")/../lib.sh"
vitest_result "$ORVANE_ROOT/tests/e2e" browser/ui-audit.test.ts
