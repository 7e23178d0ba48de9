# The scenarios' CTest tests as CTest sees them, read and run in a scratch test
# directory that includes only their registration (so that this check's ctest
# never writes the logs of the ctest that runs it):
# - each carries CTest's TIMEOUT and, in its environment, GOLDEN_ROOK_TIMEOUT
#   below it, so that the suite's own limit stops a tool and removes its home
#   before CTest kills the suite;
# - a registered scenario runs whatever sharding and test filter the environment
#   of ctest holds;
# - a registered scenario whose case file is gone fails (the suite pointed with
#   GOLDEN_ROOK_PROJECT_ROOT at a copy of the project root without it).
#
# -Dtests_dir= the build directory of tests/   -Dwork= a scratch directory

foreach(setting IN ITEMS tests_dir work)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "registered_scenarios_check.cmake needs -D${setting}=")
  endif()
endforeach()
set(failures "")
macro(failed what)
  string(APPEND failures "- ${what}\n")
endmacro()

file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/tests")
file(WRITE "${work}/tests/CTestTestfile.cmake"
     "include([==[${tests_dir}/golden_rook_runner_include.cmake]==])\n")
foreach(variable IN ITEMS TEST_TOTAL_SHARDS TEST_SHARD_INDEX RUNNER_TOTAL_SHARDS
                          RUNNER_SHARD_INDEX TESTBRIDGE_TEST_ONLY TEST_SHARD_STATUS_FILE
                          GOLDEN_ROOK_PROJECT_ROOT)
  unset(ENV{${variable}})
endforeach()

execute_process(
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/tests" --show-only=json-v1 -L golden
  RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed (${status}): ${errors}")
endif()
string(JSON count LENGTH "${json}" tests)
if(count LESS 9)
  message(FATAL_ERROR "expected the scenarios' tests, found ${count}:\n${json}")
endif()
math(EXPR last "${count} - 1")
foreach(at RANGE ${last})
  string(JSON name GET "${json}" tests ${at} name)
  if(name MATCHES "_NOT_BUILT$")
    message(FATAL_ERROR "the scenarios are not listed yet: build the project first")
  endif()
  set(timeout "")
  set(tool_timeout "")
  string(JSON properties LENGTH "${json}" tests ${at} properties)
  math(EXPR last_property "${properties} - 1")
  foreach(p RANGE ${last_property})
    string(JSON property GET "${json}" tests ${at} properties ${p} name)
    if(property STREQUAL "TIMEOUT")
      string(JSON timeout GET "${json}" tests ${at} properties ${p} value)
    elseif(property STREQUAL "ENVIRONMENT")
      string(JSON values LENGTH "${json}" tests ${at} properties ${p} value)
      math(EXPR last_value "${values} - 1")
      foreach(v RANGE ${last_value})
        string(JSON assignment GET "${json}" tests ${at} properties ${p} value ${v})
        if(assignment MATCHES "^GOLDEN_ROOK_TIMEOUT=(.*)$")
          set(tool_timeout "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT timeout MATCHES "^[0-9.]+$" OR NOT tool_timeout MATCHES "^[0-9.]+$")
    failed("${name}: TIMEOUT `${timeout}` and GOLDEN_ROOK_TIMEOUT `${tool_timeout}` must both be set")
  elseif(NOT tool_timeout LESS timeout)
    failed("${name}: GOLDEN_ROOK_TIMEOUT ${tool_timeout} must be below CTest's TIMEOUT ${timeout}")
  endif()
endforeach()

# Runs ctest on one registered scenario; `outcome` is what CTest says of it.
function(run_scenario name)
  execute_process(
    COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/tests" -R "^${name}$" -V
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(outcome "missing")
  if(output MATCHES "Test +#[0-9]+: ${name} [^\n]*[ *](Passed|Failed|Skipped)")
    set(outcome "${CMAKE_MATCH_1}")
  endif()
  set(outcome "${outcome}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Run alone, golden_unknown_cmd belongs to the first shard only, and the test
# filter of the environment would add golden_setup to it: the registered test
# runs it, and it alone, anyway.
foreach(environment IN ITEMS "RUNNER_TOTAL_SHARDS=2;RUNNER_SHARD_INDEX=1"
                             "TEST_TOTAL_SHARDS=3;TEST_SHARD_INDEX=2"
                             "TESTBRIDGE_TEST_ONLY=golden_setup")
  foreach(assignment IN LISTS environment)
    string(REGEX MATCH "^([^=]+)=(.*)$" matched "${assignment}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
  run_scenario(golden_unknown_cmd)
  if(NOT outcome STREQUAL "Passed" OR NOT output MATCHES "running 1 test\n"
     OR NOT output MATCHES "golden_unknown_cmd \\.\\.\\. ok")
    failed("with ${environment}, golden_unknown_cmd alone must run and pass (${outcome}):\n${output}")
  endif()
  foreach(assignment IN LISTS environment)
    string(REGEX MATCH "^([^=]+)=" matched "${assignment}")
    unset(ENV{${CMAKE_MATCH_1}})
  endforeach()
endforeach()

# A project root whose case file help.case is gone: golden_help is still
# registered, and must fail rather than pass having run nothing.
get_filename_component(project_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(MAKE_DIRECTORY "${work}/root/tests/golden" "${work}/root/target/debug")
file(COPY "${project_root}/tests/golden/rook" DESTINATION "${work}/root/tests/golden")
# The documents that tests/golden/rook/documents names come along: one it names
# that is missing stops the suite before anything runs.
file(STRINGS "${project_root}/tests/golden/rook/documents" documents REGEX "^[^#]")
foreach(document IN LISTS documents)
  string(STRIP "${document}" document)
  if(document)
    get_filename_component(folder "${work}/root/${document}" DIRECTORY)
    file(COPY "${project_root}/${document}" DESTINATION "${folder}")
  endif()
endforeach()
file(REMOVE "${work}/root/tests/golden/rook/cases/help.case")
file(CREATE_LINK "${project_root}/target/debug/rook.exe" "${work}/root/target/debug/rook.exe"
     SYMBOLIC)
set(ENV{GOLDEN_ROOK_PROJECT_ROOT} "${work}/root")
run_scenario(golden_help)
if(NOT outcome STREQUAL "Failed")
  failed("golden_help without its case file must fail (${outcome}):\n${output}")
endif()
run_scenario(golden_setup)
if(NOT outcome STREQUAL "Passed")
  failed("golden_setup must pass in the copied root (${outcome}):\n${output}")
endif()
unset(ENV{GOLDEN_ROOK_PROJECT_ROOT})

if(failures)
  message(FATAL_ERROR "registered scenarios:\n${failures}")
endif()
