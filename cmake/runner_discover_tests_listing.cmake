# Run after each build of a runner-based program by runner_discover_tests (see
# runner_discover_tests.cmake): reads the program's terse listing, one
# "NAME: test" line per test, and writes the CTest file that registers each test.
include("${settings_file}")

# CTest must know every test, whatever share of them this environment would select.
foreach(variable IN ITEMS TEST_TOTAL_SHARDS TEST_SHARD_INDEX RUNNER_TOTAL_SHARDS
                          RUNNER_SHARD_INDEX TESTBRIDGE_TEST_ONLY TEST_SHARD_STATUS_FILE)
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

# The emulator that runs the program in a cross build, as words of add_test.
set(emulator_words "")
foreach(word IN LISTS emulator)
  string(APPEND emulator_words "[==[${word}]==] ")
endforeach()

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
    "add_test([==[${name}]==] ${emulator_words}[==[${program}]==] --exact [==[${name}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
    "[==[${working_directory}]==] ${properties})\n")
endforeach()
file(WRITE "${ctest_file}" "${content}")
