#!/usr/bin/env bash
# Builds the two start-up probes and compares them on a virtual X display.
# usage: bench/startup/startup.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
runs="${2:-20}"
cmake --build "$build" --target startup_probe_minimal startup_probe_tarnela >/dev/null
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  python3 bench/startup/startup_bench.py "$build" "$runs"
