// The report interface: the eight operations through which the run loop drives
// every report form, from the runner's own thread, one at a time; the record of
// one ended test that the outcome operation takes; and report_base, which does
// nothing on every operation, for forms that heed only a few of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "results/outcome.hpp"
#include "runner/test.hpp"

namespace runner::report {

// One ended test, as a form is told of it.
struct outcome_event {
    const test_description& test;
    const results::outcome& result;
    // Present when times are measured for the console (--report-time and the
    // time options).
    std::optional<std::chrono::nanoseconds> duration;
    // Always measured, whether or not times are shown; zero for a test that did
    // not run.
    std::chrono::nanoseconds elapsed;
    // The test's captured output (empty without capture).
    std::string_view output;
    // The run totals as they stood before this outcome.
    const results::run_totals& totals;
};

// A report form. The run loop (or the listing flow) calls it from the runner's
// own thread only, one operation at a time, never from a test's thread, so a
// form needs no locking. Every operation throws output::io_error when its
// output cannot be written; after such an error the form is called no more.
//
// A listing is: discovery_start, discovered for each selected test in registry
// order, discovery_finish. A run is: run_start, then for each test test_start
// and, once it has ended, test_outcome (between the two, long_running when it
// runs long), then run_finish. A run or a listing may stop after any operation
// (fail-fast, an io error), so a form never waits for a later call to make what
// it has written whole.
class report {
  public:
    virtual ~report() = default;

    // Listing.
    // Comes first, before any test is discovered.
    virtual void discovery_start() = 0;
    // Comes once per selected test, in registry order. `kind` is "test".
    virtual void discovered(const test_description& test, std::string_view kind) = 0;
    // Comes last, with the counts of what was discovered.
    virtual void discovery_finish(const results::listing_counts& counts) = 0;

    // Run.
    // Comes first, before any test starts. `count` is the number of selected
    // tests; `shuffle_seed` is present when they run in shuffled order.
    virtual void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) = 0;
    // Comes when the test is dispatched, before its outcome. In a parallel run
    // several tests may have started and not yet ended, and outcomes come in
    // completion order, not in start order.
    virtual void test_start(const test_description& test) = 0;
    // Comes at most once per test, in parallel runs only, when the test has
    // been running for `running_for` and has not ended yet.
    virtual void long_running(const test_description& test, std::chrono::seconds running_for) = 0;
    // Comes once per started test, after its test_start.
    virtual void test_outcome(const outcome_event& ended) = 0;
    // Comes last, with the complete totals and the suite's duration. Returns
    // whether the run succeeded: the failed count is 0.
    virtual bool run_finish(const results::run_totals& totals) = 0;
};

// A form that does nothing on any operation; a form derives from it and
// overrides only the operations it heeds. Its run_finish still says whether the
// run succeeded.
class report_base : public report {
  public:
    void discovery_start() override {}
    void discovered(const test_description&, std::string_view) override {}
    void discovery_finish(const results::listing_counts&) override {}
    void run_start(std::size_t, std::optional<std::uint64_t>) override {}
    void test_start(const test_description&) override {}
    void long_running(const test_description&, std::chrono::seconds) override {}
    void test_outcome(const outcome_event&) override {}
    bool run_finish(const results::run_totals& totals) override { return totals.failed == 0; }
};

}  // namespace runner::report
