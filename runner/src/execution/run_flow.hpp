// The run flow: thread count, report form, report files, selection and dispatch
// order, then the run loop under the terminate hook and the run's summary.
#pragma once

#include "output/stream.hpp"
#include "runner/test.hpp"
#include "settings/environment.hpp"
#include "settings/run_settings.hpp"
#include "terminal/terminal.hpp"

namespace runner::execution {

// Runs the tests the settings select and returns whether the run succeeded.
// `term` may be null (nothing is coloured then). Throws output::io_error when
// the report or the log file cannot be written, and settings::setup_error when
// a text setting read here is not UTF-8; ends the process with an "error: ..."
// line when a report file cannot be opened or put in place, and with the failure
// text of 'main' when the thread count is malformed, the clock cannot seed a
// shuffle or a test thread cannot be started.
bool run_selected_tests(const settings::run_settings& settings, const test_registry& registry,
                        const settings::env_lookup& env, output::output_stream& out,
                        terminal::terminal* term);

}  // namespace runner::execution
