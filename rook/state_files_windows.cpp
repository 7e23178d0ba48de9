/*
 * Does the state's file work through Win32 calls and reports failures as errno values, so that
 * callers can test for ENOENT or EEXIST as on POSIX. A write opens the file without following a
 * link, inspects the open handle, cuts the old content when replacing, and then writes in pieces.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "state_files.hpp"

namespace rook {
namespace fs = std::filesystem;
namespace {

// The error numbers the tool reports, from the system's error codes.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        // A missing parent directory counts as not found as well, so entry_at answers `missing`
        // for both.
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

}  // namespace

entry entry_at(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const int error = errno_of(GetLastError());
        if (error == ENOENT) return entry::missing;
        fail("cannot read", path, error);
    }
    // A symbolic link or a junction.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return entry::other;
    // Tested after the link flag, because a junction carries the directory attribute too.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return entry::directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return entry::other;
    return entry::file;
}

int make_directory(const fs::path& path) {
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : errno_of(GetLastError());
}

void write_file(const fs::path& path, std::string_view text, write_mode mode) {
    // Opened as a link itself when one stands there, so that it can be refused.
    const HANDLE file =
        CreateFileW(path.c_str(), mode == write_mode::append ? FILE_APPEND_DATA : GENERIC_WRITE,
                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot write", path, errno_of(GetLastError()));
    // The error code is worked out as an argument, before CloseHandle can change the last error.
    const auto fail_closing = [&](const char* what, int error) {
        CloseHandle(file);
        fail(what, path, error);
    };
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        fail_closing("cannot write", errno_of(GetLastError()));
    }
    const DWORD not_plain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileType(file) != FILE_TYPE_DISK || (info.dwFileAttributes & not_plain) != 0) {
        fail_closing("cannot write (not a regular file)", EINVAL);
    }
    // OPEN_ALWAYS keeps the old content and the position is still 0, so this empties the file.
    // Coming after the checks, it leaves a refused file uncut.
    if (mode == write_mode::replace && !SetEndOfFile(file)) {
        fail_closing("cannot write", errno_of(GetLastError()));
    }
    while (!text.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so the text goes in pieces of at most 1048576 bytes:
        // 2500000 bytes take two full pieces and one of 402848.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
        if (!WriteFile(file, text.data(), want, &written, nullptr) || written == 0) {
            fail_closing("cannot write", errno_of(GetLastError()));
        }
        text.remove_prefix(written);
    }
    if (!CloseHandle(file)) fail("cannot write", path, errno_of(GetLastError()));
}

// In text mode the C runtime would write each line feed as a carriage return and a line feed.
void use_binary_output() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace rook
