# The fixture's platform sources are its bottom layer: they include their one
# interface (fixture/platform.hpp, with fixture/removal_error.hpp) and nothing
# else of the fixture, so that no portable layer above leaks into them.
# Usage: cmake -Dfixture_dir=DIR -P platform_layer_check.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed "fixture/platform.hpp" "fixture/removal_error.hpp")
file(GLOB sources "${fixture_dir}/platform_*.cpp" "${fixture_dir}/platform.hpp"
     "${fixture_dir}/removal_error.hpp")
if(NOT sources)
  message(FATAL_ERROR "no platform sources in ${fixture_dir}")
endif()
set(offending "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^#include \"fixture/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header IN_LIST allowed)
      list(APPEND offending "${source} includes ${header}")
    endif()
  endforeach()
endforeach()
if(offending)
  list(JOIN offending "\n" text)
  message(FATAL_ERROR "platform sources reach up the fixture's layers:\n${text}")
endif()
message(STATUS "platform sources include only their interface")
