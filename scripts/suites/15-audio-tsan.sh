#!/usr/bin/env bash
# The capture tests (microphone thread, emitter, commands over the fake audio input) built
# with the thread sanitizer in a build tree of their own; only their target is built.
source "$(dirname "$0")/../lib.sh"
build="$ORVANE_ROOT/build-tsan"
json=$(mktemp --suffix=.json)
if cmake -S "$ORVANE_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=thread \
     ${CMAKE_FLAGS:-} >/dev/null &&
   cmake --build "$build" --target orvane_audio_tests -j "$(nproc)"; then
  # A report aborts the run, so every test not recorded as passed counts as failed.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$build/tests/native/orvane_audio_tests" --gtest_output="json:$json"
fi
node -e '
  const fs = require("fs");
  let r; try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch { console.log("RESULT 0 1"); process.exit(0); }
  const failed = r.failures + r.errors;
  console.log(`RESULT ${r.tests - failed} ${failed}`);
' "$json"
rm -f "$json"
