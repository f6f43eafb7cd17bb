# The machine-readable copyright file each package carries in
# /usr/share/doc/<package>/copyright, made from LICENSE so that the two cannot
# disagree: its holder line gives the Copyright field, the rest is the licence
# text (the MIT licence is "Expat" in this format's short names).
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _licence_lines)
set(_holder "")
set(_body "")
foreach(line IN LISTS _licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(_holder "${CMAKE_MATCH_1}")
  elseif(_holder STREQUAL "")
    # The title above the holder line is not part of the text.
  elseif(line STREQUAL "")
    string(APPEND _body "\n .")
  else()
    string(APPEND _body "\n ${line}")
  endif()
endforeach()
if(_holder STREQUAL "")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER'")
endif()
string(REGEX REPLACE "^\n \\." "" _body "${_body}")  # the blank line after the holder
set(TARNELA_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/copyright)
file(CONFIGURE OUTPUT ${TARNELA_COPYRIGHT_FILE} CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${TARNELA_MAKER_EMAIL}
Source: http://${TARNELA_MAKER_HOST}/

Files: *
Copyright: ${_holder}
License: Expat${_body}
")

# tarnela_install_copyright(<package> <component>)
function(tarnela_install_copyright package component)
  install(FILES ${TARNELA_COPYRIGHT_FILE}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()
