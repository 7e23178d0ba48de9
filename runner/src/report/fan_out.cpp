/*
 * Passes each event to every form in turn, in the order of forms_ and on the caller's thread. An
 * exception from one form therefore keeps the event from the forms after it.
 */
#include "report/fan_out.hpp"

namespace runner::report {

void fan_out::discovery_start() {
    for (report* form : forms_) form->discovery_start();
}

void fan_out::discovered(const test_description& test, std::string_view kind) {
    for (report* form : forms_) form->discovered(test, kind);
}

void fan_out::discovery_finish(const results::listing_counts& counts) {
    for (report* form : forms_) form->discovery_finish(counts);
}

void fan_out::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    for (report* form : forms_) form->run_start(count, shuffle_seed);
}

void fan_out::test_start(const test_description& test) {
    for (report* form : forms_) form->test_start(test);
}

void fan_out::long_running(const test_description& test, std::chrono::seconds running_for) {
    for (report* form : forms_) form->long_running(test, running_for);
}

void fan_out::test_outcome(const outcome_event& ended) {
    for (report* form : forms_) form->test_outcome(ended);
}

bool fan_out::run_finish(const results::run_totals& totals) {
    bool succeeded = true;
    // The call stands left of the && so that it is made even after an earlier form returned false;
    // the other way round, later forms would never be finished. Results of true, false, true give
    // false, and no forms at all give true.
    for (report* form : forms_) succeeded = form->run_finish(totals) && succeeded;
    return succeeded;
}

}  // namespace runner::report
