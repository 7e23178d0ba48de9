// What the golden engine needs from the system beyond the standard library: one
// interface, a POSIX and a Windows source (platform_posix.cpp,
// platform_windows.cpp). This is the engine's bottom layer: the two sources
// define only what is declared here and include no other engine header but
// removal_error.hpp; the texts that failures show are made by the callers above.
//
// One error convention holds for every call: a call that can fail returns a
// golden::platform_error (removal_error.hpp), empty when it did what it was
// asked, which holds why (the system's error, or a golden::refusal of a read),
// the entry it was met at, and for a call that does several things to one entry
// the operation that failed. What a call gives besides goes to an argument. No
// call throws but std::bad_alloc.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "golden/removal_error.hpp"

namespace golden {

namespace fs = std::filesystem;

// A path's text as the engine shows and passes it on: the bytes as they stand
// on POSIX, UTF-8 on Windows.
inline std::string path_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Creates the directory `path` for the owner alone, never taking over an
// existing entry (the error then compares equal to std::errc::file_exists).
platform_error make_private_directory(const fs::path& path);

// Makes each missing folder of `relative` below the folder `base`, one at a
// time and never through a symbolic link: an entry on the way that is a link
// (or a junction) is refused with std::errc::too_many_symbolic_link_levels, one
// that is not a folder with std::errc::not_a_directory. `base` itself is taken
// as it stands. `relative` holds plain names only (no root, "." or "..").
platform_error make_folders_below(const fs::path& base, const fs::path& relative);

// Removes the directory `path` with everything in it, going on past errors, and
// returns the first error met with the entry it was met at (what could not be
// removed stays). Symbolic links are removed, never followed; a directory
// without read, write or search permission for its owner is opened up before
// the walk enters it. A directory that is the root of another mount (another
// device than `path`'s, or a folder bind-mounted there) is never entered nor
// changed: it and the directories above it stay, and the error is
// std::errc::cross_device_link at it. The walk holds at most three
// descriptors whatever the depth of the tree.
removal_error remove_tree(const fs::path& path) noexcept;

// Creates or empties the file and writes `text`.
platform_error write_whole_file(const fs::path& path, std::string_view text);

// Reads the file at `path` whole into `content`. It is opened without blocking
// and must be a regular file, so that a FIFO or a device in its place is refused
// at once (refusal::not_regular_file); a file of more than `limit` bytes is
// refused without being read whole (also one that grows past it while being
// read: refusal::too_large). The system's errors are errno values
// (std::generic_category()).
platform_error read_regular_file(const fs::path& path, std::size_t limit, std::string& content);

// Reads the file `relative` below the directory `top` as read_regular_file does,
// following no symbolic link below `top`: each folder on the way and the file
// itself are opened in turn without following one, so that a link in their
// place, or one put there while the walk goes on, is refused (symbolic_link)
// instead of being read through (refusal::symbolic_link, the error's path the
// part of `relative` up to and with the link). `relative` is split at '/';
// empty and "." parts stay in the folder they stand in.
platform_error read_file_below(const fs::path& top, std::string_view relative, std::size_t limit,
                               std::string& content);

// Creates the new, empty file `path`, never taking over an existing entry (the
// error then compares equal to std::errc::file_exists).
platform_error create_new_file(const fs::path& path);
// Writes `content` to the file `temporary` that create_new_file made,
// gives it the mode of `target` when that exists, and flushes it to the disk.
// The error's operation: "open", "set the mode of", "write", "flush" or "close".
platform_error fill_temporary_file(const fs::path& temporary, std::string_view content,
                                   const fs::path& target);
// Renames `from` over `to`, which it replaces (the error's path: `from`).
platform_error replace_file(const fs::path& from, const fs::path& to);

// The system's temporary directory, made absolute, into `directory`. Unlike
// std::filesystem::temp_directory_path it does not check the directory first,
// so that a missing one fails at the creation, naming the path that was tried.
platform_error temporary_directory(fs::path& directory);

// Writes `line` and a line feed straight to the process's standard error, past
// the capture of a test's output, so that it reaches the suite's caller
// whatever the report form. A standard error that cannot be written is left.
void tell_suite_stderr(std::string_view line);

// True when the standard stream `descriptor` (0 input, 1 output, 2 error) of
// the process is a terminal.
bool standard_stream_is_terminal(int descriptor);

// The terminal a person answers on, whatever the standard streams are: the
// controlling terminal (the console on Windows), else the terminal that
// standard error is. Opened for reading and writing while it lives; none
// found, or `open` false: valid() is false.
class person_terminal {
  public:
    explicit person_terminal(bool open = true) noexcept;
    ~person_terminal();
    person_terminal(const person_terminal&) = delete;
    person_terminal& operator=(const person_terminal&) = delete;

    bool valid() const { return input_ >= 0 && output_ >= 0; }
    // The descriptor answers are read from.
    int input() const { return input_; }
    // Writes `text` whole; what cannot be written is left.
    void write(std::string_view text) const;

  private:
    int input_ = -1;
    int output_ = -1;
};

// A terminal's input (standard input by default) as a stream buffer for
// answers typed on it, read straight from the system so that wake() ends a wait
// for input at once, from any thread: what was not read then reads as the
// input's end; a negative descriptor reads as an input that has ended. Where the system gives no
// way to end a wait (Windows, or a POSIX process out of descriptors), a wake takes effect when the
// wait ends by itself.
class answer_input : public std::streambuf {
  public:
    explicit answer_input(int descriptor = 0) noexcept;
    ~answer_input() override;
    answer_input(const answer_input&) = delete;
    answer_input& operator=(const answer_input&) = delete;

    // Safe from any thread, and more than once.
    void wake() noexcept;

  protected:
    int_type underflow() override;

  private:
    std::atomic<bool> woken_{false};
    int descriptor_ = 0;
    int wake_read_ = -1;  // POSIX: the pipe that wake() writes to
    int wake_write_ = -1;
    char buffer_[512];
};

// The exit codes a process can end with here: 0 to 255 on POSIX (the byte a
// parent sees), any 32-bit value on Windows.
struct exit_code_range {
    std::int64_t lowest;
    std::int64_t highest;
};
exit_code_range possible_exit_codes();

// Makes sure that the suite sees its tools' ends: a parent may leave SIGCHLD
// ignored, and that survives exec, so that the system would collect them first.
// Call once, before any tool starts.
void keep_tool_ends();

}  // namespace golden
