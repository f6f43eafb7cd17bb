#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang into build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-test-deps.sh
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNELA_FUZZ=ON -DTARNELA_BUILD_GUI=OFF -DTARNELA_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
fi
targets=()
for f in fuzz/fuzz_*.cpp; do targets+=(--target "$(basename "$f" .cpp)"); done
cmake --build build-fuzz "${targets[@]}"
