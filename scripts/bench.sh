#!/usr/bin/env bash
# Runs every benchmark in bench/ and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
for b in bench/*.sh; do
  echo "=== bench $(basename "$b" .sh)"
  bash "$b"
done
