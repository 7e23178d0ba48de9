#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "output/file.hpp"

namespace runner::output {

int open_for_writing(const std::string& path, bool truncate, std::error_code& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
    if (fd < 0) error = std::error_code(errno, std::generic_category());
    return fd;
}

bool close_file(int fd, std::error_code& error) {
    if (::close(fd) == 0) return true;
    error = std::error_code(errno, std::generic_category());
    return false;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::error_code(errno, std::generic_category());
    return false;
}

void remove_file(const std::string& path) {
    ::unlink(path.c_str());
}

unsigned long process_id() {
    return static_cast<unsigned long>(::getpid());
}

int failed_write_error() {
    return errno;
}

void use_binary_standard_streams() {}

}  // namespace runner::output
