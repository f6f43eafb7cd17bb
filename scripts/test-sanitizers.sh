#!/usr/bin/env bash
# Runs the tests again under the sanitizers:
#  - the whole project built with AddressSanitizer and UndefinedBehaviorSanitizer
#    (build-asan/): the tests that run our code in process or as tarnela-calc's
#    process (labels unit, gui, process), and the window's keyboard scenarios
#    once; the build checks (flags, packages, desktop files) and the other
#    desktop round trips prove nothing more under a sanitizer;
#  - tarnela-calc built with ThreadSanitizer (build-tsan/) under its own tests,
#    whose batches run on several threads.
# Any sanitizer report stops the program that made it and fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
scripts/install-test-deps.sh

jobs=$(nproc)
reports=$(mktemp -d)
# However the script ends (a sanitized tool runs during the build, too), the
# reports are shown and fail it.
finish() {
  local status=$?
  if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do
      echo "== sanitizer report $(basename "$report")"
      cat "$report"
    done
    status=1
  fi
  rm -rf "$reports"
  exit "$status"
}
trap finish EXIT

# A report aborts the program that made it, so its test fails. ASan, LSan and
# TSan also write theirs to files, printed at the end: a test that only looks
# at tarnela-calc's exit status cannot lose one. (UBSan's go to stderr.)
common="halt_on_error=1:abort_on_error=1:disable_coredump=1:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="$common:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="$common:second_deadlock_stack=1:log_path=$reports/tsan"

status=0

# The build itself runs sanitized tools (the icon renderer), so the options
# above are in force from here on. The "asan" preset's window monkey takes a
# shorter walk: its long walks are the normal build's, this one looks for
# memory faults on the same paths.
scripts/configure.sh asan
cmake --build build-asan -j"$jobs"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit, gui, process, the keyboard"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L '^(unit|gui|process)$' || status=1
ctest --test-dir build-asan --output-on-failure -j"$jobs" -R '^e2e_keyboard\.' || status=1

scripts/configure.sh tsan
cmake --build build-tsan -j"$jobs" --target tarnela-calc batch_tests
echo "== ThreadSanitizer: tarnela-calc's tests"
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(cli|BatchPieces)\.' || status=1
exit "$status"
