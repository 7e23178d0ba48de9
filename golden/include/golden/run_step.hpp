// Running a tool as a step of a scenario: a run that cannot start or end fails
// the step, and what the run wrote is searched as text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "golden/program_command.hpp"
#include "golden/step_failure.hpp"
#include "launch/process.hpp"
#include "runner/check.hpp"

namespace golden {

// A program that could not be started: the description and the program tried (a
// bare name as looked for on PATH).
std::string describe(const launch::start_error& error);
// A run that did not come to its end: what happened, the command as run, and at
// the time limit what the program had written so far (the first 4 KiB of each
// stream).
std::string describe(const run_failure& failure, const program_command& command);

// Runs `command`; a run that cannot start ends the scenario with `text` and
// the error description.
program_result run_step(const program_command& command, std::string_view text,
                        source_position where = source_position::current());

// The same for a run that `run` makes (as run_process does, throwing what it
// throws), with `shown` the command its failures name.
program_result run_step(const program_command& shown, const std::function<program_result()>& run,
                        std::string_view text, source_position where = source_position::current());

// Ends the scenario with `message_head` followed by `decoded_stderr` when the
// marker does not occur in it.
void assert_contains(const std::string& decoded_stderr, std::string_view marker,
                     std::string_view message_head,
                     source_position where = source_position::current());

// Standard error as scenarios search it.
std::string decoded(std::string_view stream);

}  // namespace golden
