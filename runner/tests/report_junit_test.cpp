// The junit form: the declaration at run start, the whole document at finish.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "report/junit.hpp"
#include "report_recorder.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Checks the JUnit form from events to finished document, using a console that records what is
// written. The expected text is put together from declaration, suite and tail, with the testcase
// elements between them. The fixture's testcase runs a single outcome and cuts that frame away, so
// the table rows hold one element each. Other tests check when text is written, the order and the
// counts. sample_document supplies difficult names and output for two outside programs, xmllint
// and python3, which judge the document without knowing the form's own spelling.
const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
const std::string tail = "<system-out/><system-err/></testsuite></testsuites>\n";

// The order is failures, tests, skipped, as in the element: suite(1, 4, 1) gives failures="1"
// tests="4" skipped="1". The blank before the closing bracket belongs to the expected bytes.
std::string suite(std::size_t failures, std::size_t tests, std::size_t skipped) {
    return R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures=")" +
           std::to_string(failures) + R"(" tests=")" + std::to_string(tests) + R"(" skipped=")" +
           std::to_string(skipped) + R"(" >)";
}

class JunitForm : public ::testing::Test {
  protected:
    // Runs one outcome and returns the testcase part of the document.
    std::string testcase(const outcome& result, std::string output,
                         std::optional<std::chrono::nanoseconds> duration = std::nullopt,
                         bool show_output = false) {
        console fresh;
        junit_report form(fresh.out, show_output);
        run_driver run(form);
        run.start(1);
        run.run(a, result, std::move(output), duration);
        run.end();
        const std::string head =
            declaration + suite(run.totals.failed, run.totals.total, run.totals.ignored);
        const std::string& doc = fresh.stream.text;
        EXPECT_EQ(doc.compare(0, head.size(), head), 0) << doc;
        // The length is checked as well so that head and tail cannot overlap in a document that is
        // too short.
        EXPECT_TRUE(doc.size() >= head.size() + tail.size() && doc.ends_with(tail)) << doc;
        return doc.substr(head.size(), doc.size() - head.size() - tail.size());
    }

    test_description a = make_test("golden_a");
};

TEST_F(JunitForm, EachOutcomeHasItsElement) {
    const struct {
        const char* what;
        outcome result;
        std::string output;
        std::optional<std::chrono::nanoseconds> duration;
        // In these rows it matters for a passed test only: a failed one shows its output without
        // it, and the row for an exceeded time limit expects no output even with it on.
        bool show_output;
        // Lines of output stand in CDATA sections joined by line-break references. Output that
        // ends in a line break closes with an empty section, while a blank line in the middle adds
        // just a second reference. The failure message is an attribute, where the opening bracket
        // is escaped and the closing one stays.
        const char* element;
    } cases[] = {
        {"passed", passed, "", std::nullopt, false,
         R"(<testcase classname="integration" name="golden_a" time="0"/>)"},
        {"passed, output hidden", passed, "out\n", 1500ms, false,
         R"(<testcase classname="integration" name="golden_a" time="1.5"/>)"},
        {"passed, output shown", passed, "out", std::nullopt, true,
         R"(<testcase classname="integration" name="golden_a" time="0">)"
         R"(<system-out><![CDATA[out]]></system-out></testcase>)"},
        {"passed, nothing to show", passed, "", std::nullopt, true,
         R"(<testcase classname="integration" name="golden_a" time="0"/>)"},
        {"failed", failed, "", std::nullopt, false,
         R"(<testcase classname="integration" name="golden_a" time="0">)"
         R"(<failure type="assert"/></testcase>)"},
        {"failed with output", failed, "a\nb\n", 2s, false,
         R"(<testcase classname="integration" name="golden_a" time="2">)"
         R"(<failure type="assert"/><system-out><![CDATA[a]]>&#xA;<![CDATA[b]]>&#xA;)"
         R"(<![CDATA[]]></system-out></testcase>)"},
        {"failed with a failure text",
         failed_because("assertion `left == right` failed: <code>\n  left: 1"),
         "printed\n\nthread 'golden_a' (7) panicked at tests/a.cpp:3:5:\n"
         "assertion `left == right` failed: <code>\n  left: 1\n",
         std::nullopt, false,
         R"(<testcase classname="integration" name="golden_a" time="0">)"
         R"(<failure message="assertion `left == right` failed: &lt;code>" type="assert"/>)"
         R"(<system-out><![CDATA[printed]]>&#xA;&#xA;<![CDATA[thread 'golden_a' (7) panicked )"
         R"(at tests/a.cpp:3:5:]]>&#xA;<![CDATA[assertion `left == right` failed: <code>]]>)"
         R"(&#xA;<![CDATA[  left: 1]]>&#xA;<![CDATA[]]></system-out></testcase>)"},
        {"failed with a message", failed_with("a < b & \"c\"\nnext"), "x", std::nullopt, false,
         R"(<testcase classname="integration" name="golden_a" time="0">)"
         R"(<failure message="a &lt; b &amp; &quot;c&quot;&#xA;next" type="assert"/>)"
         R"(<system-out><![CDATA[x]]></system-out></testcase>)"},
        {"time limit exceeded", too_slow, "printed", 1s, true,
         R"(<testcase classname="integration" name="golden_a" time="1">)"
         R"(<failure type="timeout"/></testcase>)"},
        {"ignored", ignored, "", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testcase(c.result, c.output, c.duration, c.show_output), c.element) << c.what;
    }
}

TEST(JunitFailureMessage, IsTheFirstNonEmptyLineOfTheFailuresMessage) {
    const struct {
        const char* message;
        std::optional<std::string_view> expected;
    } cases[] = {
        {"first line\nsecond line\n", "first line"},
        {"\n\nafter blank lines", "after blank lines"},
        {"only", "only"},
        {"\n\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(junit_failure_message(c.message), c.expected) << c.message;
    }
}

// A failure that names itself gets that line as its message, and its failure
// text (with the diff a CI viewer is to show) as the element's content.
TEST_F(JunitForm, FailureElementHoldsTheFailureTextAndTheSummaryItNamedItselfBy) {
    outcome result = failed_because("assertion failed\n--- golden g\n+++ actual\n+alpha");
    // The summary takes precedence over the first line of the message, so the attribute reads
    // "stdout differs from g" and not "assertion failed".
    result.summary = "stdout differs from g";
    // The leading line break gives the element's content its empty first CDATA section.
    // result.message is appended here, so it must already be set.
    result.failure_text = "\nthread 'golden_a' (7) panicked at a.cpp:1:2:\n" + result.message;
    EXPECT_EQ(testcase(result, "out"),
              R"(<testcase classname="integration" name="golden_a" time="0">)"
              R"(<failure message="stdout differs from g" type="assert"><![CDATA[]]>&#xA;)"
              R"(<![CDATA[thread 'golden_a' (7) panicked at a.cpp:1:2:]]>&#xA;)"
              R"(<![CDATA[assertion failed]]>&#xA;<![CDATA[--- golden g]]>&#xA;)"
              R"(<![CDATA[+++ actual]]>&#xA;<![CDATA[+alpha]]></failure>)"
              R"(<system-out><![CDATA[out]]></system-out></testcase>)");
}

TEST_F(JunitForm, TheFilesFormShowsTheTimeMeasuredEvenWhenTheConsoleShowsNone) {
    for (const auto times : {junit_times::shown, junit_times::always_measured}) {
        console con;
        junit_report form(con.out, false, times);
        const run_totals totals;
        // The outcome is passed without the driver to set the two times apart: no value for the
        // one the console shows, 1500ms for the one measured. shown then gives time="0",
        // always_measured time="1.5".
        form.test_outcome({a, passed, std::nullopt, 1500ms, "", totals});
        form.run_finish(totals);
        const std::string time = times == junit_times::shown ? R"(time="0")" : R"(time="1.5")";
        EXPECT_NE(con.stream.text.find(time), std::string::npos) << con.stream.text;
    }
}

TEST_F(JunitForm, WritesOnlyTheDeclarationUntilRunFinish) {
    console con;
    junit_report form(con.out, false);
    run_driver run(form);
    run.start(2);
    form.test_start(a);
    form.long_running(a, 60s);
    run.finish(a, failed, "out");
    // Equality shows that start, notice and outcome add nothing: the suite element's counts stand
    // before the testcases, so it can only be written once they are known.
    EXPECT_EQ(con.stream.text, declaration);
    EXPECT_FALSE(run.end());
    EXPECT_EQ(std::count(con.stream.text.begin(), con.stream.text.end(), '\n'), 1)
        << "one line break, at the very end";
    EXPECT_EQ(con.stream.unflushed, 0) << "the document leaves before run finish returns";
}

TEST_F(JunitForm, TestcasesFollowArrivalOrderAndTheSuiteCountsTheTotals) {
    const auto b = make_test("golden_b");
    const auto c = make_test("golden_c");
    console con;
    junit_report form(con.out, false);
    run_driver run(form);
    run.totals.filtered_out = 5;
    run.start(4);
    // The tests arrive as c, a, b, a, so sorting by name would be noticed. The ignored a is
    // counted among the 4 tests and as skipped but has no element; the later pass of the same a
    // gets its own.
    run.finish(c, passed);
    run.finish(a, ignored);
    run.finish(b, failed);
    run.finish(a, passed);
    EXPECT_FALSE(run.end());
    EXPECT_EQ(con.stream.text,
              declaration + suite(1, 4, 1) +
                  R"(<testcase classname="integration" name="golden_c" time="0"/>)"
                  R"(<testcase classname="integration" name="golden_b" time="0">)"
                  R"(<failure type="assert"/></testcase>)"
                  R"(<testcase classname="integration" name="golden_a" time="0"/>)" +
                  tail);
}

TEST_F(JunitForm, ClassNameFollowsTheTestKind) {
    EXPECT_EQ(junit_class_name(test_kind::integration), "integration");
    EXPECT_EQ(junit_class_name(test_kind::unit), "unit");
    EXPECT_EQ(junit_class_name(test_kind::documentation), "documentation");
    EXPECT_EQ(junit_class_name(test_kind::other), "other");
}

// Writes `text` to a fresh temporary file and returns its path.
std::string temp_file(const std::string& text) {
    // mkstemp writes the name it chose over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/report_junit_XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    // The temporary stream closes the file at the end of the statement, so another program can
    // read all of it once the path is returned. Removing the file is left to the caller.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A document of a run with every kind of outcome and hostile output.
std::string sample_document(bool failing) {
    auto odd = make_test("odd \"<name>\" & 'more'");
    const auto b = make_test("golden_b");
    console con;
    junit_report form(con.out, true);
    run_driver run(form);
    run.start(failing ? 5 : 3);
    // With output shown, this text puts a CDATA end mark inside a CDATA section and adds control
    // bytes and a byte that is not UTF-8, none of which XML accepts as they stand.
    run.finish(b, passed, "]]> <? <![CDATA[\n <![CDATA[]]> \x1b[0m \x01\xff\n\n", 1ns);
    run.finish(odd, passed, "\n");
    run.finish(b, ignored);
    if (failing) {
        // Line break, tab and carriage return in the message end up in an attribute, where an XML
        // reader turns them into blanks unless they are written as references.
        run.finish(odd, failed_with("bad\nmessage\t<&>\r\x02"), "out\r\nmore]]>\r");
        run.finish(b, too_slow, "x", 5s);
    }
    run.end();
    return con.stream.text;
}

TEST_F(JunitForm, SampleDocumentsAreWellFormedXml) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed; well-formedness not checked";
    }
    for (const bool failing : {false, true}) {
        const std::string path = temp_file(sample_document(failing));
        EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << "failing=" << failing;
        std::remove(path.c_str());
    }
    const std::string broken = temp_file(declaration + "<testsuites><a></testsuites>\n");
    EXPECT_NE(std::system(("xmllint --noout " + broken + " 2>/dev/null").c_str()), 0)
        << "the check itself can fail";
    std::remove(broken.c_str());
}

TEST_F(JunitForm, AJunitReaderSeesTheCountsAndTheOutput) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed; reading the document back not checked";
    }
    const std::string path = temp_file(sample_document(true));
    // Reads the document as a CI system would and prints what it found.
    const std::string read_back =
        "python3 -c 'import sys, xml.etree.ElementTree as E\n"
        "s = E.parse(sys.argv[1]).getroot().find(\"testsuite\")\n"
        "cases = s.findall(\"testcase\")\n"
        "print(s.get(\"tests\"), s.get(\"failures\"), s.get(\"skipped\"), len(cases),\n"
        "      sum(1 for c in cases if c.find(\"failure\") is not None))\n"
        "print(ascii(cases[0].find(\"system-out\").text))\n"
        "print(ascii(cases[2].find(\"failure\").get(\"message\")))\n"
        "print(ascii(cases[2].find(\"system-out\").text))\n"
        "' " +
        path;
    FILE* pipe = ::popen(read_back.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string seen;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) seen += chunk;
    EXPECT_EQ(::pclose(pipe), 0);
    std::remove(path.c_str());
    // The first line reads 5 tests, 2 failures, 1 skipped, 4 testcases and 2 failure elements.
    // Below it \x1b, \x01, \xff and \x02 have each become U+FFFD, while \r, \n and \t come back
    // unchanged.
    EXPECT_EQ(seen,
              "5 2 1 4 2\n"
              "']]> <? <![CDATA[\\n <![CDATA[]]> \\ufffd[0m \\ufffd\\ufffd\\n\\n'\n"
              "'bad\\nmessage\\t<&>\\r\\ufffd'\n"
              "'out\\r\\nmore]]>\\r'\n");
}

}  // namespace
}  // namespace runner::report
