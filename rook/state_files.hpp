// What the tool needs from the file system beyond the standard library, with
// one source per platform (state_files_posix.cpp, state_files_windows.cpp).
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace rook {

// A failed operation on `path`, with the error number that says why.
[[noreturn]] inline void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

enum class entry { missing, directory, file, other };

// What stands at `path`, without following a link there (a link is `other`).
// Throws std::filesystem::filesystem_error when it cannot be told.
entry entry_at(const std::filesystem::path& path);

// Creates the directory `path`: 0, or the error number (EEXIST when an entry is
// there already).
int make_directory(const std::filesystem::path& path);

enum class write_mode { replace, append };

// Writes `text` to the file at `path` (created when missing), replacing or
// appending to what it held. A link in the file's place is refused, and so is
// anything but a regular file; the open never waits (as it would on a FIFO
// without a reader). Throws std::filesystem::filesystem_error.
void write_file(const std::filesystem::path& path, std::string_view text, write_mode mode);

// Standard output writes line ends as they are, so the tool's output is the same
// bytes on every system.
void use_binary_output();

}  // namespace rook
