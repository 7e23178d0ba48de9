// How the runner ends its own process.
#pragma once

#include <string>

#include "runner/check.hpp"

namespace runner::execution {

// Ends the process without running static destructors: test threads may still
// be running (fail-fast, output errors) and must not see the runner torn down.
[[noreturn]] void end_process(int status);

// A failure on the runner's own thread: the failure text of 'main', status 101.
[[noreturn]] void fail_main(std::string message,
                            source_position where = source_position::current());

}  // namespace runner::execution
