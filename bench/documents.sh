#!/usr/bin/env bash
# Documents. In Node: `diffWords` at the token limit and just above it (the sentence path) and
# `renderDiffHtml` of 20 edits on a 5,000-word document (wall time; ORVANE_DIFF_BENCH_RUNS, 500
# and 100). The real program under Xvfb through WebKitWebDriver, with the local service in test
# mode: the last keystroke typed into an open document to its record stored, in the local store
# (anonymous) and at the service (signed in), 20 saves each (ORVANE_DOCUMENT_BENCH_ROUNDS); a key
# typed at the end of a 5,000-word document to the frame that shows it
# (ORVANE_DOCUMENT_BENCH_KEYS, 100 keys 100 ms apart).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DIFF_BENCH_RUNS=3 ORVANE_DOCUMENT_BENCH_ROUNDS=2 ORVANE_DOCUMENT_BENCH_KEYS=3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ORVANE_BENCH_OUT="$tmp/figures" quietly bash -c "cd web && npx vitest run workspace/editor/diff-figures"
cat "$tmp/figures"
desktop_figures document-figures 600000
