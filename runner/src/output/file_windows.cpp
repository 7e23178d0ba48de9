#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "common/random_names.hpp"
#include "common/utf16.hpp"
#include "output/file.hpp"

namespace runner::output {
namespace {

using common::utf16_of;

// At most this many bytes of the file's name go into its temporary file's name.
constexpr std::size_t name_part = 100;

std::size_t last_separator(const std::string& path) {
    return path.find_last_of("/\\");
}

// A new file beside `replaced`, made only when its random name is free.
report_target temporary_beside(const std::string& replaced, std::error_code& error) {
    const std::size_t separator = last_separator(replaced);
    const std::string folder =
        separator == std::string::npos ? std::string() : replaced.substr(0, separator + 1);
    std::string name = separator == std::string::npos ? replaced : replaced.substr(separator + 1);
    if (name.size() > name_part) {
        // Cut at the start of a character, so that the name stays UTF-8.
        std::size_t cut = name_part;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    common::random_names names;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = folder + "." + name + "." + names.next(10);
        const int fd = ::_wopen(utf16_of(temporary).c_str(),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0) return {fd, temporary, replaced};
        if (errno != EEXIST) break;
    }
    error = std::error_code(errno, std::generic_category());
    return {};
}

}  // namespace

report_target open_report_target(const std::string& path, std::error_code& error) {
    if (path.empty() || last_separator(path) == path.size() - 1) {
        error = std::make_error_code(path.empty() ? std::errc::no_such_file_or_directory
                                                  : std::errc::is_a_directory);
        return {};
    }
    const DWORD attributes = GetFileAttributesW(utf16_of(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
        return {};
    }
    // A device (NUL, CON) or a pipe that exists is written directly; opening an
    // existing file without emptying it changes nothing.
    const int fd = ::_wopen(utf16_of(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd >= 0) {
        if (GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != FILE_TYPE_DISK) {
            return {fd, {}, {}};
        }
        ::_close(fd);
    }
    return temporary_beside(path, error);
}

bool close_file(int fd, std::error_code& error) {
    if (::_close(fd) == 0) return true;
    error = std::error_code(errno, std::generic_category());
    return false;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (MoveFileExW(utf16_of(from).c_str(), utf16_of(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return false;
}

void remove_file(const std::string& path) {
    ::_wunlink(utf16_of(path).c_str());
}

void use_binary_standard_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace runner::output
