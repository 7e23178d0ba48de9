# The engine's platform sources are its bottom layer: they include their one
# interface (golden/platform.hpp, with golden/removal_error.hpp) and nothing
# else of the engine, so that no portable layer above leaks into them.
# Usage: cmake -Dsource_dir=DIR -Dinclude_dir=DIR -P platform_layer_check.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed "golden/platform.hpp" "golden/removal_error.hpp")
file(GLOB sources "${source_dir}/platform_*.cpp" "${include_dir}/platform.hpp"
     "${include_dir}/removal_error.hpp")
if(NOT sources)
  message(FATAL_ERROR "no platform sources in ${source_dir}")
endif()
set(offending "")
foreach(source IN LISTS sources)
  # An engine header is one of include/golden/ or a private one of src/.
  file(STRINGS "${source}" includes REGEX "^#include \"(golden/)?[a-z_]+\\.hpp\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header IN_LIST allowed)
      list(APPEND offending "${source} includes ${header}")
    endif()
  endforeach()
endforeach()
if(offending)
  list(JOIN offending "\n" text)
  message(FATAL_ERROR "platform sources reach up the engine's layers:\n${text}")
endif()
message(STATUS "platform sources include only their interface")
