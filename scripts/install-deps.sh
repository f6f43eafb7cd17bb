#!/usr/bin/env bash
# Installs the Debian packages that building and running need (the test
# programs and benchmarks are built too; what only running the tests needs is
# in install-test-deps.sh). Safe to run again: only missing packages are fetched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev qt6-image-formats-plugins libpng-dev
  libminizip-dev libexpat1-dev  # workbooks: the zip container (over zlib) and streaming XML
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n
  fonts-dejavu-core
  python3
  dpkg-dev file fakeroot
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
