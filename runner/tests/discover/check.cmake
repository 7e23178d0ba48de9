# What CTest does with the tests runner_discover_tests registers, run as a user
# would: configure the small project beside this file, run ctest before and after
# its build, with the sharding and test-filter variables set.
#
# -Dprogram=      a program built on the runner (programs/execution_program)
# -Dwork=         a scratch directory, emptied first
# -Dfunction=     cmake/runner_discover_tests.cmake
# -Dgenerator=    the CMake generator to configure with
#
# The program is registered through a wrapper that also lists `gone`, a test the
# program no longer has: a listing older than the program, as after a data file
# that made a test was removed.

foreach(setting IN ITEMS program work function generator)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "check.cmake needs -D${setting}=")
  endif()
endforeach()

set(failures "")
macro(failed what)
  string(APPEND failures "- ${what}\n")
endmacro()

file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(wrapper "${work}/suite.sh")
file(WRITE "${wrapper}" "#!/bin/sh
for argument in \"$@\"; do
  if [ \"$argument\" = --list ]; then
    '${program}' \"$@\" || exit
    echo 'gone: test'
    exit 0
  fi
done
exec '${program}' \"$@\"
")
file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

foreach(variable IN ITEMS TEST_TOTAL_SHARDS TEST_SHARD_INDEX RUNNER_TOTAL_SHARDS
                          RUNNER_SHARD_INDEX TESTBRIDGE_TEST_ONLY TEST_SHARD_STATUS_FILE)
  unset(ENV{${variable}})
endforeach()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${work}/build" -G "${generator}"
          "-Dprogram=${wrapper}" "-Ddiscover_function=${function}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the project failed:\n${output}")
endif()

# Before the build: the placeholder carries the labels and fails.
execute_process(
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/build" -L checked --output-on-failure
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0 OR NOT output MATCHES "suite_NOT_BUILT .*are not listed yet")
  failed("before the build, ctest -L checked must run the placeholder, which fails saying why: ${status}\n${output}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${work}/build"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the project failed:\n${output}")
endif()

# Runs ctest on the tests `names` and sets `outcome_<name>` to what CTest says
# of each: Passed, Failed, Skipped, ...
function(run_ctest label)
  execute_process(
    COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/build" -R "^(passes|fails_condition|gone|ignored)$"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  foreach(name IN ITEMS passes fails_condition gone ignored)
    set(outcome "missing")
    if(output MATCHES "Test +#[0-9]+: ${name} [^\n]*[ *](Passed|Failed|Skipped)")
      set(outcome "${CMAKE_MATCH_1}")
    endif()
    set(outcome_${name} "${outcome}" PARENT_SCOPE)
  endforeach()
  set(ctest_output "${label}:\n${output}" PARENT_SCOPE)
endfunction()

# Whatever share or filter the environment asks for, each registered test runs
# its own test: the passing one passes, the failing one fails.
foreach(environment IN ITEMS "RUNNER_TOTAL_SHARDS=3;RUNNER_SHARD_INDEX=2"
                             "TEST_TOTAL_SHARDS=2;TEST_SHARD_INDEX=1"
                             "TESTBRIDGE_TEST_ONLY=passes"
                             "TEST_SHARD_STATUS_FILE=${work}/status")
  foreach(assignment IN LISTS environment)
    string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${assignment}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
  run_ctest("${environment}")
  # A test that no longer exists fails; one marked ignored is skipped.
  foreach(expected IN ITEMS passes=Passed fails_condition=Failed gone=Failed ignored=Skipped)
    string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${expected}")
    if(NOT outcome_${CMAKE_MATCH_1} STREQUAL CMAKE_MATCH_2)
      failed("${CMAKE_MATCH_1} must be ${CMAKE_MATCH_2}, is ${outcome_${CMAKE_MATCH_1}}: ${ctest_output}")
    endif()
  endforeach()
  foreach(assignment IN LISTS environment)
    string(REGEX MATCH "^([^=]+)=" ignored "${assignment}")
    unset(ENV{${CMAKE_MATCH_1}})
  endforeach()
endforeach()
if(EXISTS "${work}/status")
  failed("a registered test must not create the shard status file")
endif()

if(failures)
  message(FATAL_ERROR "runner_discover_tests:\n${failures}")
endif()
