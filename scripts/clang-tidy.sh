#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy, every finding an error) over the C++ sources of src/ that
# git tracks, or over the files named, with the compile commands of a native build, <jobs> files
# at a time. Prints the findings of each file that has any, a line "FAILED clang-tidy <file>" for
# it, and last "clang-tidy: <clean> clean, <failed> with findings"; exits non-zero on a finding.
# Usage: scripts/clang-tidy.sh <build dir> <jobs> [file...]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1 jobs=$2
shift 2
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy: no $build/compile_commands.json (build the native tree first)" >&2
  exit 2
fi
if [ "$#" -eq 0 ]; then mapfile -t files < <(git ls-files 'src/*.cpp'); else files=("$@"); fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
# One file: its findings printed whole (never interleaved with another's), its verdict recorded.
check_one() {
  local build=$1 results=$2 file=$3 out
  if out=$(clang-tidy -p "$build" --quiet "$file" 2>&1); then
    touch "$results/ok.${file//\//_}"
  else
    { printf '%s\n' "$out"; echo "FAILED clang-tidy $file"; } | flock "$results" cat
  fi
}
export -f check_one
printf '%s\0' "${files[@]}" | xargs -0 -r -n 1 -P "$jobs" bash -c 'check_one "$@"' _ "$build" "$results"

clean=$(find "$results" -name 'ok.*' | wc -l)
failed=$((${#files[@]} - clean))
echo "clang-tidy: $clean clean, $failed with findings"
[ "$failed" -eq 0 ]
