#!/usr/bin/env bash
# Starts the application built at $1.
set -euo pipefail
exec "$1"
