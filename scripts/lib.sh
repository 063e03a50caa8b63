# Shared helpers of the suite scripts. Source it; do not run it.

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ORVANE_BUILD="${ORVANE_BUILD:-$ORVANE_ROOT/build}"

# ctest_result <ctest args...>: runs ctest in the build tree and prints "RESULT passed failed".
ctest_result() {
  local out
  out=$(mktemp)
  (cd "$ORVANE_BUILD" && ctest --output-on-failure "$@") 2>&1 | tee "$out"
  local line total failed
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1)
  if [ -z "$line" ]; then
    if grep -q 'No tests were found' "$out"; then echo "RESULT 0 0"; else echo "RESULT 0 1"; fi
    rm -f "$out"
    return
  fi
  rm -f "$out"
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  echo "RESULT $((total - failed)) $failed"
}

# vitest_result <dir> <vitest args...>: runs vitest in dir and prints "RESULT passed failed".
# With ORVANE_RERUN_FAILED=N, up to N files that failed are run once more on their own, and the
# second run's results count for them; each failure that passed then is named on a "FLAKY" line.
# (Options are then passed as --name=value, so that they can be told from the filters.)
vitest_result() {
  local dir=$1; shift
  local json out json2 out2 files=() options=() arg
  json=$(mktemp --suffix=.json)
  out=$(mktemp)
  (cd "$dir" && npx vitest run --reporter=default --reporter=json --outputFile="$json" "$@") 2>&1 | tee "$out"
  if [ "${ORVANE_RERUN_FAILED:-0}" -gt 0 ]; then
    mapfile -t files < <(node -e '
      let r; try { r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); } catch { process.exit(0); }
      for (const s of r.testResults || []) if (s.status === "failed") console.log(require("path").relative(process.argv[2], s.name));
    ' "$json" "$dir")
  fi
  if [ "${#files[@]}" -gt 0 ] && [ "${#files[@]}" -le "${ORVANE_RERUN_FAILED:-0}" ]; then
    # The same options, the failed files in place of the filters.
    for arg in "$@"; do [[ "$arg" == -* ]] && options+=("$arg"); done
    json2=$(mktemp --suffix=.json)
    out2=$(mktemp)
    echo "=== once more: ${files[*]}"
    (cd "$dir" && npx vitest run --reporter=default --reporter=json --outputFile="$json2" "${options[@]}" "${files[@]}") 2>&1 | tee "$out2"
    node "$ORVANE_ROOT/scripts/vitest-result.cjs" "$dir" "$json" "$out" "$json2" "$out2"
    rm -f "$json2" "$out2"
  else
    node "$ORVANE_ROOT/scripts/vitest-result.cjs" "$dir" "$json" "$out"
  fi
  rm -f "$json" "$out"
}

# sanitized_gtest <build dir> <target> <cmake args...>: configures a build tree of its own with
# the given arguments, builds one GoogleTest target and runs it (environment from the caller's
# *SAN_OPTIONS), printing "RESULT passed failed". A sanitizer report aborts the run, so every
# test not recorded as passed counts as failed.
sanitized_gtest() {
  local build=$1 target=$2; shift 2
  local json
  json=$(mktemp --suffix=.json)
  if cmake -S "$ORVANE_ROOT" -B "$build" -G Ninja "$@" ${CMAKE_FLAGS:-} >/dev/null &&
     cmake --build "$build" --target "$target" -j "$(nproc)"; then
    "$build/tests/native/$target" --gtest_brief=1 --gtest_output="json:$json"
  fi
  node -e '
    const fs = require("fs");
    let r; try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch { console.log("RESULT 0 1"); process.exit(0); }
    const failed = r.failures + r.errors;
    console.log(`RESULT ${r.tests - failed} ${failed}`);
  ' "$json"
  rm -f "$json"
}

# check_result <name> <command...>: one check that passes or fails as a whole.
check_result() {
  local name=$1; shift
  if "$@"; then echo "check $name: ok"; return 0; fi
  echo "check $name: FAILED"; return 1
}
