# The Debian package.

# The Debian packages that hold the files the window loads at run time, found
# on the build machine (Debian has moved Qt's plugins between packages before).
function(tarnela_runtime_packages out)
  set(files
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so"
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforminputcontexts/libcomposeplatforminputcontextplugin.so"
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ru.qm")
  # Packages of the libraries the program links to come from dpkg-shlibdeps,
  # with their versions.
  set(linked)
  foreach(library IN ITEMS Qt6::Core Qt6::Gui Qt6::Widgets)
    get_target_property(location ${library} IMPORTED_LOCATION_RELEASE)
    if(location)
      execute_process(COMMAND dpkg-query -S "${location}" OUTPUT_VARIABLE owner ERROR_QUIET)
      string(REGEX REPLACE "^([^:,]+).*" "\\1" owner "${owner}")
      list(APPEND linked "${owner}")
    endif()
  endforeach()
  set(packages)
  foreach(file IN LISTS files)
    execute_process(COMMAND dpkg-query -S "${file}"
                    OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
      message(WARNING "No installed package holds ${file}; the .deb will not depend on it "
                      "(scripts/install-deps.sh installs what the build needs)")
      continue()
    endif()
    string(REGEX REPLACE "^([^:,]+).*" "\\1" owner "${owner}")
    if(NOT owner IN_LIST linked)
      list(APPEND packages "${owner}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(JOIN packages ", " packages)
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()

set(CPACK_PACKAGE_NAME "tarnela")
set(CPACK_PACKAGE_VENDOR "${TARNELA_MAKER_HOST}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Linear interpolation in small tables")
set(CPACK_PACKAGE_CONTACT "${TARNELA_MAKER_EMAIL}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tarnela")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)

# One package per component: the machines of a cluster need only the
# command-line program, without Qt.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL calc)
if(TARGET tarnela)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_CALC_PACKAGE_NAME "tarnela-calc")
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "tarnela")
# The window's package brings the command-line program along.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnela maintainers <${TARNELA_MAKER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION "math")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${TARNELA_MAKER_HOST}/")
# Each package's summary line is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_COMPONENT_CALC_DESCRIPTION
  "tarnela-calc interpolates linearly in tables of one to four arguments, each
with two nodes, for single queries and for batches of TSV or CSV rows, streamed
on every core. It is the command-line part of Tarnela and needs no graphical
libraries, so that it can be installed on the machines of a cluster.")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
  "Tarnela interpolates linearly in tables of one to four arguments, each with
two nodes, in a desktop window with a Russian interface. The command-line
calculator tarnela-calc (package tarnela-calc) does the same for single
queries and batches.")
# Dependencies come from the binaries themselves (dpkg-shlibdeps): the C and
# C++ libraries only for tarnela-calc. The window's package adds what the
# window loads at run time, which dpkg-shlibdeps cannot see: Qt's X11
# platform plugin (without it the window cannot start), the compose input
# context (dead keys) and Qt's own Russian texts. The pictures are PNG,
# rendered at build time, so no image format plugin is needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET tarnela)
  tarnela_runtime_packages(_tarnela_runtime_depends)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "${_tarnela_runtime_depends}")
endif()

include(CPack)
cpack_add_component(calc DISPLAY_NAME "tarnela-calc")
if(TARGET tarnela)
  cpack_add_component(window DISPLAY_NAME "Тарнела" DEPENDS calc)
endif()
