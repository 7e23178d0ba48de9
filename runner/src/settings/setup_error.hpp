// A run that cannot start as asked: one of the runner's own settings holds a
// value it cannot use, or a file the run must write cannot be made. Found on the
// runner's own thread, before any test runs (or, for a file written at the end,
// after the last one); the dispatch ends the program with "error: " + what() on
// standard error and status 101, without the failure text of a thread.
#pragma once

#include <stdexcept>

namespace runner::settings {

class setup_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace runner::settings
