#!/usr/bin/env bash
# Configures one of the builds of CMakePresets.json (release, asan, tsan,
# fuzz) into its directory, through ccache when it is installed:
#   scripts/configure.sh PRESET [-DNAME=VALUE ...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset "$preset" "${launcher[@]}" "$@" >/dev/null
