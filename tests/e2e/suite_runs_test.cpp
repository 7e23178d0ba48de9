// Whole runs of the suite program against scripted tools: passing runs, a
// missing tool, what reaches the tool, and where failures point.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

// Fields of a logged call (see e2e::write_tool).
enum field { program, arguments, home, rook, live, extra, settings };

// The expected count comes from the suite's own list of scenarios, so a new scenario needs no
// change here. Exit code 0 alone would not show that all the listed scenarios ran.
TEST(SuiteRun, AConformingToolPassesEveryScenarioAndTheSuiteExitsZero) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto names = e2e::scenario_names();
    for (const auto& name : names) {
        EXPECT_TRUE(e2e::reported(run, name, "ok")) << name << " in:\n" << run.out;
    }
    EXPECT_NE(run.out.find(e2e::summary(names.size(), 0)), std::string::npos) << run.out;
}

// A small or zero stack request must not keep a scenario from running. Unlike the test above, this
// one has the count written out, so it has to be changed by hand when the number of scenarios
// changes.
TEST(SuiteRun, ATinyRequestedStackStillRunsAllNine) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    for (const char* stack : {"0", "16384", "65536"}) {
        const e2e::suite_run run = env.run({std::string("RUNNER_MIN_STACK=") + stack});
        EXPECT_EQ(run.exit_code, 0) << stack << ": " << run.out << run.err;
        EXPECT_NE(run.out.find("test result: ok. 9 passed; 0 failed;"), std::string::npos)
            << stack << ": " << run.out;
    }
}

// The tool strays from the tidy one only in ways the checks must tolerate: noise, large output,
// odd bytes and loosely written golden files. Reading standard output to its end before standard
// error, for example, would leave the tool blocked on a full pipe and the scenario unfinished.
TEST(SuiteRun, OddButConformingToolBehaviourPasses) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    const std::string perch = "\"$HOME/.claude/hollowtree/rookery/$2\"";
    // Reads its (empty) input, writes more than a pipe holds to standard error
    // before any output, ill-formed UTF-8 and the marker inside a longer line,
    // leaves a ready directory, and then ends with the status the golden file
    // holds with a sign and no line feed. (A run that a signal ends matches no
    // golden exit code: see GoldenExitCode in case_files_test.cpp.)
    tool["setup"] =
        "input=$(cat); [ -z \"$input\" ] || exit 9\n"
        "head -c 300000 /dev/zero | tr '\\0' e >&2\n"
        "printf '\\xff\\xc3 xxREADY:%sxx\\n' \"$2\" >&2\n"
        "echo noise\n"
        "mkdir -p " +
        perch +
        "/ready\n"
        "[ \"$2\" = testid ] && exit 7\n"
        "exit 0";
    // The delivery gets exactly the scenario's line on its standard input.
    tool["deliver"] =
        "input=$(cat)\n"
        "if [ -e " +
        perch +
        "/ready ]; then\n"
        "  [ \"$input\" = 'hello world' ] && echo \"SENT:$2\" >&2\n"
        "else\n"
        "  [ \"$input\" = msg ] && echo \"NO_PERCH:$2\" >&2; exit 3\n"
        "fi";
    // The 100000 NUL bytes come before the message, so code that treats standard error as a C
    // string would stop before it reaches `No rooks.`.
    tool["list"] = "head -c 100000 /dev/zero >&2; echo 'No rooks.' >&2";
    tool["stop"] = "echo \"STOPPED:$2\"; echo \"STOPPED:$2\" >&2; exit 0";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    // These three are read as 7, 0 and 0: a sign, blanks, a carriage return, leading zeros and
    // further line feeds do not change the number. The 7 matches the `exit 7` that the script
    // takes for testid alone; recvr is set up with 0.
    golden["setup.exitcode"] = "+7";
    golden["deliver.exitcode"] = " +0 \r\n";
    golden["stop_all.exitcode"] = "\t00\n\n";
    e2e::install(tool, golden);

    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find(e2e::summary(e2e::scenario_names().size(), 0)), std::string::npos)
        << run.out;
}

// The golden files are installed first and only the tool is then removed, so the missing program
// is the sole cause of the failures. A scenario that cannot start its tool is still counted as
// failed, not skipped.
TEST(SuiteRun, AMissingToolFailsEveryScenarioWithItsOwnText) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    fs::remove(e2e::scratch_tool);
    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.out.find(e2e::summary(0, e2e::scenario_names().size())), std::string::npos)
        << run.out;
    // The message names the program that could not be started.
    const std::string not_found =
        ": No such file or directory (os error 2, not found) at " + e2e::scratch_tool.native();
    // golden_deliver stops at its setup run, so it shows that run's text. golden_deliver_no_target
    // goes through a shell, which reports a missing command with status 127; compared with the
    // golden 3, that is an ordinary mismatch.
    const std::pair<std::string, std::string> expected[] = {
        {"golden_cleanup_session_empty", "failed to run rook.sh cleanup-session" + not_found},
        {"golden_deliver", "setup recvr failed" + not_found},
        {"golden_list_empty", "failed to run rook.sh list" + not_found},
        {"golden_session_resume_empty", "failed to run rook.sh session-resume" + not_found},
        {"golden_setup", "failed to run rook.sh setup testid" + not_found},
        {"golden_stop_all", "failed to run rook.sh stop --all" + not_found},
        {"golden_stop_nonexistent", "failed to run rook.sh stop nosuchid" + not_found},
        {"golden_unknown_cmd", "failed to run rook.sh foobar" + not_found},
        // The shell starts; its own status for a missing command is judged.
        {"golden_deliver_no_target",
         "assertion `left == right` failed: exit code mismatch for deliver_no_target\n"
         "  left: 127\n right: 3"},
    };
    for (const auto& [name, message] : expected) {
        EXPECT_TRUE(e2e::failed_with(run, name, message));
    }
}

// golden_deliver must fail at its deliver step and not at `setup recvr`, which shows that the
// plain tool run before the pipeline needs no bash from the search path.
TEST(SuiteRun, AShellMissingFromTheSearchPathIsNamedAsLookedFor) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({"PATH=" + (env.dir() / "no-such-dir").native()});
    EXPECT_EQ(run.exit_code, 101);
    const std::string not_found =
        ": No such file or directory (os error 2, not found) looking for bash on PATH";
    EXPECT_TRUE(e2e::failed_with(run, "golden_deliver", "deliver failed" + not_found));
    EXPECT_TRUE(
        e2e::failed_with(run, "golden_deliver_no_target", "deliver_no_target failed" + not_found));
}

TEST(SuiteRun, EveryToolRunGetsTheSandboxEnvironmentOfItsOwnScenario) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run(
        {"HOME=/suite/home", "ROOK=/suite/rook", "LIVE=suite", "GOLDEN_E2E_EXTRA=passed on"});
    EXPECT_EQ(run.exit_code, 0) << run.out;

    const auto calls = env.calls();
    const std::string tool = e2e::scratch_tool.native();
    const std::regex sandbox(e2e::regex_escape(env.tmp().native()) + R"(/\.tmp[A-Za-z0-9]{6})");
    // A multiset keeps repeated commands, so one that is run twice shows as a difference, while
    // the order of the log does not matter. The homes go into a plain set, where runs that share a
    // home count once.
    std::multiset<std::string> commands;
    std::set<std::string> homes;
    for (const auto& call : calls) {
        ASSERT_EQ(call.size(), 7u);
        commands.insert(call[arguments]);
        homes.insert(call[home]);
        EXPECT_EQ(call[program], tool);
        EXPECT_TRUE(std::regex_match(call[home], sandbox)) << call[home];
        EXPECT_EQ(call[rook], tool);
        EXPECT_EQ(call[live], tool + " live");
        EXPECT_EQ(call[extra], "passed on");
        EXPECT_EQ(call[settings], golden::settings_text(tool));
    }
    EXPECT_EQ(commands, (std::multiset<std::string>{"cleanup-session", "deliver nosuchid fromid",
                                                    "deliver recvr senderid", "foobar", "list",
                                                    "session-resume", "setup recvr", "setup testid",
                                                    "stop --all", "stop nosuchid", "stop recvr"}));
    // The eleven runs above must give nine homes: golden_deliver makes three runs in one home, and
    // the other eight scenarios make one run each.
    EXPECT_EQ(homes.size(), e2e::scenario_names().size())
        << "every scenario has a sandbox home of its own";

    // golden_deliver's three runs share one home, in the order set up, deliver, stop.
    std::vector<std::string> deliver_runs;
    for (const auto& call : calls) {
        if (call[arguments].find("recvr") != std::string::npos) deliver_runs.push_back(call[1]);
    }
    EXPECT_EQ(deliver_runs,
              (std::vector<std::string>{"setup recvr", "deliver recvr senderid", "stop recvr"}));
}

TEST(SuiteRun, TheDeliveryStopRunIsMadeOnlyWhenBothChecksPassed) {
    // In the second row the marker is right and only the status 4 is wrong; in the third the
    // status is 0 and only the marker is missing. So either check must be enough on its own to
    // prevent the stop run.
    const struct {
        const char* what;
        const char* deliver;  // the tool's deliver command
        bool stopped;
    } rows[] = {
        {"both checks pass", "cat > /dev/null; echo 'SENT:recvr' >&2", true},
        {"the exit code differs", "cat > /dev/null; echo 'SENT:recvr' >&2; exit 4", false},
        {"the marker is missing", "cat > /dev/null", false},
    };
    // One environment serves all rows, so the tool's log is removed before each run. Otherwise the
    // calls of the row before would be counted again.
    const e2e::suite_env env;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        e2e::tool_bodies tool = e2e::conforming_tool();
        tool["deliver"] = row.deliver;
        e2e::install(tool, e2e::conforming_golden());
        ::unlink(env.log().c_str());
        const e2e::suite_run run = env.run({}, {"--exact", "golden_deliver"});
        EXPECT_EQ(run.exit_code, row.stopped ? 0 : 101) << run.out;
        std::vector<std::string> runs;
        for (const auto& call : env.calls()) runs.push_back(call[arguments]);
        std::vector<std::string> expected = {"setup recvr", "deliver recvr senderid"};
        if (row.stopped) expected.push_back("stop recvr");
        EXPECT_EQ(runs, expected);
    }
}

TEST(SuiteRun, RookBinaryServesPlainRunsWhileShellPipelinesKeepTheDefaultTool) {
    // The default tool cannot set up; only the one named by ROOK_BINARY can.
    e2e::tool_bodies broken = e2e::conforming_tool();
    broken["setup"] = "exit 1";
    e2e::install(broken, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path other = env.dir() / "other tool" / "rook-other";
    e2e::write_tool(other, e2e::conforming_tool());

    const e2e::suite_run run = env.run({"ROOK_BINARY=" + other.native()});
    EXPECT_EQ(run.exit_code, 0) << run.out;

    const std::string default_tool = e2e::scratch_tool.native();
    int pipeline_runs = 0;
    for (const auto& call : env.calls()) {
        ASSERT_EQ(call.size(), 7u);
        const bool pipeline = call[arguments].rfind("deliver ", 0) == 0;
        pipeline_runs += pipeline;
        const std::string expected = pipeline ? default_tool : other.native();
        EXPECT_EQ(call[program], expected) << call[arguments];
        EXPECT_EQ(call[rook], expected) << call[arguments];
        EXPECT_EQ(call[live], expected + " live") << call[arguments];
        // The settings text names the default tool in both kinds of run, so it does not follow
        // ROOK_BINARY as ROOK and LIVE do.
        EXPECT_EQ(call[settings], golden::settings_text(default_tool)) << call[arguments];
    }
    // Without this count the loop would also pass on an empty log. The two runs are `deliver recvr
    // senderid` and `deliver nosuchid fromid`.
    EXPECT_EQ(pipeline_runs, 2);
}

// The reported place must be where the scenario calls the check, not a line inside the checking
// code. The test reads the text at that place in the suite's source, so no line number is fixed
// here that an edit could move.
TEST(SuiteRun, AFailurePointsAtTheCheckThatFailed) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["setup"] = "exit 1";
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.out.find("assertion `left == right` failed: exit code mismatch for setup\n"
                           "  left: 1\n"
                           " right: 0\n"),
              std::string::npos)
        << run.out;

    const auto failure = e2e::find_failure(run.out, "golden_setup");
    ASSERT_TRUE(failure.has_value()) << run.out;
    std::ifstream source(golden::project_root() / "tests/golden_rook.cpp");
    std::string line;
    // Lines count from 1, so after as many reads as the line number says, `line` holds the
    // reported line. The column counts from 1 too, hence the 1 taken off below.
    for (unsigned n = 0; n < failure->line; ++n) std::getline(source, line);
    // One compiler points at the start of the call, another at its parenthesis.
    const std::string at = line.substr(failure->column - 1);
    EXPECT_TRUE(at.rfind("check.exit_code(run, \"setup\"", 0) == 0 ||
                at.rfind("exit_code(run, \"setup\"", 0) == 0 || at.rfind("(run, \"setup\"", 0) == 0)
        << "line " << failure->line << ", column " << failure->column << ": " << line;
}

// The help screen tells the suite's own story after the runner's options: its
// variables and where cases and transcripts live; the tool does not run.
TEST(SuiteRun, HelpShowsTheSuitesSectionAfterTheRunnersOptions) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--help"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Usage: ", 0), 0u) << run.out;
    // The three positions fix the order of the help: the options, of which the seed option is the
    // mark, then the suite's section, then the notes on FILTER.
    const std::size_t options_end = run.out.find("        --shuffle-seed SEED\n");
    const std::size_t section = run.out.find("\n\nGolden suite (");
    const std::size_t notes = run.out.find("\n\nThe FILTER string");
    ASSERT_NE(options_end, std::string::npos) << run.out;
    ASSERT_NE(section, std::string::npos) << run.out;
    EXPECT_LT(options_end, section);
    EXPECT_LT(section, notes);
    // The section is cut out so that the entries below cannot be found elsewhere in the help. The
    // line feed and four spaces in front tie a match to the start of an entry.
    const std::string suite = run.out.substr(section, notes - section);
    for (const char* line :
         {"\n    tests/golden/rook/cases/NAME.case\n", "\n    tests/golden/rook/cases/NAME.md\n",
          "\n    tests/golden/rook/documents\n", "\n    GOLDEN_ROOK_UPDATE=1|review|always\n",
          "\n    GOLDEN_ROOK_ACTUAL_DIR=DIR\n", "\n    GOLDEN_ROOK_TIMEOUT=SECONDS\n",
          "\n    ROOK_BINARY=PATH    The tool to check (default: "
          "target/debug/rook.exe)\n"}) {
        EXPECT_NE(suite.find(line), std::string::npos) << line << " in:\n" << suite;
    }
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

}  // namespace
