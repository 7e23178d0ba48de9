# Run after each build of a runner-based program by runner_discover_tests (see
# runner_discover_tests.cmake): reads the program's terse listing, one
# "NAME: test" line per test, and writes the CTest file that registers each test.
include("${settings_file}")

# The variables that narrow what a run of the program selects. CTest must know
# every test, whatever share of them this environment would select; and a
# registered test must run its one test, whatever share ctest's environment asks
# for.
set(selection_variables TEST_TOTAL_SHARDS TEST_SHARD_INDEX RUNNER_TOTAL_SHARDS
                        RUNNER_SHARD_INDEX TESTBRIDGE_TEST_ONLY TEST_SHARD_STATUS_FILE)
foreach(variable IN LISTS selection_variables)
  unset(ENV{${variable}})
endforeach()

execute_process(
  COMMAND ${emulator} "${program}" --list --format terse
  WORKING_DIRECTORY "${working_directory}"
  TIMEOUT ${discovery_timeout}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${ctest_file}")
  message(FATAL_ERROR
    "Listing the tests of ${target} failed (${status}): ${program} --list --format terse\n"
    "${listing}${errors}")
endif()

# Each registered test runs without those variables, then the emulator that runs
# the program in a cross build: the words of add_test in front of the program.
set(command_words "[==[${CMAKE_COMMAND}]==] -E env")
foreach(variable IN LISTS selection_variables)
  string(APPEND command_words " --unset=${variable}")
endforeach()
string(APPEND command_words " --")
foreach(word IN LISTS emulator)
  string(APPEND command_words " [==[${word}]==]")
endforeach()

# A run that selected nothing ends with "0 passed; 0 failed; 0 ignored" and
# status 0; for a registered test that means its test no longer exists (a test
# made from a data file that is gone, a listing older than the program), so it
# fails. A test marked ignored is reported by CTest as skipped. (Each property
# is a list of expressions: "." stands for the semicolons.)
set(outcome_properties
  "FAIL_REGULAR_EXPRESSION [==[test result: ok\\. 0 passed. 0 failed. 0 ignored.]==]")
string(APPEND outcome_properties
  " SKIP_REGULAR_EXPRESSION [==[test result: ok\\. 0 passed. 0 failed. 1 ignored.]==]")

# Test names are taken whole: a semicolon in a name must not split it.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^(.+): test$")
    message(FATAL_ERROR "Listing of ${target}: unexpected line \"${line}\"")
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(name MATCHES "]==]")
    message(FATAL_ERROR "Listing of ${target}: test name \"${name}\" cannot be registered")
  endif()
  string(APPEND content
    "add_test([==[${name}]==] ${command_words} [==[${program}]==] --exact [==[${name}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
    "[==[${working_directory}]==] ${outcome_properties} ${properties})\n")
endforeach()
file(WRITE "${ctest_file}" "${content}")
