// The runner end to end: a suite built on it (programs/execution_program.cpp) run
// as a child process, checked by exit status and both output streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "environment_guard.hpp"
#include "run_program.hpp"
#include "selection/shuffle.hpp"

namespace {

using runner_test::env_list;
using runner_test::output_target;
using runner_test::program_result;

const std::string program = runner_test::program_path("execution_program");
// Runs the suite program with these arguments. Env adds variables for this one child, and out
// chooses where its standard output goes. Tests that pass neither rely on the child seeing none of
// the runner's variables.
program_result run(const std::vector<std::string>& args, const env_list& env = {},
                   const output_target& out = {}) {
    return runner_test::run_suite_program(program, args, env, out);
}

// Counts matches by searching again one character after each hit, so overlapping matches count
// too: "aa" stands twice in "aaa". An empty `what` would match at every position, giving the
// length plus one.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The line of the program's source that holds `text`, counted from 1.
unsigned source_line_of(const std::string& text) {
    // The source is read when the test runs, so the expected line follows edits to the program. A
    // file that cannot be opened or a text that is not there gives 0, and the first matching line
    // wins, so `text` has to be unique down to the line that is meant.
    std::ifstream source(std::string(RUNNER_TEST_SOURCE_DIR) + "/programs/execution_program.cpp");
    std::string line;
    for (unsigned n = 1; std::getline(source, line); ++n) {
        if (line.find(text) != std::string::npos) return n;
    }
    return 0;
}

// This text is also pasted into a regular expression, unescaped. That works because it holds no
// character with a special meaning there; a bracket, dot or question mark added here would need
// escaping in that pattern.
const std::string note =
    "note: run with `RUNNER_BACKTRACE=1` environment variable to display a backtrace\n";

// The tests' own environment may hold any variable the runner reads (a build
// engine's filter, a CI's shard); a run made for a test sees none of them.
TEST(ExecutionEndToEnd, ARunForATestInheritsNoneOfTheRunnersVariables) {
    // Holding the guards in a vector keeps them alive until the test ends, so the variables are
    // still set in this process when the child is started.
    std::vector<std::unique_ptr<environment_guard>> set;
    for (const std::string_view name : runner::settings::all_variables) {
        set.push_back(std::make_unique<environment_guard>(std::string(name), "2"));
    }
    const environment_guard term("TERM", "xterm");
    const program_result r = run({"--exact", "passes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nrunning 1 test\ntest passes ... ok\n"), std::string::npos) << r.out;
}

TEST(ExecutionEndToEnd, FailureTextNamesTheThreadItsIdAndTheCheckPosition) {
    const program_result r = run({"--exact", "fails_equality"});
    EXPECT_EQ(r.status, 101);
    // Only the thread id and the column are left open as digits, since neither can be known
    // beforehand. The line number is looked up in the source, and the round brackets of the id are
    // escaped to be matched as text.
    const std::regex expected(
        "---- fails_equality stdout ----\nbefore the check\n\n"
        "thread 'fails_equality' \\([0-9]+\\) panicked at "
        "runner/tests/programs/execution_program.cpp:" +
        std::to_string(source_line_of("runner::assert_eq(1 + 1, 3")) +
        ":[0-9]+:\n"
        "assertion `left == right` failed: arithmetic for fails_equality\n"
        "  left: 2\n right: 3\n" +
        note);
    EXPECT_TRUE(std::regex_search(r.out, expected)) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(ExecutionEndToEnd, OnlyTheFirstFailureTextOfTheProcessCarriesTheNote) {
    // Without --exact the argument matches any part of a name, so "fails_" selects both
    // fails_condition and fails_equality. That gives two failure texts to set against the single
    // note.
    const program_result r = run({"fails_"});
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(count(r.out, "panicked at"), 2u) << r.out;
    EXPECT_EQ(count(r.out, note), 1u) << r.out;
}

TEST(ExecutionEndToEnd, BacktracesReplaceTheNoteWhenAskedFor) {
#ifdef _WIN32
    GTEST_SKIP() << "function names in backtraces need debug symbols that a MinGW build "
                    "does not give the system's symbol library";
#endif
    const program_result r = run({"--exact", "fails_equality"}, {{"RUNNER_BACKTRACE", "1"}});
    EXPECT_NE(r.out.find("stack backtrace:\n  0: "), std::string::npos) << r.out;
    // Finding one of the runner's own functions shows that addresses were turned into names, which
    // frame numbers alone would not prove.
    EXPECT_NE(r.out.find("runner::execution::run_test"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, note), 0u);
    // Failures not raised by a check show the stack where they were caught.
    for (const char* test : {"throws_foreign", "returns_two"}) {
        // Each test gets a process of its own, so each failure is the first of its process. That
        // is the one that would carry the note, and its absence therefore comes from the backtrace
        // setting.
        const program_result other = run({"--exact", test}, {{"RUNNER_BACKTRACE", "1"}});
        EXPECT_NE(other.out.find("stack backtrace:\n  0: "), std::string::npos)
            << test << other.out;
        EXPECT_EQ(count(other.out, note), 0u) << test;
    }
}

TEST(ExecutionEndToEnd, CapturedOutputHoldsEveryWayOfPrintingInOrder) {
    const program_result r = run({"--exact", "prints_from_threads"});
    // One search over the whole block checks the order as well as the content: the four ways of
    // printing, then an empty line, then the failure text. Separate searches would accept any
    // order.
    EXPECT_NE(r.out.find("---- prints_from_threads stdout ----\n"
                         "from the test thread\nthrough std::cout\nthrough std::cerr\n"
                         "from a helper thread\n\nthread 'prints_from_threads'"),
              std::string::npos)
        << r.out;
    // The test writes through std::cerr, so an empty stream here shows that capture took that text
    // away from the real standard error.
    EXPECT_EQ(r.err, "");
}

TEST(ExecutionEndToEnd, CaptureIsOffWithTheOptionOrTheVariableUnlessItIsZero) {
    struct row {
        std::vector<std::string> args;
        // No value and an empty value are different cases: without the variable output is
        // captured, while an empty one turns capture off.
        std::optional<std::string> variable;
        bool captured;
    };
    // Only "0" leaves capture on once the variable is set; even "false" turns it off. The fifth
    // row sets the two against each other: the option wins over a variable that asks for capture.
    const row rows[] = {
        {{}, std::nullopt, true},
        {{}, "0", true},
        {{}, "", false},
        {{}, "false", false},
        {{"--no-capture"}, "0", false},
        {{"--nocapture"}, std::nullopt, false},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--exact", "prints_from_threads"});
        const program_result result = run(args, {{"RUNNER_NOCAPTURE", r.variable}});
        // The heading and the first printed line are searched together, so the heading of an empty
        // block would not count as captured output.
        const bool block = result.out.find(
                               "---- prints_from_threads stdout ----\nfrom the test "
                               "thread") != std::string::npos;
        EXPECT_EQ(block, r.captured) << result.out;
        if (!r.captured) {
            // Without capture std::cout and std::cerr go to their own streams, so the order
            // between them can no longer be seen and each is checked by itself.
            EXPECT_NE(result.out.find("from the test thread\nthrough std::cout\n"),
                      std::string::npos);
            EXPECT_NE(result.err.find("through std::cerr\n"), std::string::npos);
            // The failure text goes to standard error as it happens.
            EXPECT_NE(result.err.find("thread 'prints_from_threads'"), std::string::npos);
        }
    }
}

TEST(ExecutionEndToEnd, EachWayOfEndingGivesItsOutcomeAndText) {
    // The exit status, the word on the test's outcome line and, unless `text` is null, a piece of
    // the report that explains the outcome.
    struct row {
        const char* test;
        int status;
        const char* word;
        const char* text;  // must stand in standard output
    };
    // For tests that are expected to fail the outcome is turned round: failing gives "ok", while
    // running to the end or failing with another message gives "FAILED" and a note saying which.
    // An ignored test leaves the exit status at 0.
    const row rows[] = {
        {"passes", 0, "ok", nullptr},
        {"throws_foreign", 101, "FAILED",
         "\ntest ended by an exception: std::runtime_error: a foreign exception\n"},
        {"returns_two", 101, "FAILED",
         "\nthe test returned a termination value with a non-zero status code (2) which "
         "indicates a failure\n"},
        {"expects_failure", 0, "ok", nullptr},
        {"does_not_fail_but_should", 101, "FAILED",
         "note: test did not panic as expected at "
         "runner/tests/programs/execution_program.cpp:1:1"},
        {"expects_message", 0, "ok", nullptr},
        {"expects_message_wrong", 101, "FAILED",
         "note: panic did not contain expected string\n"
         "      panic message: \"the message holds a haystack\"\n"
         " expected substring: \"needle\""},
        {"ignored", 0, "ignored", nullptr},
    };
    for (const row& r : rows) {
        const program_result result = run({"--exact", r.test});
        EXPECT_EQ(result.status, r.status) << r.test;
        EXPECT_NE(result.out.find("test " + std::string(r.test) + " ... " + r.word + "\n"),
                  std::string::npos)
            << result.out;
        if (r.text != nullptr) {
            EXPECT_NE(result.out.find(r.text), std::string::npos) << result.out;
        }
    }
}

// How a program that called abort ended: by SIGABRT, or on Windows with status 3.
void expect_aborted(const program_result& r) {
#ifdef _WIN32
    EXPECT_EQ(r.status, 3);
#else
    EXPECT_EQ(r.signal, SIGABRT);
#endif
}

TEST(ExecutionEndToEnd, UncatchableFailureShowsCapturedOutputThenTheFailureText) {
    const program_result r = run({"--exact", "terminates"});
    expect_aborted(r);
    // The process dies before a normal report could be printed, so the captured output has to be
    // written out before the abort or it would be lost.
    EXPECT_NE(r.out.find("output before the end\n"), std::string::npos) << r.out;
    // The exception escapes from a helper thread, which has no test name, hence '<unnamed>'. This
    // text goes to standard error while the captured output goes to standard output.
    EXPECT_NE(r.err.find("\nthread '<unnamed>' ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nescaped from a helper\n"), std::string::npos) << r.err;
}

TEST(ExecutionEndToEnd, UncatchableFailureWithoutCaptureStillWritesTheFailureText) {
    // Output and failure text must end up on the same streams as in the captured run above, though
    // here the output is written directly and nothing is held back.
    const program_result r = run({"--no-capture", "--exact", "terminates"});
    expect_aborted(r);
    EXPECT_NE(r.out.find("output before the end\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("\nthread '<unnamed>' ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nescaped from a helper\n"), std::string::npos) << r.err;
}

TEST(ExecutionEndToEnd, ATestRunOnTheRunnersOwnThreadFailsAsThreadMain) {
    // No thread gets a stack this large, so the system refuses it as a
    // temporary shortage and the runner's own thread runs the test.
    const program_result r =
        run({"--exact", "fails_condition"}, {{"RUNNER_MIN_STACK", "100000000000000"}});
    EXPECT_EQ(r.status, 101) << r.out;
    // The failure is reported under the name of the thread that ran the test. It stands in
    // standard output, as for a captured test, so the fallback keeps capture working.
    EXPECT_NE(r.out.find("\nthread 'main' ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos) << r.out;
}

TEST(ExecutionEndToEnd, MalformedThreadCountVariableStopsBeforeAnythingIsPrinted) {
    // Zero, a negative number, text and an empty value are all refused, and the message quotes the
    // value as given. An empty variable is therefore not the same as an unset one.
    for (const char* value : {"0", "-2", "x", ""}) {
        const program_result r = run({"passes"}, {{"RUNNER_TEST_THREADS", value}});
        EXPECT_EQ(r.status, 101) << value;
        // Not even the "running" line may appear, so the variable has to be checked before the
        // report begins.
        EXPECT_EQ(r.out, "") << value;
        EXPECT_NE(r.err.find("\nthread 'main' ("), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nRUNNER_TEST_THREADS is `" + std::string(value) +
                             "`, should be a positive integer.\n"),
                  std::string::npos)
            << r.err;
    }
    // Not read when the option gives the count, nor for a listing.
    EXPECT_EQ(
        run({"--test-threads", "4", "--exact", "passes"}, {{"RUNNER_TEST_THREADS", "x"}}).status,
        0);
    EXPECT_EQ(run({"--list"}, {{"RUNNER_TEST_THREADS", "x"}}).status, 0);
    // A leading plus sign is still a positive integer and is accepted.
    EXPECT_EQ(run({"passes"}, {{"RUNNER_TEST_THREADS", "+2"}}).status, 0);
}

TEST(ExecutionEndToEnd, TestThreadsGetTwoMebibytesOfStackUnlessTheVariableSaysOtherwise) {
    // The default is 2 MiB, 2 * 1024 * 1024 = 2097152 bytes, and 8388608 is 8 MiB. A value that is
    // not a number, such as "lots", gives the default and no error, unlike a malformed thread
    // count.
    const struct {
        std::optional<std::string> variable;
        std::string expected;
    } rows[] = {{std::nullopt, "stack 2097152\n"},
                {"8388608", "stack 8388608\n"},
                {"lots", "stack 2097152\n"}};
    for (const auto& row : rows) {
        const program_result r = run({"--exact", "reports_stack_size", "--show-output"},
                                     {{"RUNNER_MIN_STACK", row.variable}});
        EXPECT_NE(r.out.find(row.expected), std::string::npos) << r.out;
    }
}

TEST(ExecutionEndToEnd, ATooSmallStackIsRaisedToWhatTheRunnerNeedsToReportAFailure) {
    std::vector<std::string> sizes;
    // The number of requests here has to match the 3 in the comparison after the loop.
    for (const char* requested : {"0", "16384", "65536"}) {
        const program_result stack = run({"--exact", "reports_stack_size", "--show-output"},
                                         {{"RUNNER_MIN_STACK", requested}});
        const auto at = stack.out.find("stack ");
        ASSERT_NE(at, std::string::npos) << requested << ": " << stack.out;
        // Keeps the text from "stack " up to the line break, for instance "stack 2097152", so that
        // the sizes can be compared without knowing the minimum, which is not fixed here.
        sizes.push_back(stack.out.substr(at, stack.out.find('\n', at) - at));

        // A failure with a backtrace: the deepest the runner's own work goes.
        const program_result failed =
            run({"--exact", "fails_equality"},
                {{"RUNNER_MIN_STACK", requested}, {"RUNNER_BACKTRACE", "1"}});
        // A stack that overflowed would end the child by a signal, so this is checked apart from
        // the status to tell a crash from a reported failure.
        EXPECT_EQ(failed.signal, 0) << requested;
        EXPECT_EQ(failed.status, 101) << requested;
        EXPECT_NE(failed.out.find("arithmetic for fails_equality"), std::string::npos)
            << requested << ": " << failed.out;
        EXPECT_NE(failed.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos)
            << requested << ": " << failed.out;
    }
    // Every request below the minimum gets the same, minimum, size.
    EXPECT_EQ(sizes, std::vector<std::string>(3, sizes.back()));
}

TEST(ExecutionEndToEnd, ParallelRunCompletesEveryTest) {
    const program_result r = run({"--test-threads", "3", "sleeps_"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("running 3 tests\n"), std::string::npos);
    // The program holds 16 tests, so three selected leave 13 filtered out. Adding a test to it, or
    // taking one away, changes this count and those in the other summary lines this file checks.
    EXPECT_NE(r.out.find("test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 13 "
                         "filtered out"),
              std::string::npos)
        << r.out;
}

TEST(ExecutionEndToEnd, FailFastStartsNothingAfterTheFirstFailure) {
    // With one thread the tests run one after the other in registry order, so fails_condition
    // comes first whatever the order of the filters. With more threads another test could have
    // started before the failure was known.
    const program_result r =
        run({"-X", "experimental", "--fail-fast", "--test-threads", "1", "fails_", "passes"},
            {{"RUNNER_EXPERIMENTAL", "1"}});
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.out.find("test fails_condition ... FAILED\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("test fails_equality"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("test passes"), std::string::npos) << r.out;
}

// The names of the outcome lines, in the order they were printed.
std::vector<std::string> outcome_order(const std::string& out) {
    std::vector<std::string> names;
    // The three dots keep the summary out: "test result: ok." has no " ... " after its second
    // word. The first group is the test's name.
    const std::regex line("test (\\S+) \\.\\.\\. ");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

TEST(ExecutionEndToEnd, SameShuffleSeedAndFiltersGiveTheSameOrder) {
    // The three filters select 3 + 1 + 3 = 7 tests. A single thread makes the order of the outcome
    // lines the order in which the tests were run.
    const std::vector<std::string> args = {"-X",       "experimental",   "--shuffle-seed",
                                           "7",        "--test-threads", "1",
                                           "expects_", "passes",         "sleeps_"};
    const program_result first = run(args, {{"RUNNER_EXPERIMENTAL", "1"}});
    const program_result second = run(args, {{"RUNNER_EXPERIMENTAL", "1"}});
    EXPECT_NE(first.out.find("running 7 tests (shuffle seed: 7)\n"), std::string::npos)
        << first.out;
    EXPECT_EQ(outcome_order(first.out), outcome_order(second.out));

    // The selected tests in registry order, put in the seed's order.
    std::vector<std::string> expected = {
        "expects_failure", "expects_message", "expects_message_wrong", "passes", "sleeps_a",
        "sleeps_b",        "sleeps_c"};
    // Two equal runs alone would also be seen if nothing were shuffled. Shuffling the names here
    // with the same seed, each name being its own key, fixes the order that the run has to show.
    runner::selection::shuffle(expected, 7,
                               [](const std::string& s) -> const std::string& { return s; });
    EXPECT_EQ(outcome_order(first.out), expected);
}

TEST(ExecutionEndToEnd, EnsureTimeFailsATestThatReachesTheCriticalTime) {
    // The two values are the warn and the critical time in milliseconds. At 1 ms each, the sleep
    // of sleeps_a is enough to reach the critical time, and the run fails although the test itself
    // does not.
    const program_result r = run({"-X", "experimental", "--ensure-time", "--exact", "sleeps_a"},
                                 {{"RUNNER_EXPERIMENTAL", "1"}, {"RUNNER_TIME_UNIT", "1,1"}});
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.out.find("test sleeps_a ... FAILED (time limit exceeded) <"), std::string::npos)
        << r.out;
}

TEST(ExecutionEndToEnd, OutputErrorsOfRunsAndListingsStopWithTheOneIoErrorWording) {
    // Runs and listings say the same words.
    const std::string running = "error: io error when listing tests: ";
    const std::string listing = "error: io error when listing tests: ";
    // The message is the whole of standard error without its line break. Writing to /dev/full
    // fails with error 28, and writing to a pipe nobody reads fails with error 32.
    const struct {
        std::vector<std::string> args;
        output_target target;
        std::string message;
    } rows[] = {
        {{"passes"},
         {output_target::kind::file, "/dev/full"},
         running + "No space left on device (os error 28)"},
        {{"--list"},
         {output_target::kind::file, "/dev/full"},
         listing + "No space left on device (os error 28)"},
        {{"passes"}, {output_target::kind::closed_pipe, ""}, running + "Broken pipe (os error 32)"},
        {{"--list"}, {output_target::kind::closed_pipe, ""}, listing + "Broken pipe (os error 32)"},
        // The json form leaves its lines to the stream's buffering: the last flush counts.
        {{"-X", "experimental", "--format", "json", "passes"},
         {output_target::kind::file, "/dev/full"},
         running + "No space left on device (os error 28)"},
        {{"-X", "experimental", "--format", "json", "--list"},
         {output_target::kind::file, "/dev/full"},
         listing + "No space left on device (os error 28)"},
        {{"-X", "experimental", "--format", "junit", "passes"},
         {output_target::kind::file, "/dev/full"},
         running + "No space left on device (os error 28)"},
    };
    for (const auto& row : rows) {
        const program_result r = run(row.args, {{"RUNNER_EXPERIMENTAL", "1"}}, row.target);
        // For the closed pipe this status also shows that the runner is not ended by SIGPIPE,
        // which would leave no exit code and no message.
        EXPECT_EQ(r.status, 101);
        EXPECT_EQ(r.err, row.message + "\n");
    }
}

TEST(ExecutionEndToEnd, ArgumentThatIsNotUtf8EndsTheProgramBeforeAnyTest) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows command line is UTF-16: bytes that are not UTF-8 cannot be passed";
#endif
    // The byte 0xFF cannot occur anywhere in UTF-8, so the argument is malformed whatever stands
    // around it.
    const program_result r = run({"pass\xff"});
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\nthread 'main' ("), std::string::npos) << r.err;
}

// Windows gives main its arguments in the ANSI code page; the runner reads the
// UTF-16 command line instead, so that a filter outside that page arrives whole.
TEST(ExecutionEndToEnd, AnArgumentBeyondAsciiArrivesAsUtf8) {
    // The skip filter holds characters of two, three and four bytes in UTF-8, and spaces. It
    // matches no test, so "passes" still runs; cut off at its first non-ASCII character it would
    // be "p", which is part of "passes".
    const program_result r = run({"--skip", "p\u00e4ss\u00e9 \u4e2d \U0001F600", "passes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 15 "
                         "filtered out"),
              std::string::npos)
        << r.out;
}

}  // namespace

namespace {

// Masks what varies between runs: thread ids, durations and check columns.
std::string masked(std::string text) {
    text = std::regex_replace(text, std::regex("' \\([0-9]+\\) panicked"), "' (TID) panicked");
    text = std::regex_replace(text, std::regex("finished in [0-9]+\\.[0-9]{2}s"), "finished in Ns");
    // The line number is kept, because the caller compares it with the one found in the source:
    // ".cpp:42:9:" becomes ".cpp:42:COL:".
    return std::regex_replace(text, std::regex("\\.cpp:([0-9]+):[0-9]+:"), ".cpp:$1:COL:");
}

TEST(ExecutionEndToEnd, SerialPrettyRunPrintsTheWholeReportLayout) {
    const program_result r = run({"--test-threads", "1", "passes", "fails_cond", "ignored"});
    EXPECT_EQ(r.status, 101);
    const std::string line = std::to_string(source_line_of("runner::assert_that(false"));
    // The whole output is compared, so each empty line and each indent is part of the check. The
    // tests appear in registry order, not in the order of the arguments.
    EXPECT_EQ(masked(r.out),
              "\nrunning 3 tests\n"
              "test fails_condition ... FAILED\n"
              "test ignored ... ignored\n"
              "test passes ... ok\n"
              "\nfailures:\n\n"
              "---- fails_condition stdout ----\n"
              "\nthread 'fails_condition' (TID) panicked at "
              "runner/tests/programs/execution_program.cpp:" +
                  line + ":COL:\nassertion failed: 1 > 2\n" + note +
                  "\n"
                  "\nfailures:\n"
                  "    fails_condition\n"
                  "\ntest result: FAILED. 1 passed; 1 failed; 1 ignored; 0 measured; 13 filtered "
                  "out; finished in Ns\n\n");
}

TEST(ExecutionEndToEnd, TerseRunEndsTheLineOfResultsBeforeAFailureLine) {
    const program_result r = run({"-q", "--test-threads", "1", "ignored", "passes", "fails_cond"});
    EXPECT_EQ(r.status, 101);
    // Registry order: fails_condition, ignored, passes.
    EXPECT_EQ(r.out.substr(0, r.out.find("\nfailures:")),
              "\nrunning 3 tests\nfails_condition --- FAILED\ni.");
}

}  // namespace

namespace {

// Whether the system's tput can be run: a POSIX program, which a Windows build
// (under wine, where /usr/bin/tput is visible) cannot start.
bool tput_installed() {
#ifdef _WIN32
    return false;
#else
    return access("/usr/bin/tput", X_OK) == 0;
#endif
}

// What tput prints for a capability of a terminal (the "colors" request after it
// makes tput expand the first one; its value and line break are cut off).
std::string tput(const std::string& term, std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/bin/tput");
    words.push_back("colors");
    const program_result r = runner_test::run_program(words, {{"TERM", term}});
    // Cuts after the last character that is neither a digit nor a line break: output ending in
    // "m256" and a line break is cut after the "m". If only the number was printed, nothing is
    // found, npos + 1 is 0 and the result is empty. A sequence that itself ended in a digit would
    // lose it.
    return r.out.substr(0, r.out.find_last_not_of("0123456789\n") + 1);
}

TEST(ExecutionEndToEnd, ColourAlwaysWrapsResultWordsInTheTerminalsOwnSequences) {
    if (!tput_installed()) GTEST_SKIP() << "tput is not installed";
    for (const char* term : {"xterm-256color", "linux", "screen", "ansi"}) {
        const program_result r = run(
            {"--color", "always", "--test-threads", "1", "--exact", "passes"}, {{"TERM", term}});
        const std::string green = tput(term, {"setaf", "2"});
        const std::string reset = tput(term, {"sgr0"});
        // With an empty sequence the searches below would no longer prove that a colour was put
        // before the word.
        ASSERT_FALSE(green.empty()) << term;
        EXPECT_NE(r.out.find("test passes ... " + green + "ok" + reset + "\n"), std::string::npos)
            << term << ": " << r.out;
        EXPECT_NE(r.out.find("test result: " + green + "ok" + reset + ". 1 passed"),
                  std::string::npos)
            << term;
    }
    // No colour without the flag, and none from a terminal without colours.
    EXPECT_NE(run({"--color", "never", "--exact", "passes"}, {{"TERM", "xterm-256color"}})
                  .out.find("test passes ... ok\n"),
              std::string::npos);
    // The line break is left out here, so this checks only that nothing stands between the dots
    // and the word.
    EXPECT_NE(run({"--color", "always", "--exact", "passes"}, {{"TERM", "vt100"}})
                  .out.find("test passes ... ok"),
              std::string::npos);
}

TEST(ExecutionEndToEnd, ThresholdsBeyondWhatNanosecondsHoldAreNeverReachedByAQuickTest) {
    if (!tput_installed()) GTEST_SKIP() << "tput is not installed";
    const std::string passed = "test passes ... " + tput("xterm-256color", {"setaf", "2"}) + "ok" +
                               tput("xterm-256color", {"sgr0"}) + " <";
    // The second value is the smallest count of milliseconds whose nanoseconds no
    // longer fit in 64 bits; the last one is clamped when read.
    for (const char* threshold :
         {"9223372036854,9223372036854", "9223372036855,9223372036855",
          "9223372036854775807,9223372036854775807", "18446744073709551615,18446744073709551615"}) {
        // The largest signed 64-bit number is 9223372036854775807. The first threshold,
        // 9223372036854 ms, is 9223372036854000000 ns and fits; one millisecond more does not. If
        // that product wrapped round to a negative limit, even the quickest test would seem to
        // have reached it.
        const program_result r =
            run({"-X", "experimental", "--ensure-time", "--report-time", "--color", "always",
                 "--test-threads", "1", "--exact", "passes"},
                {{"RUNNER_EXPERIMENTAL", "1"},
                 {"RUNNER_TIME_UNIT", threshold},
                 {"TERM", "xterm-256color"}});
        EXPECT_EQ(r.status, 0) << threshold << ": " << r.out;
        // The time stays uncoloured: neither the warn nor the critical time was reached.
        const auto at = r.out.find(passed);
        ASSERT_NE(at, std::string::npos) << threshold << ": " << r.out;
        // Takes what stands between the opening "<" and the end of the line, such as "0.000s>".
        // The match below covers the whole of it, so a colour sequence before or after the time
        // would make it fail.
        const std::string time =
            r.out.substr(at + passed.size(), r.out.find('\n', at) - at - passed.size());
        EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d+\.\d{3}s>)")))
            << threshold << ": " << time;
    }
}

TEST(ExecutionEndToEnd, TerminfoDirectoriesAreFoundByTheirBytesEvenWhenNotUtf8) {
    if (!tput_installed()) GTEST_SKIP() << "tput is not installed";
    namespace fs = std::filesystem;
    fs::path entry;
    for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
        // If several directories hold the entry, the last one found is used.
        if (fs::exists(fs::path(dir) / "x" / "xterm")) entry = fs::path(dir) / "x" / "xterm";
    }
    if (entry.empty()) GTEST_SKIP() << "no xterm entry installed";
    // The xterm entry under a name no system directory holds, in a directory
    // whose name holds the byte 0xFF.
    const fs::path dir =
        fs::temp_directory_path() / ("runner-terminfo-\xff-" + std::to_string(::getpid()));
    // Terminfo files entries under the first character of the terminal's name, so "gr-e2e-term"
    // has to lie in "g". The process id in the directory's name keeps runs at the same time apart.
    fs::create_directories(dir / "g");
    fs::copy_file(entry, dir / "g" / "gr-e2e-term", fs::copy_options::overwrite_existing);
    // The expected sequences are asked for under the name xterm, since the copied entry has the
    // same content.
    const std::string expected =
        "test passes ... " + tput("xterm", {"setaf", "2"}) + "ok" + tput("xterm", {"sgr0"}) + "\n";
    // Each variable is set in a run of its own, so each has to lead to the entry without the
    // other.
    for (const char* variable : {"TERMINFO", "TERMINFO_DIRS"}) {
        const program_result r =
            run({"--color", "always", "--test-threads", "1", "--exact", "passes"},
                {{"TERM", "gr-e2e-term"}, {variable, dir.string()}});
        EXPECT_NE(r.out.find(expected), std::string::npos) << variable << ": " << r.out;
    }
    // The checks in the loop do not leave the test when they fail, so the directory is removed
    // then too.
    fs::remove_all(dir);
}

}  // namespace
