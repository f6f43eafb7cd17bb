# The Debian package.

set(CPACK_PACKAGE_NAME "tarnela")
set(CPACK_PACKAGE_VENDOR "${TARNELA_MAKER_HOST}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Linear interpolation in small tables")
set(CPACK_PACKAGE_CONTACT "${TARNELA_MAKER_EMAIL}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tarnela")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnela maintainers <${TARNELA_MAKER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION "math")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${TARNELA_MAKER_HOST}/")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarnela interpolates linearly in tables of one to four arguments, each with
two nodes, in a desktop window with a Russian interface. The command-line
calculator tarnela-calc does the same for single queries and batches.")
# Dependencies come from the binaries themselves (dpkg-shlibdeps). The plugin
# the program loads at run time (xcb) ships with libqt6gui6, which the binaries
# link to anyway; its pictures are PNG, rendered at build time, so it needs no
# SVG support.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
