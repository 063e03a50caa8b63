#!/usr/bin/env bash
# GoogleTest suites over the fakes.
source "$(dirname "$0")/../lib.sh"
ctest_result -L unit -j "$(nproc)"
