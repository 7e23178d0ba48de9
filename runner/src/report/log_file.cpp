#include "report/log_file.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include "output/file.hpp"
#include "output/stream.hpp"
#include "output/write_all.hpp"
#include "report/time_display.hpp"

namespace runner::report {
namespace {

[[noreturn]] void raise(int code, const std::string& path) {
    throw output::io_error(std::error_code(code, std::generic_category()), path);
}

std::string outcome_text(const test_description& test, const execution::outcome& result) {
    switch (result.kind) {
        case execution::outcome_kind::passed:
            return "ok";
        case execution::outcome_kind::failed:
            return "failed";
        case execution::outcome_kind::failed_with_message:
            return "failed: " + result.message;
        case execution::outcome_kind::ignored:
            return test.ignore_message ? "ignored: " + *test.ignore_message : "ignored";
        case execution::outcome_kind::time_limit_exceeded:
            break;
    }
    return "failed (time limit exceeded)";
}

}  // namespace

std::string log_line(const test_description& test, const execution::outcome& result,
                     std::optional<std::chrono::nanoseconds> duration) {
    std::string line = outcome_text(test, result) + " " + test.name;
    if (duration) line += " <" + test_time(*duration) + ">";
    return line + "\n";
}

log_file::log_file(std::string path) : path_(std::move(path)) {
    std::error_code error;
    fd_ = output::open_for_writing(path_, true, error);
    if (fd_ < 0) raise(error.value(), path_);
}

log_file::~log_file() {
    std::error_code ignored;
    output::close_file(fd_, ignored);
}

void log_file::write(const std::string& line) {
    if (const std::error_code error = output::write_all(fd_, line)) {
        throw output::io_error(error, path_);
    }
}

void log_file::write_outcome(const test_description& test, const execution::outcome& result,
                             std::optional<std::chrono::nanoseconds> duration) {
    write(log_line(test, result, duration));
}

void log_file::write_listed(const test_description& test) {
    write("test " + test.name + "\n");
}

}  // namespace runner::report
