// The results model: what a run makes of each test, and what it counts. Made
// and filled by execution, read by the report forms; below both.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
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

// A part of a test's captured output: `length` bytes from `offset`.
struct text_span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct outcome {
    outcome() = default;
    explicit(false) outcome(outcome_kind of, std::string message_text = {})
        : kind(of), message(std::move(message_text)) {}

    outcome_kind kind = outcome_kind::passed;
    // failed: the message of the last failure text the test's threads wrote to
    // its captured output (empty without capture); failed_with_message: the
    // runner's own message (the expected failure that did not come, the end
    // signal that interrupted it).
    std::string message;
    // failed: the line the last failure named itself by (empty when it gave
    // none), and that failure's text as written to the captured output.
    std::string summary;
    std::string failure_text;
    // Where the captured output holds diffs, in the order written.
    std::vector<text_span> diffs;
};

// A test with its captured output, as the run totals keep it.
struct finished_test {
    const test_description* desc;
    std::string output;
    std::vector<text_span> diffs = {};  // within output
};

struct run_totals {
    std::size_t total = 0;  // selected to run
    std::size_t passed = 0;
    std::size_t failed = 0;  // failed, failed with a message, time limit exceeded
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::chrono::nanoseconds duration{0};  // of the whole suite, set at run finish
    // Whether `passes` keeps each passing test's output: only a run that shows
    // it needs it, and a run of many tests that print would hold it all.
    bool keep_passing_output = true;
    std::vector<finished_test> passes;    // without their output unless kept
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
