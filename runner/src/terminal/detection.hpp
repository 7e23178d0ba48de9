// Whether standard output is a terminal, as far as a console can tell.
#pragma once

#include <string_view>

#include "terminal/console.hpp"

namespace runner::terminal {

// Names longer than this many bytes (UTF-16) are not looked at.
inline constexpr std::size_t max_pipe_name_bytes = 521;

// True for the pipe that MSYS and Cygwin terminals give a program: the last
// component of the name (split at backslashes) begins with "msys-" or
// "cygwin-" and contains "-pty".
bool is_msys_pty_name(std::u16string_view name);

// True when the console accepts a query of its mode, or standard output is a
// pipe with an MSYS or Cygwin terminal name.
bool console_is_terminal(console& layer);

}  // namespace runner::terminal
