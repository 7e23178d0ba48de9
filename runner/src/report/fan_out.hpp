// The one form the run loop and the listing drive: it forwards every operation
// to each form it was given, in the order they were added (the log file, the
// chosen console form, the JUnit document), so that a new event or a new report
// file is one change here and in the forms, not in every flow.
#pragma once

#include <vector>

#include "report/report.hpp"

namespace runner::report {

class fan_out final : public report {
  public:
    // Adds a form; it must outlive the fan-out.
    void add(report& form) { forms_.push_back(&form); }

    void discovery_start() override;
    void discovered(const test_description& test, std::string_view kind) override;
    void discovery_finish(const results::listing_counts& counts) override;
    void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_start(const test_description& test) override;
    void long_running(const test_description& test, std::chrono::seconds running_for) override;
    void test_outcome(const outcome_event& ended) override;
    // Every form finishes; true when every one says the run succeeded.
    bool run_finish(const results::run_totals& totals) override;

  private:
    std::vector<report*> forms_;
};

}  // namespace runner::report
