// The run loop: dispatches the selected tests, serially or on up to T threads at
// once, receives their completion records and hands every event to the report.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "execution/completion.hpp"
#include "execution/run_progress.hpp"
#include "execution/test_thread.hpp"
#include "report/report.hpp"
#include "runner/test.hpp"
#include "settings/run_settings.hpp"

namespace runner::execution {

struct run_plan {
    std::vector<test_entry> tests;  // in dispatch order
    std::size_t threads = 1;
    bool run_tests = true;  // false: every test is reported ignored without running
    bool capture = true;
    bool fail_fast = false;
    std::optional<settings::time_options> time;
    // A second form that also gets every event, with the measured duration of
    // every test whether or not times are shown (the report file); may be null.
    report::report* document = nullptr;
    std::size_t stack_size = default_stack_size;  // of each test thread
    // A test still running this long after its dispatch gets the long-running
    // notice (parallel runs only).
    std::chrono::milliseconds notice_after{std::chrono::seconds(60)};
    // The clock that times the notices.
    std::shared_ptr<notice_clock> clock = std::make_shared<steady_notice_clock>();
    // Kept up to date under its lock when set; once it is closed, nothing more is
    // reported and the call returns as after a fail-fast stop. May be null.
    run_progress* progress = nullptr;
};

// Writes the log file's line for an outcome; called before the report sees it.
using outcome_logger = std::function<void(const test_description&, const results::outcome&,
                                          std::optional<std::chrono::nanoseconds>)>;

// A test thread could not be started for a reason other than a temporary shortage.
class spawn_failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs the plan. Outcomes reach `form` (and the plan's document) in the order the tests complete
// and are added to `totals`. Throws output::io_error when the report or the log file cannot be
// written, spawn_failure when a thread cannot be started. After such an error, and after a
// fail-fast stop, nothing more is started or reported, and the call returns at once: tests still
// running are abandoned, never waited for. They keep what they use (a share of the plan, whose
// tests the totals also point to), and the caller must end the process (after the exit hook)
// without tearing down the runner under them.
void run_tests(std::shared_ptr<const run_plan> plan, report::report& form,
               const outcome_logger& log, results::run_totals& totals);

}  // namespace runner::execution
