/*
 * Holds the command line's options as one table, fixed at compile time, that serves both as a list
 * and as an index. option_table gives the rows in order, which is also the order of the entries on
 * the help screen, and row_of goes straight from an id to its row. Both depend on a single rule:
 * the row at position i describes the option whose id has the value i. A compile-time check holds
 * the table to it, so neither function has to search or test anything at run time.
 */
#include "cli/options.hpp"

#include <array>
#include <cstddef>

namespace runner::cli {

namespace {

// Descriptions are packed into rows by the help screen; a line break starts a
// new row group, which is how the value lists of --color and --format keep one
// item per line.
constexpr std::array table{
    option_row{option_id::include_ignored, "", "include-ignored", "",
               "Run ignored and not ignored tests"},
    option_row{option_id::ignored, "", "ignored", "", "Run only ignored tests"},
    option_row{option_id::force_run_in_process, "", "force-run-in-process", "",
               "Forces tests to run in-process even in a build where a failure aborts the "
               "process"},
    option_row{option_id::exclude_should_panic, "", "exclude-should-panic", "",
               "Excludes tests whose test_description expects a failure (expected_failure any "
               "or with_message)"},
    option_row{option_id::test, "", "test", "", "Run tests and not benchmarks"},
    option_row{option_id::bench, "", "bench", "", "Run benchmarks instead of tests"},
    option_row{option_id::list, "", "list", "", "List all tests and benchmarks"},
    option_row{option_id::fail_fast, "", "fail-fast", "",
               "Don't start new tests after the first failure"},
    option_row{option_id::help, "h", "help", "", "Display this message"},
    option_row{option_id::logfile, "", "logfile", "PATH",
               "Write logs to the specified file (deprecated)"},
    option_row{option_id::junit_file, "", "junit-file", "PATH",
               "Also write the run's JUnit document to PATH, replacing it when the run ends "
               "(default: the XML_OUTPUT_FILE environment variable)"},
    option_row{option_id::no_capture, "", "no-capture", "",
               "don't capture stdout/stderr of each task, allow printing directly"},
    option_row{option_id::test_threads, "", "test-threads", "n_threads",
               "Number of threads used for running tests in parallel"},
    option_row{option_id::skip, "", "skip", "FILTER",
               "Skip tests whose names contain FILTER (this flag can be used multiple times)",
               true},
    option_row{option_id::quiet, "q", "quiet", "",
               "Display one character per test instead of one line. Alias to --format=terse"},
    option_row{option_id::exact, "", "exact", "", "Exactly match filters rather than by substring"},
    option_row{option_id::color, "", "color", "auto|always|never",
               "Configure coloring of output:\n"
               "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
               "always = always colorize output;\n"
               "never  = never colorize output;"},
    option_row{option_id::format, "", "format", "pretty|terse|json|junit",
               "Configure formatting of output:\n"
               "pretty = Print verbose output;\n"
               "terse  = Display one character per test;\n"
               "json   = Output a json document;\n"
               "junit  = Output a JUnit document"},
    option_row{option_id::show_output, "", "show-output", "",
               "Show captured stdout of successful tests"},
    option_row{option_id::experimental, "X", "", "experimental",
               "Enable the runner's experimental options; accepted only while the "
               "RUNNER_EXPERIMENTAL environment variable is set.\n"
               "-X experimental allows the use of experimental features"},
    option_row{option_id::report_time, "", "report-time", "",
               "Show the execution time of each test.\n"
               "The thresholds for colouring come from RUNNER_TIME_UNIT, "
               "RUNNER_TIME_INTEGRATION and RUNNER_TIME_DOC, each set to WARN,CRITICAL in "
               "milliseconds: `500,2000` warns after 0.5 seconds and is critical after 2 "
               "seconds.\n"
               "Not available for --format=terse"},
    option_row{option_id::ensure_time, "", "ensure-time", "",
               "Treat exceeding the execution time limit of a test as an error.\n"
               "The thresholds are set as for --report-time.\n"
               "The critical time is the limit that a test must not exceed."},
    option_row{option_id::shuffle, "", "shuffle", "", "Run tests in random order"},
    option_row{option_id::shuffle_seed, "", "shuffle-seed", "SEED",
               "Run tests in random order; seed the random number generator with SEED"},
    option_row{option_id::nocapture, "", "nocapture", "", "Deprecated, use `--no-capture`", false,
               true},
};

// Compares each row's id with its position and stops at the first difference. With the rows of
// include_ignored and ignored swapped, position 0 would hold the id of value 1 and the result
// would be false. A row left out in the middle shows up the same way, because the rows after it
// all move up by one.
constexpr bool rows_follow_ids() {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].id) != i) return false;
    }
    return true;
}
// Stops the build when a row is out of place; otherwise row_of would quietly return another
// option's row. A new option therefore needs its id and its row at the same position.
static_assert(rows_follow_ids(), "option rows must stand in option_id order");

}  // namespace

// The span refers to the table itself, which exists for the whole run, so callers may keep it.
// Hidden rows are included, and a caller that shows the list has to skip them, as help_screen
// does.
std::span<const option_row> option_table() {
    return table;
}

// Uses the id's value as the index: help has the value 8 and gets the ninth row. The index is not
// range-checked, so the id must be one that has a row in the table. The reference stays valid
// until the program ends.
const option_row& row_of(option_id id) {
    return table[static_cast<std::size_t>(id)];
}

}  // namespace runner::cli
