// The run loop: dispatches the selected tests, serially or on up to T threads at
// once, receives their completion records and hands every event to the report.
#pragma once

#include <chrono>
#include <cstddef>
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

// A test thread could not be started for a reason other than a temporary shortage.
class spawn_failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs the plan. Outcomes reach `form` (the fan-out of the console form and the report files) in
// the order the tests complete and are added to `totals`. Throws output::io_error when a form
// cannot write, spawn_failure when a thread cannot be started. After such an error, and after a
// fail-fast stop, nothing more is started or reported, and the call returns at once: tests still
// running are abandoned, never waited for. They keep what they use (a share of the plan, whose
// tests the totals also point to), and the caller must end the process (after the exit hook)
// without tearing down the runner under them.
void run_tests(std::shared_ptr<const run_plan> plan, report::report& form,
               results::run_totals& totals);

}  // namespace runner::execution
