// The command line through a built program: exit status and both streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using runner_test::env_list;
using runner_test::program_result;

// Resolved while the test binary starts up, before gtest runs a test. The help test below expects
// this same string in the usage line, so it has to be exactly the path that the program is started
// with.
const std::string program = runner_test::program_path("execution_program");

// Runs the one suite program as a process of its own, so rows differ only in arguments and
// variables. An empty `env` means that the test passes no settings of its own.
program_result run(const std::vector<std::string>& args, const env_list& env = {}) {
    return runner_test::run_suite_program(program, args, env);
}

// Each row is a separate process. The second row puts -h before an unknown option and still fails:
// an error of the scan itself beats help, while a bad value found after the scan does not (see the
// next test).
TEST(CommandLineEndToEnd, ProblemsGoToStandardErrorWithStatus101AndNothingElse) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"--frobnicate"}, "Unrecognized option: 'frobnicate'"},
        {{"-h", "--frobnicate"}, "Unrecognized option: 'frobnicate'"},
        {{"--test-threads"}, "Argument to option 'test-threads' missing"},
        {{"--exact=yes"}, "Option 'exact' does not take an argument"},
        {{"-q", "--quiet"}, "Option 'quiet' given more than once"},
        {{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "-1"},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in "
         "string)"},
        {{"--color", "purple"}, "argument for --color must be auto, always, or never (was purple)"},
        {{"--format", "xml"},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"--include-ignored", "--ignored"},
         "the options --include-ignored and --ignored are mutually exclusive"},
    };
    for (const auto& row : rows) {
        const program_result r = run(row.args);
        EXPECT_EQ(r.status, 101) << row.message;
        EXPECT_EQ(r.out, "");
        // Equality rather than a search, so a usage text or a second line after the message would
        // fail too.
        EXPECT_EQ(r.err, "error: " + row.message + "\n");
    }
    // The experimental gate refuses json without -X experimental and the switch.
    const program_result json = run({"--format", "json"});
    EXPECT_EQ(json.status, 101);
    // rfind with position 0 can match only at the very start, which makes this a starts-with
    // check. The rest of the wording stays free except for the option that the message has to
    // name.
    EXPECT_EQ(json.err.rfind("error: ", 0), 0u) << json.err;
    EXPECT_NE(json.err.find("-X experimental"), std::string::npos) << json.err;
    // The option is given but the run passes no RUNNER_EXPERIMENTAL, so the refusal has to name
    // the variable and not the option that is already there.
    const program_result gate = run({"-X", "experimental"});
    EXPECT_EQ(gate.status, 101);
    EXPECT_NE(gate.err.find("RUNNER_EXPERIMENTAL"), std::string::npos) << gate.err;
}

// `--color purple` alone ends with 101, as the table above shows. It has the right form of an
// option with an argument, so the scan gets through, and help is printed before the value is
// judged.
TEST(CommandLineEndToEnd, HelpWinsOverProblemsFoundAfterTheScan) {
    const program_result r = run({"-h", "--color", "purple"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: " + program + " [OPTIONS] [FILTERS...]\n\nOptions:\n", 0), 0u);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.err, "");
}

// The line breaks inside the searched text are part of the check: the paragraph must start on a
// line of its own and wrap at these places.
TEST(CommandLineEndToEnd, HelpNamesTheFlagAndTheVariableThatTurnCaptureOff) {
    const program_result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("\nAll tests have their standard output and standard error captured by "
                   "default.\nThis can be overridden with the --no-capture flag or by setting "
                   "the\nRUNNER_NOCAPTURE environment variable to a value other than "
                   "\"0\".\nLogging is not captured by default.\n"),
        std::string::npos)
        << r.out;
}

TEST(CommandLineEndToEnd, FiltersDashAndDoubleDashSelectByName) {
    // After "--" an option-like argument is a filter; "-" is a filter too.
    const program_result dashes = run({"--list", "--", "--exact"});
    // No test name contains "--exact", so nothing is selected and the status is still 0. Taken as
    // a flag it would leave no filter, and the list would not be empty.
    EXPECT_EQ(dashes.status, 0);
    EXPECT_EQ(dashes.out, "0 tests, 0 benchmarks\n");
    EXPECT_EQ(run({"--list", "-"}).out, "0 tests, 0 benchmarks\n");

    // The filter stands between options, so the two may be mixed in any order here. A --skip that
    // matches no name leaves the selection as it was.
    const program_result exact = run({"--list", "--exact", "sleeps_a", "--skip", "nothing"});
    EXPECT_EQ(exact.out, "sleeps_a: test\n\n1 test, 0 benchmarks\n");
    // "sleeps" matches three tests by substring; the two --skip options add up and remove two of
    // them, which leaves sleeps_a. A listing with entries has a blank line before its count, an
    // empty one has none.
    const program_result skipped = run({"--list", "sleeps", "--skip", "_b", "--skip", "_c"});
    EXPECT_EQ(skipped.out, "sleeps_a: test\n\n1 test, 0 benchmarks\n");
}

// The filter picks three tests. With --bench alone all three count as ignored, which is no
// failure, so the status is 0.
TEST(CommandLineEndToEnd, BenchWithoutTestReportsEveryTestIgnored) {
    const program_result r = run({"--bench", "sleeps"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("test result: ok. 0 passed; 0 failed; 3 ignored;"), std::string::npos)
        << r.out;
    // Adding --test makes the same three tests run, so the count moves from ignored to passed.
    const program_result both = run({"--bench", "--test", "sleeps"});
    EXPECT_NE(both.out.find("test result: ok. 3 passed;"), std::string::npos) << both.out;
}

TEST(CommandLineEndToEnd, LogfileWarnsWithoutALineBreakAndGetsOneLinePerResult) {
    // A name of its own: other runs of this test (other builds) share the folder.
    const std::string path =
        testing::TempDir() + "/cli_e2e_log_" + std::to_string(std::random_device{}()) + ".txt";
    // One thread keeps the results in a fixed order, which the comparison of the whole log below
    // relies on.
    const program_result r = run({"--logfile", path, "--test-threads", "1", "passes", "ignored"});
    EXPECT_EQ(r.status, 0);
    // Exactly one line break stands between the warning and the header of the run; a blank line
    // there would break this prefix.
    EXPECT_EQ(r.out.rfind("warning: `--logfile` is deprecated\nrunning 2 tests\n", 0), 0u) << r.out;
    std::ifstream log(path);
    std::stringstream text;
    text << log.rdbuf();
    // Each line is the result followed by the test's name, so the ignored test that is itself
    // called "ignored" gives the word twice.
    EXPECT_EQ(text.str(), "ignored ignored\nok passes\n");
    std::remove(path.c_str());

    // The folder does not exist, so the log cannot be created. That has to end the program with
    // 101 before a test starts.
    const program_result missing = run({"--logfile", "/nonexistent/dir/log", "passes"});
    EXPECT_EQ(missing.status, 101);
    EXPECT_EQ(missing.err,
              "error: io error when listing tests: cannot write the log file to "
              "/nonexistent/dir/log: No such file or "
              "directory (os error 2)\n");
    // Looks only for the header of the run, because that is what shows whether testing began.
    EXPECT_EQ(missing.out.find("running"), std::string::npos) << missing.out;
}

// Each row passes both -X experimental and RUNNER_EXPERIMENTAL=1, since otherwise the gate would
// stop the program before the malformed value is read. In "2000,500" the warn time 2000 is above
// the critical time 500; "500" lacks its second number.
TEST(CommandLineEndToEnd, MalformedEnvironmentSettingsEndWithTheFailureTextOfMain) {
    const struct {
        std::vector<std::string> args;
        env_list env;
        std::string message;
    } rows[] = {
        {{"-X", "experimental"},
         {{"RUNNER_EXPERIMENTAL", "1"}, {"RUNNER_SHUFFLE_SEED", "x"}},
         "RUNNER_SHUFFLE_SEED is `x`, should be a number."},
        {{"-X", "experimental", "--report-time"},
         {{"RUNNER_EXPERIMENTAL", "1"}, {"RUNNER_TIME_UNIT", "2000,500"}},
         "Test execution warn time should be less or equal to the critical time"},
        {{"-X", "experimental", "--ensure-time"},
         {{"RUNNER_EXPERIMENTAL", "1"}, {"RUNNER_TIME_UNIT", "500"}},
         "Duration variable RUNNER_TIME_UNIT expected to have 2 numbers separated by comma, but "
         "got 500"},
    };
    for (const auto& row : rows) {
        const program_result r = run(row.args, row.env);
        EXPECT_EQ(r.status, 101) << row.message;
        EXPECT_EQ(r.out, "");
        // What follows the bracket is left out of the comparison, so only the fixed parts of the
        // failure text are matched. The leading line break pins it to the start of a line.
        EXPECT_NE(r.err.find("\nthread 'main' ("), std::string::npos) << r.err;
        // The colon and line break before the message, and the line break after it, make it a
        // whole line of its own right below the header.
        EXPECT_NE(r.err.find(":\n" + row.message + "\n"), std::string::npos) << r.err;
    }
}

TEST(CommandLineEndToEnd, TextSettingsThatAreNotUtf8StopTheProgramNamingTheVariable) {
#ifdef _WIN32
    // Ends the test here on Windows; the rows below are still compiled there but not run.
    GTEST_SKIP() << "a Windows environment is UTF-16: values that are not UTF-8 cannot be set";
#endif
    // U+FFFD, as the message shows a byte that is not UTF-8.
    const std::string replaced = "\xEF\xBF\xBD";
    // In the rows, "\xff" and "3" are separate literals because a hex escape takes in every hex
    // digit after it, so "\xff3" would be one escape. "pass\xe9s" needs no split, as s is not a
    // hex digit.
    const struct {
        std::vector<std::string> args;
        env_list env;
        // The variable that the message must name. When both of a pair are malformed, as in the
        // first row, it is the total and not the index.
        std::string variable;
        // The value as it appears between the backticks, with the readable bytes kept: "pass\xe9s"
        // becomes "pass", one U+FFFD and "s", because the s does not continue the sequence that
        // \xe9 opens.
        std::string shown;
    } rows[] = {
        // Both of a pair not UTF-8: not taken for unset, which would run every test.
        {{"passes"},
         {{"TEST_TOTAL_SHARDS", "2\xff"}, {"TEST_SHARD_INDEX", "\xff"}},
         "TEST_TOTAL_SHARDS",
         "2" + replaced},
        // One of a pair: named for what it is, not as unset.
        {{"--list"},
         {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "\xc3"}},
         "TEST_SHARD_INDEX",
         replaced},
        {{"passes"},
         {{"RUNNER_TOTAL_SHARDS",
           "\xff"
           "3"},
          {"RUNNER_SHARD_INDEX", "0"}},
         "RUNNER_TOTAL_SHARDS",
         replaced + "3"},
        {{"--list"},
         {{"RUNNER_TOTAL_SHARDS", "3"}, {"RUNNER_SHARD_INDEX", "1\xff"}},
         "RUNNER_SHARD_INDEX",
         "1" + replaced},
        {{"--list"},
         {{"TESTBRIDGE_TEST_ONLY", "pass\xe9s"}},
         "TESTBRIDGE_TEST_ONLY",
         "pass" + replaced + "s"},
        {{"passes"},
         {{"TEST_TOTAL_SHARDS", "1"},
          {"TEST_SHARD_INDEX", "0"},
          {"TEST_SHARD_STATUS_FILE", "status\xff"}},
         "TEST_SHARD_STATUS_FILE",
         "status" + replaced},
        {{"passes"},
         {{"XML_OUTPUT_FILE", "report\xff.xml"}},
         "XML_OUTPUT_FILE",
         "report" + replaced + ".xml"},
        {{"passes"}, {{"RUNNER_TEST_THREADS", "\xff"}}, "RUNNER_TEST_THREADS", replaced},
        {{"passes"}, {{"RUNNER_MIN_STACK", "65536\xff"}}, "RUNNER_MIN_STACK", "65536" + replaced},
        {{"-X", "experimental", "passes"},
         {{"RUNNER_EXPERIMENTAL", "1"}, {"RUNNER_SHUFFLE_SEED", "\xff"}},
         "RUNNER_SHUFFLE_SEED",
         replaced},
        {{"-X", "experimental", "--report-time", "passes"},
         {{"RUNNER_EXPERIMENTAL", "1"}, {"RUNNER_TIME_UNIT", "1,\xff"}},
         "RUNNER_TIME_UNIT",
         "1," + replaced},
    };
    for (const auto& row : rows) {
        const program_result r = run(row.args, row.env);
        EXPECT_EQ(r.status, 101) << row.variable;
        EXPECT_EQ(r.out, "") << row.variable;
        // The whole of standard error is compared, so one malformed variable gives one line and no
        // further report.
        EXPECT_EQ(r.err, "error: " + row.variable + " is not valid UTF-8: `" + row.shown + "`\n");
    }

    // A switch is on for any value but "0", bytes that are not UTF-8 included.
    const program_result nocapture = run({"--exact", "passes"}, {{"RUNNER_NOCAPTURE", "\xff"}});
    EXPECT_EQ(nocapture.status, 0) << nocapture.err;
    // A passing test's output is not shown while it is captured, so finding its text proves that
    // the switch turned capture off.
    EXPECT_NE(nocapture.out.find("printed by a passing test\n"), std::string::npos)
        << nocapture.out;
}

}  // namespace
