#!/usr/bin/env bash
# Installs what is missing and builds the project into build/ (the "release"
# preset: Release, with the benchmarks and the verifier).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/configure.sh release
cmake --build build -j"$(nproc)"
