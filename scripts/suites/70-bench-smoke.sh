#!/usr/bin/env bash
# Every benchmark of bench/ in its smoke mode (ORVANE_BENCH_SMOKE=1: two or three rounds, no
# figure asserted), so that a benchmark that no longer runs fails here; a new bench/*.sh is
# picked up as it lands. The bench programs are built in the main tree (ORVANE_BENCH only adds
# their targets), whose setting is put back afterwards. Each benchmark has 10 minutes.
source "$(dirname "$0")/../lib.sh"
cd "$ORVANE_ROOT" || exit 1

cache="$ORVANE_BUILD/CMakeCache.txt"
before=$(sed -n 's/^ORVANE_BENCH:BOOL=//p' "$cache" 2>/dev/null)
configure() {
  # shellcheck disable=SC2086 # CMAKE_FLAGS holds several flags.
  cmake -S "$ORVANE_ROOT" -B "$ORVANE_BUILD" -DORVANE_BENCH="$1" ${CMAKE_FLAGS:-} >/dev/null
}
trap 'configure "${before:-OFF}"' EXIT

pass=0 fail=0
if ! configure ON || ! cmake --build "$ORVANE_BUILD" -j "${JOBS:-$(nproc)}" >/dev/null; then
  echo "FAILED bench smoke: the bench programs do not build"
  echo "RESULT 0 1"
  exit 0
fi

log=$(mktemp)
for bench in bench/*.sh; do
  name=$(basename "$bench" .sh)
  start=$(date +%s)
  if ORVANE_BENCH_SMOKE=1 ORVANE_BUILD="$ORVANE_BUILD" timeout --kill-after=10 600 bash "$bench" >"$log" 2>&1; then
    echo "bench $name: runs ($(( $(date +%s) - start )) s)"
    pass=$((pass + 1))
  else
    echo "=== bench $name"
    cat "$log"
    echo "FAILED bench $name ($(( $(date +%s) - start )) s)"
    fail=$((fail + 1))
  fi
done
rm -f "$log"
echo "RESULT $pass $fail"
