// The listing flow: the selected tests, in registry order, through the listing
// form and the log file.
#pragma once

#include "output/stream.hpp"
#include "runner/test.hpp"
#include "settings/run_settings.hpp"
#include "terminal/terminal.hpp"

namespace runner::execution {

// Lists the tests the settings select. `term` may be null; the listing is never
// coloured. Throws output::io_error when the listing or the log file cannot be
// written.
void list_tests(const settings::run_settings& settings, const test_registry& registry,
                output::output_stream& out, terminal::terminal* term);

}  // namespace runner::execution
