// The log file: one line per outcome of a run, or per listed test.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "report/report.hpp"
#include "runner/test.hpp"

namespace runner::report {

class log_file {
  public:
    // Creates the file or truncates it; throws io_error naming the path when
    // it cannot.
    explicit log_file(std::string path);
    ~log_file();
    log_file(const log_file&) = delete;
    log_file& operator=(const log_file&) = delete;

    // "ok NAME", "failed: MESSAGE NAME", ... with " <0.123s>" when a duration is
    // present. Written before the report sees the outcome.
    void write_outcome(const test_description& test, const execution::outcome& result,
                       std::optional<std::chrono::nanoseconds> duration);
    // "test NAME".
    void write_listed(const test_description& test);

    const std::string& path() const { return path_; }

  private:
    // Writes the whole line or throws io_error.
    void write(const std::string& line);

    std::string path_;
    int fd_;
};

// The line for an outcome, line break included.
std::string log_line(const test_description& test, const execution::outcome& result,
                     std::optional<std::chrono::nanoseconds> duration);

}  // namespace runner::report
