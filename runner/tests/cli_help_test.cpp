// The help screen, rendered from the option table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/help.hpp"

namespace {

using runner::cli::help_screen;
using runner::cli::pack_description;

// Made once by a separate script that applies the layout rules independently of
// this code, then read line by line: a 24-column left part (an entry whose left
// part is longer, like --include-ignored, keeps its trailing blank and continues
// on the next line), descriptions packed greedily into 54 characters, one row
// group per description line.
const std::string expected_screen = R"screen(Usage: golden_rook [OPTIONS] [FILTERS...]

Options:
        --include-ignored 
                        Run ignored and not ignored tests
        --ignored       Run only ignored tests
        --force-run-in-process 
                        Forces tests to run in-process even in a build where a
                        failure aborts the process
        --exclude-should-panic 
                        Excludes tests whose test_description expects a
                        failure (expected_failure any or with_message)
        --test          Run tests and not benchmarks
        --bench         Run benchmarks instead of tests
        --list          List all tests and benchmarks
        --fail-fast     Don't start new tests after the first failure
    -h, --help          Display this message
        --logfile PATH  Write logs to the specified file (deprecated)
        --junit-file PATH
                        Also write the run's JUnit document to PATH, replacing
                        it when the run ends (default: the XML_OUTPUT_FILE
                        environment variable)
        --no-capture    don't capture stdout/stderr of each task, allow
                        printing directly
        --test-threads n_threads
                        Number of threads used for running tests in parallel
        --skip FILTER   Skip tests whose names contain FILTER (this flag can
                        be used multiple times)
    -q, --quiet         Display one character per test instead of one line.
                        Alias to --format=terse
        --exact         Exactly match filters rather than by substring
        --color auto|always|never
                        Configure coloring of output:
                        auto = colorize if stdout is a tty and tests are run
                        on serially (default);
                        always = always colorize output;
                        never = never colorize output;
        --format pretty|terse|json|junit
                        Configure formatting of output:
                        pretty = Print verbose output;
                        terse = Display one character per test;
                        json = Output a json document;
                        junit = Output a JUnit document
        --show-output   Show captured stdout of successful tests
    -X experimental     Enable the runner's experimental options; accepted
                        only while the RUNNER_EXPERIMENTAL environment
                        variable is set.
                        -X experimental allows the use of experimental
                        features
        --report-time   Show the execution time of each test.
                        The thresholds for colouring come from
                        RUNNER_TIME_UNIT, RUNNER_TIME_INTEGRATION and
                        RUNNER_TIME_DOC, each set to WARN,CRITICAL in
                        milliseconds: `500,2000` warns after 0.5 seconds and
                        is critical after 2 seconds.
                        Not available for --format=terse
        --ensure-time   Treat exceeding the execution time limit of a test as
                        an error.
                        The thresholds are set as for --report-time.
                        The critical time is the limit that a test must not
                        exceed.
        --shuffle       Run tests in random order
        --shuffle-seed SEED
                        Run tests in random order; seed the random number
                        generator with SEED


The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag or by setting the
RUNNER_NOCAPTURE environment variable to a value other than "0".
Logging is not captured by default.

Test Attributes:

    runner::test_entry   - A test: a function without arguments, registered in a
                           runner::test_registry with its runner::test_description
    benchmarks           - This runner registers none: --bench runs no benchmark
                           and reports every test as ignored
    expected_failure     - In the test_description: `any` makes a test pass only
                           when it fails; `with_message` also requires the failure
                           message to contain the given text
    ignore = true        - In the test_description: the test is skipped in normal
                           runs; run it with --ignored or --include-ignored
)screen";

// Compares the screen character by character, so a changed option, description or wrap has to be
// carried into the expected text as well. That includes the blank at the end of lines such as
// `--force-run-in-process `, which an editor that trims line ends would remove. Options with an
// argument, such as `--junit-file PATH`, end without that blank.
TEST(CliHelp, renders_the_whole_screen_for_the_program_path) {
    EXPECT_EQ(help_screen({"golden_rook"}), expected_screen);
}

// The expected text is built from the plain screen by inserting the section, so this test follows
// changes of the option table by itself and checks only the place and the blank lines around it.
TEST(CliHelp, a_suite_section_stands_after_the_options_and_before_the_notes) {
    const std::string section = "Suite:\n    SUITE_VARIABLE    what it does\n";
    // The screen has three line breaks between the last option and the notes, and this text takes
    // the last two. The first stays with the options and ends their last line.
    const std::string notes = "\n\nThe FILTER string";
    const std::size_t cut = expected_screen.find(notes);
    // Must stop the test here: with npos the second substr below would throw std::out_of_range
    // instead of reporting a plain failure.
    ASSERT_NE(cut, std::string::npos);
    // One line break is added before the section, which gives one blank line above it. The section
    // ends its own last line, so the two breaks kept in front of the notes give two blank lines
    // below it.
    EXPECT_EQ(help_screen({"golden_rook"}, section),
              expected_screen.substr(0, cut) + "\n" + section + expected_screen.substr(cut));
}

// Only the usage line depends on the arguments. The rest of the screen must stay the same for a
// path, for further arguments and for no arguments at all.
TEST(CliHelp, usage_line_names_the_program_path_or_dots_without_one) {
    // The first " [OPTIONS]" is the one in the usage line, so this cuts off just "Usage:
    // golden_rook" and keeps everything after the program's name.
    const std::string rest = expected_screen.substr(expected_screen.find(" [OPTIONS]"));
    // The path is shown as given, with its folder, and the second argument leaves no trace in the
    // screen.
    EXPECT_EQ(help_screen({"./build/golden_rook", "--help"}), "Usage: ./build/golden_rook" + rest);
    // An empty argument list has no first element to show, so three dots take its place.
    EXPECT_EQ(help_screen({}), "Usage: ..." + rest);
}

TEST(CliHelp, packing_keeps_lines_apart_and_long_words_alone) {
    // Far longer than the width of 9 used below. Such a word is neither cut nor dropped: it gets a
    // row of its own that runs over the width, and the words around it go to other rows.
    const std::string long_word(60, 'w');
    // Traced with width 9: "one two" takes 7 characters, and "three" stands alone because the long
    // word cannot join it. "four five" takes 4 + 1 + 4 = 9 and just fits, and "six" comes from the
    // next line of the input.
    const std::vector<std::string> expected = {
        "one two", "three", long_word, "four five", "six",
    };
    // Blank lines and surrounding white space give no rows; runs of blanks and
    // tabs separate words like one blank.
    EXPECT_EQ(
        pack_description("  \n one \t two \n\n   \nthree " + long_word + " four   five\nsix \n", 9),
        expected);
    // The first word fills the row to its last character. Adding the b would take 54 + 1 + 1 = 56,
    // so it moves to the next row, and the full row gets no blank at its end.
    EXPECT_EQ(pack_description(std::string(54, 'a') + " b", 54),
              (std::vector<std::string>{std::string(54, 'a'), "b"}));
    // Here 52 + 1 + 1 = 54 is exactly the width, which shows that the limit itself still counts as
    // fitting.
    EXPECT_EQ(pack_description(std::string(52, 'a') + " b", 54),
              (std::vector<std::string>{std::string(52, 'a') + " b"}));
    // Text without a single word gives no rows at all, not one empty row.
    EXPECT_TRUE(pack_description(" \n\t\n", 54).empty());
}

}  // namespace
