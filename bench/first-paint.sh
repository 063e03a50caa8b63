#!/usr/bin/env bash
# Brotli bytes (quality 11, as the asset table stores them) of the JavaScript each window loads
# before its first paint, from the web build that `make bench` has just made.
set -euo pipefail
cd "$(dirname "$0")/.."
node web/tools/first-paint.mjs web/dist
