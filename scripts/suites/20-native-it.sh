#!/usr/bin/env bash
# GoogleTest suites against a real X server and sound server (label linux-it); each test
# starts what it needs itself (Xvfb -displayfd, ...), so they run one at a time.
source "$(dirname "$0")/../lib.sh"
ctest_result -L linux-it
