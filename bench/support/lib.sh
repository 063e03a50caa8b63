# Shared helpers of the benchmark scripts. Source it; do not run it.
#
# Smoke mode: with ORVANE_BENCH_SMOKE=1 in the environment a benchmark runs two or three rounds
# of each measure and asserts no figure; it exits non-zero only when it cannot run (CI runs every
# bench/*.sh so, suite 70-bench-smoke). Each script names its round knobs with `smoke`.

# smoke VAR=value...: in smoke mode, exports each variable the caller has not set itself.
smoke() {
  [ "${ORVANE_BENCH_SMOKE:-}" = 1 ] || return 0
  local assignment name
  for assignment in "$@"; do
    name=${assignment%%=*}
    [ -n "${!name:-}" ] || export "$assignment"
  done
}

# quietly <command...>: runs the command with its output kept aside, shown only when it fails.
quietly() {
  local log rc=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$rc"
}

# callgrind_count <binary> <scenario> [args...]: runs the scenario under callgrind (counting
# only what the program marks) and prints "<instructions> <what the program printed>".
callgrind_count() {
  local binary=$1 scenario=$2
  shift 2
  local profile printed
  profile=$(mktemp)
  printed=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$profile" \
              "$binary" "$scenario" "$@" 2>/dev/null)
  echo "$(sed -n 's/^summary: //p' "$profile") $printed"
  rm -f "$profile"
}

# desktop_figures <desktop test> <test timeout ms>: builds the program and the GTK test window,
# runs the figures test tests/e2e/desktop/<desktop test> on a private desktop and prints the
# figures it wrote to ORVANE_BENCH_OUT; its log only when it fails.
desktop_figures() {
  local test=$1 timeout=$2 figures rc=0
  cmake --build "${ORVANE_BUILD:-build}" --target vantrel-orvane orvane-test-window >/dev/null
  figures=$(mktemp)
  ORVANE_BENCH_OUT="$figures" quietly scripts/harness/with-desktop.sh bash -c \
    "cd tests/e2e && npx vitest run desktop/$test --testTimeout=$timeout --hookTimeout=300000" || rc=$?
  cat "$figures"
  rm -f "$figures"
  return "$rc"
}
