#!/usr/bin/env bash
# The assistant's text finishing, in the web client under Vitest: the client's own cost of
# `finishDictationText` in assistant mode against an engine that answers at once (p50/p99).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_ASSISTANT_BENCH_ROUNDS=3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd web && ORVANE_BENCH_OUT="$tmp/figures" npx vitest run dictation/finishing-figures >"$tmp/log" 2>&1) ||
  { cat "$tmp/log" >&2; exit 1; }
cat "$tmp/figures"
