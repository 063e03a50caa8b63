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
