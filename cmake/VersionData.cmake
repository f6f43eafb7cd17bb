# Version data: the product name, version and description that the About
# window shows, stored as bytes in a section of the executable itself.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TARNELA_VERSION_DATA_SCRIPT ${PROJECT_SOURCE_DIR}/resources/version/make_version_data.py)

# tarnela_add_version_data(<target> <description.json.in>)
# Makes an object library <target> whose one object carries the version data
# described by the template (configured with this build's variables, such as
# PROJECT_VERSION). Link it straight into an executable: nothing refers to the
# bytes, so a static library would drop them.
function(tarnela_add_version_data target template)
  set(json ${CMAKE_CURRENT_BINARY_DIR}/${target}.json)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  configure_file(${template} ${json} @ONLY)
  add_custom_command(OUTPUT ${source}
    COMMAND Python3::Interpreter ${TARNELA_VERSION_DATA_SCRIPT} ${json} ${source}
    DEPENDS ${json} ${TARNELA_VERSION_DATA_SCRIPT}
    COMMENT "Generating version data ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${source})
endfunction()
