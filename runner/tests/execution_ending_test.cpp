// How a runner process ends (programs/ending_program.cpp run as a child): a run
// decided while a test still runs ends at once, and SIGINT, SIGTERM and SIGHUP
// end it by that signal; the suite's exit hook runs once on every way out.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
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

std::string text(const launch::bytes& b) {
    return std::string(b.begin(), b.end());
}

launch::process start(std::vector<std::string> args) {
    launch::options what{program, std::move(args), {{"RUNNER_EXPERIMENTAL", "1"}}};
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

}  // namespace
