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

// A malformed value of one of the first environment settings (the shuffle seed,
// the time thresholds): the caller writes the failure text of the thread 'main'
// with this message and exits with status 101.
struct setting_failure {
    std::string message;
};

// Any other environment setting the run cannot start with (the shards, the test
// filter, the report files, a value of a text setting that is not UTF-8): the
// caller writes "error: " + message + "\n" to standard error and exits with
// status 101.
struct setup_failure {
    std::string message;
};

}  // namespace runner::cli
