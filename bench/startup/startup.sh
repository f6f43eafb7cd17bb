#!/usr/bin/env bash
# Start-up of the program against two yardsticks, a Qt window that does nothing
# and the same window with one line of text, on a virtual X display in a
# Russian locale.
# usage: bench/startup/startup.sh [build dir] [runs]
#          instructions to the first painted frame (callgrind), the figure
#          start-up work is judged by; exits with 1 when the program runs more
#          than 1.25 times the window with one text line (the guard)
#        bench/startup/startup.sh --time [build dir] [runs]
#          wall and CPU time to the first frame and the memory once idle
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=instructions
if [ "${1:-}" = "--time" ]; then
  mode=time
  shift
fi
build="${1:-build}"
command -v valgrind >/dev/null || scripts/install-packages.sh valgrind
command -v xvfb-run >/dev/null || scripts/install-packages.sh xvfb xauth
cmake --build "$build" --target startup_probe_minimal startup_probe_tarnela >/dev/null
if [ "$mode" = time ]; then
  script=(bench/startup/startup_bench.py "$build" "${2:-20}")
else
  script=(bench/startup/startup_instructions.py "$build" "${2:-3}")
fi
# The locale is Qt's to read (a glibc locale need not be installed); LANG
# alone, as LC_ALL would make the shell scripts on the way warn.
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  env -u LC_ALL -u LC_NUMERIC LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb python3 "${script[@]}"
