#include "report/json.hpp"

#include <string>

#include "report/json_writer.hpp"
#include "report/time_display.hpp"
#include "runner/text.hpp"

namespace runner::report {
namespace {

std::string number(std::size_t value) {
    return std::to_string(value);
}

// Every string goes out as well-formed UTF-8, so that each line stays valid
// JSON whatever bytes a test or its messages hold; well-formed text is unchanged.
std::string text(std::string_view bytes) {
    return utf8_lossy(bytes);
}

}  // namespace

json_report::json_report(colour_output& out, bool show_output)
    : out_(out.stream()), show_output_(show_output) {}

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
    line.string("type", text(kind))
        .string("event", "discovered")
        .string("name", text(test.name))
        .raw("ignore", test.ignore ? "true" : "false")
        .string("ignore_message", text(test.ignore_message.value_or("")))
        .string("source_path", text(test.source_path))
        .raw("start_line", number(test.start_line))
        .raw("start_col", number(test.start_col))
        .raw("end_line", number(test.end_line))
        .raw("end_col", number(test.end_col));
    write(line);
}

void json_report::discovery_finish(const execution::listing_counts& counts) {
    json_line line;
    line.string("type", "suite")
        .string("event", "completed")
        .raw("tests", number(counts.tests))
        .raw("benchmarks", number(counts.benchmarks))
        .raw("total", number(counts.tests + counts.benchmarks))
        .raw("ignored", number(counts.ignored));
    write(line);
}

void json_report::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    json_line line;
    line.string("type", "suite").string("event", "started").raw("test_count", number(count));
    if (shuffle_seed) line.raw("shuffle_seed", std::to_string(*shuffle_seed));
    write(line);
}

void json_report::test_start(const test_description& test) {
    json_line line;
    write(line.string("type", "test").string("event", "started").string("name", text(test.name)));
}

void json_report::long_running(const test_description& test) {
    json_line line;
    write(line.string("type", "test").string("event", "timeout").string("name", text(test.name)));
}

void json_report::test_outcome(const test_description& test, const execution::outcome& result,
                               std::optional<std::chrono::nanoseconds> duration,
                               std::string_view output, const execution::run_totals&) {
    const bool passed = result.kind == execution::outcome_kind::passed;
    std::string_view event = "failed";
    if (passed) event = "ok";
    if (result.kind == execution::outcome_kind::ignored) event = "ignored";

    json_line line;
    line.string("type", "test").string("name", text(test.name)).string("event", event);
    if (duration) line.raw("exec_time", seconds_number(*duration));
    if (!output.empty() && (!passed || show_output_)) line.string("stdout", text(output));
    switch (result.kind) {
        case execution::outcome_kind::failed_with_message:
            line.string("message", text(result.message));
            break;
        case execution::outcome_kind::ignored:
            if (test.ignore_message) line.string("message", text(*test.ignore_message));
            break;
        case execution::outcome_kind::time_limit_exceeded:
            line.string("reason", "time limit exceeded");
            break;
        case execution::outcome_kind::passed:
        case execution::outcome_kind::failed:
            break;
    }
    write(line);
}

bool json_report::run_finish(const execution::run_totals& totals) {
    const bool succeeded = totals.failed == 0;
    json_line line;
    line.string("type", "suite")
        .string("event", succeeded ? "ok" : "failed")
        .raw("passed", number(totals.passed))
        .raw("failed", number(totals.failed))
        .raw("ignored", number(totals.ignored))
        .raw("measured", number(totals.measured))
        .raw("filtered_out", number(totals.filtered_out))
        .raw("exec_time", seconds_number(totals.duration));
    write(line);
    return succeeded;
}

}  // namespace runner::report
