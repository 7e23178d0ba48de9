// The json form: one line per event, each written in one piece.
#pragma once

#include "report/colour_output.hpp"
#include "report/json_writer.hpp"
#include "report/report.hpp"

namespace runner::report {

class json_report final : public report {
  public:
    // Writes to the output's stream without flushing: a line leaves with the
    // stream's own buffering.
    json_report(colour_output& out, bool show_output);

    void discovery_start() override;
    void discovered(const test_description& test, std::string_view kind) override;
    void discovery_finish(const results::listing_counts& counts) override;

    void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_start(const test_description& test) override;
    void long_running(const test_description& test, std::chrono::seconds running_for) override;
    void test_outcome(const outcome_event& ended) override;
    bool run_finish(const results::run_totals& totals) override;

  private:
    void write(json_line& line);

    output::output_stream& out_;
    bool show_output_;
};

}  // namespace runner::report
