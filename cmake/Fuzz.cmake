# The fuzz build: Debian's clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over the engine and the fuzz targets, in a build
# directory of its own (the "fuzz" preset in CMakePresets.json, which also
# gives the compiler flags; scripts/fuzz.sh). Off in the normal build.
option(TARNELA_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
if(TARNELA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARNELA_FUZZ needs clang (cmake --preset fuzz)")
  endif()
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=fuzzer-no-link")
    message(FATAL_ERROR "TARNELA_FUZZ needs the engine built for libFuzzer "
                        "(cmake --preset fuzz sets CMAKE_CXX_FLAGS)")
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
