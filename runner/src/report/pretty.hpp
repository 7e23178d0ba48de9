// The pretty form: one line per test, "test NAME ... ok", then the result
// sections and the summary line.
#pragma once

#include <optional>

#include "report/colour_output.hpp"
#include "report/report.hpp"
#include "settings/run_settings.hpp"

namespace runner::report {

class pretty_report final : public report {
  public:
    // `multithreaded`: outcomes arrive out of dispatch order, so each line is
    // written whole with its outcome instead of starting at dispatch.
    // `time`: present when durations are measured; they are then shown and
    // coloured by the thresholds of the test's kind.
    pretty_report(colour_output& out, bool multithreaded,
                  std::optional<settings::time_options> time, bool show_output);

    void discovery_start() override;
    void discovered(const test_description& test, std::string_view kind) override;
    void discovery_finish(const results::listing_counts& counts) override;

    void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_start(const test_description& test) override;
    void long_running(const test_description& test, std::chrono::seconds running_for) override;
    void test_outcome(const outcome_event& ended) override;
    bool run_finish(const results::run_totals& totals) override;

  private:
    void write_name_column(const test_description& test);
    void write_duration(const test_description& test, std::chrono::nanoseconds duration);

    colour_output& out_;
    bool multithreaded_;
    std::optional<settings::time_options> time_;
    bool show_output_;
};

}  // namespace runner::report
