#!/usr/bin/env bash
# Every finite single through FormatValue against an independent reference,
# and through "enough digits, read back". Prints the counts and the wall time;
# uses every core. Takes tens of minutes; not part of the test suite.
#   scripts/verify-format.sh                 # all 2^32 bit patterns
#   scripts/verify-format.sh --stride 4099   # a quick sample
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/configure.sh release
cmake --build build --target tarnela-verify-format
exec build/verify/tarnela-verify-format "$@"
