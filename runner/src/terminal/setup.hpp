// Setting up the terminal on standard output, once per run or listing.
#pragma once

#include <memory>
#include <optional>

#include "output/stream.hpp"
#include "settings/environment.hpp"
#include "terminal/console.hpp"
#include "terminal/description.hpp"
#include "terminal/terminal.hpp"

namespace runner::terminal {

// The description for TERM: the first entry found in the search directories,
// else, when MSYSCON is "mintty.exe", the built-in "cygwin" one. Nothing when
// TERM is unset or not valid UTF-8. `env` gives values as they stand
// (settings::process_environment), since the search directories are paths.
std::optional<description> find_description(const settings::env_lookup& env);

// A terminal writing escape sequences into `out` when a description is found;
// else the console terminal over `platform` when there is one; else null
// (plain output). Never fails: every problem only leads to the next choice.
std::unique_ptr<terminal> set_up(output::output_stream& out, const settings::env_lookup& env,
                                 std::unique_ptr<console> platform);

// The same over the platform's own console (only Windows has one).
std::unique_ptr<terminal> set_up(output::output_stream& out, const settings::env_lookup& env);

// Whether standard output is a terminal: isatty on POSIX; on Windows a console,
// or the pipe of an MSYS or Cygwin terminal.
bool stdout_is_terminal();

}  // namespace runner::terminal
