// However a run of the suite program ends, it ends soon after its end is
// decided and leaves no sandbox home and no tool process behind: a fail-fast
// stop or a vanished reader while tools still run, SIGINT, SIGTERM and SIGHUP,
// the tool time limit, a parent that ignores SIGCHLD, too few descriptors, too
// little memory for a tool's output.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "launch/process.hpp"
#include "sanitizer_build.hpp"
#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far beyond what any run here needs: a run that waits for a tool that never
// ends fails the test instead of holding it.
constexpr auto bound = 60s;

// A tool body prefix that notes the tool's process group in $GOLDEN_E2E_EXTRA.
const std::string note_group =
    "read -r _ _ _ _ group _ < /proc/$$/stat; echo \"$group\" >> \"$GOLDEN_E2E_EXTRA\"\n";
// A tool that never ends by itself, and starts a child that does not either.
const std::string never_ends = note_group + "sleep 1000 & sleep 1000\n";

struct finished {
    launch::exit_status status;
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration took{};
};

std::string text(const launch::byte_buffer& b) {
    return std::string(b.begin(), b.end());
}

// The scratch suite as `env` runs it in `env`'s directories, behind `prefix`
// (such as a shell that sets a limit first), with "NAME=VALUE" settings.
launch::options suite_command(const e2e::suite_env& env, const fs::path& groups,
                              const std::vector<std::string>& settings,
                              const std::vector<std::string>& args,
                              const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> words = prefix;
    for (const std::string& word :
         {std::string("env"), std::string("-u"), std::string("ROOK_BINARY"), std::string("-u"),
          std::string("CI"), "TMPDIR=" + env.tmp().native(), "E2E_LOG=" + env.log().native(),
          "GOLDEN_E2E_EXTRA=" + groups.native()}) {
        words.push_back(word);
    }
    words.insert(words.end(), settings.begin(), settings.end());
    words.push_back(GOLDEN_ROOK_E2E_SUITE);
    words.insert(words.end(), args.begin(), args.end());
    launch::options what{words.front(), {words.begin() + 1, words.end()}, {}};
    what.in = launch::stream_setting::null();
    return what;
}

finished finish(launch::process& suite, std::chrono::steady_clock::time_point start) {
    launch::collected output = suite.collect(start + bound);
    if (!output.complete) {
        suite.stop_group(100ms);
        ADD_FAILURE() << "the run did not end within " << bound.count() << " s";
    }
    finished result{suite.release(), text(output.out), text(output.err)};
    result.took = std::chrono::steady_clock::now() - start;
    return result;
}

finished run_bounded(const launch::options& what) {
    const auto start = std::chrono::steady_clock::now();
    launch::process suite = launch::process::start(what);
    return finish(suite, start);
}

std::vector<pid_t> groups_in(const fs::path& file) {
    std::vector<pid_t> groups;
    std::ifstream in(file);
    for (pid_t group; in >> group;) groups.push_back(group);
    return groups;
}

// The groups that still have a process a while after the run (those stopped
// need a moment to be gone).
std::vector<pid_t> groups_left(const fs::path& file) {
    std::vector<pid_t> left;
    for (int attempt = 0; attempt < 100; ++attempt) {
        left.clear();
        for (const pid_t group : groups_in(file)) {
            if (::kill(-group, 0) == 0 || errno != ESRCH) left.push_back(group);
        }
        if (left.empty()) break;
        std::this_thread::sleep_for(20ms);
    }
    for (const pid_t group : left) ::kill(-group, SIGKILL);
    return left;
}

std::vector<std::string> homes_left(const e2e::suite_env& env) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(env.tmp())) {
        left.push_back(entry.path().filename().native());
    }
    return left;
}

std::string joined(const std::vector<pid_t>& ids) {
    std::string text;
    for (const pid_t id : ids) text += std::to_string(id) + " ";
    return text;
}

// ---- A run decided while tools still run ----------------------------------------

struct decided_run {
    std::string label;
    std::vector<std::string> settings;
    std::vector<std::string> args;
    std::vector<std::string> prefix;
};

void PrintTo(const decided_run& c, std::ostream* os) {
    *os << c.label;
}

class DecidedRun : public ::testing::TestWithParam<decided_run> {};

TEST_P(DecidedRun, EndsAtOnceStoppingTheToolsStillRunningAndRemovingTheirHomes) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["setup"] = "exit 1";  // golden_setup fails at once
    tool["list"] = never_ends;
    tool["session-resume"] = never_ends;
    tool["cleanup-session"] = never_ends;
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";
    const decided_run& c = GetParam();

    const finished run = run_bounded(suite_command(env, groups, c.settings, c.args, c.prefix));

    EXPECT_EQ(run.status.code, 101) << run.out << run.err;
    EXPECT_LT(run.took, 15s) << "the run waited for the tools still running";
    EXPECT_EQ(homes_left(env), std::vector<std::string>{});
    EXPECT_EQ(joined(groups_left(groups)), "") << "tool process groups left running";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, DecidedRun,
    ::testing::Values(decided_run{"FailFast",
                                  {"RUNNER_EXPERIMENTAL=1"},
                                  {"-X", "experimental", "--fail-fast", "--test-threads", "9"},
                                  {}},
                      // The reader takes the first line and leaves; the next report line
                      // (golden_setup's failure) fails while the others still run.
                      decided_run{
                          "ReaderGone",
                          {},
                          {"--test-threads", "9"},
                          {"bash", "-c",
                           "\"$@\" | head -c 10 > /dev/null; exit \"${PIPESTATUS[0]}\"", "bash"}}),
    [](const auto& info) { return info.param.label; });

// ---- Signals ----------------------------------------------------------------------

class EndSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndSignal, StopsEveryToolRemovesEveryHomeAndEndsByTheSignal) {
    const int signal = GetParam();
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = never_ends;
    tool["session-resume"] = never_ends;
    tool["cleanup-session"] = never_ends;
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";

    const auto start = std::chrono::steady_clock::now();
    launch::process suite =
        launch::process::start(suite_command(env, groups, {}, {"--test-threads", "9"}));
    while (groups_in(groups).size() < 3 && std::chrono::steady_clock::now() - start < bound) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(groups_in(groups).size(), 3u) << "the three tools did not start";
    // To the suite's process alone, as a shell or a build server sends it.
    ASSERT_EQ(::kill(suite.id(), signal), 0);
    const finished run = finish(suite, std::chrono::steady_clock::now());

    EXPECT_EQ(run.status.code, std::nullopt) << run.out << run.err;
    EXPECT_EQ(run.status.signal, signal);
    EXPECT_LT(run.took, 15s);
    EXPECT_EQ(homes_left(env), std::vector<std::string>{});
    EXPECT_EQ(joined(groups_left(groups)), "") << "tool process groups left running";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// ---- The tool time limit ----------------------------------------------------------

struct hanging_tool {
    std::string label;
    std::string list_body;
    std::vector<std::string> settings;
    std::chrono::milliseconds bound;  // how long the failing run may take at most
    std::string failure;              // its first line, a process id shown as "N"
};

// The text with every "id 123" as "id N".
std::string ids_hidden(const std::string& text) {
    static const std::regex id(R"(\bid \d+\b)");
    return std::regex_replace(text, id, "id N");
}

void PrintTo(const hanging_tool& c, std::ostream* os) {
    *os << c.label;
}

class TimeLimit : public ::testing::TestWithParam<hanging_tool> {};

TEST_P(TimeLimit, EndsTheToolRunAtTheLimitNamingCommandLimitAndOutputSoFar) {
    const hanging_tool& c = GetParam();
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = note_group + "echo 'written so far'; echo 'said so far' >&2\n" + c.list_body;
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";

    const finished run =
        run_bounded(suite_command(env, groups, c.settings, {"--test-threads", "9"}));

    EXPECT_EQ(run.status.code, 101) << run.out << run.err;
    EXPECT_LT(run.took, c.bound);
    EXPECT_NE(run.out.find("test result: FAILED. 8 passed; 1 failed;"), std::string::npos)
        << run.out;
    const auto failure = e2e::find_failure(run.out, "golden_list_empty");
    ASSERT_TRUE(failure.has_value()) << run.out;
    EXPECT_EQ(ids_hidden(failure->rest.substr(0, failure->rest.find("note:"))),
              "failed to run rook.sh list: " + c.failure +
                  "\n"
                  "command: " +
                  e2e::scratch_tool.native() +
                  " list\n"
                  "stdout so far:\nwritten so far\n"
                  "stderr so far:\nsaid so far\n");
    EXPECT_EQ(homes_left(env), std::vector<std::string>{});
    EXPECT_EQ(joined(groups_left(groups)), "") << "tool process groups left running";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, TimeLimit,
    ::testing::Values(
        hanging_tool{"ToolNeverEnds",
                     "sleep 1000\n",
                     {"GOLDEN_ROOK_TIMEOUT=1.5"},
                     1500ms + 5s,
                     "time limit of 1.5 s reached while the tool was running"},
        // The tool ends; its background child keeps both pipes open past the
        // limit, which comes before the grace after the tool's end.
        hanging_tool{"BackgroundChildHoldsThePipesPastTheLimit",
                     "sleep 1000 &\nexit 0\n",
                     {"GOLDEN_ROOK_TIMEOUT=1.5", "GOLDEN_ROOK_GRACE=30"},
                     1500ms + 5s,
                     "time limit of 1.5 s reached after the tool exited with 0, but a process it "
                     "started (id N) still holds its output"},
        // Without a limit, the grace after the tool's end bounds the wait.
        hanging_tool{"BackgroundChildHoldsThePipesPastTheGrace",
                     "sleep 1000 &\nexit 4\n",
                     {"GOLDEN_ROOK_GRACE=0.5"},
                     500ms + 5s,
                     "the tool exited with 4, but a process it started (id N) still holds its "
                     "output 0.5 s after its end (GOLDEN_ROOK_GRACE)"},
        // The same for a child that left the tool's process group.
        hanging_tool{"ChildInASessionOfItsOwnHoldsThePipesPastTheGrace",
                     "setsid sleep 1000 &\nexit 0\n",
                     {"GOLDEN_ROOK_GRACE=0.5"},
                     500ms + 5s,
                     "the tool exited with 0, but a process it started (id N) still holds its "
                     "output 0.5 s after its end (GOLDEN_ROOK_GRACE)"}),
    [](const auto& info) { return info.param.label; });

TEST(Grace, UnsetItEndsTheWaitAfterThreeSeconds) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = note_group + "sleep 1000 &\nexit 0\n";
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";
    const finished run = run_bounded(suite_command(env, groups, {}, {"golden_list_empty"}));
    EXPECT_EQ(run.status.code, 101) << run.out << run.err;
    EXPECT_GE(run.took, 3s);
    EXPECT_LT(run.took, 3s + 5s);
    EXPECT_NE(run.out.find(" still holds its output 3 s after its end (GOLDEN_ROOK_GRACE)\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(joined(groups_left(groups)), "") << "tool process groups left running";
}

TEST(LimitSettings, ABadValueIsAClearErrorBeforeAnythingRuns) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const std::string seconds = " must be a positive number of seconds (such as 30 or 2.5), got '";
    const std::string bytes = " must be a positive whole number of bytes (such as 1048576), got '";
    const struct {
        std::string variable;
        std::string rule;
        std::vector<std::string> values;
    } settings[] = {
        {"GOLDEN_ROOK_TIMEOUT", seconds, {"0", "-2", "1e3", "2s", "abc"}},
        {"GOLDEN_ROOK_GRACE", seconds, {"0", "-1", "1s"}},
        {"GOLDEN_ROOK_OUTPUT_LIMIT", bytes, {"0", "-5", "1.5", "1k", "99999999999999999999"}},
    };
    for (const auto& setting : settings) {
        for (const std::string& value : setting.values) {
            const e2e::suite_env env;
            const e2e::suite_run run = env.run({setting.variable + "=" + value});
            EXPECT_EQ(run.exit_code, 101) << setting.variable << "=" << value;
            EXPECT_EQ(run.out, "") << value;
            EXPECT_EQ(run.err, "error: " + setting.variable + setting.rule + value + "'\n");
            EXPECT_TRUE(env.calls().empty()) << "the tool ran for " << value;
        }
    }
}

// ---- What the parent and the machine leave the suite ------------------------------

TEST(InheritedState, AnIgnoredChildSignalStillLetsEveryScenarioSeeItsToolsEnd) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";
    const finished run =
        run_bounded(suite_command(env, groups, {}, {}, {"env", "--ignore-signal=CHLD"}));
    EXPECT_EQ(run.status.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("test result: ok. 9 passed; 0 failed;"), std::string::npos) << run.out;
    EXPECT_EQ(homes_left(env), std::vector<std::string>{});
}

TEST(InheritedState, TooFewDescriptorsLeaveNoHomeBehind) {
    // The sanitizer runtime needs descriptors of its own: at the limit, the pipe
    // with which it probes memory cannot be made, and it reports every
    // polymorphic object it checks (the first std::system_error thrown) as having
    // an invalid vptr and stops the suite.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime reports false errors at the descriptor limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer runtime reports false errors at the descriptor limit";
#endif
#endif
    // Removals that fail for want of a descriptor are tried again at the end,
    // when the scenarios have given theirs back.
    e2e::tool_bodies tool = e2e::conforming_tool();
    for (auto& [command, body] : tool) body = "mkdir -p \"$HOME/a/b/c/d/e/f\"\n" + body;
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";
    const finished run =
        run_bounded(suite_command(env, groups, {}, {"--test-threads", "9"},
                                  {"bash", "-c", "ulimit -n 24 && exec \"$@\"", "bash"}));
    EXPECT_TRUE(run.status.code == 0 || run.status.code == 101) << run.out << run.err;
    EXPECT_EQ(homes_left(env), std::vector<std::string>{}) << run.err;
}

TEST(InheritedState, OutputTooLargeToHoldFailsThatScenarioAndTheRunGoesOn) {
    if (sanitizer_build)
        GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = note_group + "cat /dev/zero\n";
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path groups = env.dir() / "groups";
    // A size limit beyond the memory, so that the memory gives out first.
    const finished run = run_bounded(
        suite_command(env, groups, {"GOLDEN_ROOK_OUTPUT_LIMIT=8000000000"}, {"--test-threads", "2"},
                      {"bash", "-c", "ulimit -v 1000000 && exec \"$@\"", "bash"}));
    EXPECT_EQ(run.status.code, 101) << run.out << run.err;
    EXPECT_NE(run.out.find("test result: FAILED. 8 passed; 1 failed;"), std::string::npos)
        << run.out;
    const auto failure = e2e::find_failure(run.out, "golden_list_empty");
    ASSERT_TRUE(failure.has_value()) << run.out;
    EXPECT_EQ(failure->rest.substr(0, failure->rest.find('\n')),
              "failed to run rook.sh list: output too large to hold");
    EXPECT_EQ(homes_left(env), std::vector<std::string>{});
    EXPECT_EQ(joined(groups_left(groups)), "") << "tool process groups left running";
}

// ---- The size limit of each output stream -----------------------------------------

TEST(OutputLimit, AStreamPastTheLimitFailsThatScenarioAndOneAtItPasses) {
    const struct {
        std::string label;
        std::string list_body;
        std::string failure;  // none: golden_list_empty passes
    } cases[] = {
        {"endless standard output", "cat /dev/zero\n",
         "output too large to hold: its standard output passed the limit of 100000 bytes "
         "(GOLDEN_ROOK_OUTPUT_LIMIT)"},
        {"standard error one byte past the limit", "head -c 100001 /dev/zero >&2\n",
         "output too large to hold: its standard error passed the limit of 100000 bytes "
         "(GOLDEN_ROOK_OUTPUT_LIMIT)"},
        {"standard error at the limit", "head -c 99990 /dev/zero >&2\necho 'No rooks.' >&2\n", ""},
    };
    for (const auto& c : cases) {
        e2e::tool_bodies tool = e2e::conforming_tool();
        tool["list"] = note_group + c.list_body;
        e2e::install(tool, e2e::conforming_golden());
        const e2e::suite_env env;
        const fs::path groups = env.dir() / "groups";
        const finished run = run_bounded(suite_command(
            env, groups, {"GOLDEN_ROOK_OUTPUT_LIMIT=100000"}, {"--exact", "golden_list_empty"}));
        EXPECT_EQ(run.status.code, c.failure.empty() ? 0 : 101) << c.label << run.out;
        if (!c.failure.empty()) {
            const auto failure = e2e::find_failure(run.out, "golden_list_empty");
            ASSERT_TRUE(failure.has_value()) << c.label << run.out;
            EXPECT_EQ(failure->rest.substr(0, failure->rest.find('\n')),
                      "failed to run rook.sh list: " + c.failure)
                << c.label;
        }
        EXPECT_EQ(homes_left(env), std::vector<std::string>{}) << c.label;
        EXPECT_EQ(joined(groups_left(groups)), "") << c.label << ": tool process groups left";
    }
}

}  // namespace
