#!/usr/bin/env bash
# Installs the Debian packages that only the tests need (scripts/test.sh calls
# this; scripts/run.sh never does): LibreOffice Calc without its window and
# Python's UNO bridge to drive it, for the test that reads the CSV a real
# spreadsheet writes. Safe to run again: only missing packages are fetched.
set -euo pipefail

packages=(
  libreoffice-calc-nogui python3-uno
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
