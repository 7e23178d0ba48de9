// The log file, a report form: one line per outcome of a run, or per listed
// test, each written at once. A FIFO or a device at the path gets the lines
// directly; anything else gets them in a temporary file beside the path, which
// takes its place when the run or the listing ends (commit).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "output/report_file.hpp"
#include "report/report.hpp"
#include "runner/test.hpp"

namespace runner::report {

class log_file final : public report_base {
  public:
    // Opens where the lines go; throws output::report_file_error when it cannot.
    explicit log_file(std::string path);

    // "test NAME".
    void discovered(const test_description& test, std::string_view kind) override;
    // "ok NAME", "failed: MESSAGE NAME", ... with " <0.123s>" when the duration
    // is present (log_line).
    void test_outcome(const outcome_event& ended) override;

    // Puts the file in place once every line is written. Throws io_error.
    void commit() { file_.commit(); }

    const std::string& path() const { return file_.path(); }
    // Where the lines are until commit.
    const std::string& written_path() const { return file_.written_path(); }

  private:
    output::report_file file_;
};

// The line for an outcome, line break included.
std::string log_line(const test_description& test, const results::outcome& result,
                     std::optional<std::chrono::nanoseconds> duration);

}  // namespace runner::report
