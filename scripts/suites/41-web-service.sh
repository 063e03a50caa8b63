#!/usr/bin/env bash
# Client suites of the web UI against the local service (started in test mode by their global
# setup on a free port, with a temporary data directory).
source "$(dirname "$0")/../lib.sh"
vitest_result "$ORVANE_ROOT/web" -c vitest.service.config.ts
