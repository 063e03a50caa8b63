#!/usr/bin/env bash
# Vitest suites of the web UI (jsdom).
source "$(dirname "$0")/../lib.sh"
vitest_result "$ORVANE_ROOT/web"
