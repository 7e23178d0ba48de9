/*
 * Gathers the outcomes of a run and turns them into one XML document at its end. test_outcome
 * copies each ended test into outcomes_, and run_finish walks that list inside nested elements
 * whose destructors write the end tags, so block scopes decide where each element closes. The
 * suite's counts come from the totals passed in, not from the list. The declaration is written by
 * run_start alone, so that call has to come first.
 */
#include "report/junit.hpp"

#include <utility>

#include "common/lines.hpp"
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

std::optional<std::string_view> junit_failure_message(std::string_view message) {
    for (const std::string_view line : common::lines(message)) {
        // Only a bare line feed counts as empty: "\n\nleft\nright" gives "left", while a line of
        // blanks would be taken as the message.
        if (line != "\n") return common::without_feed(line);
    }
    return std::nullopt;
}

junit_report::junit_report(colour_output& out, bool show_output, junit_times times)
    : out_(out.stream()), show_output_(show_output), times_(times) {}

void junit_report::run_start(std::size_t, std::optional<std::uint64_t>) {
    // Only the declaration goes out early: a run that ends before its finish
    // leaves nothing half-written behind it.
    out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void junit_report::test_outcome(const outcome_event& ended) {
    // An ignored test is counted in "skipped" only.
    if (ended.result.kind == results::outcome_kind::ignored) return;
    // In the shown mode an unmeasured duration becomes zero, so the testcase still carries
    // time="0".
    const std::chrono::nanoseconds time =
        times_ == junit_times::always_measured
            ? ended.elapsed
            : ended.duration.value_or(std::chrono::nanoseconds{0});
    // The event holds references and a view, so the names, the result and the output are copied to
    // last until run_finish.
    outcomes_.push_back({std::string(junit_class_name(ended.test.kind)), ended.test.name,
                         ended.result, time, std::string(ended.output)});
}

void junit_report::write_testcase(xml_element& suite, const collected& test) const {
    xml_element testcase = suite.child("testcase");
    testcase.attribute("classname", test.class_name)
        .attribute("name", test.test_name)
        .attribute("time", seconds_number(test.duration));
    switch (test.result.kind) {
        case results::outcome_kind::passed:
            if (show_output_ && !test.output.empty())
                testcase.child("system-out").text(test.output);
            break;
        case results::outcome_kind::failed:
        case results::outcome_kind::failed_with_message: {
            {
                // This element needs its own scope: it must close before system-out is opened, or
                // that would land inside the failure.
                xml_element failure = testcase.child("failure");
                // The test's own message wins, then the summary, then the first non-empty line;
                // with none of them the attribute is left out.
                if (test.result.kind == results::outcome_kind::failed_with_message) {
                    failure.attribute("message", test.result.message);
                } else if (!test.result.summary.empty()) {
                    failure.attribute("message", test.result.summary);
                } else if (const auto message = junit_failure_message(test.result.message)) {
                    failure.attribute("message", *message);
                }
                failure.attribute("type", "assert");
                // A CI viewer shows the content: the failure text, its diff included.
                if (!test.result.failure_text.empty()) failure.text(test.result.failure_text);
            }
            // Unlike a passed test's output, this does not depend on show_output_.
            if (!test.output.empty()) testcase.child("system-out").text(test.output);
            break;
        }
        case results::outcome_kind::time_limit_exceeded:
            // The temporary element closes at the end of this statement, giving <failure
            // type="timeout"/>.
            testcase.child("failure").attribute("type", "timeout");
            break;
        case results::outcome_kind::ignored:
            break;  // never collected
    }
}

bool junit_report::run_finish(const results::run_totals& totals) {
    std::string doc;
    {
        // Destruction runs in reverse order, so the suite closes before suites, and both before
        // the final line feed is added.
        xml_element suites(doc, "testsuites");
        xml_element suite = suites.child("testsuite");
        suite.attribute("name", "test")
            .attribute("package", "test")
            .attribute("id", "0")
            .attribute("errors", "0")
            .attribute("failures", std::to_string(totals.failed))
            .attribute("tests", std::to_string(totals.total))
            .attribute("skipped", std::to_string(totals.ignored))
            .blank_before_end();
        for (const auto& test : outcomes_) write_testcase(suite, test);
        { const xml_element out = suite.child("system-out"); }
        { const xml_element err = suite.child("system-err"); }
    }
    doc += "\n";
    out_.write(doc);
    outcomes_.clear();
    // The document is the run's last word; an error delivering it must still
    // reach the run loop rather than be lost at exit.
    out_.flush();
    return totals.failed == 0;
}

}  // namespace runner::report
