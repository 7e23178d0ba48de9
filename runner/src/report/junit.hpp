// The junit form: the XML declaration at run start, the whole document on one
// line at run finish. Never built for a listing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/colour_output.hpp"
#include "report/report.hpp"

namespace runner::report {

class xml_element;

// Which time a testcase shows: the one measured for the console (zero when
// times are not measured), or the one always measured (the JUnit file's).
enum class junit_times { shown, always_measured };

// A listing asks for the pretty form instead; nothing is written for it.
class junit_report final : public report_base {
  public:
    junit_report(colour_output& out, bool show_output, junit_times times = junit_times::shown);

    void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    // Only collects: the document is written whole at run finish.
    void test_outcome(const outcome_event& ended) override;
    bool run_finish(const results::run_totals& totals) override;

  private:
    struct collected {
        std::string class_name;
        std::string test_name;
        results::outcome result;
        std::chrono::nanoseconds duration;
        std::string output;
    };

    void write_testcase(xml_element& suite, const collected& test) const;

    output::output_stream& out_;
    bool show_output_;
    junit_times times_;
    std::vector<collected> outcomes_;
};

// The class name of a test's testcase element: the word of its kind ("unit",
// "integration", "documentation", "other"); the test name is always the full name.
std::string_view junit_class_name(test_kind kind);

// The message of the `failure` element of a failed test that named no summary
// line: the first non-empty line of its failure's message; nothing when there
// is none (as when capture is off).
std::optional<std::string_view> junit_failure_message(std::string_view message);

}  // namespace runner::report
