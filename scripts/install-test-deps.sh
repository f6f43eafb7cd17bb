#!/usr/bin/env bash
# Installs the Debian packages that only the tests need (scripts/test.sh calls
# this; scripts/run.sh never does). Safe to run again: only missing packages
# are fetched.
set -euo pipefail

packages=(
  xvfb xauth xdotool xclip x11-utils openbox imagemagick  # the window on a virtual X display
  dbus at-spi2-core gir1.2-atspi-2.0 python3-gi adwaita-qt6  # read back over the accessibility bus; a dark style
  python3-numpy time parallel  # the batch against numpy; memory figures; GNU parallel recipes
  desktop-file-utils appstream  # the desktop entry and metadata checks
  clang libclang-rt-14-dev  # sanitizer and fuzzing builds
  libreoffice-calc-nogui python3-uno  # the CSV and TSV a real spreadsheet writes, read back by it
  libreoffice-writer-nogui  # a word processor's tables: its PDF and the HTML it puts on the clipboard
  mupdf-tools poppler-utils  # mutool draw -F txt, pdftotext: the text PDF viewers give
  gnumeric  # ssconvert: workbooks as a second spreadsheet writes them
  openssh-server openssh-client  # the several-machines recipe, over ssh on 127.0.0.1
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"

# Gnumeric formats numbers by the C library's locale: the Russian one must exist
# for its CSV as a Russian user gets it.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  "$(dirname "$0")/install-packages.sh" locales
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
