# Shared helpers of the benchmark scripts. Source it; do not run it.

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
  local test=$1 timeout=$2 tmp
  cmake --build "${ORVANE_BUILD:-build}" --target vantrel-orvane orvane-test-window >/dev/null
  tmp=$(mktemp -d)
  ORVANE_BENCH_OUT="$tmp/figures" scripts/harness/with-desktop.sh bash -c \
    "cd tests/e2e && npx vitest run desktop/$test --testTimeout=$timeout --hookTimeout=300000 >'$tmp/log' 2>&1" ||
    { cat "$tmp/log" >&2; rm -rf "$tmp"; return 1; }
  cat "$tmp/figures"
  rm -rf "$tmp"
}
