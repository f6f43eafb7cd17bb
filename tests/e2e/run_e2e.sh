#!/usr/bin/env bash
# Runs an end-to-end test: a virtual X display, a D-Bus session for the
# accessibility bus, then the Python driver (Debian's python3, which has the
# GObject bindings of the accessibility library): test_keyboard.py, or the
# driver named by TARNELA_E2E_DRIVER.
#   run_e2e.sh <tarnela program> [driver arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONDONTWRITEBYTECODE=1
# A scratch home: openbox and the accessibility bus write their state there.
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
export XDG_RUNTIME_DIR=$HOME/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec "$here/../with_xvfb.sh" \
  dbus-run-session -- /usr/bin/python3 "$here/${TARNELA_E2E_DRIVER:-test_keyboard.py}" "$@"
