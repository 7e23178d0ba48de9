#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "output/file.hpp"

namespace runner::output {
namespace {

std::wstring wide(const std::string& text) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        units);
    return result;
}

}  // namespace

int open_for_writing(const std::string& path, bool truncate, std::error_code& error) {
    const int fd =
        ::_wopen(wide(path).c_str(),
                 _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0),
                 _S_IREAD | _S_IWRITE);
    if (fd < 0) error = std::error_code(errno, std::generic_category());
    return fd;
}

bool close_file(int fd, std::error_code& error) {
    if (::_close(fd) == 0) return true;
    error = std::error_code(errno, std::generic_category());
    return false;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return false;
}

void remove_file(const std::string& path) {
    ::_wunlink(wide(path).c_str());
}

unsigned long process_id() {
    return GetCurrentProcessId();
}

int failed_write_error() {
    // The C runtime calls a write to a pipe whose reader has gone an invalid
    // argument.
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return EPIPE;
    return errno;
}

void use_binary_standard_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace runner::output
