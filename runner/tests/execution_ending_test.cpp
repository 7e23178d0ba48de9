// How a runner process ends (programs/ending_program.cpp run as a child): a run
// decided while a test still runs ends at once, and SIGINT, SIGTERM and SIGHUP
// end it by that signal; the suite's exit hook runs once on every way out.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launch/process.hpp"
#include "run_program.hpp"

namespace {

using namespace std::chrono_literals;

const std::string program = runner_test::program_path("ending_program");
// Far beyond what any of these runs needs, so that a run that waits for the
// blocked test fails the test instead of holding it.
constexpr auto bound = 30s;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string text(const launch::byte_buffer& b) {
    return std::string(b.begin(), b.end());
}

launch::process start(std::vector<std::string> args,
                      const decltype(launch::options::env)& env = {}) {
    launch::options what{program, std::move(args), {{"RUNNER_EXPERIMENTAL", "1"}}};
    what.env.insert(what.env.end(), env.begin(), env.end());
    what.in = launch::stream_setting::null();
    return launch::process::start(what);
}

// Reads standard error until `marker` has come, and returns what was read.
std::string read_until(launch::process& child, const std::string& marker) {
    std::string seen;
    char c = 0;
    while (seen.find(marker) == std::string::npos && ::read(child.err().native(), &c, 1) == 1) {
        seen += c;
    }
    return seen;
}

// A folder of the test's own, removed with what it holds.
class scratch_dir {
  public:
    scratch_dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ending_XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~scratch_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).native(); }

  private:
    std::filesystem::path path_;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProcessEnding, AFailFastStopEndsAtOnceWithoutWaitingForTheBlockedTest) {
    launch::process child = start({"-X", "experimental", "--fail-fast", "--test-threads", "2",
                                   "blocks", "gives_up_while_blocked"});
    ASSERT_NE(read_until(child, "blocking\n").find("blocking\n"), std::string::npos);
    const launch::collected output = child.collect(launch::clock::now() + bound);
    ASSERT_TRUE(output.complete) << "the run waited for the blocked test";
    const launch::exit_status status = child.release();
    EXPECT_EQ(status.code, 101);
    const std::string out = text(output.out);
    EXPECT_NE(out.find("test gives_up_while_blocked ... FAILED\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("test blocks ..."), std::string::npos) << out;
    EXPECT_NE(out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos) << out;
    EXPECT_EQ(count(text(output.err), "exit hook ran\n"), 1u);
}

TEST(ProcessEnding, AnEndSignalRunsTheExitHookAndEndsTheProcessByThatSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        launch::process child = start({"--test-threads", "2", "blocks", "passes"});
        ASSERT_NE(read_until(child, "blocking\n").find("blocking\n"), std::string::npos);
        ASSERT_EQ(::kill(child.id(), signal), 0);
        const launch::collected output = child.collect(launch::clock::now() + bound);
        ASSERT_TRUE(output.complete) << "signal " << signal << " did not end the run";
        const launch::exit_status status = child.release();
        EXPECT_EQ(status.code, std::nullopt) << signal;
        EXPECT_EQ(status.signal, signal);
        EXPECT_EQ(count(text(output.err), "exit hook ran\n"), 1u) << signal;
    }
}

TEST(ProcessEnding, ASignalIgnoredWhenTheProcessStartedStaysIgnored) {
    // As `nohup` leaves SIGHUP: the run must not end by it.
    launch::options what{
        "bash", {"-c", "trap '' HUP; exec \"$0\" --test-threads 2 blocks passes", program}, {}};
    what.in = launch::stream_setting::null();
    launch::process child = launch::process::start(what);
    ASSERT_NE(read_until(child, "blocking\n").find("blocking\n"), std::string::npos);
    ASSERT_EQ(::kill(child.id(), SIGHUP), 0);
    const launch::collected output = child.collect(launch::clock::now() + 300ms);
    EXPECT_FALSE(output.complete) << text(output.err);
    ASSERT_EQ(::kill(child.id(), SIGTERM), 0);
    EXPECT_EQ(child.release().signal, SIGTERM);
}

TEST(ProcessEnding, EveryOtherEndRunsTheExitHookOnce) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"passes"}, 0},
        {{"fails"}, 101},
        {{"--list"}, 0},
        {{"--no-such-option"}, 101},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const runner_test::program_result r = runner_test::run_program(args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(count(r.err, "exit hook ran\n"), 1u) << c.args[0] << ": " << r.err;
    }
}

// The premature-exit marker is there while the run goes on and gone after any
// end the run comes to by itself, whatever its status; a signal leaves it.
TEST(ProcessEnding, ThePrematureExitFileIsRemovedByEveryEndButASignal) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"passes"}, 0},
        {{"fails"}, 101},
        {{"--list"}, 0},
        {{"--help"}, 0},
        {{"--no-such-option"}, 101},
        {{"--logfile", "/no/such/dir/log", "passes"}, 101},
    };
    const scratch_dir dir;
    const std::string marker = dir.file("premature_exit");
    for (const auto& c : cases) {
        std::vector<std::string> args{program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Left by an earlier run, as a run that died would leave it.
        std::ofstream(marker).close();
        const runner_test::program_result r =
            runner_test::run_program(args, {{"TEST_PREMATURE_EXIT_FILE", marker}});
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(marker)) << c.args[0];
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        launch::process child = start({"--test-threads", "2", "blocks", "passes"},
                                      {{"TEST_PREMATURE_EXIT_FILE", marker}});
        ASSERT_NE(read_until(child, "blocking\n").find("blocking\n"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(marker)) << "not made when the run started";
        ASSERT_EQ(::kill(child.id(), signal), 0);
        const launch::collected output = child.collect(launch::clock::now() + bound);
        ASSERT_TRUE(output.complete) << signal;
        EXPECT_EQ(child.release().signal, signal);
        EXPECT_TRUE(std::filesystem::exists(marker)) << signal;
        std::filesystem::remove(marker);
    }
}

// A warning is on standard error as ever, and also appended to the warnings
// file, one a line, after what the file held; the deprecated --logfile's warning
// too, which stays on standard output.
TEST(ProcessEnding, WarningsAreAlsoAppendedToTheWarningsFileOneALine) {
    const scratch_dir dir;
    const std::string warnings = dir.file("warnings");
    {
        std::ofstream earlier(warnings, std::ios::binary);
        earlier << "earlier\n";
    }
    const runner_test::program_result r =
        runner_test::run_program({program, "--logfile", dir.file("log"), "warns"},
                                 {{"TEST_WARNINGS_OUTPUT_FILE", warnings}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: a test's warning\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.starts_with("warning: `--logfile` is deprecated")) << r.out;
    EXPECT_EQ(file_text(warnings),
              "earlier\n"
              "warning: `--logfile` is deprecated\n"
              "warning: a test's warning\n");
}

// An end signal still puts the report files in place: the test that ended with
// its outcome, each test still running as failed by that signal.
TEST(ProcessEnding, AnEndSignalWritesTheReportFilesWithTheInterruptedTestsAsFailures) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scratch_dir dir;
        const std::string log = dir.file("log");
        const std::string junit = dir.file("junit.xml");
        // Two threads: "passes" ends, and only then does "hangs" start.
        launch::process child = start({"--test-threads", "2", "--logfile", log, "--junit-file",
                                       junit, "blocks", "passes", "hangs"});
        const std::string said = read_until(child, "hanging\n");
        ASSERT_NE(said.find("hanging\n"), std::string::npos) << said;
        ASSERT_EQ(::kill(child.id(), c.signal), 0);
        const launch::collected output = child.collect(launch::clock::now() + bound);
        ASSERT_TRUE(output.complete);
        EXPECT_EQ(child.release().signal, c.signal);
        EXPECT_EQ(count(text(output.err), "exit hook ran\n"), 1u);

        const std::string interrupted = std::string("interrupted by ") + c.name;
        const std::string log_lines = file_text(log);
        EXPECT_NE(log_lines.find("ok passes\n"), std::string::npos) << log_lines;
        EXPECT_NE(log_lines.find("failed: " + interrupted + " blocks\n"), std::string::npos)
            << log_lines;
        EXPECT_NE(log_lines.find("failed: " + interrupted + " hangs\n"), std::string::npos)
            << log_lines;

        const std::string document = file_text(junit);
        EXPECT_NE(document.find("name=\"passes\""), std::string::npos) << document;
        EXPECT_EQ(count(document, "<failure message=\"" + interrupted + "\""), 2u) << document;
        EXPECT_NE(document.find("</testsuites>"), std::string::npos) << "not finished:\n"
                                                                     << document;
        // Nothing but the two files: no temporary file is left beside them.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(log).parent_path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 2u);
    }
}

}  // namespace
