// The command line parser as a pure function: arguments and environment in,
// run settings or the exact problem out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli/parse.hpp"

namespace {

using namespace runner::cli;
using namespace runner::settings;
using env_map = std::map<std::string, std::string>;

// An environment that answers from a map and remembers every name asked for.
struct fake_environment {
    // A name missing here counts as unset, while one mapped to an empty text is set. The cases
    // depend on the difference: RUNNER_NOCAPTURE set to an empty text turns capture off.
    env_map values;
    // Shared, because lookup hands out a function with its own copies of the members: both
    // pointers lead to the same list, so a test can read the names after the parse. The
    // initialiser makes a new list for an environment built from a map alone.
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

    // The function returned owns a copy of the map and a share of the list, so it stays usable
    // even if it outlives the environment.
    env_lookup lookup() const {
        return [values = values,
                asked = asked](const std::string& name) -> std::optional<std::string> {
            // Noted before the search, so names that are not set appear as well; the order test
            // expects RUNNER_NOCAPTURE, for instance, from an empty environment.
            asked->push_back(name);
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    }
};

const env_map experimental_env{{"RUNNER_EXPERIMENTAL", "1"}};

// Adds the gate variable to those of a case. emplace keeps an entry that is already there, so a
// case could give RUNNER_EXPERIMENTAL another value.
env_map with_experimental(env_map values) {
    values.emplace("RUNNER_EXPERIMENTAL", "1");
    return values;
}

// Puts a program path in front, since the parser does not scan the first argument. Without it the
// first option of a case would go unnoticed.
std::vector<std::string> command_line(std::vector<std::string> args) {
    args.insert(args.begin(), "golden_rook");
    return args;
}

// Brackets keep arguments apart and make blanks and empty ones visible: the arguments
// "--test-threads" and " 4" read [--test-threads] [ 4], and an empty command line gives an empty
// text.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args) text += "[" + arg + "] ";
    return text;
}

// Each call gets an environment of its own that is dropped afterwards, so the names asked for are
// lost; a test that needs them has to keep the fake_environment itself.
parse_result parse_with(const std::vector<std::string>& args, const env_map& env = {}) {
    return parse(command_line(args), fake_environment{env}.lookup());
}

// ---- problems ------------------------------------------------------------------------

struct problem_case {
    std::vector<std::string> args;
    env_map env;
    // Compared as a whole, so the reason counts too: +0 is a valid number that must not be 0,
    // whereas -1 fails at its first character as an invalid digit.
    std::string message;
};

// Short options may share one dash: -qX is -q followed by -X, whose value is then missing, while
// in -Xfoo the rest of the argument is the value. One-letter names are also accepted after two
// dashes, so --h and -h count as the same option given twice. A repetition is reported under the
// long name where there is one: -qq names 'quiet'.
TEST(CliParse, each_command_line_problem_gives_its_exact_message) {
    // The rows with two problems fix the order of the checks. Scanning comes first: a wrong colour
    // is not mentioned while --frob is unknown. Later rows show that an experimental flag without
    // the gate is reported before a wrong colour, the conflict of the two ignored options before
    // the thread count, the thread count before the colour, and the colour before the format.
    const std::vector<problem_case> cases = {
        // Scan: the first problem in argument order, names as written.
        {{"--frobnicate"}, {}, "Unrecognized option: 'frobnicate'"},
        {{"-x"}, {}, "Unrecognized option: 'x'"},
        {{"-qx"}, {}, "Unrecognized option: 'x'"},
        {{"--=x"}, {}, "Unrecognized option: ''"},
        {{"---exact"}, {}, "Unrecognized option: '-exact'"},
        {{"--exact=yes"}, {}, "Option 'exact' does not take an argument"},
        {{"--exact="}, {}, "Option 'exact' does not take an argument"},
        {{"--q=1"}, {}, "Option 'q' does not take an argument"},
        {{"--help=me"}, {}, "Option 'help' does not take an argument"},
        {{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
        {{"--list", "-X"}, {}, "Argument to option 'X' missing"},
        {{"-qX"}, {}, "Argument to option 'X' missing"},
        {{"--frob", "--exact=1"}, {}, "Unrecognized option: 'frob'"},
        {{"--exact=1", "--frob"}, {}, "Option 'exact' does not take an argument"},
        {{"--color", "purple", "--frob"}, {}, "Unrecognized option: 'frob'"},
        // The help option does not win over scan or repetition problems.
        {{"-h", "--frobnicate"}, {}, "Unrecognized option: 'frobnicate'"},
        {{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
        {{"-qq"}, {}, "Option 'quiet' given more than once"},
        {{"-h", "--help"}, {}, "Option 'help' given more than once"},
        {{"--h", "-h"}, {}, "Option 'help' given more than once"},
        {{"-X", "a", "-Xb"}, {}, "Option 'X' given more than once"},
        {{"--test-threads", "1", "--test-threads=2"},
         {},
         "Option 'test-threads' given more than once"},
        // Repetitions are reported in option table order, the hidden --nocapture last.
        {{"--exact", "--exact", "-q", "-q"}, {}, "Option 'quiet' given more than once"},
        {{"--nocapture", "--nocapture", "--show-output", "--show-output"},
         {},
         "Option 'show-output' given more than once"},
        // The experimental-options gate.
        {{"-X", "experimental"},
         {},
         "the option `-X experimental` is only accepted while the RUNNER_EXPERIMENTAL environment "
         "variable is set"},
        {{"-Xfoo"},
         {},
         "the option `-X experimental` is only accepted while the RUNNER_EXPERIMENTAL environment "
         "variable is set"},
        {{"-Xfoo"},
         experimental_env,
         "unrecognized value 'foo' for the option `-X`: the only one is `-X experimental`, "
         "accepted while RUNNER_EXPERIMENTAL is set"},
        {{"-X", "Experimental"},
         experimental_env,
         "unrecognized value 'Experimental' for the option `-X`: the only one is `-X "
         "experimental`, accepted while RUNNER_EXPERIMENTAL is set"},
        // Experimental flags without the gate, in the order they are tested.
        {{"--force-run-in-process"},
         {},
         "The \"force-run-in-process\" flag is only accepted with -X experimental while "
         "RUNNER_EXPERIMENTAL is set"},
        {{"--fail-fast"},
         experimental_env,
         "The \"fail-fast\" flag is only accepted with -X experimental while RUNNER_EXPERIMENTAL "
         "is "
         "set"},
        {{"--ensure-time", "--exclude-should-panic"},
         {},
         "The \"exclude-should-panic\" flag is only accepted with -X experimental while "
         "RUNNER_EXPERIMENTAL is set"},
        {{"--ensure-time", "--report-time"},
         {},
         "The \"report-time\" flag is only accepted with -X experimental while RUNNER_EXPERIMENTAL "
         "is set"},
        {{"--ensure-time"},
         {},
         "The \"ensure-time\" flag is only accepted with -X experimental while RUNNER_EXPERIMENTAL "
         "is set"},
        {{"--shuffle", "--fail-fast"},
         {},
         "The \"fail-fast\" flag is only accepted with -X experimental while RUNNER_EXPERIMENTAL "
         "is "
         "set"},
        {{"--shuffle", "--color", "purple"},
         {},
         "The \"shuffle\" flag is only accepted with -X experimental while RUNNER_EXPERIMENTAL is "
         "set"},
        {{"--shuffle-seed", "5"},
         {},
         "The \"shuffle-seed\" option is only accepted with -X experimental while "
         "RUNNER_EXPERIMENTAL is set"},
        {{"--shuffle-seed", "x"},
         {},
         "The \"shuffle-seed\" option is only accepted with -X experimental while "
         "RUNNER_EXPERIMENTAL is set"},
        {{"--format", "json"},
         {},
         "The \"json\" format is only accepted with -X experimental while RUNNER_EXPERIMENTAL is "
         "set"},
        {{"--format=junit"},
         experimental_env,
         "The \"junit\" format is only accepted with -X experimental while RUNNER_EXPERIMENTAL is "
         "set"},
        // The seed's value.
        {{"-Xexperimental", "--shuffle-seed", "abc"},
         experimental_env,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Xexperimental", "--shuffle-seed="},
         experimental_env,
         "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
         "string)"},
        {{"-Xexperimental", "--shuffle-seed", "18446744073709551616"},
         experimental_env,
         "argument for --shuffle-seed must be a number (error: number too large to fit in target "
         "type)"},
        {{"-Xexperimental", "--shuffle-seed", "-1"},
         experimental_env,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        // Selection of ignored tests.
        {{"--include-ignored", "--ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--include-ignored", "--ignored", "--test-threads", "0"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        // Thread count.
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "+0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "abc"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "-1"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "+"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", " 4"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads="},
         {},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
         "string)"},
        {{"--test-threads", "18446744073709551616"},
         {},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--test-threads", "99999999999999999999x"},
         {},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--color", "purple", "--test-threads", "0"},
         {},
         "argument for --test-threads must not be 0"},
        // Colour and format.
        {{"--color", "purple"},
         {},
         "argument for --color must be auto, always, or never (was purple)"},
        {{"--color="}, {}, "argument for --color must be auto, always, or never (was )"},
        {{"--format", "xml", "--color", "Always"},
         {},
         "argument for --color must be auto, always, or never (was Always)"},
        {{"--format", "xml"},
         {},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"-X", "experimental", "--format", "JSON"},
         experimental_env,
         "argument for --format must be pretty, terse, json or junit (was JSON)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const auto result = parse_with(c.args, c.env);
        // get_if gives null when the parse ended in something else: accepted settings, the help
        // screen or a setting failure. ASSERT then leaves the test at once, because the next line
        // reads through the pointer; the remaining cases are not run.
        const auto* error = std::get_if<usage_error>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, c.message);
    }
}

// These come back as setting_failure rather than usage_error, so a caller can tell a bad variable
// from a bad command line without reading the text.
TEST(CliParse, malformed_environment_settings_are_setting_failures) {
    // The gate option and a time option together; without a time option the RUNNER_TIME_ variables
    // are not read at all.
    const std::vector<std::string> timed = {"-X", "experimental", "--report-time"};
    // A duration is split at its first comma: 500,2000,3000 gives 500 and 2000,3000, and the
    // second part is no number. Blanks are kept, so "500, 2000" fails on " 2000", which is why
    // that message has two blanks before the number. The first part is checked first: x,y names x,
    // and ,5 leaves an empty text after "got ". The seed variable is in turn read before --color
    // is checked.
    const std::vector<problem_case> cases = {
        {{"-Xexperimental"},
         with_experimental({{"RUNNER_SHUFFLE_SEED", "abc"}}),
         "RUNNER_SHUFFLE_SEED is `abc`, should be a number."},
        {{"-Xexperimental"},
         with_experimental({{"RUNNER_SHUFFLE_SEED", ""}}),
         "RUNNER_SHUFFLE_SEED is ``, should be a number."},
        {{"-Xexperimental", "--color", "purple"},
         with_experimental({{"RUNNER_SHUFFLE_SEED", "-3"}}),
         "RUNNER_SHUFFLE_SEED is `-3`, should be a number."},
        {timed, with_experimental({{"RUNNER_TIME_UNIT", "500"}}),
         "Duration variable RUNNER_TIME_UNIT expected to have 2 numbers separated by comma, but "
         "got 500"},
        {timed, with_experimental({{"RUNNER_TIME_INTEGRATION", "500,2000,3000"}}),
         "Duration value in variable RUNNER_TIME_INTEGRATION is expected to be a number, but got "
         "2000,3000"},
        {timed, with_experimental({{"RUNNER_TIME_DOC", "500, 2000"}}),
         "Duration value in variable RUNNER_TIME_DOC is expected to be a number, but got  2000"},
        {timed, with_experimental({{"RUNNER_TIME_UNIT", "x,y"}}),
         "Duration value in variable RUNNER_TIME_UNIT is expected to be a number, but got x"},
        {timed, with_experimental({{"RUNNER_TIME_UNIT", ",5"}}),
         "Duration value in variable RUNNER_TIME_UNIT is expected to be a number, but got "},
        {timed, with_experimental({{"RUNNER_TIME_UNIT", "2000,500"}}),
         "Test execution warn time should be less or equal to the critical time"},
        // Read in the order unit, integration, documentation; the first bad one stops.
        {{"-Xexperimental", "--ensure-time"},
         with_experimental({{"RUNNER_TIME_INTEGRATION", "1"}, {"RUNNER_TIME_DOC", "2"}}),
         "Duration variable RUNNER_TIME_INTEGRATION expected to have 2 numbers separated by "
         "comma, but got 1"},
        // Time thresholds are read before the seed variable and before --color is checked.
        {{"-Xexperimental", "--report-time", "--color", "purple"},
         with_experimental({{"RUNNER_TIME_UNIT", "9,1"}, {"RUNNER_SHUFFLE_SEED", "x"}}),
         "Test execution warn time should be less or equal to the critical time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const auto result = parse_with(c.args, c.env);
        const auto* failure = std::get_if<setting_failure>(&result);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->message, c.message);
    }
}

TEST(CliParse, help_wins_over_every_problem_found_after_the_scan) {
    // Help needs neither the gate nor valid variables: the last row has two malformed ones that
    // would stop the parse without -h. Grouped and one-letter forms count too, so -qh and --h ask
    // for help. Unknown and repeated options are absent here, because they win over help.
    const std::vector<std::pair<std::vector<std::string>, env_map>> cases = {
        {{"-h"}, {}},
        {{"--help", "some_filter"}, {}},
        {{"--h"}, {}},
        {{"-qh"}, {}},
        {{"-h", "--color", "purple"}, {}},
        {{"--fail-fast", "--help"}, {}},
        {{"-h", "-X", "experimental"}, {}},
        {{"-h", "-X", "nonsense"}, experimental_env},
        {{"-h", "--include-ignored", "--ignored", "--test-threads", "0", "--format", "json"}, {}},
        {{"-h", "-Xexperimental", "--report-time"},
         with_experimental({{"RUNNER_TIME_UNIT", "bad"}, {"RUNNER_SHUFFLE_SEED", "bad"}})},
    };
    for (const auto& [args, env] : cases) {
        SCOPED_TRACE(joined(args));
        EXPECT_TRUE(std::holds_alternative<show_help>(parse_with(args, env)));
    }
}

// ---- accepted command lines -----------------------------------------------------------

void expect_same_time(const std::optional<time_options>& actual,
                      const std::optional<time_options>& expected) {
    // ASSERT returns from this helper alone, not from the test that called it. Checking first that
    // both are present or both absent lets the next line test just one of them before the two are
    // dereferenced.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!actual) return;
    EXPECT_EQ(actual->error_on_excess, expected->error_on_excess);
    const std::pair<const time_threshold*, const time_threshold*> rows[] = {
        {&actual->unit, &expected->unit},
        {&actual->integration, &expected->integration},
        {&actual->documentation, &expected->documentation},
    };
    for (const auto& [got, want] : rows) {
        EXPECT_EQ(got->warn.count(), want->warn.count());
        EXPECT_EQ(got->critical.count(), want->critical.count());
    }
}

// Compares the whole record with its ==, so a case also proves that nothing else
// changed, fields added later included. The fields are compared one by one only
// to make a difference readable.
void expect_same_settings(const run_settings& actual, const run_settings& expected) {
    if (actual == expected) return;
    // Fails the test by itself, so a difference in a field that is not in the list below cannot
    // pass unnoticed.
    ADD_FAILURE() << "the settings differ (in a field not listed below when none of these fail)";
    EXPECT_EQ(actual.list, expected.list);
    EXPECT_EQ(actual.filters, expected.filters);
    EXPECT_EQ(actual.exact, expected.exact);
    EXPECT_EQ(actual.skip, expected.skip);
    EXPECT_EQ(actual.ignored, expected.ignored);
    EXPECT_EQ(actual.run_tests, expected.run_tests);
    EXPECT_EQ(actual.run_benchmarks, expected.run_benchmarks);
    EXPECT_EQ(actual.force_run_in_process, expected.force_run_in_process);
    EXPECT_EQ(actual.exclude_should_panic, expected.exclude_should_panic);
    EXPECT_EQ(actual.fail_fast, expected.fail_fast);
    EXPECT_EQ(actual.logfile, expected.logfile);
    EXPECT_EQ(actual.no_capture, expected.no_capture);
    EXPECT_EQ(actual.colour, expected.colour);
    EXPECT_EQ(actual.format, expected.format);
    EXPECT_EQ(actual.show_output, expected.show_output);
    EXPECT_EQ(actual.test_threads, expected.test_threads);
    EXPECT_EQ(actual.shuffle, expected.shuffle);
    EXPECT_EQ(actual.shuffle_seed, expected.shuffle_seed);
    expect_same_time(actual.time, expected.time);
    EXPECT_EQ(actual.junit_file, expected.junit_file);
    // Presence is compared before the contents, and the contents only when both have a shard, so
    // that an empty optional is not dereferenced. A shard on one side alone still fails through
    // this line.
    EXPECT_EQ(actual.sharding.has_value(), expected.sharding.has_value());
    if (actual.sharding && expected.sharding) {
        EXPECT_EQ(actual.sharding->index, expected.sharding->index);
        EXPECT_EQ(actual.sharding->total, expected.sharding->total);
    }
    EXPECT_EQ(actual.shard_status_file, expected.shard_status_file);
}

struct settings_case {
    std::vector<std::string> args;
    env_map env;
    // Writes the difference from the defaults and nothing more. An empty body therefore states
    // that the command line and the variables leave the defaults as they were.
    std::function<void(run_settings&)> change;  // applied to the defaults
};

// The thresholds stay at the defaults of time_options, so a case overwrites just those that its
// variables set. The argument tells --ensure-time (true) from --report-time (false).
time_options default_times(bool error_on_excess) {
    time_options options;
    options.error_on_excess = error_on_excess;
    return options;
}

// Variables that switch something on treat 0 as the exception: an empty text and false both turn
// capture off, and an empty RUNNER_SHUFFLE shuffles. The gate variable needs no particular text
// either, as the junit row opens it with an empty one.
TEST(CliParse, accepted_command_lines_give_these_settings) {
    using std::chrono::milliseconds;
    // Rows with an empty change prove that an input has no effect: --test alone, --color auto,
    // RUNNER_NOCAPTURE set to 0, a malformed RUNNER_TIME_UNIT without a time option, and a shuffle
    // seed of x without -X experimental leave the defaults untouched.
    const std::vector<settings_case> cases = {
        {{}, {}, [](run_settings&) {}},
        // Filters and options mixed; "-" is a filter; "--" ends the options.
        {{"deliver", "--exact", "setup", "-", "--", "--list", "-q"},
         {},
         [](run_settings& s) {
             // Options are recognised after a filter as well, so --exact still counts after
             // deliver. After -- nothing is an option: --list and -q become filters, in the order
             // given, and the -- itself is dropped.
             s.filters = {"deliver", "setup", "-", "--list", "-q"};
             s.exact = true;
         }},
        {{"--", "--exact"}, {}, [](run_settings& s) { s.filters = {"--exact"}; }},
        {{"--list", "golden_setup"},
         {},
         [](run_settings& s) {
             s.list = true;
             s.filters = {"golden_setup"};
         }},
        // A value is the next argument whatever it is, or follows "=" (split at the first).
        {{"--skip", "a", "--skip=b=c", "--skip", "--exact", "--skip", "--"},
         {},
         [](run_settings& s) {
             // Traced: a is the next argument; b=c keeps its second equals sign; then --exact and
             // -- are each taken as the value of the --skip before them. So exact stays off, and
             // this -- does not end the options.
             s.skip = {"a", "b=c", "--exact", "--"};
         }},
        {{"--logfile", "-"}, {}, [](run_settings& s) { s.logfile = "-"; }},
        {{"--logfile="}, {}, [](run_settings& s) { s.logfile = ""; }},
        {{"--test-threads", "+4"}, {}, [](run_settings& s) { s.test_threads = 4; }},
        {{"--test-threads=18446744073709551615"},
         {},
         [](run_settings& s) { s.test_threads = 18446744073709551615ULL; }},
        // Ignored selection.
        {{"--include-ignored"},
         {},
         [](run_settings& s) { s.ignored = ignored_selection::include; }},
        {{"--ignored"}, {}, [](run_settings& s) { s.ignored = ignored_selection::only; }},
        // Benchmarks and tests.
        {{"--bench"},
         {},
         [](run_settings& s) {
             s.run_benchmarks = true;
             // Tests run by default, and --bench alone turns that off. With --bench --test, the
             // next row, the benchmarks are added and the tests stay on.
             s.run_tests = false;
         }},
        {{"--bench", "--test"}, {}, [](run_settings& s) { s.run_benchmarks = true; }},
        {{"--test"}, {}, [](run_settings&) {}},
        // Capture: either flag, else the variable unless it is exactly "0".
        {{"--no-capture"}, {}, [](run_settings& s) { s.no_capture = true; }},
        {{"--nocapture"},
         {{"RUNNER_NOCAPTURE", "0"}},
         [](run_settings& s) { s.no_capture = true; }},
        {{}, {{"RUNNER_NOCAPTURE", "0"}}, [](run_settings&) {}},
        {{}, {{"RUNNER_NOCAPTURE", ""}}, [](run_settings& s) { s.no_capture = true; }},
        {{}, {{"RUNNER_NOCAPTURE", "false"}}, [](run_settings& s) { s.no_capture = true; }},
        // Colour, format and quiet: an explicit --format wins over -q.
        {{"--color", "always"}, {}, [](run_settings& s) { s.colour = colour_choice::always; }},
        {{"--color=never"}, {}, [](run_settings& s) { s.colour = colour_choice::never; }},
        {{"--color", "auto"}, {}, [](run_settings&) {}},
        {{"-q"}, {}, [](run_settings& s) { s.format = output_format::terse; }},
        {{"--quiet"}, {}, [](run_settings& s) { s.format = output_format::terse; }},
        {{"--q"}, {}, [](run_settings& s) { s.format = output_format::terse; }},
        {{"-q", "--format", "pretty"}, {}, [](run_settings&) {}},
        {{"--format=terse"}, {}, [](run_settings& s) { s.format = output_format::terse; }},
        {{"--show-output"}, {}, [](run_settings& s) { s.show_output = true; }},
        // The gate in each written form opens the experimental options.
        {{"-X", "experimental", "--format", "json"},
         experimental_env,
         [](run_settings& s) { s.format = output_format::json; }},
        {{"-Xexperimental", "--format=junit"},
         {{"RUNNER_EXPERIMENTAL", ""}},
         [](run_settings& s) { s.format = output_format::junit; }},
        {{"--X=experimental", "--fail-fast"},
         experimental_env,
         [](run_settings& s) { s.fail_fast = true; }},
        {{"-qXexperimental", "--force-run-in-process", "--exclude-should-panic"},
         experimental_env,
         [](run_settings& s) {
             // -qXexperimental is -q, which gives the terse format, and -X with the rest of the
             // argument as its value, so one argument sets the format and asks for the
             // experimental options.
             s.format = output_format::terse;
             s.force_run_in_process = true;
             s.exclude_should_panic = true;
         }},
        // Shuffling: the variables are read only with the gate open and no option given.
        {{"-Xexperimental", "--shuffle"},
         experimental_env,
         [](run_settings& s) { s.shuffle = true; }},
        {{"-Xexperimental"},
         with_experimental({{"RUNNER_SHUFFLE", "1"}}),
         [](run_settings& s) { s.shuffle = true; }},
        {{"-Xexperimental"},
         with_experimental({{"RUNNER_SHUFFLE", ""}}),
         [](run_settings& s) { s.shuffle = true; }},
        {{"-Xexperimental"}, with_experimental({{"RUNNER_SHUFFLE", "0"}}), [](run_settings&) {}},
        {{},
         with_experimental({{"RUNNER_SHUFFLE", "1"}, {"RUNNER_SHUFFLE_SEED", "x"}}),
         [](run_settings&) {}},
        {{"-Xexperimental", "--shuffle-seed", "+42"},
         experimental_env,
         [](run_settings& s) { s.shuffle_seed = 42; }},
        {{"-Xexperimental", "--shuffle-seed=18446744073709551615"},
         with_experimental({{"RUNNER_SHUFFLE_SEED", "bad"}}),
         [](run_settings& s) { s.shuffle_seed = 18446744073709551615ULL; }},
        {{"-Xexperimental"},
         with_experimental({{"RUNNER_SHUFFLE_SEED", "7"}}),
         [](run_settings& s) { s.shuffle_seed = 7; }},
        // Time options, with the thresholds that the variables set.
        {{"-Xexperimental", "--report-time"},
         experimental_env,
         [](run_settings& s) { s.time = default_times(false); }},
        {{"-Xexperimental", "--ensure-time"},
         with_experimental({{"RUNNER_TIME_INTEGRATION", "1,1"}}),
         [](run_settings& s) {
             s.time = default_times(true);
             s.time->integration = {milliseconds(1), milliseconds(1)};
         }},
        {{"-Xexperimental", "--report-time", "--ensure-time"},
         with_experimental(
             {{"RUNNER_TIME_UNIT", "500,500"}, {"RUNNER_TIME_DOC", "+0,+18446744073709551615"}}),
         [](run_settings& s) {
             s.time = default_times(true);
             // Equal values are accepted, because a setting fails when warn is greater than
             // critical; 500,500 is the boundary.
             s.time->unit = {milliseconds(500), milliseconds(500)};
             // Beyond what a duration holds: kept as the longest one.
             s.time->documentation = {milliseconds(0), milliseconds::max()};
         }},
        {{}, {{"RUNNER_TIME_UNIT", "bad"}}, [](run_settings&) {}},
        {{"--junit-file", "a.xml", "f"},
         {{"XML_OUTPUT_FILE", "b.xml"}, {"TESTBRIDGE_TEST_ONLY", "g"}},
         [](run_settings& s) {
             // The option wins over XML_OUTPUT_FILE, so b.xml is ignored.
             s.junit_file = "a.xml";
             // The variable's filter does not replace those of the command line but is appended
             // after them. An empty one, as in the next row, adds no filter.
             s.filters = {"f", "g"};
         }},
        {{},
         {{"XML_OUTPUT_FILE", "b.xml"}, {"TESTBRIDGE_TEST_ONLY", ""}},
         [](run_settings& s) { s.junit_file = "b.xml"; }},
        {{},
         {{"RUNNER_TOTAL_SHARDS", "4"},
          {"RUNNER_SHARD_INDEX", "3"},
          {"TEST_SHARD_STATUS_FILE", "status"}},
         [](run_settings& s) {
             // shard takes the index first and then the total, the reverse of the order in which
             // the variables are listed above.
             s.sharding = runner::settings::shard{3, 4};
             // The status file counts beside a shard pair; in the last row the same variable
             // stands alone and changes nothing.
             s.shard_status_file = "status";
         }},
        {{}, {{"TEST_SHARD_STATUS_FILE", "status"}}, [](run_settings&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const auto result = parse_with(c.args, c.env);
        const auto* settings = std::get_if<run_settings>(&result);
        ASSERT_NE(settings, nullptr) << "parse did not accept the command line";
        // Starts as a default-constructed record, so the expected values follow a changed default:
        // the cases state differences, not whole records.
        run_settings expected;
        c.change(expected);
        expect_same_settings(*settings, expected);
    }
}

// ---- which variables are read, and when -------------------------------------------------

TEST(CliParse, reads_only_the_variables_that_matter_in_order) {
    // Read after the command line, by every parse that gives run settings.
    const std::vector<std::string> ci = {"XML_OUTPUT_FILE",     "TESTBRIDGE_TEST_ONLY",
                                         "TEST_TOTAL_SHARDS",   "TEST_SHARD_INDEX",
                                         "RUNNER_TOTAL_SHARDS", "RUNNER_SHARD_INDEX"};
    // Takes its argument by value to extend it: the names read for the command line come first,
    // then the six in ci. ci is held by reference and outlives the calls.
    const auto then_ci = [&](std::vector<std::string> first) {
        first.insert(first.end(), ci.begin(), ci.end());
        return first;
    };
    // The rows show what makes a read unnecessary. --nocapture and --junit-file replace their
    // variables; TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, when set, leave the RUNNER_ pair unasked
    // and lead to the status file; --shuffle with --shuffle-seed leaves both shuffle variables
    // unread. Help reads nothing, not even the gate variable. A failure stops the reading:
    // RUNNER_TIME_UNIT set to 1 is the last name asked, and so is RUNNER_EXPERIMENTAL when it is
    // unset.
    const std::vector<std::tuple<std::vector<std::string>, env_map, std::vector<std::string>>>
        cases = {
            {{}, {}, then_ci({"RUNNER_NOCAPTURE"})},
            {{"--nocapture", "--test-threads", "2"}, {}, ci},
            {{"--nocapture", "--junit-file", "a.xml"},
             {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1"}},
             {"TESTBRIDGE_TEST_ONLY", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
              "TEST_SHARD_STATUS_FILE"}},
            {{"-h", "-Xexperimental", "--report-time"}, experimental_env, {}},
            {{"-X", "experimental", "--report-time"},
             experimental_env,
             then_ci({"RUNNER_EXPERIMENTAL", "RUNNER_TIME_UNIT", "RUNNER_TIME_INTEGRATION",
                      "RUNNER_TIME_DOC", "RUNNER_SHUFFLE", "RUNNER_SHUFFLE_SEED",
                      "RUNNER_NOCAPTURE"})},
            {{"-X", "experimental", "--shuffle", "--shuffle-seed", "1", "--no-capture"},
             experimental_env,
             then_ci({"RUNNER_EXPERIMENTAL"})},
            {{"-X", "experimental", "--ensure-time"},
             with_experimental({{"RUNNER_TIME_UNIT", "1"}}),
             {"RUNNER_EXPERIMENTAL", "RUNNER_TIME_UNIT"}},
            {{"-X", "experimental"}, {}, {"RUNNER_EXPERIMENTAL"}},
        };
    for (const auto& [args, env, expected] : cases) {
        SCOPED_TRACE(joined(args));
        // Named, unlike in parse_with, because its list is read after the parse.
        fake_environment environment{env};
        // The result is dropped: some rows end in help or in a problem, and what counts is what
        // was asked on the way.
        parse(command_line(args), environment.lookup());
        // Whole-list equality checks the order and also that no name is asked twice.
        EXPECT_EQ(*environment.asked, expected);
    }
}

TEST(CliParse, program_path_alone_or_missing_is_not_scanned) {
    // No arguments at all, not even a path, is accepted and gives settings instead of a problem.
    EXPECT_TRUE(std::holds_alternative<run_settings>(parse({}, fake_environment{}.lookup())));
    // --frobnicate stands in the place of the program path here, so it is skipped; as a second
    // argument it would be an unrecognised option.
    const auto result = parse({"--frobnicate"}, fake_environment{}.lookup());
    EXPECT_TRUE(std::holds_alternative<run_settings>(result));
}

}  // namespace
