// Where the report's and the terminal's bytes go, and the error that stops a run
// when they cannot be written.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace runner::output {

// A failed write or flush of the report or the log file.
class io_error : public std::system_error {
  public:
    using std::system_error::system_error;
};

// Renders an error as "<system message> (os error N)".
std::string describe(const std::error_code& error);

// A byte stream the report writes to. Both operations throw io_error.
class output_stream {
  public:
    virtual ~output_stream() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void flush() = 0;
};

// The process's standard output (the C stream, so that text printed by tests
// that are not captured keeps its order with the report).
class stdout_stream final : public output_stream {
  public:
    void write(std::string_view bytes) override;
    void flush() override;
};

}  // namespace runner::output
