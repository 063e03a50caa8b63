#!/usr/bin/env bash
# Starts the application built at $1. A build for the "local" environment (the default) talks
# to service/, which is started here and stopped when the application exits.
set -euo pipefail
bash "$(dirname "$0")/check-display.sh"
if [ "${VITE_APP_ENV:-local}" = local ]; then
  source "$(dirname "$0")/local-service.sh"
  start_local_service
fi
"$1"
