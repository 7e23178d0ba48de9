/*
 * Turns how a test ended into one outcome in two steps. The ending is first held against the
 * failure the test expects, and then a result that is still passed is held against the critical
 * time. run_test calls settle after the test function has returned and its time is taken.
 */
#include "execution/settle.hpp"

#include "capture/failure_text.hpp"
#include "runner/check.hpp"

namespace runner::execution {
namespace {

std::string did_not_fail(const test_description& test) {
    std::string message = "test did not panic as expected";
    if (!test.source_path.empty()) {
        message += " at " + capture::position_text(test);
    }
    return message;
}

results::outcome failed_with(std::string message) {
    return {results::outcome_kind::failed_with_message, std::move(message)};
}

}  // namespace

results::outcome settle(const test_description& test, const test_ending& ending,
                        std::optional<std::chrono::nanoseconds> duration,
                        const std::optional<settings::time_options>& time) {
    using kind = expected_failure::kind;
    // The switch writes only departures from passed, so an expected failure that did happen falls
    // through unchanged.
    results::outcome result{results::outcome_kind::passed, {}};
    switch (test.expected.what) {
        case kind::none:
            // The message stays empty here; run_test fills it from the captured failure when
            // capture is on.
            if (ending.failed) result = {results::outcome_kind::failed, {}};
            break;
        case kind::any:
            if (!ending.failed) result = failed_with(did_not_fail(test));
            break;
        case kind::with_message: {
            const std::string& expected = test.expected.message;
            if (!ending.failed) {
                result = failed_with(did_not_fail(test));
            } else if (!ending.message) {
                result =
                    failed_with("expected panic with string value,\n found non-string value: `" +
                                ending.found + "`\n     expected substring: " + render(expected));
            } else if (ending.message->find(expected) == std::string::npos) {
                // A substring is enough: expecting `overflow` accepts `add overflow at 3`. The
                // test for a missing message must come first, since this branch dereferences it.
                result = failed_with(
                    "panic did not contain expected string\n      panic message: " +
                    render(*ending.message) + "\n expected substring: " + render(expected));
            }
            break;
        }
    }
    // Only a passed result can become a time failure, so a slow test that also failed keeps its
    // own reason.
    if (result.kind == results::outcome_kind::passed && time && time->error_on_excess && duration &&
        settings::reached(*duration, time->threshold_for(test.kind).critical)) {
        result = {results::outcome_kind::time_limit_exceeded, {}};
    }
    return result;
}

}  // namespace runner::execution
