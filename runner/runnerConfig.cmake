# find_package(runner CONFIG): the target runner::runner, and
# runner_discover_tests(), which registers one CTest test per test of a program
# built on the runner.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/runnerTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/runner_discover_tests.cmake")
