// The report interface: the eight operations through which the run loop drives
// every report form, from the runner's own thread, one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/test.hpp"

namespace runner::report {

enum class outcome_kind { passed, failed, failed_with_message, ignored, time_limit_exceeded };

struct outcome {
    outcome_kind kind = outcome_kind::passed;
    std::string message;  // failed_with_message only
};

// A test with its captured output, as the run totals keep it.
struct finished_test {
    const test_description* desc;
    std::string output;
};

struct run_totals {
    std::size_t total = 0;  // selected to run
    std::size_t passed = 0;
    std::size_t failed = 0;  // failed, failed with a message, time limit exceeded
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::chrono::nanoseconds duration{0};  // of the whole suite, set at run finish
    std::vector<finished_test> passes;
    std::vector<finished_test> failures;  // failed and failed with a message
    std::vector<finished_test> time_failures;
    std::vector<finished_test> ignored_tests;
};

struct listing_counts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
};

// Every operation throws io_error when its output cannot be written.
class report {
  public:
    virtual ~report() = default;

    // Listing.
    virtual void discovery_start() = 0;
    virtual void discovered(const test_description& test, std::string_view kind) = 0;
    virtual void discovery_finish(const listing_counts& counts) = 0;

    // Run.
    virtual void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual void test_start(const test_description& test) = 0;
    virtual void long_running(const test_description& test) = 0;
    // `totals` are the run totals as they stood before this outcome.
    virtual void test_outcome(const test_description& test, const outcome& result,
                              std::optional<std::chrono::nanoseconds> duration,
                              std::string_view output, const run_totals& totals) = 0;
    // Returns whether the run succeeded: the failed count is 0.
    virtual bool run_finish(const run_totals& totals) = 0;
};

}  // namespace runner::report
