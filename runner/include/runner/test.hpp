// Test descriptions and the registry that a suite hands to runner_main.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// The kind of a test selects its time thresholds and the class name in the
// machine-readable reports.
enum class test_kind { unit, integration, documentation, other };

// What a test must do to pass: return normally (none), fail in any way (any),
// or fail with a message that contains `message` (with_message).
struct expected_failure {
    enum class kind { none, any, with_message };
    kind what = kind::none;
    std::string message;
};

// The answer of a test function: no value for success, else the failure text.
using test_result = std::optional<std::string>;
using test_function = std::function<test_result()>;

struct test_description {
    std::string name;
    bool ignore = false;
    std::optional<std::string> ignore_message;
    // The source file relative to the project root, as the build records it.
    std::string source_path;
    // Position of the test function's name: 1-based line and column of its first
    // character; end_col is the column just after its last character.
    unsigned start_line = 0;
    unsigned start_col = 0;
    unsigned end_line = 0;
    unsigned end_col = 0;
    expected_failure expected;
    // Source examples that are only compiled, or that must not compile. Kept for
    // completeness of the description; the runner never runs such a test differently.
    bool compile_only = false;
    bool must_not_compile = false;
    test_kind kind = test_kind::unit;
};

struct test_entry {
    test_description desc;
    test_function run;
};

using test_registry = std::vector<test_entry>;

// Turns a test's status code into its answer: 0 is success; any other code fails
// with "the test returned a termination value with a non-zero status code (N)
// which indicates a failure".
test_result status_result(int code);

// Wrappers that turn a plain function into a test function.
inline test_function wrap(void (*fn)()) {
    return [fn]() -> test_result {
        fn();
        return status_result(0);
    };
}
inline test_function wrap(int (*fn)()) {
    return [fn]() -> test_result { return status_result(fn()); };
}

}  // namespace runner
