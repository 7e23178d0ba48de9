// Output errors of a whole run of the suite program: a full or vanished
// standard output and an unusable log file end the program with the io-error
// message and status 101, without a crash, and leave no sandbox home behind,
// also when the error comes while scenarios are still running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_root.hpp"

// The runner's process helper can send standard output to a file or to a pipe
// whose reader has gone; it names its own programs through RUNNER_PROGRAM_DIR
// and RUNNER_PROGRAM_SUFFIX, which these tests do not use.
#define RUNNER_PROGRAM_DIR ""
#define RUNNER_PROGRAM_SUFFIX ""
#include "../../runner/tests/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using runner_test::output_target;
using runner_test::program_result;

// The words of runs and listings alike.
constexpr const char* io_error_head = "error: io error when listing tests: ";

struct output_fault {
    std::string label;
    // The command line, given the suite program and a private directory.
    std::function<std::vector<std::string>(const std::string& suite, const fs::path& dir)> command;
    output_target target;
    std::string description;
    bool uses_dev_full = false;  // skipped where /dev/full cannot be written
    // The error names the file that could not be opened, before anything runs,
    // in place of the io error.
    std::string unopened_file_head;
};

std::vector<std::string> suite_with(const std::string& suite, std::vector<std::string> args) {
    // Every scenario at once, so that the slow one is running whenever the
    // first outcome is written.
    std::vector<std::string> command{suite, "--test-threads", "9"};
    for (auto& arg : args) command.push_back(std::move(arg));
    return command;
}

std::vector<output_fault> output_faults() {
    const std::string full = "No space left on device (os error 28)";
    const std::string broken = "Broken pipe (os error 32)";
    return {
        {"StandardOutputIsFull",
         [](const std::string& suite, const fs::path&) { return suite_with(suite, {}); },
         {output_target::kind::file, "/dev/full"},
         full,
         true,
         {}},
        {"StandardOutputReaderGoneBeforeTheRun",
         [](const std::string& suite, const fs::path&) { return suite_with(suite, {}); },
         {output_target::kind::closed_pipe, ""},
         broken,
         false,
         {}},
        // The reader takes the "running 9 tests" header and leaves; the next
        // report line fails while the slow scenario is still running.
        {"StandardOutputReaderLeavesDuringTheRun",
         [](const std::string& suite, const fs::path&) {
             std::vector<std::string> command{
                 "/usr/bin/env", "bash", "-c",
                 "\"$0\" \"$@\" | head -c 17 > /dev/null; exit \"${PIPESTATUS[0]}\""};
             for (auto& arg : suite_with(suite, {})) command.push_back(std::move(arg));
             return command;
         },
         {},
         broken,
         false,
         {}},
        {"LogFileInAMissingDirectory",
         [](const std::string& suite, const fs::path& dir) {
             return suite_with(suite, {"--logfile", (dir / "missing" / "log").native()});
         },
         {},
         "No such file or directory (os error 2)",
         false,
         "error: io error when listing tests: cannot write the log file to "},
        // The log file opens; its first line, written for the first outcome,
        // fails while the slow scenario is still running.
        {"LogFileIsFull",
         [](const std::string& suite, const fs::path&) {
             return suite_with(suite, {"--logfile", "/dev/full"});
         },
         {},
         full,
         true,
         {}},
    };
}

void PrintTo(const output_fault& fault, std::ostream* os) {
    *os << fault.label;
}

class OutputFault : public ::testing::TestWithParam<output_fault> {};

TEST_P(OutputFault, EndsWithTheIoErrorMessageAndLeavesNoSandboxHome) {
    const output_fault& fault = GetParam();
    if (fault.uses_dev_full && ::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/full on this system";
    }

    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = "sleep 2\n" + tool["list"];
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;

    const program_result r = runner_test::run_program(
        fault.command(GOLDEN_ROOK_E2E_SUITE, env.dir()),
        {{"TMPDIR", env.tmp().native()}, {"ROOK_BINARY", std::nullopt}}, fault.target);

    EXPECT_EQ(r.signal, 0) << "the suite was ended by a signal";
    EXPECT_EQ(r.status, 101);
    if (fault.unopened_file_head.empty()) {
        EXPECT_EQ(r.err, io_error_head + fault.description + "\n");
    } else {
        EXPECT_EQ(r.err.rfind(fault.unopened_file_head, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(": " + fault.description + "\n"), std::string::npos) << r.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(env.tmp())) {
        left.push_back(entry.path().filename().native());
    }
    EXPECT_TRUE(left.empty()) << left.size() << " sandbox home(s) left behind, such as "
                              << (left.empty() ? "" : left.front());
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputFault, ::testing::ValuesIn(output_faults()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
