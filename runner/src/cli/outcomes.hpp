// What parsing ends with when it does not yield run settings.
#pragma once

#include <string>

namespace runner::cli {

// -h or --help was accepted: print help_screen and exit with status 0.
struct show_help {};

// A command-line problem: the caller writes "error: " + message + "\n" to
// standard error and exits with status 101.
struct usage_error {
    std::string message;
};

// A malformed environment setting: the caller writes the failure text of the
// thread 'main' with this message and exits with status 101.
struct setting_failure {
    std::string message;
};

}  // namespace runner::cli
