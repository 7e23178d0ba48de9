// Outcome settlement: expected failures and the critical time.
#include <gtest/gtest.h>

#include "execution/settle.hpp"

namespace {

using namespace std::chrono_literals;
using runner::expected_failure;
using runner::execution::settle;
using runner::execution::test_ending;
using runner::results::outcome_kind;

// Checks how settle turns a test's description and the way its body ended into an outcome kind and
// a message. Each case builds a description here, pairs it with an ending, and may add a run time
// and time options. The fixed position reappears in messages as "tests/t.cpp:7:4", and the
// integration kind selects the time thresholds, so changing either one changes the expected values
// below.
runner::test_description described(expected_failure::kind what, std::string message = {}) {
    runner::test_description d;
    d.name = "t";
    d.source_path = "tests/t.cpp";
    d.start_line = 7;
    d.start_col = 4;
    d.expected = {what, std::move(message)};
    d.kind = runner::test_kind::integration;
    return d;
}

TEST(Settle, ExpectedFailuresDecidePassOrFailWithTheirMessages) {
    using k = expected_failure::kind;
    struct row {
        k what;
        std::string expected_text;
        bool failed;
        const char* failure_message;  // null: the failure carried no text
        outcome_kind kind;
        std::string message;
    };
    const row rows[] = {
        {k::none, "", false, nullptr, outcome_kind::passed, ""},
        {k::none, "", true, "boom", outcome_kind::failed, ""},
        {k::any, "", true, "boom", outcome_kind::passed, ""},
        {k::any, "", false, nullptr, outcome_kind::failed_with_message,
         "test did not panic as expected at tests/t.cpp:7:4"},
        {k::with_message, "oo", true, "boom", outcome_kind::passed, ""},
        {k::with_message, "oo", false, nullptr, outcome_kind::failed_with_message,
         "test did not panic as expected at tests/t.cpp:7:4"},
        {k::with_message, "zz", true, "a \"b\"\n", outcome_kind::failed_with_message,
         "panic did not contain expected string\n      panic message: \"a \\\"b\\\"\\n\"\n"
         " expected substring: \"zz\""},
        {k::with_message, "zz", true, nullptr, outcome_kind::failed_with_message,
         "expected panic with string value,\n found non-string value: `int`\n"
         "     expected substring: \"zz\""},
    };
    for (const row& r : rows) {
        // The type name is set in every row but shows up only in the last one, where the failure
        // has no text and the message has to name `int` instead.
        test_ending ending{r.failed, std::nullopt, "int"};
        if (r.failure_message != nullptr) ending.message = r.failure_message;
        const auto result =
            settle(described(r.what, r.expected_text), ending, std::nullopt, std::nullopt);
        EXPECT_EQ(result.kind, r.kind) << r.message;
        EXPECT_EQ(result.message, r.message);
    }
}

TEST(Settle, EnsureTimeFailsOnlyPassedTestsAtOrAboveTheCriticalTime) {
    runner::settings::time_options ensure;
    ensure.error_on_excess = true;  // integration: warn 500 ms, critical 1000 ms
    runner::settings::time_options report_only;
    const auto test = described(expected_failure::kind::none);
    // The critical time itself already counts as exceeded: 999 ms passes and 1000 ms does not.
    // Without error_on_excess even 5000 ms passes, and a test that had already failed stays failed
    // rather than becoming time_limit_exceeded.
    EXPECT_EQ(settle(test, {}, 999ms, ensure).kind, outcome_kind::passed);
    EXPECT_EQ(settle(test, {}, 1000ms, ensure).kind, outcome_kind::time_limit_exceeded);
    EXPECT_EQ(settle(test, {}, 5000ms, report_only).kind, outcome_kind::passed);
    EXPECT_EQ(settle(test, {true, "x"}, 5000ms, ensure).kind, outcome_kind::failed);
}

}  // namespace
