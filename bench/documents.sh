#!/usr/bin/env bash
# Documents. In Node: `diffWords` at the token limit and just above it (the sentence path) and
# `renderDiffHtml` of 20 edits on a 5,000-word document (wall time). The real program under Xvfb
# through WebKitWebDriver, with the local service in test mode: the last keystroke typed into an
# open document to its record stored, in the local store (anonymous) and at the service (signed
# in), 20 saves each (ORVANE_DOCUMENT_BENCH_ROUNDS); a key typed at the end of a 5,000-word
# document to the frame that shows it (ORVANE_DOCUMENT_BENCH_KEYS, 100 keys 100 ms apart).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target vantrel-orvane >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd web && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run workspace/editor/diff-figures >"$tmp/log" 2>&1) ||
  { cat "$tmp/log" >&2; exit 1; }
ORVANE_BENCH_OUT="$tmp/figures" scripts/harness/with-desktop.sh bash -c \
  "cd tests/e2e && npx vitest run desktop/document-figures --testTimeout=600000 --hookTimeout=300000 >'$tmp/log' 2>&1" ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
