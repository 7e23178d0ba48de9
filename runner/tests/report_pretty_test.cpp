// The pretty form, driven through the report interface and compared byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "report/pretty.hpp"
#include "report_recorder.hpp"
#include "settings/run_settings.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Drives pretty_report through whole runs and compares the recorded text exactly. A run goes from
// run_start through test_start and test_outcome to run_finish, which writes the sections of
// successes and failures and then the summary; run_driver keeps the totals in step. The console
// puts colour marks into the same text as the output, so a comparison also fixes where a colour
// begins and ends: 1 for failures and critical times, 2 for ok, 3 for ignored tests and warn
// times. Tests that need colour or an empty text for each case build their own console.
const std::string summary_ok =
    "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in 0.84s\n\n";

class PrettyForm : public ::testing::Test {
  protected:
    // Runs the three fixture tests to a successful end. The driver's default duration of 840 ms is
    // what gives the 0.84s in summary_ok. The text lives in the fixture's console, so it outlasts
    // the local form.
    std::string run_three(bool multithreaded) {
        pretty_report form(con.out, multithreaded, std::nullopt, false);
        run_driver run(form);
        run.start(3);
        run.run(a, passed);
        run.run(b, passed);
        run.run(c, passed);
        EXPECT_TRUE(run.end());
        return con.stream.text;
    }

    console con;
    test_description a = make_test("golden_a");
    test_description b = make_test("golden_b");
    test_description c = make_test("golden_c");
};

TEST_F(PrettyForm, PassingSerialRunWritesEachLineAndTheSummary) {
    EXPECT_EQ(run_three(false),
              "\nrunning 3 tests\n"
              "test golden_a ... ok\n"
              "test golden_b ... ok\n"
              "test golden_c ... ok\n" +
                  summary_ok);
    // The counter rises with each write and returns to zero on a flush, so two writes without a
    // flush between them would make this 2.
    EXPECT_EQ(con.stream.most_unflushed, 1) << "every piece is flushed at once";
}

TEST_F(PrettyForm, SerialRunShowsTheNameColumnWhileTheTestRuns) {
    pretty_report form(con.out, false, std::nullopt, false);
    form.run_start(1, std::nullopt);
    // No outcome follows, so the open line must come from test_start itself. In a serial run this
    // shows which test is running, or which one hung.
    form.test_start(a);
    EXPECT_EQ(con.stream.text, "\nrunning 1 test\ntest golden_a ... ");
}

TEST_F(PrettyForm, ParallelRunWritesWholeLinesInCompletionOrderAndNoticesOnTheirOwn) {
    pretty_report form(con.out, true, std::nullopt, false);
    run_driver run(form);
    run.start(2);
    // The form is called directly because run.run would follow each start with its outcome at
    // once, and here both tests must be under way together. Finishing b before a then shows that
    // lines follow completion, not dispatch.
    form.test_start(a);
    form.test_start(b);
    EXPECT_EQ(con.stream.text, "\nrunning 2 tests\n") << "dispatch writes nothing";
    // No line is open in a parallel run, so the notice can take a whole line without splitting a
    // result.
    form.long_running(a, 60s);
    run.finish(b, passed);
    run.finish(a, passed);
    run.end(1s);
    EXPECT_EQ(con.stream.text,
              "\nrunning 2 tests\n"
              "test golden_a has been running for over 60 seconds\n"
              "test golden_b ... ok\n"
              "test golden_a ... ok\n"
              "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 1.00s\n\n");
}

TEST_F(PrettyForm, LongRunningNoticeNamesTheTimeItWasGiven) {
    pretty_report form(con.out, true, std::nullopt, false);
    run_driver run(form);
    run.start(1);
    form.test_start(a);
    // A value other than 60 shows that the number comes from the argument and is not fixed text.
    form.long_running(a, 90s);
    EXPECT_EQ(con.stream.text,
              "\nrunning 1 test\ntest golden_a has been running for over 90 seconds\n");
}

TEST_F(PrettyForm, FailingRunShowsCapturedOutputAndNamesEveryFailure) {
    pretty_report form(con.out, false, std::nullopt, false);
    run_driver run(form);
    run.start(3);
    // Captured output is held back until run_finish, which writes the output blocks first and the
    // list of names after them. The output of b is dropped because the form was built with false
    // as its last argument.
    run.run(a, failed, "line one\nline two\n");
    run.run(b, passed, "passing output is not shown\n");
    run.run(c, failed);  // no output: named, but no block
    EXPECT_FALSE(run.end());
    EXPECT_EQ(con.stream.text,
              "\nrunning 3 tests\n"
              "test golden_a ... FAILED\n"
              "test golden_b ... ok\n"
              "test golden_c ... FAILED\n"
              "\nfailures:\n"
              "\n---- golden_a stdout ----\nline one\nline two\n\n"
              "\nfailures:\n"
              "    golden_a\n"
              "    golden_c\n"
              "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.84s\n\n");
}

TEST_F(PrettyForm, FailuresWithoutOutputGiveTheHeaderTwiceAndTheNames) {
    pretty_report form(con.out, false, std::nullopt, false);
    run_driver run(form);
    run.start(1);
    run.run(a, failed);
    run.end();
    // With no block to print, nothing stands between the two headers. The section is still written
    // in both halves, so its shape does not depend on whether output was captured.
    EXPECT_NE(
        con.stream.text.find("\nfailures:\n\nfailures:\n    golden_a\n\ntest result: FAILED."),
        std::string::npos)
        << con.stream.text;
}

TEST_F(PrettyForm, OutputWithoutFinalLineBreakGetsExactlyOneAndMessagesComeAsNotes) {
    pretty_report form(con.out, false, std::nullopt, false);
    run_driver run(form);
    run.start(2);
    // This output lacks a line break and gets one, while "out\n" below already has its own and
    // gets no second. Blocks follow each other directly, and the blank line comes only after the
    // last.
    run.run(a, failed, "no line break");
    // The message travels in the outcome, not in the output, so it appears as a note at the end of
    // the test's block.
    run.run(b, failed_with("panicked after reporting success"), "out\n");
    run.end();
    EXPECT_NE(con.stream.text.find("test golden_b ... FAILED\n"), std::string::npos)
        << "the message is not shown on the result line";
    EXPECT_NE(con.stream.text.find("\nfailures:\n\n"
                                   "---- golden_a stdout ----\nno line break\n"
                                   "---- golden_b stdout ----\nout\nnote: panicked after "
                                   "reporting success\n"
                                   "\nfailures:\n"),
              std::string::npos)
        << con.stream.text;
}

TEST_F(PrettyForm, ResultSectionNamesAreSortedByBytesWhateverTheCompletionOrder) {
    const auto stop_all = make_test("golden_stop_all");
    const auto stop_none = make_test("golden_stop_nonexistent");
    const auto stop = make_test("golden_stop");
    pretty_report form(con.out, true, std::nullopt, false);
    run_driver run(form);
    run.start(3);
    // The outcomes arrive in the reverse of the sorted order. By bytes, golden_stop comes first as
    // a prefix of the others, and then "_a" sorts before "_n".
    run.finish(stop_none, failed);
    run.finish(stop_all, failed);
    run.finish(stop, failed);
    run.end();
    EXPECT_NE(con.stream.text.find("test golden_stop_nonexistent ... FAILED\n"
                                   "test golden_stop_all ... FAILED\n"
                                   "test golden_stop ... FAILED\n"),
              std::string::npos);
    EXPECT_NE(con.stream.text.find("\nfailures:\n"
                                   "    golden_stop\n"
                                   "    golden_stop_all\n"
                                   "    golden_stop_nonexistent\n"),
              std::string::npos)
        << con.stream.text;
}

TEST_F(PrettyForm, TimeLimitFailuresAndSuccessesHaveSectionsOfTheirOwn) {
    // The last argument, true, turns on the section of successes. There b has no output, so it is
    // named but gets no block.
    pretty_report form(con.out, false, std::nullopt, true);
    run_driver run(form);
    run.start(3);
    run.run(a, passed, "hello\n");
    run.run(b, passed);
    // A test over its time limit adds to the failed count and makes the run fail, but it is listed
    // under its own heading. As no test failed otherwise, the plain failures section is absent.
    run.run(c, too_slow, "slow output\n");
    EXPECT_FALSE(run.end());
    EXPECT_EQ(con.stream.text,
              "\nrunning 3 tests\n"
              "test golden_a ... ok\n"
              "test golden_b ... ok\n"
              "test golden_c ... FAILED (time limit exceeded)\n"
              "\nsuccesses:\n"
              "\n---- golden_a stdout ----\nhello\n\n"
              "\nsuccesses:\n"
              "    golden_a\n"
              "    golden_b\n"
              "\nfailures (time limit exceeded):\n"
              "\n---- golden_c stdout ----\nslow output\n\n"
              "\nfailures (time limit exceeded):\n"
              "    golden_c\n"
              "\ntest result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.84s\n\n");
}

TEST_F(PrettyForm, ZeroTestRunSucceedsWithTheFilteredOutCount) {
    pretty_report form(con.out, true, std::nullopt, false);
    run_driver run(form);
    // The driver does not count filtered tests, so the total is set by hand before run_finish
    // reads it. A run without tests has no failures and therefore succeeds.
    run.totals.filtered_out = 9;
    run.start(0);
    EXPECT_TRUE(run.end(0ns));
    EXPECT_EQ(con.stream.text,
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; "
              "finished in 0.00s\n\n");
}

TEST_F(PrettyForm, ShuffledRunNamesTheSeed) {
    pretty_report form(con.out, false, std::nullopt, false);
    // This is the largest 64-bit unsigned value, so a seed that was narrowed or printed as signed
    // would show here.
    form.run_start(9, 18446744073709551615u);
    EXPECT_EQ(con.stream.text, "\nrunning 9 tests (shuffle seed: 18446744073709551615)\n");
}

TEST_F(PrettyForm, ColourSurroundsOnlyTheResultWords) {
    console coloured(true);
    auto ignored_why = make_test("golden_i");
    ignored_why.ignore_message = "not today";
    const auto ignored_plain = make_test("golden_j");
    pretty_report form(coloured.out, false, std::nullopt, false);
    run_driver run(form);
    // All five kinds of result appear in one run. The two failures in the summary are golden_b and
    // golden_c, the latter from its time limit.
    run.start(5);
    run.run(a, passed);
    run.run(b, failed);
    run.run(ignored_why, ignored);
    run.run(ignored_plain, ignored);
    run.run(c, too_slow);
    run.end();
    // The colour takes in the ignore message and the time limit text, but not the test name, the
    // section headers or the listed names. In the summary only the verdict word is coloured.
    EXPECT_EQ(coloured.stream.text,
              "\nrunning 5 tests\n"
              "test golden_a ... <2>ok</>\n"
              "test golden_b ... <1>FAILED</>\n"
              "test golden_i ... <3>ignored, not today</>\n"
              "test golden_j ... <3>ignored</>\n"
              "test golden_c ... <1>FAILED (time limit exceeded)</>\n"
              "\nfailures:\n\nfailures:\n    golden_b\n"
              "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n"
              "    golden_c\n"
              "\ntest result: <1>FAILED</>. 1 passed; 2 failed; 2 ignored; 0 measured; 0 filtered "
              "out; finished in 0.84s\n\n");
}

// A failure whose message holds a diff: its removed and added lines take the
// colours of FAILED and ok; its headers, its context and the rest stay plain.
TEST_F(PrettyForm, DiffLinesOfAFailureTakeTheColoursOfTheResultWords) {
    const std::string before = "printed\n\nthread 'golden_a' (7) panicked at a.cpp:1:2:\n";
    // Three dashes open both the first and the last line. At the top they belong to a header and
    // stay plain; inside the hunk the first dash marks a removed line, so that line is coloured.
    // Telling them apart takes the position, not just the prefix.
    const std::string diff =
        "--- golden g\n+++ actual\n@@ -1,2 +1,2 @@\n same\n-gone\n+come\n--- not a header";
    const std::string output = before + "stdout differs\n" + diff + "\nafter\n";
    // The kind is a plain failure, so the message adds no note after the output, unlike the
    // outcome that failed_with builds.
    results::outcome result = failed_because("stdout differs");
    // The range is an offset and a length within output. "stdout differs\n" is 15 bytes, so the
    // diff starts 15 bytes after the end of before. The text before and after it must come out
    // unchanged.
    result.diffs = {{before.size() + 15, diff.size()}};
    for (const bool colour : {true, false}) {
        // This console hides the fixture's one, so each pass starts with empty text.
        console con(colour);
        pretty_report form(con.out, false, std::nullopt, false);
        run_driver run(form);
        run.start(1);
        run.run(a, result, output);
        run.end();
        // Each coloured line is closed before its line break, so no colour runs on into the next
        // line. Without colour the diff must come out exactly as it was given.
        const std::string shown =
            colour ? "--- golden g\n+++ actual\n@@ -1,2 +1,2 @@\n same\n<1>-gone</>\n<2>+come</>\n"
                     "<1>--- not a header</>"
                   : diff;
        EXPECT_NE(con.stream.text.find("---- golden_a stdout ----\n" + before + "stdout differs\n" +
                                       shown + "\nafter\n\n"),
                  std::string::npos)
            << con.stream.text;
    }
}

TEST_F(PrettyForm, NoColourWithoutTheFlagOrWithoutATerminal) {
    // Colour needs both the flag and a terminal. The first pair has a terminal with the flag off,
    // the second has the flag on with a null terminal.
    for (const auto& [flag, terminal] : {std::pair{false, true}, {true, false}}) {
        console plain(flag, terminal);
        pretty_report form(plain.out, false, std::nullopt, false);
        run_driver run(form);
        run.start(1);
        run.run(a, passed);
        run.end();
        // No time options were given, so no duration is shown, and any '<' could only come from a
        // colour mark.
        EXPECT_EQ(plain.stream.text.find('<'), std::string::npos) << plain.stream.text;
    }
}

TEST_F(PrettyForm, DurationsAreColouredFromTheirKindsWarnAndCriticalTimes) {
    const auto unit = make_test("unit_test", test_kind::unit);  // warn 50 ms, critical 100 ms
    // Both limits are inclusive: at exactly 500 ms an integration test takes the warn colour, and
    // at exactly 1 s the critical one. The exact duration is compared, not the rounded text. The
    // space before the bracket lies inside the colour.
    const struct {
        const test_description* test;
        std::chrono::nanoseconds duration;
        const char* shown;
    } cases[] = {
        {&a, 499999999ns, " <0.500s>"},  // below warn, although it reads 0.500
        {&a, 500ms, "<3> <0.500s></>"},    {&a, 999ms, "<3> <0.999s></>"},
        {&a, 1s, "<1> <1.000s></>"},       {&a, 12s, "<1> <12.000s></>"},
        {&unit, 49ms, " <0.049s>"},        {&unit, 50ms, "<3> <0.050s></>"},
        {&unit, 100ms, "<1> <0.100s></>"},
    };
    for (const auto& c : cases) {
        console coloured(true);
        // Passing time options is what makes the form show durations; the limits used here are
        // their defaults.
        pretty_report form(coloured.out, true, settings::time_options{}, false);
        run_driver run(form);
        // No run_start or test_start is needed: a parallel form writes the whole line on the
        // outcome, so the text holds just that line.
        run.finish(*c.test, passed, {}, c.duration);
        EXPECT_EQ(coloured.stream.text, "test " + c.test->name + " ... <2>ok</>" + c.shown + "\n")
            << c.duration.count();
    }
}

TEST_F(PrettyForm, DurationsAreShownOnlyWhenMeasuredAndPlainWithoutColour) {
    // A duration is shown only when the form has time options and the outcome carries a measured
    // time. Each of the last two cases takes one of them away.
    const struct {
        std::optional<settings::time_options> time;
        std::optional<std::chrono::nanoseconds> duration;
        const char* line;
    } cases[] = {
        {settings::time_options{}, 2s, "test golden_a ... ok <2.000s>\n"},
        {std::nullopt, 2s, "test golden_a ... ok\n"},
        {settings::time_options{}, std::nullopt, "test golden_a ... ok\n"},
    };
    for (const auto& c : cases) {
        console plain(false);
        pretty_report form(plain.out, true, c.time, false);
        run_driver run(form);
        run.finish(a, passed, {}, c.duration);
        EXPECT_EQ(plain.stream.text, c.line);
    }
}

TEST_F(PrettyForm, ListingWritesOneLinePerTestAndTheCounts) {
    const struct {
        std::size_t tests;
        const char* text;
    } cases[] = {
        {0, "0 tests, 0 benchmarks\n"},
        {1, "golden_a: test\n\n1 test, 0 benchmarks\n"},
        {3, "golden_a: test\ngolden_b: test\ngolden_c: test\n\n3 tests, 0 benchmarks\n"},
    };
    const test_description* listed[] = {&a, &b, &c};
    for (const auto& entry : cases) {
        console plain;
        pretty_report form(plain.out, false, std::nullopt, false);
        // The listing has its own sequence of calls, apart from a run. The blank line before the
        // counts appears only if a test was listed, so an empty listing is the counts line alone.
        form.discovery_start();
        for (std::size_t i = 0; i < entry.tests; ++i) form.discovered(*listed[i], "test");
        form.discovery_finish({entry.tests, 0, 0});
        EXPECT_EQ(plain.stream.text, entry.text);
    }
}

TEST_F(PrettyForm, AnOutputErrorEndsTheOperation) {
    // Fails on the first write, while flush does nothing, so the exception can only come from
    // writing. The form must let it through to the caller instead of carrying on with lost output.
    struct failing_stream final : output::output_stream {
        void write(std::string_view) override {
            throw output::io_error(std::make_error_code(std::errc::no_space_on_device),
                                   "standard output");
        }
        void flush() override {}
    } broken;
    colour_output out(broken, nullptr, false);
    pretty_report form(out, false, std::nullopt, false);
    EXPECT_THROW(form.run_start(1, std::nullopt), output::io_error);
}

}  // namespace
}  // namespace runner::report
