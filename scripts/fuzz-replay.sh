#!/usr/bin/env bash
# Runs every fuzz target once over its seed corpus and its regressions (no
# open-ended fuzzing): what CI calls. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
# Quiet unless the build fails.
if ! log=$(scripts/fuzz-build.sh 2>&1); then
  echo "$log" >&2
  exit 1
fi
status=0
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  target=${name#fuzz_}
  mapfile -t inputs < <(find "fuzz/corpus/$target" "fuzz/regressions/$target" -type f ! -name '.*' 2>/dev/null | sort)
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "$name: no inputs" >&2
    status=1
    continue
  fi
  if "build-fuzz/fuzz/$name" "${inputs[@]}" >"build-fuzz/replay-$target.log" 2>&1; then
    echo "$name: ${#inputs[@]} inputs replayed"
  else
    echo "$name: FAILED (build-fuzz/replay-$target.log)" >&2
    tail -n 30 "build-fuzz/replay-$target.log" >&2
    status=1
  fi
done
exit $status
