/*
 * Counts one outcome and files its test in the list for its kind; the lists hold the test's
 * address, not a copy, so the description must outlive their use.
 */
#include "results/totals.hpp"

namespace runner::results {

void record_outcome(run_totals& totals, const test_description& test, const outcome& result,
                    std::string output) {
    if (is_failure(result.kind)) ++totals.failed;
    switch (result.kind) {
        case outcome_kind::passed:
            ++totals.passed;
            if (totals.keep_passing_output) {
                totals.passes.push_back({&test, std::move(output), result.diffs});
            } else {
                // The diffs are left out too, since their spans would point into output that is
                // not kept.
                totals.passes.push_back({&test, {}});
            }
            break;
        case outcome_kind::failed:
            totals.failures.push_back({&test, std::move(output), result.diffs});
            break;
        case outcome_kind::failed_with_message:
            // The note goes at the end, so the offsets in result.diffs still hold.
            output += "note: " + result.message;
            totals.failures.push_back({&test, std::move(output), result.diffs});
            break;
        case outcome_kind::ignored:
            ++totals.ignored;
            totals.ignored_tests.push_back({&test, std::move(output), result.diffs});
            break;
        case outcome_kind::time_limit_exceeded:
            totals.time_failures.push_back({&test, std::move(output), result.diffs});
            break;
    }
}

}  // namespace runner::results
