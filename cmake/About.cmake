# The About window's build settings, handed to the window's code.
include(${CMAKE_CURRENT_LIST_DIR}/MakerSettings.cmake)

if(TARGET tarnela_ui)
  target_compile_definitions(tarnela_ui PRIVATE
    TARNELA_MAKER_HOST="${TARNELA_MAKER_HOST}"
    TARNELA_MAKER_EMAIL="${TARNELA_MAKER_EMAIL}")
endif()
