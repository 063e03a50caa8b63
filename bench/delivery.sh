#!/usr/bin/env bash
# Text delivery into the GTK test window on a private desktop (Xvfb, openbox, D-Bus): chord to
# receipt and call to answer of inject_text over 200 pastes (p50, p99), and the rate of typing
# 1,000 French characters with the us and fr layouts.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/support/lib.sh
smoke ORVANE_DELIVERY_BENCH_PASTES=3
build="${ORVANE_BUILD:-build}"
cmake --build "$build" --target orvane_delivery_bench orvane-test-window >/dev/null
bench="$build/bench/orvane_delivery_bench"
window="$build/tests/test_window/orvane-test-window"
# The private desktop hides GTK fields from the accessibility bus; the test window must show them.
scripts/harness/with-desktop.sh env NO_AT_BRIDGE=0 bash -c "
  '$bench' '$window' paste ${ORVANE_DELIVERY_BENCH_PASTES:-200}
  '$bench' '$window' type us
  '$bench' '$window' type fr"
