/*
 * Turns each outcome or listed test into text and hands it to file_ at once, keeping nothing
 * itself. log_line joins the words from outcome_text, the test name and, when measured, the time.
 */
#include "report/log_file.hpp"

#include <utility>

#include "report/time_display.hpp"

namespace runner::report {
namespace {

std::string outcome_text(const test_description& test, const results::outcome& result) {
    switch (result.kind) {
        case results::outcome_kind::passed:
            return "ok";
        case results::outcome_kind::failed:
            return "failed";
        case results::outcome_kind::failed_with_message:
            return "failed: " + result.message;
        case results::outcome_kind::ignored:
            return test.ignore_message ? "ignored: " + *test.ignore_message : "ignored";
        // Leaves the switch for the return below it, so the function has a value to return on
        // every path.
        case results::outcome_kind::time_limit_exceeded:
            break;
    }
    return "failed (time limit exceeded)";
}

}  // namespace

std::string log_line(const test_description& test, const results::outcome& result,
                     std::optional<std::chrono::nanoseconds> duration) {
    // A failure with the message "boom" in a test named a::b that took 0.123 seconds gives
    // "failed: boom a::b <0.123s>".
    std::string line = outcome_text(test, result) + " " + test.name;
    if (duration) line += " <" + test_time(*duration) + ">";
    return line + "\n";
}

log_file::log_file(std::string path) : file_(std::move(path)) {}

void log_file::test_outcome(const outcome_event& ended) {
    file_.write(log_line(ended.test, ended.result, ended.duration));
}

void log_file::discovered(const test_description& test, std::string_view) {
    file_.write("test " + test.name + "\n");
}

}  // namespace runner::report
