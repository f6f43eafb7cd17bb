#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/install-test-deps.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
