#!/usr/bin/env bash
# Runs every suite in scripts/suites/ and ends with one line "N passed, N failed".
# A suite is a script whose last output line is "RESULT <passed> <failed>"; a suite that ends
# without that line, or exits non-zero with nothing failed, counts as one failure.
# ORVANE_SUITES=pattern runs only the suites whose file name matches the pattern.
#
# Suites marked "# lane: heavy" (their own sanitizer or fuzz build, then CPU-bound runs, and
# clang-tidy) go one after another in a background lane at low priority, while the others run in
# name order in the foreground: on a small machine the waiting of the desktop and browser suites
# overlaps the compiling, and the low priority keeps their time-outs honest. Every suite already has its own
# build tree, X display, bus and ports. ORVANE_TEST_LANES=1 runs everything in one lane.
set -uo pipefail
cd "$(dirname "$0")/.."

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# run_suite <script>: runs one suite with its output kept, then prints that output whole (so two
# lanes never interleave their lines) and records "<pass> <fail> <seconds>".
run_suite() {
  local suite=$1 name log start rc result pass fail
  name=$(basename "$suite" .sh)
  log="$results/$name.log"
  start=$(date +%s)
  bash "$suite" >"$log" 2>&1
  rc=$?
  result=$(grep -E '^RESULT [0-9]+ [0-9]+$' "$log" | tail -n 1)
  if [ -z "$result" ]; then
    pass=0; fail=1
  else
    read -r _ pass fail <<<"$result"
    if [ "$rc" -ne 0 ] && [ "$fail" -eq 0 ]; then fail=1; fi
  fi
  { echo "=== suite $name"; cat "$log"; } | flock "$results" cat
  echo "$pass $fail $(( $(date +%s) - start ))" >"$results/$name.result"
}

selected=()
heavy=()
light=()
for suite in scripts/suites/*.sh; do
  name=$(basename "$suite" .sh)
  if [ -n "${ORVANE_SUITES:-}" ] && [[ ! "$name" =~ ${ORVANE_SUITES} ]]; then continue; fi
  selected+=("$suite")
  if [ "${ORVANE_TEST_LANES:-2}" != 1 ] && grep -q '^# lane: heavy$' "$suite"; then
    heavy+=("$suite")
  else
    light+=("$suite")
  fi
done

lane_pid=
if [ "${#heavy[@]}" -gt 0 ]; then
  (
    renice -n 10 -p "$BASHPID" >/dev/null 2>&1 || true
    for suite in "${heavy[@]}"; do run_suite "$suite"; done
  ) &
  lane_pid=$!
fi
for suite in "${light[@]}"; do run_suite "$suite"; done
[ -n "$lane_pid" ] && wait "$lane_pid"

total_pass=0
total_fail=0
echo
for suite in "${selected[@]}"; do
  name=$(basename "$suite" .sh)
  if [ -f "$results/$name.result" ]; then
    read -r pass fail secs <"$results/$name.result"
  else
    pass=0; fail=1; secs=0
  fi
  total_pass=$((total_pass + pass))
  total_fail=$((total_fail + fail))
  printf '%-28s %5d passed %5d failed %5ds\n' "$name" "$pass" "$fail" "$secs"
done
# The failures, and those that passed when run again, named once more at the end, where a short
# tail of the output still shows them.
cat "$results"/*.log 2>/dev/null | grep -a -E '^(FAILED|FLAKY) ' | head -n 20
echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
