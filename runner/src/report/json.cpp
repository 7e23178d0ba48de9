/*
 * Turns each operation into one JSON object on a line of its own: it fills a fresh json_line with
 * members in a fixed order and passes it to write, which finishes it and sends it to the stream.
 * Nothing is kept from one event to the next; the operations share only the stream and
 * show_output_. The shuffle seed and a test's time are left out when absent, not sent as null or
 * zero.
 */
#include "report/json.hpp"

#include <string>

#include "report/json_writer.hpp"

namespace runner::report {

json_report::json_report(colour_output& out, bool show_output)
    : out_(out.stream()), show_output_(show_output) {}

// finish empties the builder, so a json_line can be written just once; a second call would send an
// empty object.
void json_report::write(json_line& line) {
    // One write per event, so lines of different events never mix.
    out_.write(line.finish());
}

void json_report::discovery_start() {
    json_line line;
    write(line.string("type", "suite").string("event", "discovery"));
}

void json_report::discovered(const test_description& test, std::string_view kind) {
    json_line line;
    // "ignore_message" goes out even when the test has none, as an empty string, so "ignore" is
    // the member that tells whether the test is ignored.
    line.string("type", kind)
        .string("event", "discovered")
        .string("name", test.name)
        .boolean("ignore", test.ignore)
        .string("ignore_message", test.ignore_message.value_or(""))
        .string("source_path", test.source_path)
        .number("start_line", test.start_line)
        .number("start_col", test.start_col)
        .number("end_line", test.end_line)
        .number("end_col", test.end_col);
    write(line);
}

void json_report::discovery_finish(const results::listing_counts& counts) {
    json_line line;
    // The ignored count is not added to the total: 3 tests, 2 benchmarks and 1 ignored give a
    // total of 5.
    line.string("type", "suite")
        .string("event", "completed")
        .number("tests", counts.tests)
        .number("benchmarks", counts.benchmarks)
        .number("total", counts.tests + counts.benchmarks)
        .number("ignored", counts.ignored);
    write(line);
}

void json_report::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    json_line line;
    line.string("type", "suite").string("event", "started").number("test_count", count);
    if (shuffle_seed) line.number("shuffle_seed", *shuffle_seed);
    write(line);
}

void json_report::test_start(const test_description& test) {
    json_line line;
    write(line.string("type", "test").string("event", "started").string("name", test.name));
}

// Only a notice that the test is still running, so an outcome line for the same name can follow;
// the time it has run is not sent.
void json_report::long_running(const test_description& test, std::chrono::seconds) {
    json_line line;
    write(line.string("type", "test").string("event", "timeout").string("name", test.name));
}

void json_report::test_outcome(const outcome_event& ended) {
    const test_description& test = ended.test;
    const results::outcome& result = ended.result;
    const std::optional<std::chrono::nanoseconds> duration = ended.duration;
    const std::string_view output = ended.output;
    const bool passed = result.kind == results::outcome_kind::passed;
    // Starting from "failed" covers plain failures, failures with a message and exceeded time
    // limits; only the two kinds below replace it.
    std::string_view event = "failed";
    if (passed) event = "ok";
    if (result.kind == results::outcome_kind::ignored) event = "ignored";

    json_line line;
    line.string("type", "test").string("name", test.name).string("event", event);
    if (duration) line.seconds("exec_time", *duration);
    // The output of a test that did not pass goes out whatever show_output_ says; a passing test's
    // needs the flag.
    if (!output.empty() && (!passed || show_output_)) line.string("stdout", output);
    switch (result.kind) {
        case results::outcome_kind::failed_with_message:
            line.string("message", result.message);
            break;
        case results::outcome_kind::ignored:
            if (test.ignore_message) line.string("message", *test.ignore_message);
            break;
        case results::outcome_kind::time_limit_exceeded:
            line.string("reason", "time limit exceeded");
            break;
        case results::outcome_kind::passed:
        case results::outcome_kind::failed:
            break;
    }
    write(line);
}

bool json_report::run_finish(const results::run_totals& totals) {
    // The failed count alone decides, so a run of no tests ends with "ok".
    const bool succeeded = totals.failed == 0;
    json_line line;
    line.string("type", "suite")
        .string("event", succeeded ? "ok" : "failed")
        .number("passed", totals.passed)
        .number("failed", totals.failed)
        .number("ignored", totals.ignored)
        .number("measured", totals.measured)
        .number("filtered_out", totals.filtered_out)
        .seconds("exec_time", totals.duration);
    write(line);
    return succeeded;
}

}  // namespace runner::report
