#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ -x build/app/tarnela ]; then
  exec build/app/tarnela "$@"
fi
exec build/cli/tarnela-calc --help
