// The program's arguments as the system holds them.
#pragma once

#include <string>
#include <vector>

namespace runner::execution {

// main's arguments as text: on POSIX systems argv's bytes as they stand; on
// Windows the UTF-16 command line as UTF-8 (argv holds it in the ANSI code
// page, which loses every character outside that page), unless the caller
// passes a different count of arguments than the command line has. An unpaired
// surrogate comes out as bytes that are not UTF-8, for the caller to refuse.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace runner::execution
