/*
 * Writes the console text for a listing or a run, sending wording that does not depend on this
 * form's settings to the shared text functions. In a serial run a test's line is made in two
 * steps, the name in test_start and the verdict in test_outcome; in a parallel run test_outcome
 * writes both. run_finish then adds the result sections and the summary from the totals, so the
 * form stores no outcomes of its own.
 */
#include "report/pretty.hpp"

#include <string>

#include "report/shared_text.hpp"
#include "report/time_display.hpp"

namespace runner::report {
namespace {

// "1 test", "0 tests", "9 benchmarks".
std::string count_phrase(std::size_t count, std::string_view noun) {
    std::string phrase = std::to_string(count) + " ";
    phrase += noun;
    if (count != 1) phrase += "s";
    return phrase;
}

}  // namespace

pretty_report::pretty_report(colour_output& out, bool multithreaded,
                             std::optional<settings::time_options> time, bool show_output)
    : out_(out), multithreaded_(multithreaded), time_(time), show_output_(show_output) {}

void pretty_report::discovery_start() {}

void pretty_report::discovered(const test_description& test, std::string_view kind) {
    write_discovered(out_, test, kind);
}

void pretty_report::discovery_finish(const results::listing_counts& counts) {
    // The blank line parts the listed names from the counts, so an empty listing goes without it
    // and shows only "0 tests, 0 benchmarks".
    if (counts.tests != 0 || counts.benchmarks != 0) out_.write_plain("\n");
    out_.write_plain(count_phrase(counts.tests, "test") + ", " +
                     count_phrase(counts.benchmarks, "benchmark") + "\n");
}

void pretty_report::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    write_run_start(out_, count, shuffle_seed);
}

// Leaves the line open: test_outcome must follow with the verdict and the line break.
void pretty_report::write_name_column(const test_description& test) {
    out_.write_plain("test " + test.name + " ... ");
}

void pretty_report::test_start(const test_description& test) {
    // A serial run shows the name while the test runs; a parallel one cannot, as
    // the next line to finish may belong to another test.
    if (!multithreaded_) write_name_column(test);
}

void pretty_report::long_running(const test_description& test, std::chrono::seconds running_for) {
    write_long_running(out_, test, running_for);
}

// Call only when time_ is present, as it is dereferenced here without a check; test_outcome makes
// sure of that.
void pretty_report::write_duration(const test_description& test,
                                   std::chrono::nanoseconds duration) {
    const std::string text = " <" + test_time(duration) + ">";
    const auto threshold = time_->threshold_for(test.kind);
    // The critical threshold is tried first, because a long duration reaches both: with a warning
    // at 50 ms and critical at 100 ms, 120 ms must take the failure colour and not the warning
    // one.
    if (out_.colour() && settings::reached(duration, threshold.critical)) {
        out_.write_coloured(text, colour_role::failure);
    } else if (out_.colour() && settings::reached(duration, threshold.warn)) {
        out_.write_coloured(text, colour_role::warning);
    } else {
        out_.write_plain(text);
    }
}

void pretty_report::test_outcome(const outcome_event& ended) {
    const test_description& test = ended.test;
    const results::outcome& result = ended.result;
    const std::optional<std::chrono::nanoseconds> duration = ended.duration;
    // In a serial run test_start has already written the name, and writing it here too would show
    // it twice.
    if (multithreaded_) write_name_column(test);
    switch (result.kind) {
        case results::outcome_kind::passed:
            out_.write_coloured("ok", colour_role::success);
            break;
        // Both kinds show the same word; the failure's message is not part of this line.
        case results::outcome_kind::failed:
        case results::outcome_kind::failed_with_message:
            out_.write_coloured("FAILED", colour_role::failure);
            break;
        case results::outcome_kind::ignored:
            if (test.ignore_message) {
                out_.write_coloured("ignored, " + *test.ignore_message, colour_role::warning);
            } else {
                out_.write_coloured("ignored", colour_role::warning);
            }
            break;
        case results::outcome_kind::time_limit_exceeded:
            out_.write_coloured("FAILED (time limit exceeded)", colour_role::failure);
            break;
    }
    // The time goes before the line break, so it stays on the test's own line.
    if (time_ && duration) write_duration(test, *duration);
    out_.write_plain("\n");
}

bool pretty_report::run_finish(const results::run_totals& totals) {
    // Asked for, this section is written even when no test passed, and it comes before the
    // failures, which so end up nearest the summary.
    if (show_output_) write_result_section(out_, "successes", totals.passes);
    if (totals.failed != 0) {
        // write_result_section writes its headers even for an empty list, so each kind of failure
        // is checked before its section is begun.
        if (!totals.failures.empty()) write_result_section(out_, "failures", totals.failures);
        if (!totals.time_failures.empty()) {
            write_result_section(out_, "failures (time limit exceeded)", totals.time_failures);
        }
    }
    write_summary(out_, totals);
    return totals.failed == 0;
}

}  // namespace runner::report
