#!/usr/bin/env bash
# lane: heavy
# The native unit tests over the fakes, built only here: with the address and undefined-behaviour
# sanitizers, in a build tree of their own (unoptimised, line tables only). The small fixture
# site stands in for the web build, whose compression would cost minutes and which no unit test
# reads.
source "$(dirname "$0")/../lib.sh"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
sanitized_gtest "$ORVANE_ROOT/build-asan" orvane_unit_tests -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DORVANE_SANITIZE=address,undefined -DORVANE_UNIT_TESTS=ON \
  -DORVANE_WEB_DIST="$ORVANE_ROOT/tests/native/fixtures/web"
