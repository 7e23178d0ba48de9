// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>
#include <system_error>

namespace runner::output {

// Writes every byte of `bytes` to `fd`, retrying after interruptions and short
// writes. Returns the error that stopped it (EIO when the system wrote nothing
// without saying why), or no error once everything is written.
std::error_code write_all(int fd, std::string_view bytes);

}  // namespace runner::output
