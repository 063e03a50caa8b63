#!/usr/bin/env bash
# lane: heavy
# libFuzzer targets (request paths, IPC arguments, the edit locator and plan, the SpeechMike report path), built with clang in a build tree of their
# own and run for a bounded time each from the committed seeds. A crash or a leak fails.
source "$(dirname "$0")/../lib.sh"
build="$ORVANE_ROOT/build-fuzz"
seconds="${ORVANE_FUZZ_SECONDS:-30}"
targets=(fuzz_request_path fuzz_command_args fuzz_edit_plan fuzz_speechmike_report)
if ! CC=clang CXX=clang++ cmake -S "$ORVANE_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF ${CMAKE_FLAGS:-} >/dev/null ||
   ! cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"; then
  echo "RESULT 0 ${#targets[@]}"
  exit 0
fi
pass=0 fail=0
for target in "${targets[@]}"; do
  corpus=$(mktemp -d)
  artifacts=$(mktemp -d)
  seeds="$ORVANE_ROOT/tests/fuzz/corpus/${target#fuzz_}"
  (cd "$artifacts" && "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 "$corpus" "$seeds" >"$artifacts/log" 2>&1)
  rc=$?
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$artifacts/log"
  if [ "$rc" -eq 0 ]; then
    echo "check $target: ok"; pass=$((pass + 1))
    rm -rf "$artifacts"
  else
    tail -n 40 "$artifacts/log"
    echo "check $target: FAILED (exit $rc; crash input and log in $artifacts)"; fail=$((fail + 1))
  fi
  rm -rf "$corpus"
done
echo "RESULT $pass $fail"
