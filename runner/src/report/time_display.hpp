// How durations are written: the console's fixed-point forms and the plain
// number of seconds of the machine-readable reports.
#pragma once

#include <chrono>
#include <string>

namespace runner::report {

// A test's duration with three decimals and "s", e.g. "0.123s", rounded to nearest.
std::string test_time(std::chrono::nanoseconds duration);

// The suite's duration with two decimals and "s", e.g. "0.84s", rounded to nearest.
std::string suite_time(std::chrono::nanoseconds duration);

// The seconds as the shortest decimal that reads back to the same double, in
// positional notation: 1 s is "1", half a second "0.5", no time "0".
std::string seconds_number(std::chrono::nanoseconds duration);

}  // namespace runner::report
