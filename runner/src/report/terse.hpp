// The terse form: one character per passed or ignored test, 87 to a line with a
// progress mark, a line of its own per failure, then the result sections.
#pragma once

#include <cstddef>

#include "report/colour_output.hpp"
#include "report/report.hpp"

namespace runner::report {

class terse_report final : public report {
  public:
    // Unlike the pretty form it writes nothing at dispatch, so the number of
    // threads changes nothing in it.
    terse_report(colour_output& out, bool show_output);

    void discovery_start() override;
    void discovered(const test_description& test, std::string_view kind) override;
    void discovery_finish(const results::listing_counts& counts) override;

    void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_start(const test_description& test) override;
    void long_running(const test_description& test, std::chrono::seconds running_for) override;
    void test_outcome(const outcome_event& ended) override;
    bool run_finish(const results::run_totals& totals) override;

    // A full line holds this many result characters before its progress mark.
    static constexpr std::size_t line_width = 87;

  private:
    void short_result(std::string_view mark, colour_role role);
    void progress_mark();

    colour_output& out_;
    bool show_output_;
    std::size_t results_ = 0;  // results written, failures included
    std::size_t column_ = 0;   // result characters on the current line
    std::size_t total_ = 0;    // announced at run start
};

}  // namespace runner::report
