# runner_discover_tests(TARGET
#                       [LABELS label...]
#                       [PROPERTIES name value...]
#                       [DISCOVERY_TIMEOUT seconds]
#                       [DEPENDS file...])
#
# Registers one CTest test per test of TARGET, an executable built on the runner.
# Whenever TARGET or one of the DEPENDS files (e.g. data files that the program
# turns into tests at start) has changed, the build reads its listing
# (`TARGET --list --format terse`), and every listed test NAME becomes the CTest
# test NAME that runs `TARGET --exact NAME` in the current binary directory. Each
# test carries the labels LABELS (default: the target's name) and the test
# properties PROPERTIES. A listing that fails or takes longer than
# DISCOVERY_TIMEOUT seconds (default 60) fails the build. Until the listing has
# been made, CTest shows a single TARGET_NOT_BUILT test in place of the tests,
# with the same labels, which fails saying so. In a cross build, the listing and
# the tests run through CMAKE_CROSSCOMPILING_EMULATOR.
#
# The listing and every registered test run without the sharding and
# test-filter variables of the environment (TEST_TOTAL_SHARDS, TEST_SHARD_INDEX,
# RUNNER_TOTAL_SHARDS, RUNNER_SHARD_INDEX, TESTBRIDGE_TEST_ONLY,
# TEST_SHARD_STATUS_FILE), so that CTest always knows every test and each
# registered test runs its one test. A registered test whose run selected
# nothing (its test no longer exists) fails through FAIL_REGULAR_EXPRESSION; one
# whose test is marked ignored is skipped through SKIP_REGULAR_EXPRESSION. Either
# property given in PROPERTIES replaces that one.

function(runner_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "LABELS;PROPERTIES;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "runner_discover_tests: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_LABELS)
    set(arg_LABELS ${target})
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()

  # Every property value in a bracket argument, so that values with blanks,
  # semicolons or quotes reach set_tests_properties as they were given.
  set(properties "LABELS [==[${arg_LABELS}]==]")
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_runner")
  # The settings of the listing script, with the program's path filled in at
  # generation time.
  file(GENERATE OUTPUT "${base}_settings.cmake" CONTENT
"set(program [===[$<TARGET_FILE:${target}>]===])
set(target [===[${target}]===])
set(emulator [===[${CMAKE_CROSSCOMPILING_EMULATOR}]===])
set(working_directory [===[${CMAKE_CURRENT_BINARY_DIR}]===])
set(properties [===[${properties}]===])
set(discovery_timeout [===[${arg_DISCOVERY_TIMEOUT}]===])
set(ctest_file [===[${base}_tests.cmake]===])
")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/runner_discover_tests_listing.cmake")
  add_custom_command(
    OUTPUT "${base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}" "-Dsettings_file=${base}_settings.cmake" -P "${script}"
    DEPENDS ${target} "${base}_settings.cmake" "${script}" ${arg_DEPENDS}
    COMMENT "Listing the tests of ${target}"
    VERBATIM)
  add_custom_target(${target}_runner_tests ALL DEPENDS "${base}_tests.cmake")

  # Until the listing exists, one test in place of the tests, with their labels,
  # that fails saying why: a label selection must not find nothing and pass.
  file(WRITE "${base}_not_built.cmake"
"message(FATAL_ERROR [==[The tests of ${target} are not listed yet: build the target ${target}_runner_tests (or the whole project), then run ctest again.]==])
")
  file(WRITE "${base}_include.cmake"
"if(EXISTS [==[${base}_tests.cmake]==])
  include([==[${base}_tests.cmake]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${CMAKE_COMMAND}]==] -P [==[${base}_not_built.cmake]==])
  set_tests_properties([==[${target}_NOT_BUILT]==] PROPERTIES LABELS [==[${arg_LABELS}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
