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
vitest_result() {
  local dir=$1; shift
  local json out
  json=$(mktemp --suffix=.json)
  out=$(mktemp)
  (cd "$dir" && npx vitest run --reporter=default --reporter=json --outputFile="$json" "$@") 2>&1 | tee "$out"
  node -e '
    const fs = require("fs");
    let r; try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch { console.log("RESULT 0 1"); process.exit(0); }
    // A file that fails outside its tests (import, set-up hook) has none failed, only skipped.
    const failedSuites = (r.testResults || []).filter((s) => s.status === "failed" && !(s.assertionResults || []).some((a) => a.status === "failed")).length;
    // One line per failure, for the summary at the end of the whole run.
    const firstLine = (m) => String(m || "").split("\n").find((l) => l.trim()) || "";
    const printed = fs.readFileSync(process.argv[3], "utf8").replace(/\x1b\[[0-9;]*m/g, "").split("\n");
    for (const s of r.testResults || []) {
      const file = require("path").relative(process.argv[2], s.name);
      const tests = (s.assertionResults || []).filter((a) => a.status === "failed");
      for (const a of tests) console.log(`FAILED ${file} > ${a.title}: ${firstLine(a.failureMessages && a.failureMessages[0])}`.slice(0, 240));
      if (s.status !== "failed" || tests.length) continue;
      // An error of a hook is only in the printed output, under the "FAIL" line of its file.
      const at = printed.findIndex((l) => l.includes(`FAIL  ${file}`) || l.includes(`FAIL ${file}`));
      const error = at < 0 ? "" : (printed.slice(at + 1, at + 4).find((l) => /^\w*Error\b/.test(l)) || "");
      console.log(`FAILED ${file}: ${firstLine(s.message) || error}`.slice(0, 240));
    }
    console.log(`RESULT ${r.numPassedTests} ${r.numFailedTests + failedSuites}`);
  ' "$json" "$dir" "$out"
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
