#include "report/junit_file.hpp"

#include <system_error>
#include <utility>

#include "output/file.hpp"
#include "output/write_all.hpp"

namespace runner::report {
namespace {

[[noreturn]] void raise(const std::error_code& error) {
    throw std::system_error(error);
}

}  // namespace

junit_file::junit_file(std::string path, bool show_output)
    : path_(std::move(path)),
      temporary_(path_ + "." + std::to_string(output::process_id()) + ".tmp"),
      plain_(document_, nullptr, false),
      form_(plain_, show_output) {
    std::error_code error;
    fd_ = output::open_for_writing(temporary_, true, error);
    if (fd_ < 0) raise(error);
}

junit_file::~junit_file() {
    if (fd_ >= 0) {
        std::error_code ignored;
        output::close_file(fd_, ignored);
        output::remove_file(temporary_);
    }
}

void junit_file::commit() {
    try {
        if (const std::error_code error = output::write_all(fd_, document_.text)) raise(error);
        std::error_code error;
        if (!output::close_file(std::exchange(fd_, -1), error)) raise(error);
        if (!output::replace_file(temporary_, path_, error)) raise(error);
    } catch (const std::system_error&) {
        // The caller ends the process on this error, so the temporary file goes here
        // rather than in the destructor.
        std::error_code ignored;
        if (fd_ >= 0) output::close_file(std::exchange(fd_, -1), ignored);
        output::remove_file(temporary_);
        throw;
    }
}

}  // namespace runner::report
