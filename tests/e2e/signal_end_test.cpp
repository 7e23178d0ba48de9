// A tool ended by a signal has no exit code: the -1 that stands for it is named
// with the signal wherever it is shown, and it is never recorded as a golden
// exit code (so that no later death by a signal could pass).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

const std::string tool = e2e::scratch_tool.native();
// The tool's shell ends itself as a crashing program is ended.
const std::string crash = "kill -SEGV $$";
// A setup that does everything the scenario checks but its exit code, then crashes.
const std::string setup_then_crash =
    "mkdir -p \"$HOME/.claude/hollowtree/rookery/$2\"; : > "
    "\"$HOME/.claude/hollowtree/rookery/$2/ready\"\n"
    "echo \"READY:$2\" >&2\n" +
    crash;

std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SignalEnd, TheFailureContextNamesTheSignalAfterTheCheckOwnText) {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    bodies["setup"] = setup_then_crash;
    e2e::install(bodies, e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--exact", "golden_setup"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(e2e::failed_with(run, "golden_setup",
                                 "assertion `left == right` failed: exit code mismatch for setup\n"
                                 "  left: -1\n"
                                 " right: 0\n"
                                 "command: " +
                                     tool +
                                     " setup testid\n"
                                     "exit code: -1 (killed by SIGSEGV)\n"
                                     "stderr:\n"
                                     "  READY:testid"));
}

TEST(SignalEnd, UpdateModeRecordsNothingAndFailsSayingSo) {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    bodies["setup"] = setup_then_crash;
    e2e::install(bodies, e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_setup"});
    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    EXPECT_EQ(run.err.find("updated "), std::string::npos) << run.err;
    EXPECT_TRUE(e2e::failed_with(run, "golden_setup",
                                 "nothing recorded: the tool was killed by SIGSEGV, and an end by "
                                 "a signal is never recorded as an exit code"));
    EXPECT_EQ(content(e2e::scratch_golden / "setup.exitcode"), "0\n");
}

TEST(SignalEnd, ACaseRunBeforeTheLastNamesTheSignal) {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    bodies["crash"] = crash;
    e2e::install(bodies, e2e::conforming_golden());
    e2e::write_file(e2e::scratch_golden / "cases/crash_first.case", "$ rook crash\n$ rook list\n");
    e2e::write_file(e2e::scratch_golden / "cases/crash_first.exitcode", "0\n");
    e2e::write_file(e2e::scratch_golden / "cases/crash_first.stdout", "");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--exact", "golden_crash_first"});
    EXPECT_EQ(run.exit_code, 101);
    const auto failure = e2e::find_failure(run.out, "golden_crash_first",
                                           "tests/golden/rook/cases/crash_first.case");
    ASSERT_TRUE(failure.has_value()) << run.out;
    EXPECT_EQ(failure->rest.substr(0, failure->rest.find('\n')),
              "the run on line 1 was killed by SIGSEGV, not 0");
}

}  // namespace
