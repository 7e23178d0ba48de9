/*
 * Writes a run's progress as single characters and its failures as whole lines, all to one
 * colour_output. run_start has to come first, since it stores the total; outcomes then move
 * results_ and column_, from which the progress marks are built. run_finish writes the sections
 * and summary from the totals it is given, not from these counters.
 */
#include "report/terse.hpp"

#include <string>

#include "report/shared_text.hpp"

namespace runner::report {

terse_report::terse_report(colour_output& out, bool show_output)
    : out_(out), show_output_(show_output) {}

void terse_report::discovery_start() {}

void terse_report::discovered(const test_description& test, std::string_view kind) {
    write_discovered(out_, test, kind);
}

void terse_report::discovery_finish(const results::listing_counts&) {}

void terse_report::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    total_ = count;
    write_run_start(out_, count, shuffle_seed);
}

void terse_report::test_start(const test_description&) {}

void terse_report::long_running(const test_description& test, std::chrono::seconds running_for) {
    // Written where the line stands; the column keeps counting the characters
    // before it, so the next mark comes that much earlier.
    write_long_running(out_, test, running_for);
}

void terse_report::progress_mark() {
    out_.write_plain(" " + std::to_string(results_) + "/" + std::to_string(total_) + "\n");
    column_ = 0;
}

void terse_report::short_result(std::string_view mark, colour_role role) {
    out_.write_coloured(mark, role);
    ++results_;
    ++column_;
    // The mark resets the column, so this holds at the 87th character, where 87 % 88 is 87. If a
    // run of 200 starts with 87 passes, its first line ends in " 87/200".
    if (column_ % (line_width + 1) == line_width) progress_mark();
}

void terse_report::test_outcome(const outcome_event& ended) {
    const test_description& test = ended.test;
    const results::outcome& result = ended.result;
    switch (result.kind) {
        case results::outcome_kind::passed:
            short_result(".", colour_role::success);
            return;
        case results::outcome_kind::ignored:
            short_result("i", colour_role::warning);
            return;
        case results::outcome_kind::failed:
        case results::outcome_kind::failed_with_message:
        case results::outcome_kind::time_limit_exceeded:
            break;
    }
    // Closes a partly filled line before the failure is counted: five dots in a run of 20 end in "
    // 5/20", and the failure becomes result 6. At column 0 no line is open, so consecutive
    // failures get no marks between them.
    if (column_ != 0) progress_mark();
    ++results_;
    out_.write_plain(test.name + " --- ");
    out_.write_coloured("FAILED", colour_role::failure);
    out_.write_plain("\n");
}

bool terse_report::run_finish(const results::run_totals& totals) {
    if (show_output_) write_result_section(out_, "successes", totals.passes);
    // Time-limit failures have no section here: their failure line names them.
    if (totals.failed != 0) write_result_section(out_, "failures", totals.failures);
    write_summary(out_, totals);
    // The size check also guards front(). The message follows the summary only when the run
    // announced a single test and that test was ignored.
    if (total_ == 1 && totals.ignored_tests.size() == 1) {
        const auto& only = *totals.ignored_tests.front().desc;
        if (only.ignore_message) {
            out_.write_plain("test: " + only.name + ", ignore_message: " + *only.ignore_message +
                             "\n\n");
        }
    }
    return totals.failed == 0;
}

}  // namespace runner::report
