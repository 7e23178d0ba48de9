// The results model: what a run makes of each test, and what it counts. Made
// and filled by execution, read by the report forms; below both.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "runner/test.hpp"

namespace runner::results {

enum class outcome_kind { passed, failed, failed_with_message, ignored, time_limit_exceeded };

// Whether an outcome fails the run: failed, failed with a message, time limit
// exceeded. Fail-fast stops at these, and the failed count holds them.
constexpr bool is_failure(outcome_kind kind) {
    switch (kind) {
        case outcome_kind::failed:
        case outcome_kind::failed_with_message:
        case outcome_kind::time_limit_exceeded:
            return true;
        case outcome_kind::passed:
        case outcome_kind::ignored:
            break;
    }
    return false;
}

struct outcome {
    outcome_kind kind = outcome_kind::passed;
    // failed: the message of the last failure text the test's threads wrote to
    // its captured output (empty without capture); failed_with_message: the
    // runner's own message (the expected failure that did not come, the end
    // signal that interrupted it).
    std::string message;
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

}  // namespace runner::results
