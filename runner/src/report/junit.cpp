#include "report/junit.hpp"

#include <utility>

#include "report/time_display.hpp"
#include "report/xml_writer.hpp"

namespace runner::report {

std::string_view junit_class_name(test_kind kind) {
    switch (kind) {
        case test_kind::unit:
            return "unit";
        case test_kind::integration:
            return "integration";
        case test_kind::documentation:
            return "documentation";
        case test_kind::other:
            break;
    }
    return "other";
}

namespace {

// "thread 'NAME' (ID) panicked at POSITION:", the first line of a failure text.
bool failure_header(std::string_view line) {
    return line.starts_with("thread '") && line.ends_with(":") &&
           line.find("' (") != std::string_view::npos &&
           line.find(") panicked at ") != std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> junit_failure_message(std::string_view output) {
    std::optional<std::string_view> message;
    bool after_header = false;
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(start, end - start);
        if (failure_header(line)) {
            after_header = true;
            message.reset();
        } else if (after_header && !line.empty()) {
            message = line;
            after_header = false;
        }
        start = end + 1;
    }
    return message;
}

junit_report::junit_report(colour_output& out, bool show_output)
    : out_(out.stream()), show_output_(show_output) {}

void junit_report::discovery_start() {}
void junit_report::discovered(const test_description&, std::string_view) {}
void junit_report::discovery_finish(const execution::listing_counts&) {}

void junit_report::run_start(std::size_t, std::optional<std::uint64_t>) {
    // Only the declaration goes out early: a run that ends before its finish
    // leaves nothing half-written behind it.
    out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void junit_report::test_start(const test_description&) {}
void junit_report::long_running(const test_description&, std::chrono::seconds) {}

void junit_report::test_outcome(const test_description& test, const execution::outcome& result,
                                std::optional<std::chrono::nanoseconds> duration,
                                std::string_view output, const execution::run_totals&) {
    if (result.kind == execution::outcome_kind::ignored) return;  // counted in "skipped" only
    outcomes_.push_back({std::string(junit_class_name(test.kind)), test.name, result,
                         duration.value_or(std::chrono::nanoseconds{0}), std::string(output)});
}

bool junit_report::run_finish(const execution::run_totals& totals) {
    std::string doc = "<testsuites>";
    doc += R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" +
           std::to_string(totals.failed) + R"(" tests=")" + std::to_string(totals.total) +
           R"(" skipped=")" + std::to_string(totals.ignored) + R"(" >)";
    for (const auto& test : outcomes_) {
        doc += R"(<testcase classname=")";
        append_attribute(doc, test.class_name);
        doc += R"(" name=")";
        append_attribute(doc, test.test_name);
        doc += R"(" time=")" + seconds_number(test.duration) + "\"";
        switch (test.result.kind) {
            case execution::outcome_kind::passed:
                if (test.output.empty() || !show_output_) {
                    doc += "/>";
                } else {
                    doc += "><system-out>" + character_data(test.output) + "</system-out>" +
                           "</testcase>";
                }
                break;
            case execution::outcome_kind::failed:
            case execution::outcome_kind::failed_with_message:
                doc += ">";
                if (test.result.kind == execution::outcome_kind::failed) {
                    if (const auto message = junit_failure_message(test.output)) {
                        doc += R"(<failure message=")";
                        append_attribute(doc, *message);
                        doc += R"(" type="assert"/>)";
                    } else {
                        doc += R"(<failure type="assert"/>)";
                    }
                } else {
                    doc += R"(<failure message=")";
                    append_attribute(doc, test.result.message);
                    doc += R"(" type="assert"/>)";
                }
                if (!test.output.empty()) {
                    doc += "<system-out>" + character_data(test.output) + "</system-out>";
                }
                doc += "</testcase>";
                break;
            case execution::outcome_kind::time_limit_exceeded:
                doc += R"(><failure type="timeout"/></testcase>)";
                break;
            case execution::outcome_kind::ignored:
                break;  // never collected
        }
    }
    doc += "<system-out/><system-err/></testsuite></testsuites>\n";
    out_.write(doc);
    outcomes_.clear();
    // The document is the run's last word; an error delivering it must still
    // reach the run loop rather than be lost at exit.
    out_.flush();
    return totals.failed == 0;
}

}  // namespace runner::report
