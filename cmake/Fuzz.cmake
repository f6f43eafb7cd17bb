# The fuzz build: Debian's clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over the engine and the fuzz targets. A build
# directory of its own (scripts/fuzz.sh); off in the normal build.
option(TARNELA_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
if(TARNELA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARNELA_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=address,undefined)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
