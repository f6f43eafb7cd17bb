#!/usr/bin/env bash
# Builds the program and writes a picture of each of the five schemes of the
# main window to docs/screenshots/ (one of them with a message in the status
# bar, the others with a result), two of spreadsheet blocks pasted into a
# panel, one of the largest result at the window's size and at twice it, and
# those of the table window (empty with its hint, a 1-1 table with its name
# and axes' labels and a 2-2 table with the picked cell marked, a file, the
# solving, and the "Разделить на ячейки" preview of text from a PDF). The
# windows are drawn on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/install-test-deps.sh
cmake --build build --target tarnela_screenshots >/dev/null
mkdir -p docs/screenshots
# The Russian locale gives the decimal comma the program is usually seen with.
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  build/tests/gui/tarnela_screenshots docs/screenshots
# Twice the size: only the picture of the largest result is kept.
twice=$(mktemp -d)
trap 'rm -rf "$twice"' EXIT
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 \
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  build/tests/gui/tarnela_screenshots "$twice" >/dev/null
cp "$twice/long-result.png" docs/screenshots/long-result@2x.png
