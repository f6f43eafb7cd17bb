#!/usr/bin/env bash
# Runs a command on a virtual X display of its own:
#   with_xvfb.sh COMMAND [ARGS...]
# The X server picks a free display itself (-displayfd) and says which, so
# that tests started at the same moment never share one; "xvfb-run -a" can
# hand two of them the same display, where the second's window manager then
# fails to start.
set -euo pipefail
scratch=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 -dpi 96 3>"$scratch/display" 2>"$scratch/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 300); do
  grep -q '[0-9]' "$scratch/display" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
display=$(tr -dc '0-9' <"$scratch/display")
if [ -z "$display" ]; then
  echo "with_xvfb.sh: Xvfb did not start" >&2
  cat "$scratch/log" >&2
  exit 1
fi
export DISPLAY=":$display"
status=0
"$@" || status=$?
exit "$status"
