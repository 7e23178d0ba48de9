// The golden engine's system calls on Windows: wide paths throughout, and a tree
// removal that deletes links and junctions themselves, never what they lead to.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "golden/platform.hpp"

namespace golden {
namespace {

// Must be called straight after the failing call, since a later system call can overwrite the
// value that GetLastError returns.
std::error_code last_error() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// Opens up a read-only entry so that it can be deleted.
void make_writable(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
}

// Deletes one entry that is not a directory to walk into: a file, or a link or
// junction (removed as a link, whatever it leads to).
std::error_code delete_entry(const std::wstring& path, DWORD attributes) {
    make_writable(path, attributes);
    const bool directory_like = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const BOOL done = directory_like ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return done ? std::error_code() : last_error();
}

// Empties a directory but leaves the directory itself to the caller. A failure does not stop the
// walk: the other entries are still tried, and first_error keeps the earliest failure. That one is
// the cause, while a parent that then cannot be deleted because it is not empty is only a
// consequence.
void remove_below(const std::wstring& dir, std::error_code& first_error) {
    const auto note = [&](std::error_code error) {
        if (!first_error) first_error = error;
    };
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) note(last_error());
        return;
    }
    // The listing is read to its end and closed before anything is deleted, so the directory does
    // not change while it is being listed and no search handle stays open during the recursion.
    std::vector<std::pair<std::wstring, DWORD>> entries;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.emplace_back(dir + L"\\" + name, entry.dwFileAttributes);
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    for (const auto& [path, attributes] : entries) {
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link) {
            remove_below(path, first_error);
        }
        if (const std::error_code error = delete_entry(path, attributes)) note(error);
    }
}

}  // namespace

// A path that does not exist counts as removed. Otherwise the contents go first and the top entry
// last, and the result is the first error met, or an empty one. A failure may leave part of the
// tree in place.
removal_error remove_tree(const fs::path& path) noexcept {
    std::error_code first_error;
    try {
        // The path is made absolute once, and every path below is built from it, so a later change
        // of the current directory cannot redirect the removal.
        const std::wstring top = fs::absolute(path).wstring();
        const DWORD attributes = GetFileAttributesW(top.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
            return std::error_code(static_cast<int>(error), std::system_category());
        }
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link) remove_below(top, first_error);
        if (const std::error_code error = delete_entry(top, attributes)) {
            if (!first_error) first_error = error;
        }
    } catch (const std::bad_alloc&) {
        first_error = std::make_error_code(std::errc::not_enough_memory);
    } catch (const fs::filesystem_error& error) {
        first_error = error.code();
    }
    return first_error;
}

// CONIN$ and CONOUT$ reach the console even when the standard streams are redirected. A descriptor
// below zero means that side is not open.
person_terminal::person_terminal(bool open) noexcept {
    if (!open) return;
    input_ = ::_open("CONIN$", _O_RDONLY | _O_BINARY);
    output_ = ::_open("CONOUT$", _O_WRONLY | _O_BINARY);
    // If either side fails, standard input and standard error stand in, provided both are
    // terminals. A side that did open is closed first, so the two come from the same source. They
    // are duplicated so that the destructor closes its own copies and not descriptors 0 and 2.
    if ((input_ < 0 || output_ < 0) && _isatty(2) != 0 && _isatty(0) != 0) {
        if (input_ >= 0) ::_close(input_);
        if (output_ >= 0) ::_close(output_);
        input_ = ::_dup(0);
        output_ = ::_dup(2);
    }
}

person_terminal::~person_terminal() {
    if (input_ >= 0) ::_close(input_);
    if (output_ >= 0) ::_close(output_);
}

// Writes in parts of at most 65536 bytes and goes on from wherever a short write stopped: 70000
// bytes go out as 65536 and then 4464. A failed write drops the rest silently.
void person_terminal::write(std::string_view text) const {
    while (output_ >= 0 && !text.empty()) {
        const int part = static_cast<int>(std::min<std::size_t>(text.size(), 1 << 16));
        const int written = ::_write(output_, text.data(), static_cast<unsigned>(part));
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

answer_input::answer_input(int descriptor) noexcept : descriptor_(descriptor) {}

answer_input::~answer_input() = default;

// Sets a flag and nothing more. It does not interrupt a read in progress; underflow sees the flag
// once that read returns.
void answer_input::wake() noexcept {
    woken_ = true;
}

// Characters already in the buffer are handed out even after wake(). The flag is then checked on
// both sides of the blocking read, so input that arrives after a wake is dropped and reported as
// the end.
answer_input::int_type answer_input::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (woken_) return traits_type::eof();
    const int got = ::_read(descriptor_, buffer_, sizeof buffer_);
    if (got <= 0 || woken_) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

// For example, the code 0xC0000005 comes out as -1073741819, so negative codes are ordinary here.
exit_code_range possible_exit_codes() {
    // GetExitCodeProcess's 32 bits, seen as a signed number.
    return {INT32_MIN, INT32_MAX};
}

void keep_tool_ends() {
    // A process's end stays known while a handle to it is open.
}

platform_error make_private_directory(const fs::path& path) {
    // A new directory inherits the access rules of the temporary directory,
    // which is the user's own.
    if (CreateDirectoryW(path.c_str(), nullptr)) return {};
    // An entry of any kind under that name is a failure, reported with the portable file_exists
    // code so that callers can tell a taken name from other errors.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        return {std::make_error_code(std::errc::file_exists), path};
    }
    return {last_error(), path};
}

// Makes one folder at a time: for "a/b" first base/a, then base/a/b. The base itself is neither
// made nor checked, and an error names the folder reached.
platform_error make_folders_below(const fs::path& base, const fs::path& relative) {
    fs::path at = base;
    for (const fs::path& name : relative) {
        at /= name;
        const auto fail = [&](std::error_code error) { return platform_error(error, at); };
        // ERROR_ALREADY_EXISTS is let through because the folder may be left from before, but a
        // file or a link gives the same error, hence the attribute checks below.
        if (!CreateDirectoryW(at.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return fail(last_error());
        }
        // Each folder is looked at before the next one is made in it: a link or
        // a junction is never gone through.
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_error());
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return fail(std::make_error_code(std::errc::too_many_symbolic_link_levels));
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return fail(std::make_error_code(std::errc::not_a_directory));
        }
    }
    return {};
}

platform_error write_whole_file(const fs::path& path, std::string_view text) {
    std::FILE* file = ::_wfopen(path.c_str(), L"wbN");
    if (file == nullptr) return {std::error_code(errno, std::generic_category()), path};
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved before fclose, which can change errno. Closing also writes out buffered data, so a
    // full disk may show only there; in that case the new errno is the one reported.
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        return {std::error_code(written ? errno : error, std::generic_category()), path};
    }
    return {};
}

platform_error temporary_directory(fs::path& directory) {
    for (const wchar_t* name : {L"TEST_TMPDIR", L"TMP", L"TEMP", L"USERPROFILE"}) {
        // With no buffer the call returns the size including the terminating null, so 0 means
        // unset and 1 means empty. The second call returns the length without it: a four-character
        // value gives 5, then 4.
        const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
        if (size <= 1) continue;
        std::wstring value(size, L'\0');
        value.resize(GetEnvironmentVariableW(name, value.data(), size));
        if (value.empty()) continue;
        std::error_code error;
        directory = fs::absolute(value, error);
        // The first variable with a value decides: if its path cannot be made absolute, that is
        // the error, and later names are not tried.
        if (error) return {error, value};
        return {};
    }
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    directory = fs::path(std::wstring(windows, length)) / L"Temp";
    return {};
}

platform_error read_regular_file(const fs::path& path, std::size_t limit, std::string& content) {
    const auto system_error = [](int error) {
        return platform_error(std::error_code(error, std::generic_category()));
    };
    std::error_code status_error;
    const fs::file_status status = fs::status(path, status_error);
    // Checked before the open, which would report a directory as a mere access error. The check
    // for other irregular files waits until after the open, so that a missing file gets its own
    // errno.
    if (fs::is_directory(status)) return system_error(EISDIR);
    std::FILE* file = ::_wfopen(path.c_str(), L"rbN");
    if (file == nullptr) return system_error(errno);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(file, std::fclose);
    if (!fs::is_regular_file(status)) return std::error_code(refusal::not_regular_file);
    std::error_code size_error;
    const std::uintmax_t size = fs::file_size(path, size_error);
    // An early refusal only. The loop below still counts the bytes it gets, since the size may be
    // unavailable or the file may grow.
    if (!size_error && size > limit) return std::error_code(refusal::too_large);
    content.clear();
    std::vector<char> chunk(std::size_t{64} * 1024);
    while (true) {
        const std::size_t room = limit - content.size();
        // Near the limit one byte more than allowed is asked for, which tells a file that just
        // fits from one too large. With a limit of 10, want is 11: reading 10 means the end was
        // reached, reading 11 means refusal.
        const std::size_t want = room < chunk.size() ? room + 1 : chunk.size();
        const std::size_t n = std::fread(chunk.data(), 1, want, file);
        if (n > room) return std::error_code(refusal::too_large);
        content.append(chunk.data(), n);
        if (n < want) {
            if (std::ferror(file) != 0) return system_error(errno != 0 ? errno : EIO);
            return {};
        }
    }
}

platform_error read_file_below(const fs::path& top, std::string_view relative, std::size_t limit,
                               std::string& content) {
    // Each part is looked at before the next: a link or a junction (a reparse
    // point) on the way is refused. Unlike on POSIX systems, one put there
    // between the look and the read is not seen.
    fs::path path = top;
    bool named = false;
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        // Going through u8string makes the part be read as UTF-8 and not in the system's code
        // page.
        path /= fs::path(std::u8string(part.begin(), part.end()));
        named = true;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) break;  // the read names the error
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // The error names the link relative to top: for "a/link/b" it is "a/link".
            const std::string_view link = relative.substr(0, slash);
            return {refusal::symbolic_link, fs::path(std::u8string(link.begin(), link.end()))};
        }
    }
    // An empty text or "./" names top itself, which is a directory.
    if (!named) return std::error_code(EISDIR, std::generic_category());
    return read_regular_file(path, limit, content);
}

// The check and the creation are one step, so of two callers using the same name only one
// succeeds.
platform_error create_new_file(const fs::path& path) {
    // "x": never an existing file.
    std::FILE* file = ::_wfopen(path.c_str(), L"wbxN");
    if (file == nullptr) return {std::error_code(errno, std::generic_category()), path};
    std::fclose(file);
    return {};
}

platform_error fill_temporary_file(const fs::path& temporary, std::string_view content,
                                   const fs::path&) {
    std::FILE* file = ::_wfopen(temporary.c_str(), L"wbN");
    if (file == nullptr) {
        return {std::error_code(errno, std::generic_category()), temporary, "open"};
    }
    // The order matters: fflush hands the buffered bytes to the system, and only then can _commit
    // force them to disk. The chain stops at the first failure, so errno belongs to that step.
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size() &&
                         std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        return {std::error_code(written ? errno : error, std::generic_category()), temporary,
                "write"};
    }
    return {};
}

// An existing target is replaced. Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so
// both paths must be on the same one.
platform_error replace_file(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    return {last_error(), from};
}

void tell_suite_stderr(std::string_view line) {
    std::string text(line);
    text += '\n';
    // Nothing to do about a standard error that cannot be written.
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool standard_stream_is_terminal(int descriptor) {
    return _isatty(descriptor) != 0;
}

}  // namespace golden
