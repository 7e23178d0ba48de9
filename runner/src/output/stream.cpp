/*
 * Sends report bytes through the C library's buffered stdout and turns a failed write or flush
 * into an io_error; because of the buffer, a write's failure may surface only at a later flush.
 */
#include "output/stream.hpp"

#include <cerrno>
#include <cstring>

#include "common/os_error.hpp"
#include "common/write_all.hpp"
#include "output/file.hpp"

namespace runner::output {

std::string describe(const std::error_code& error) {
    return error.message() + " " + common::os_error_note(error.value());
}

namespace {
[[noreturn]] void raise_stdout_error() {
    const int failed = common::failed_write_error();
    // EIO replaces a zero code, which in a std::error_code would read as success.
    const int code = failed != 0 ? failed : EIO;
    std::clearerr(stdout);
    throw io_error(std::error_code(code, std::generic_category()), "standard output");
}
}  // namespace

void stdout_stream::write(std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) raise_stdout_error();
}

void stdout_stream::flush() {
    errno = 0;
    if (std::fflush(stdout) != 0) raise_stdout_error();
}

}  // namespace runner::output
