#include "report/junit_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace runner::report {
namespace {

[[noreturn]] void raise() {
    throw std::system_error(errno, std::generic_category());
}

}  // namespace

junit_file::junit_file(std::string path, bool show_output)
    : path_(std::move(path)),
      temporary_(path_ + "." + std::to_string(::getpid()) + ".tmp"),
      plain_(document_, nullptr, false),
      form_(plain_, show_output) {
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) raise();
}

junit_file::~junit_file() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void junit_file::commit() {
    try {
        std::string_view rest = document_.text;
        while (!rest.empty()) {
            const ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                raise();
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        if (::close(std::exchange(fd_, -1)) != 0) raise();
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) raise();
    } catch (const std::system_error&) {
        // The caller ends the process on this error, so the temporary file goes here
        // rather than in the destructor.
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        ::unlink(temporary_.c_str());
        throw;
    }
}

}  // namespace runner::report
