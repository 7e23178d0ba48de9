// The terse form, driven through the report interface and compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/terse.hpp"
#include "report_recorder.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Drives terse_report, which writes one character for each test that did not fail and a full line
// for each that did, and compares the text exactly. The form breaks the line after 87 characters
// with the number of tests finished so far, and most tests here probe how failures and notices
// disturb that rhythm. The fixture's form and driver write without colour to one console; tests
// that need colour or the output of successes build another form. The summary helper covers runs
// with nothing ignored and the driver's default duration.
std::string summary(std::size_t passed, std::size_t failed, const char* word = "ok") {
    return std::string("\ntest result: ") + word + ". " + std::to_string(passed) + " passed; " +
           std::to_string(failed) +
           " failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.84s\n\n";
}

class TerseForm : public ::testing::Test {
  protected:
    TerseForm() {
        // Names match their index, t0 to t199. Two full lines take 174 results, so 200 tests wrap
        // twice and leave a part line.
        for (int i = 0; i < 200; ++i) tests.push_back(make_test("t" + std::to_string(i)));
    }

    console con;
    // Members are built in the order they are declared, and each of these takes the one above it,
    // so the console must stay before the form and the form before the driver.
    terse_report form{con.out, false};
    run_driver run{form};
    std::vector<test_description> tests;
};

TEST_F(TerseForm, PassingRunWritesGreenDotsOnOneLineThenTheSummary) {
    console coloured(true);
    terse_report coloured_form(coloured.out, false);
    run_driver coloured_run(coloured_form);
    coloured_run.start(9);
    for (int i = 0; i < 9; ++i) coloured_run.run(tests[i], passed);
    EXPECT_TRUE(coloured_run.end());
    std::string dots;
    // Each dot is coloured and reset by itself, so the colour is never left on between two
    // results.
    for (int i = 0; i < 9; ++i) dots += "<2>.</>";
    EXPECT_EQ(coloured.stream.text,
              "\nrunning 9 tests\n" + dots +
                  "\ntest result: <2>ok</>. 9 passed; 0 failed; 0 ignored; 0 measured; 0 "
                  "filtered out; finished in 0.84s\n\n");
    EXPECT_EQ(coloured.stream.most_unflushed, 1) << "every character is flushed at once";
}

TEST_F(TerseForm, LineWrapsAfter87ResultsWithTheCountSoFar) {
    run.start(200);
    // Test 100 lands on the second line after 13 dots, as 100 - 87 = 13, and 13 + 1 + 73 fills the
    // 87 again. The last 26 results get no count; the line break that opens the summary ends their
    // line.
    for (int i = 0; i < 200; ++i) run.run(tests[i], i == 100 ? ignored : passed);
    run.end();
    std::string expected = "\nrunning 200 tests\n";
    expected += std::string(87, '.') + " 87/200\n";
    expected += std::string(13, '.') + "i" + std::string(73, '.') + " 174/200\n";
    expected += std::string(26, '.');
    expected +=
        "\ntest result: ok. 199 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; "
        "finished in 0.84s\n\n";
    EXPECT_EQ(con.stream.text, expected);
}

TEST_F(TerseForm, FirstOutcomeFailingWritesNoMarkBeforeItsLine) {
    // No dots are waiting, so the failure line follows the header directly, without a " 0/9"
    // before it.
    run.start(9);
    run.run(tests[0], failed, "boom\n");
    run.run(tests[1], passed);
    EXPECT_FALSE(run.end());
    EXPECT_EQ(con.stream.text,
              "\nrunning 9 tests\n"
              "t0 --- FAILED\n"
              "."
              "\nfailures:\n"
              "\n---- t0 stdout ----\nboom\n\n"
              "\nfailures:\n"
              "    t0\n" +
                  summary(1, 1, "FAILED"));
}

TEST_F(TerseForm, FailureAfterTwoDotsEndsTheirLineAndCountsInLaterMarks) {
    console coloured(true);
    terse_report coloured_form(coloured.out, false);
    run_driver coloured_run(coloured_form);
    coloured_run.start(9);
    coloured_run.run(tests[0], passed);
    coloured_run.run(tests[1], passed);
    // The two open dots are closed with their count, 2/9, before the failure takes its own line.
    // The message is not shown there.
    coloured_run.run(tests[2], failed_with("note this"));
    coloured_run.run(tests[3], passed);
    EXPECT_EQ(coloured.stream.text,
              "\nrunning 9 tests\n"
              "<2>.</><2>.</> 2/9\n"
              "t2 --- <1>FAILED</>\n"
              "<2>.</>");

    run.start(100);
    run.run(tests[0], passed);
    run.run(tests[1], failed);
    // The failure starts a new line of 87, but the count goes on over all tests: one dot, one
    // failure and these 87 passes make 89/100.
    for (int i = 2; i < 89; ++i) run.run(tests[i], passed);
    EXPECT_EQ(con.stream.text,
              "\nrunning 100 tests\n. 1/100\nt1 --- FAILED\n" + std::string(87, '.') + " 89/100\n");
}

TEST_F(TerseForm, TimeLimitOnlyFailureWritesTheFailuresHeaderTwice) {
    run.start(2);
    run.run(tests[0], passed);
    // The run fails and the summary counts this test, yet the sections hold neither its name nor
    // its output. Its only mention is the line written when it finished.
    run.run(tests[1], too_slow, "slow output is not shown\n");
    EXPECT_FALSE(run.end());
    EXPECT_EQ(con.stream.text,
              "\nrunning 2 tests\n"
              ". 1/2\n"
              "t1 --- FAILED\n"
              "\nfailures:\n"
              "\nfailures:\n" +
                  summary(1, 1, "FAILED"));
}

TEST_F(TerseForm, NoticeStandsWhereTheLineIsAndBringsTheNextMarkEarly) {
    run.start(100);
    for (int i = 0; i < 3; ++i) run.run(tests[i], passed);
    // The notice follows the three dots on the same line and ends that line itself, but it does
    // not restart the count to 87. Only 84 more results fit before the mark, as 3 + 84 = 87; t3
    // itself has not finished.
    form.long_running(tests[3], 60s);
    for (int i = 4; i < 88; ++i) run.run(tests[i], passed);
    EXPECT_EQ(con.stream.text,
              "\nrunning 100 tests\n...test t3 has been running for over 60 "
              "seconds\n" +
                  std::string(84, '.') + " 87/100\n");
}

TEST_F(TerseForm, ShowOutputAddsTheSuccessesSection) {
    // This form shares the fixture's console. The fixture's own form is never driven here, so the
    // text starts empty.
    terse_report showing(con.out, true);
    run_driver show_run(showing);
    show_run.start(1);
    show_run.run(tests[0], passed, "hi");
    show_run.end();
    EXPECT_EQ(con.stream.text,
              "\nrunning 1 test\n."
              "\nsuccesses:\n\n---- t0 stdout ----\nhi\n\nsuccesses:\n    t0\n" +
                  summary(1, 0));
}

TEST_F(TerseForm, SingleIgnoredTestWithAMessageIsNamedAfterTheSummary) {
    // The reason belongs to the test description, not to the outcome, so it must be set before the
    // run.
    tests[0].ignore_message = "needs a network";
    run.start(1);
    run.run(tests[0], ignored);
    EXPECT_TRUE(run.end());
    EXPECT_EQ(con.stream.text,
              "\nrunning 1 test\ni"
              "\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; "
              "finished in 0.84s\n\n"
              "test: t0, ignore_message: needs a network\n\n");
}

TEST_F(TerseForm, IgnoredTestIsNotNamedWithoutAMessageOrAmongOthers) {
    // The message alone is not enough: with two tests in the run, the ignored one is not named.
    // The second half covers the other condition, a single ignored test without a message.
    tests[1].ignore_message = "why";
    run.start(2);
    run.run(tests[0], passed);
    run.run(tests[1], ignored);
    run.end();
    EXPECT_EQ(con.stream.text.find("ignore_message"), std::string::npos);

    // A console of its own keeps the first run's text out of the second search.
    console other;
    terse_report alone(other.out, false);
    run_driver alone_run(alone);
    alone_run.start(1);
    alone_run.run(tests[0], ignored);  // no message
    alone_run.end();
    EXPECT_EQ(other.stream.text.find("ignore_message"), std::string::npos);
}

TEST_F(TerseForm, ListingWritesTheLinesWithoutCounts) {
    form.discovery_start();
    form.discovered(tests[0], "test");
    form.discovered(tests[1], "test");
    // The counts are passed in but not written, and the empty listing below gives no text at all,
    // so the output holds nothing but test lines.
    form.discovery_finish({2, 0, 0});
    EXPECT_EQ(con.stream.text, "t0: test\nt1: test\n");

    console empty;
    terse_report none(empty.out, false);
    none.discovery_start();
    none.discovery_finish({0, 0, 0});
    EXPECT_EQ(empty.stream.text, "");
}

}  // namespace
}  // namespace runner::report
