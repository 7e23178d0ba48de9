// The files through which the system that runs the suite follows a run, each
// named by an environment variable: the premature-exit marker, the warnings file
// and the infrastructure-failure file. A variable that is unset or empty names
// no file; a file that cannot be written is left alone (the run's own result
// does not depend on it).
#pragma once

#include <string_view>

namespace runner::execution {

// Creates the file TEST_PREMATURE_EXIT_FILE names: the run has started.
void create_premature_exit_file();
// Removes it: the run ended by itself, whatever its status. A process ended by a
// signal never calls this, and leaves the file in place.
void remove_premature_exit_file();

// Appends `line` and a newline to the file TEST_WARNINGS_OUTPUT_FILE names.
void append_warning_line(std::string_view line);

}  // namespace runner::execution
