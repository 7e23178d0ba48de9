// The runner's entry.
#pragma once

#include <string>
#include <vector>

#include "runner/test.hpp"

namespace runner {

// Exit statuses of a runner process.
inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 101;

// Builds the argument list from main's arguments. An argument that is not valid
// UTF-8 ends the process with the failure text of the thread 'main' and 101.
std::vector<std::string> arguments_from(int argc, char** argv);

// Parses the command line and prints the help screen, lists the tests or runs
// them: the tests of `registry`, then those registered with RUNNER_TEST
// (runner/registration.hpp). A name that stands twice ends the process with an
// error naming both places and status 101. Returns only when the help screen or a listing was
// printed, or when every selected test passed or was ignored; otherwise ends the process with
// status 101.
void runner_main(const std::vector<std::string>& args, const test_registry& registry);

// A suite's own section of the help screen: `text` (whole lines, each ending
// with a line feed) stands after the runner's options, set apart by a blank
// line. None by default; set it before runner_main, a later call replaces it.
void set_help_section(std::string text);

}  // namespace runner
