// What the pretty and terse forms write alike: the run header, the long-running
// notice, the listing line, the result sections and the summary line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "report/colour_output.hpp"
#include "report/report.hpp"
#include "runner/test.hpp"

namespace runner::report {

// "\nrunning N tests\n", with " (shuffle seed: S)" before the line break when shuffled.
void write_run_start(colour_output& out, std::size_t count,
                     std::optional<std::uint64_t> shuffle_seed);

// "test NAME has been running for over N seconds\n".
void write_long_running(colour_output& out, const test_description& test,
                        std::chrono::seconds running_for);

// "NAME: KIND\n".
void write_discovered(colour_output& out, const test_description& test, std::string_view kind);

// The header ("\nKIND:\n"), the stdout blocks of the tests that printed, the
// header again and the names sorted by their bytes, four blanks before each.
void write_result_section(colour_output& out, std::string_view kind,
                          const std::vector<results::finished_test>& tests);

// "\ntest result: ok. 9 passed; ... filtered out; finished in 0.84s\n\n".
void write_summary(colour_output& out, const results::run_totals& totals);

}  // namespace runner::report
