// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>
#include <system_error>

namespace common {

// Writes every byte of `bytes` to `fd`, retrying after interruptions and short
// writes. Returns the error that stopped it (EIO when the system wrote nothing
// without saying why), or no error once everything is written.
std::error_code write_all(int fd, std::string_view bytes);

// The error number of the write that just failed: errno, except where the
// system reports a pipe without a reader in other terms (EPIPE then).
int failed_write_error();

}  // namespace common
