#!/usr/bin/env bash
# The real program under Xvfb and openbox, driven through WebKitWebDriver: start to the first
# answered command of the main page, memory with the three windows (PSS of every process of
# the program, WebKit's included), and the round trip of a command over 1,000 calls.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
ORVANE_BENCH_OUT="$out" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/figures --testTimeout=300000 --hookTimeout=300000 >/dev/null"
cat "$out"
