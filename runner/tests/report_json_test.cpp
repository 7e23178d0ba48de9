// The json form: one line per event, in one write each, parseable as JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "report/json.hpp"
#include "report_recorder.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Drives json_report with listing, run and outcome events and compares what a recording console
// collected with literal text. Plain events go straight to the form, while outcomes and run ends
// go through run_driver, which keeps the totals that the closing suite line prints. Table tests
// make a new console and form for each row, so the text holds one event's line. The last test
// hands the collected lines to python3, which judges them as JSON and not by spelling. form is
// declared after con because it is built on con.out.
class JsonForm : public ::testing::Test {
  protected:
    console con{true};  // colour on: the json form must never use it
    json_report form{con.out, false};
    test_description a = make_test("golden_a");
};

TEST_F(JsonForm, ListingEventsHaveTheirExactLines) {
    auto odd = make_test("we\"ird\\name");
    odd.ignore = true;
    // In memory this message holds a real tab, and the path below a single backslash; the raw
    // strings expected further down hold the two-character escapes instead, so the comparison
    // shows that the form does the escaping.
    odd.ignore_message = "tab\there";
    odd.source_path = "tests\\golden_rook.cpp";
    odd.start_line = 193;
    odd.start_col = 4;
    odd.end_line = 193;
    odd.end_col = 16;
    form.discovery_start();
    form.discovered(a, "test");
    form.discovered(odd, "test");
    form.discovery_finish({2, 0, 1});
    EXPECT_EQ(con.stream.text,
              R"({ "type": "suite", "event": "discovery" })"
              "\n"
              R"({ "type": "test", "event": "discovered", "name": "golden_a", "ignore": false, )"
              R"("ignore_message": "", "source_path": "tests/golden_rook.cpp", "start_line": 0, )"
              R"("start_col": 0, "end_line": 0, "end_col": 0 })"
              "\n"
              R"({ "type": "test", "event": "discovered", "name": "we\"ird\\name", )"
              R"("ignore": true, "ignore_message": "tab\there", )"
              R"("source_path": "tests\\golden_rook.cpp", "start_line": 193, "start_col": 4, )"
              R"("end_line": 193, "end_col": 16 })"
              "\n"
              R"({ "type": "suite", "event": "completed", "tests": 2, "benchmarks": 0, )"
              R"("total": 2, "ignored": 1 })"
              "\n");
}

TEST_F(JsonForm, RunEventsHaveTheirExactLines) {
    const struct {
        const char* what;
        std::function<void(json_report&)> act;
        const char* line;
    } cases[] = {
        {"run start", [](json_report& f) { f.run_start(9, std::nullopt); },
         R"({ "type": "suite", "event": "started", "test_count": 9 })"},
        {"shuffled run start", [](json_report& f) { f.run_start(1, 42); },
         R"({ "type": "suite", "event": "started", "test_count": 1, "shuffle_seed": 42 })"},
        {"test start", [this](json_report& f) { f.test_start(a); },
         R"({ "type": "test", "event": "started", "name": "golden_a" })"},
        {"notice", [this](json_report& f) { f.long_running(a, 60s); },
         R"({ "type": "test", "event": "timeout", "name": "golden_a" })"},
    };
    for (const auto& c : cases) {
        console fresh;
        json_report f(fresh.out, false);
        c.act(f);
        // Equality with the whole text, not a search in it, also fails on an extra line. The
        // notice row passes 60s, yet its expected line names no duration.
        EXPECT_EQ(fresh.stream.text, std::string(c.line) + "\n") << c.what;
    }
}

// The expected order is exec_time, stdout, then reason or message, and a member without a value is
// left out rather than written as null. Output of a passed test appears only with show_output,
// that of a failed one also without it, and empty output gives no stdout member.
TEST_F(JsonForm, OutcomeLinesCarryTheirOptionalMembersInOrder) {
    auto why = make_test("golden_i");
    why.ignore_message = "later";
    const struct {
        const test_description* test;
        outcome result;
        // With no value there is no exec_time; otherwise it is in seconds, so 1500ms gives 1.5 and
        // 1s gives 1.
        std::optional<std::chrono::nanoseconds> duration;
        // Bytes that are not UTF-8 must not reach the line: in the last row \xff comes out as the
        // three bytes of U+FFFD, while the valid pair \xc3\xa9 stays as it is.
        std::string output;
        bool show_output;
        const char* line;
    } cases[] = {
        {&a, passed, std::nullopt, "", false,
         R"({ "type": "test", "name": "golden_a", "event": "ok" })"},
        {&a, passed, 1500ms, "printed\n", false,
         R"({ "type": "test", "name": "golden_a", "event": "ok", "exec_time": 1.5 })"},
        {&a, passed, std::nullopt, "printed\n", true,
         R"({ "type": "test", "name": "golden_a", "event": "ok", "stdout": "printed\n" })"},
        {&a, failed, std::nullopt, "", false,
         R"({ "type": "test", "name": "golden_a", "event": "failed" })"},
        {&a, failed, 1s, "\x1b[1mbold\"\\", false,
         R"({ "type": "test", "name": "golden_a", "event": "failed", "exec_time": 1, )"
         R"("stdout": "\u001b[1mbold\"\\" })"},
        {&a, failed_with("did not panic"), std::nullopt, "out", false,
         R"({ "type": "test", "name": "golden_a", "event": "failed", "stdout": "out", )"
         R"("message": "did not panic" })"},
        {&a, too_slow, 2s, "slow", false,
         R"({ "type": "test", "name": "golden_a", "event": "failed", "exec_time": 2, )"
         R"("stdout": "slow", "reason": "time limit exceeded" })"},
        {&a, ignored, std::nullopt, "", false,
         R"({ "type": "test", "name": "golden_a", "event": "ignored" })"},
        {&why, ignored, std::nullopt, "", false,
         R"({ "type": "test", "name": "golden_i", "event": "ignored", "message": "later" })"},
        {&a, failed, std::nullopt, "caf\xc3\xa9 \xff!", false,
         "{ \"type\": \"test\", \"name\": \"golden_a\", \"event\": \"failed\", "
         "\"stdout\": \"caf\xc3\xa9 \xef\xbf\xbd!\" }"},
    };
    for (const auto& c : cases) {
        console fresh;
        json_report f(fresh.out, c.show_output);
        run_driver run(f);
        run.finish(*c.test, c.result, c.output, c.duration);
        EXPECT_EQ(fresh.stream.text, std::string(c.line) + "\n");
    }
}

TEST_F(JsonForm, RunFinishAlwaysCarriesTheSuiteTime) {
    run_driver run(form);
    run.start(3);
    run.totals.filtered_out = 6;
    run.finish(a, passed);
    EXPECT_TRUE(run.end(840ms));
    // The driver's totals carry on after end, so the second closing line counts the earlier pass
    // as well: passed 1, failed 1.
    run.finish(a, failed);
    EXPECT_FALSE(run.end(0ns));
    const auto& w = con.stream.writes;
    // The writes are start, outcome, end, outcome, end, so the closing lines sit at 2 and 4. The
    // assertion is fatal because the indexing below needs all five.
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[2], R"({ "type": "suite", "event": "ok", "passed": 1, "failed": 0, "ignored": 0, )"
                    R"("measured": 0, "filtered_out": 6, "exec_time": 0.84 })"
                    "\n");
    EXPECT_EQ(w[4],
              R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 1, "ignored": 0, )"
              R"("measured": 0, "filtered_out": 6, "exec_time": 0 })"
              "\n");
}

TEST_F(JsonForm, EachLineIsOneWriteAndNothingIsFlushedOrColoured) {
    run_driver run(form);
    run.start(2);
    form.test_start(a);
    form.long_running(a, 60s);
    run.finish(a, failed, "one\ntwo\n");
    run.end();
    for (const auto& write : con.stream.writes) {
        // The first line break must be the last byte. The failed test's output holds two of its
        // own, so this fails if they are written raw instead of escaped.
        EXPECT_EQ(write.find('\n'), write.size() - 1) << write;
    }
    EXPECT_EQ(con.stream.writes.size(), 5u);
    EXPECT_EQ(con.stream.flushes, 0);
    EXPECT_EQ(con.stream.text.find("</>"), std::string::npos);
}

// Runs `command` with `input` on its standard input; returns its exit status,
// or -1 when it could not be run.
int pipe_into(const std::string& command, const std::string& input) {
#ifdef _WIN32
    // Binary mode keeps the C library from turning each \n into \r\n on the way to the command.
    FILE* pipe = ::_popen(command.c_str(), "wb");
    if (pipe == nullptr) return -1;
    std::fwrite(input.data(), 1, input.size(), pipe);
    return ::_pclose(pipe);
#else
    FILE* pipe = ::popen(command.c_str(), "w");
    if (pipe == nullptr) return -1;
    std::fwrite(input.data(), 1, input.size(), pipe);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code: a command that exits with 1 yields 1 here, one
    // ended by a signal yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

TEST_F(JsonForm, EveryLineOfASampleRunAndListingParses) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed; JSON parsing of the lines not checked";
    }
    // Built from the literal's own length so that a byte like \x01 needs no count.
    static constexpr char odd_name[] = "odd \"name\" \\ \t \x01 \x7f caf\xc3\xa9";
    auto odd = make_test(std::string(odd_name, sizeof odd_name - 1));
    odd.ignore_message = "because";
    form.discovery_start();
    form.discovered(a, "test");
    form.discovered(odd, "test");
    form.discovery_finish({2, 0, 0});
    run_driver run(form);
    run.start(3, 7);
    form.test_start(a);
    form.test_start(odd);
    form.long_running(a, 60s);
    // The explicit length is needed because the bytes include a NUL, at which a string built from
    // the bare literal would end.
    run.finish(a, failed_with("note \"quoted\""), std::string("bytes \0 \x1b \xc0\xff\n", 12),
               123456789ns);
    run.finish(odd, ignored);
    run.finish(a, too_slow, "", 3s);
    run.end();
    // Each line must parse on its own and be an object.
    const std::string check =
        "python3 -c 'import json,sys\n"
        "lines = sys.stdin.buffer.read().split(b\"\\n\")\n"
        "assert lines[-1] == b\"\"\n"
        "for l in lines[:-1]: assert isinstance(json.loads(l.decode(\"utf-8\")), dict), l\n"
        "'";
    EXPECT_EQ(pipe_into(check, con.stream.text), 0) << con.stream.text;
    EXPECT_NE(pipe_into(check + " 2>/dev/null", "{ \"broken\": }\n"), 0)
        << "the check itself can fail";
}

}  // namespace
}  // namespace runner::report
