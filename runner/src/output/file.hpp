// Files that the runner writes (the log file, the JUnit document, the shard
// status file), opened with a descriptor that started programs do not inherit,
// and never through a name that another user can make or redirect.
#pragma once

#include <string>
#include <system_error>

namespace runner::output {

// Where the bytes of a report file go: `fd` open for writing, and either
// `temporary`, a file made for it beside `replaced` that takes that entry's
// place once complete, or neither (a FIFO or a device written directly).
struct report_target {
    int fd = -1;
    std::string temporary;
    std::string replaced;
};

// Opens where a report file at `path` (UTF-8, not empty) is written. A FIFO or a
// device is opened directly (a FIFO without waiting: no reader is an error), and
// so is what a symbolic link leads to while each link on the way belongs to the
// user running or to root; a directory is an error (EISDIR); anything else (a
// regular file, nothing, a link of another user) gets a new temporary file beside
// it, created exclusively under a random name, never through a link. The target,
// or one with fd -1 and the system's error in `error`.
report_target open_report_target(const std::string& path, std::error_code& error);

// Closes a descriptor that open_for_writing gave; false with `error` set when
// the system reports a failure (data may not have reached the file).
bool close_file(int fd, std::error_code& error);

// Renames `from` to `to`, replacing `to` when it exists, in one step.
bool replace_file(const std::string& from, const std::string& to, std::error_code& error);

// Removes a file; errors are the caller's to ignore.
void remove_file(const std::string& path);

// The report, the failure texts and the listings are the same bytes on every
// system: standard output and standard error write line ends as they are.
void use_binary_standard_streams();

}  // namespace runner::output
