// The JUnit document written to a file next to the console report, end to end:
// the suite of programs/execution_program.cpp run with XML_OUTPUT_FILE or
// --junit-file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using runner_test::env_list;
using runner_test::program_result;

// Runs the suite program with a JUnit path from the environment or the command line and judges the
// exit status, both console streams and the files in a scratch directory. The tests cover a normal
// run, the full text of a document, paths that cannot be written and a process that dies midway.
// They share the fixture's directory, and `others` lists it to show that no further file was left.
// The document is compared with a pinned text after times and thread ids are replaced by fixed
// words, so a change to the report's format has to be made in that text as well.
const std::string program = runner_test::program_path("execution_program");

// The arguments come first because they vary in each test; without `env` the program gets no
// settings beyond what run_suite_program gives it.
program_result run(const std::vector<std::string>& args, const env_list& env = {}) {
    return runner_test::run_suite_program(program, args, env);
}

// Binary mode keeps the bytes as they are, which the byte for byte comparison needs. A missing
// file gives an empty string, so a document that was not written fails the searches for its
// content.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch directory of its own for each test, removed at the end.
class JunitFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep tests apart when several test processes
        // run at once.
        dir_ = fs::temp_directory_path() /
               ("junit_file_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every entry of the scratch directory but `keep`.
    std::vector<std::string> others(const fs::path& keep) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // Compares whole paths, and the iterator yields dir_ joined with the name, so `keep`
            // must be built from dir_ too. A name that does not exist there excludes nothing, and
            // the result is then the full listing.
            if (entry.path() != keep) names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
};

TEST_F(JunitFile, VariableAndOptionWriteTheRunsDocumentBesideTheConsoleReport) {
    const fs::path path = dir_ / "report.xml";
    // In the third way both are given, and the option has to win: the document is read from
    // `path`, and unused.xml must not appear.
    const struct {
        const char* how;
        std::vector<std::string> args;
        env_list env;
    } ways[] = {
        {"variable", {}, {{"XML_OUTPUT_FILE", path.string()}}},
        {"option", {"--junit-file", path.string()}, {}},
        {"option over variable",
         {"--junit-file", path.string()},
         {{"XML_OUTPUT_FILE", (dir_ / "unused.xml").string()}}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        std::vector<std::string> args = way.args;
        // One test for each outcome: a pass, a failure and an ignored one. That gives tests="3",
        // failures="1" and skipped="1" below, and the single failure makes the exit status 101.
        args.insert(args.end(), {"--test-threads", "1", "passes", "fails_equality", "ignored"});
        const program_result r = run(args, way.env);
        EXPECT_EQ(r.status, 101) << r.err;
        // The console report stays as it is.
        EXPECT_NE(r.out.find("test fails_equality ... FAILED\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("test result: FAILED. 1 passed; 1 failed; 1 ignored;"),
                  std::string::npos)
            << r.out;

        const std::string document = read(path);
        EXPECT_NE(document.find(R"(failures="1" tests="3" skipped="1" >)"), std::string::npos)
            << document;
        EXPECT_NE(document.find(R"(<testcase classname="unit" name="passes" time=")"),
                  std::string::npos)
            << document;
        // Times are measured even though the console shows none.
        EXPECT_EQ(document.find(R"(time="0")"), std::string::npos) << document;
        EXPECT_NE(document.find("<failure message=\"assertion `left == right` failed: "
                                "arithmetic for fails_equality\" type=\"assert\">"),
                  std::string::npos)
            << document;
        // xmllint is an optional tool. `command -v` ends with a status other than 0 where it is
        // not installed, and the check for well-formed XML is then left out without failing the
        // test.
        if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system(("xmllint --noout " + path.string()).c_str()), 0);
        }
        // Catches a temporary file left beside the document, and in the third way also a document
        // written to the variable's path.
        EXPECT_EQ(others(path), std::vector<std::string>{});
        // All three ways write to the same path. Without this, a way that wrote nothing could pass
        // on the document of the way before it.
        fs::remove(path);
    }
}

// The document of the run below, as written.
const std::string pinned_document =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" )"
    R"(failures="7" tests="11" skipped="1" >)"
    R"(<testcase classname="unit" name="does_not_fail_but_should" time="T">)"
    R"(<failure message="test did not panic as expected at runner/tests/programs/execution_program.cpp:1:1" )"
    R"(type="assert"/></testcase>)"
    R"(<testcase classname="unit" name="expects_failure" time="T"/>)"
    R"(<testcase classname="unit" name="expects_message" time="T"/>)"
    R"(<testcase classname="unit" name="expects_message_wrong" time="T">)"
    R"(<failure message="panic did not contain expected string&#xA;)"
    R"(      panic message: &quot;the message holds a haystack&quot;&#xA;)"
    R"( expected substring: &quot;needle&quot;" type="assert"/>)"
    R"(<system-out><![CDATA[]]>&#xA;<![CDATA[thread 'expects_message_wrong' )"
    R"((ID) panicked at runner/tests/programs/execution_program.cpp:58:17:]]>&#xA;)"
    R"(<![CDATA[the message holds a haystack]]>&#xA;)"
    R"(<![CDATA[]]></system-out></testcase>)"
    R"(<testcase classname="unit" name="fails_condition" time="T">)"
    R"(<failure message="assertion failed: 1 > 2" type="assert"><![CDATA[]]>&#xA;)"
    R"(<![CDATA[thread 'fails_condition' (ID) panicked at runner/tests/programs/execution_program.cpp:29:24:]]>&#xA;<![CDATA[assertion )"
    R"(failed: 1 > 2]]>&#xA;<![CDATA[]]></failure>)"
    R"(<system-out><![CDATA[]]>&#xA;<![CDATA[thread 'fails_condition' )"
    R"((ID) panicked at runner/tests/programs/execution_program.cpp:29:24:]]>&#xA;)"
    R"(<![CDATA[assertion failed: 1 > 2]]>&#xA;<![CDATA[]]></system-out></testcase>)"
    R"(<testcase classname="unit" name="fails_equality" time="T">)"
    R"(<failure message="assertion `left == right` failed: arithmetic )"
    R"(for fails_equality" type="assert"><![CDATA[]]>&#xA;)"
    R"(<![CDATA[thread 'fails_equality' (ID) panicked at runner/tests/programs/execution_program.cpp:25:22:]]>&#xA;<![CDATA[assertion )"
    R"(`left == right` failed: arithmetic for fails_equality]]>&#xA;)"
    R"(<![CDATA[  left: 2]]>&#xA;<![CDATA[ right: 3]]>&#xA;<![CDATA[]]></failure>)"
    R"(<system-out><![CDATA[before the check]]>&#xA;)"
    R"(&#xA;<![CDATA[thread 'fails_equality' (ID) panicked at runner/tests/programs/execution_program.cpp:25:22:]]>&#xA;<![CDATA[assertion )"
    R"(`left == right` failed: arithmetic for fails_equality]]>&#xA;)"
    R"(<![CDATA[  left: 2]]>&#xA;<![CDATA[ right: 3]]>&#xA;)"
    R"(<![CDATA[]]></system-out></testcase>)"
    R"(<testcase classname="unit" name="passes" time="T"/>)"
    R"(<testcase classname="unit" name="prints_from_threads" time="T">)"
    R"(<failure message="after printing" type="assert"><![CDATA[]]>&#xA;)"
    R"(<![CDATA[thread 'prints_from_threads' (ID) panicked at runner/tests/programs/execution_program.cpp:38:17:]]>&#xA;<![CDATA[after )"
    R"(printing]]>&#xA;<![CDATA[]]></failure>)"
    R"(<system-out><![CDATA[from the test thread]]>&#xA;)"
    R"(<![CDATA[through std::cout]]>&#xA;<![CDATA[through std::cerr]]>&#xA;)"
    R"(<![CDATA[from a helper thread]]>&#xA;&#xA;<![CDATA[thread 'prints_from_threads' )"
    R"((ID) panicked at runner/tests/programs/execution_program.cpp:38:17:]]>&#xA;)"
    R"(<![CDATA[after printing]]>&#xA;<![CDATA[]]></system-out></testcase>)"
    R"(<testcase classname="unit" name="returns_two" time="T">)"
    R"(<failure message="the test returned a termination value with )"
    R"(a non-zero status code (2) which indicates a failure" type="assert"><![CDATA[]]>&#xA;)"
    R"(<![CDATA[thread 'returns_two' (ID) panicked at runner/tests/programs/execution_program.cpp:1:1:]]>&#xA;<![CDATA[the )"
    R"(test returned a termination value with a non-zero status code )"
    R"((2) which indicates a failure]]>&#xA;<![CDATA[]]></failure>)"
    R"(<system-out><![CDATA[]]>&#xA;<![CDATA[thread 'returns_two' (ID) )"
    R"(panicked at runner/tests/programs/execution_program.cpp:1:1:]]>&#xA;)"
    R"(<![CDATA[the test returned a termination value with a non-zero )"
    R"(status code (2) which indicates a failure]]>&#xA;)"
    R"(<![CDATA[]]></system-out></testcase>)"
    R"(<testcase classname="unit" name="throws_foreign" time="T">)"
    R"(<failure message="test ended by an exception: std::runtime_error: )"
    R"(a foreign exception" type="assert"><![CDATA[]]>&#xA;)"
    R"(<![CDATA[thread 'throws_foreign' (ID) panicked at runner/tests/programs/execution_program.cpp:1:1:]]>&#xA;<![CDATA[test )"
    R"(ended by an exception: std::runtime_error: a foreign exception]]>&#xA;)"
    R"(<![CDATA[]]></failure>)"
    R"(<system-out><![CDATA[]]>&#xA;<![CDATA[thread 'throws_foreign' )"
    R"((ID) panicked at runner/tests/programs/execution_program.cpp:1:1:]]>&#xA;)"
    R"(<![CDATA[test ended by an exception: std::runtime_error: a foreign exception]]>&#xA;)"
    R"(<![CDATA[]]></system-out></testcase>)"
    R"(<system-out/><system-err/></testsuite></testsuites>)"
    "\n";

// The whole document of a run with each way a test can end, byte for byte but
// for the measured times and the thread ids, which differ from run to run.
TEST_F(JunitFile, DocumentOfEveryWayATestEndsStaysByteForByteTheSame) {
    const fs::path path = dir_ / "report.xml";
    // One thread keeps the output of the tests from mixing. "terminates" has to be skipped because
    // it ends the process before the run finishes, and no document would come of it.
    const program_result r =
        run({"--junit-file", path.string(), "--test-threads", "1", "--skip", "sleeps", "--skip",
             "terminates", "--skip", "reports_stack_size"});
    EXPECT_EQ(r.status, 101) << r.err;
    std::string document = read(path);
    // The class covers plain and exponent forms: time="0.002" and time="4.1e-05" both become
    // time="T", as in the pinned text.
    document = std::regex_replace(document, std::regex(R"(time="[0-9.e-]+")"), R"(time="T")");
    // Matching " panicked" as well limits this to thread ids: "(4711) panicked" becomes "(ID)
    // panicked", while the "(2)" in the message of returns_two stays as it is and is still
    // compared.
    document =
        std::regex_replace(document, std::regex(R"(\(([0-9]+)\) panicked)"), "(ID) panicked");
    // The pinned text holds lines and columns of execution_program.cpp, such as 58:17, so moving
    // code in that program makes this comparison fail although the report is unchanged.
    EXPECT_EQ(document, pinned_document);
}

TEST_F(JunitFile, ReportPathThatCannotBeWrittenStopsTheRunBeforeAnyTest) {
    // The folder "missing" is not created, so opening a file in it fails with ENOENT, which is
    // error 2. The scratch directory itself serves as the path that is a folder, with EISDIR,
    // error 21.
    const std::string missing = (dir_ / "missing" / "report").string();
    const std::string folder = dir_.string();
    const std::string no_folder = "No such file or directory (os error 2)";
    const std::string is_folder = "Is a directory (os error 21)";
    // The rows for the status file need a sharded run; a single shard with index 0 still holds the
    // test that is asked for.
    const env_list sharded = {{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}};
    // Takes `env` by value and returns the changed copy, so `sharded` can be the base of several
    // rows.
    const auto with = [](env_list env, const std::string& name, const std::string& value) {
        env.emplace_back(name, value);
        return env;
    };
    // `error` leaves out the leading "error: " and the final newline, which the comparison adds.
    // The log file's messages carry a further prefix of their own, so it is part of those rows.
    const struct {
        const char* what;
        std::vector<std::string> args;
        env_list env;
        std::string error;
    } rows[] = {
        {"JUnit document in a missing folder",
         {},
         {{"XML_OUTPUT_FILE", missing}},
         "cannot write the JUnit document to " + missing + ": " + no_folder},
        {"JUnit document at a folder",
         {"--junit-file", folder},
         {},
         "cannot write the JUnit document to " + folder + ": " + is_folder},
        {"JUnit document at an empty path",
         {"--junit-file="},
         {},
         "cannot write the JUnit document: the path is empty"},
        {"log file in a missing folder",
         {"--logfile", missing},
         {},
         "io error when listing tests: "
         "cannot write the log file to " +
             missing + ": " + no_folder},
        {"log file at a folder",
         {"--logfile", folder},
         {},
         "io error when listing tests: "
         "cannot write the log file to " +
             folder + ": " + is_folder},
        {"log file at an empty path",
         {"--logfile="},
         {},
         "io error when listing tests: "
         "cannot write the log file: the path is empty"},
        {"shard status file in a missing folder",
         {},
         with(sharded, "TEST_SHARD_STATUS_FILE", missing),
         "cannot create the shard status file " + missing + ": " + no_folder},
        {"shard status file at a folder",
         {},
         with(sharded, "TEST_SHARD_STATUS_FILE", folder),
         "cannot create the shard status file " + folder + ": " + is_folder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = row.args;
        // Names a test that would pass, so the status 101 can come from the path alone and not
        // from a failing test.
        args.push_back("passes");
        env_list env = row.env;
        // Shard settings in the environment of the test run itself could otherwise meet those of
        // the rows. These entries have no value, and they name other variables than the rows do.
        env.insert(env.end(),
                   {{"RUNNER_TOTAL_SHARDS", std::nullopt}, {"RUNNER_SHARD_INDEX", std::nullopt}});
        const program_result r = run(args, env);
        EXPECT_EQ(r.status, 101);
        // "running" opens the console report, so it must be missing when the run stops before its
        // tests.
        EXPECT_EQ(r.out.find("running"), std::string::npos) << r.out;
        // The whole of standard error is compared, so a second message or a warning beside the
        // expected one also fails the row.
        EXPECT_EQ(r.err, "error: " + row.error + "\n");
        // Nothing is ever created under the name "none", so this lists the whole directory, which
        // must still be empty after each row.
        EXPECT_EQ(others(dir_ / "none"), std::vector<std::string>{}) << "a file was left";
    }
}

TEST_F(JunitFile, RunThatEndsAbruptlyLeavesTheFileAsItWas) {
    const fs::path path = dir_ / "report.xml";
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the program starts.
    std::ofstream(path) << "earlier document";
    // An uncatchable failure ends the process before the run finishes.
    const program_result r = run({"--junit-file", path.string(), "--exact", "terminates"});
    // Any status but 0 will do, as the way the process dies is not what is tested here.
    EXPECT_NE(r.status, 0);
    // The path must keep its old content until a finished document can take its place. A run that
    // opened and truncated the file at its start would leave it empty or cut short here.
    EXPECT_EQ(read(path), "earlier document");
}

}  // namespace
