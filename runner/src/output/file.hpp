// Files that the runner writes (the log file, the JUnit document, the shard
// status file), opened with a descriptor that started programs do not inherit.
#pragma once

#include <string>
#include <system_error>

namespace runner::output {

// Opens `path` (UTF-8) for writing, creating it when missing and emptying it
// when `truncate`. The descriptor, or -1 with the system's error in `error`.
int open_for_writing(const std::string& path, bool truncate, std::error_code& error);

// Closes a descriptor that open_for_writing gave; false with `error` set when
// the system reports a failure (data may not have reached the file).
bool close_file(int fd, std::error_code& error);

// Renames `from` to `to`, replacing `to` when it exists, in one step.
bool replace_file(const std::string& from, const std::string& to, std::error_code& error);

// Removes a file; errors are the caller's to ignore.
void remove_file(const std::string& path);

// Distinguishes this process's temporary files from another's.
unsigned long process_id();

// The error number of the write that just failed: errno, except where the
// system reports a pipe without a reader in other terms (EPIPE then).
int failed_write_error();

// The report, the failure texts and the listings are the same bytes on every
// system: standard output and standard error write line ends as they are.
void use_binary_standard_streams();

}  // namespace runner::output
