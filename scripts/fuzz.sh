#!/usr/bin/env bash
# Fuzzes one target for a given time on one core:
#   scripts/fuzz.sh convert 600
# TARGET is any fuzz/fuzz_TARGET.cpp (the usage message lists them).
# New coverage collects in build-fuzz/corpus/TARGET; a failing input is
# written to build-fuzz/artifacts/TARGET/ -- copy it into
# fuzz/regressions/TARGET/ once the fault is understood, so every later
# replay runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  echo "targets: $(cd fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
[ -f "fuzz/fuzz_$target.cpp" ] || { echo "no fuzz target '$target'" >&2; exit 2; }
scripts/fuzz-build.sh >/dev/null
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
exec "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="build-fuzz/artifacts/$target/" "$@" \
  "build-fuzz/corpus/$target" "fuzz/corpus/$target" "fuzz/regressions/$target"
