#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang into build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-test-deps.sh
scripts/configure.sh fuzz
targets=()
for f in fuzz/fuzz_*.cpp; do targets+=(--target "$(basename "$f" .cpp)"); done
cmake --build build-fuzz "${targets[@]}"
