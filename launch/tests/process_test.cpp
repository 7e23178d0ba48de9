// The process handle: start failures naming the program tried, the process group,
// deadlines, an id that is never signalled once it is no longer owned, and the
// contract every caller starts its programs by.
#include "launch/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using launch::options;
using launch::process;
using namespace std::chrono_literals;

std::string text(const launch::byte_buffer& b) {
    return std::string(b.text());
}

options bash(const std::string& line) {
    return {"bash", {"-c", line}, {}};
}

// What a program gave back: its exit code (none when a signal ended it) and
// both output streams whole.
struct ran {
    std::optional<int> code;
    std::string out;
    std::string err;
};

// Starts the program, collects both streams to their end and releases it.
ran run(const options& what) {
    process child = process::start(what);
    const launch::collected output = child.collect();
    const launch::exit_status status = child.release();
    return {status.code, text(output.out), text(output.err)};
}

// The state letter of a process in /proc ("Z" for one that ended and was not
// reaped), or empty when there is no such process.
std::string state_of(int id) {
    std::ifstream in("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close == std::string::npos ? "" : line.substr(close + 2, 1);
}

TEST(ProcessStart, AProgramThatCannotStartNamesThePathTriedAndTheCause) {
    const std::string self = std::string(LAUNCH_TEST_SOURCE);  // a file that is not executable
    const struct {
        std::string program;
        std::errc cause;
        std::string path;
    } cases[] = {
        {"", std::errc::no_such_file_or_directory, ""},
        {"/no/such/rook.exe", std::errc::no_such_file_or_directory, "/no/such/rook.exe"},
        {"no-such-program-on-the-path", std::errc::no_such_file_or_directory,
         "no-such-program-on-the-path"},
        {self, std::errc::permission_denied, self},
        {"/", std::errc::permission_denied, "/"},
    };
    for (const auto& c : cases) {
        try {
            process::start({c.program, {"x"}, {}});
            ADD_FAILURE() << "started " << c.program;
        } catch (const launch::start_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(c.cause)) << c.program;
            EXPECT_EQ(error.path(), c.path);
        }
    }
}

TEST(ProcessStart, ABareNameIsReportedAtThePathItWasFoundAt) {
    const std::string dir = ::testing::TempDir() + "launch_path_XXXXXX";
    std::string made = dir;
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const std::string program = made + "/broken-tool";
    std::ofstream(program) << "#!/no/such/interpreter\n";
    ::chmod(program.c_str(), 0755);
    const char* saved = std::getenv("PATH");
    const std::string saved_path = saved != nullptr ? saved : "";
    ::setenv("PATH", made.c_str(), 1);
    try {
        process::start({"broken-tool", {}, {}});
        ADD_FAILURE() << "started";
    } catch (const launch::start_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path(), program);
    }
    ::setenv("PATH", saved_path.c_str(), 1);
    std::remove(program.c_str());
    ::rmdir(made.c_str());
}

TEST(ProcessRun, StreamsExitCodeSignalAndEnvironmentChanges) {
    ::setenv("LAUNCH_REMOVED", "there", 1);
    process child = process::start(
        {"bash",
         {"-c", "printf '%s' \"${LAUNCH_REMOVED-unset},$LAUNCH_SET\"; printf e >&2; exit 7"},
         {{"LAUNCH_REMOVED", std::nullopt}, {"LAUNCH_SET", "new"}}});
    ::unsetenv("LAUNCH_REMOVED");
    const launch::collected output = child.collect();
    EXPECT_TRUE(output.complete);
    EXPECT_EQ(text(output.out), "unset,new");
    EXPECT_EQ(text(output.err), "e");
    const launch::exit_status status = child.release();
    EXPECT_EQ(status.code, 7);

    process killed = process::start(bash("kill -TERM $$"));
    killed.collect();
    const launch::exit_status by_signal = killed.release();
    EXPECT_EQ(by_signal.code, std::nullopt);
    EXPECT_EQ(by_signal.signal, SIGTERM);
}

TEST(ProcessGroup, TheProgramLeadsAGroupThatStoppingReachesWhole) {
    // The tool's background child keeps the pipes open: collecting stops at the
    // deadline, and stopping the group ends it.
    process child = process::start(bash("sleep 30 & echo $!; wait"));
    EXPECT_EQ(::getpgid(child.id()), child.id());
    const auto start = launch::clock::now();
    const launch::collected output = child.collect(start + 300ms);
    EXPECT_FALSE(output.complete);
    EXPECT_LT(launch::clock::now() - start, 5s);
    const int background = std::stoi(text(output.out));
    EXPECT_EQ(::getpgid(background), child.id());

    child.stop_group(100ms);
    const launch::exit_status status = child.release();
    EXPECT_EQ(status.signal, SIGTERM);
    for (int i = 0; i < 200 && !state_of(background).empty() && state_of(background) != "Z"; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const std::string left = state_of(background);
    EXPECT_TRUE(left.empty() || left == "Z") << "background child still " << left;
}

TEST(ProcessGroup, AGroupThatIgnoresTheRequestIsEndedAfterTheGrace) {
    process child = process::start(bash("trap '' TERM; echo ready; while :; do sleep 0.05; done"));
    std::string first;
    char c = 0;
    while (first.size() < 6 && ::read(child.out().native(), &c, 1) == 1) first += c;
    ASSERT_EQ(first, "ready\n");
    const auto start = launch::clock::now();
    child.stop_group(200ms);
    const auto took = launch::clock::now() - start;
    EXPECT_GE(took, 200ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(child.release().signal, SIGKILL);
}

TEST(ProcessEnd, AnEndedProgramKeepsItsIdUntilReleased) {
    process child = process::start(bash("exit 3"));
    child.collect();
    const auto status = child.wait(launch::clock::now() + 10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 3);
    // Not reaped: the id, and with it the group's, cannot go to another process.
    EXPECT_EQ(state_of(child.id()), "Z");
    const int id = child.id();
    EXPECT_EQ(child.release().code, 3);
    EXPECT_FALSE(child.owned());
    EXPECT_EQ(state_of(id), "");
}

TEST(ProcessEnd, WaitingStopsAtTheDeadline) {
    process child = process::start(bash("sleep 30"));
    const auto start = launch::clock::now();
    EXPECT_EQ(child.wait(start + 100ms), std::nullopt);
    EXPECT_GE(launch::clock::now() - start, 100ms);
    EXPECT_TRUE(child.owned());
}  // the handle ends the program and reaps it

TEST(ProcessEnd, AnEndCollectedByTheSystemLeavesTheHandleOwningNothing) {
    // With SIGCHLD ignored the system reaps the child itself; the handle must then
    // report the failure and never signal the id again, which may be reused.
    const auto previous = std::signal(SIGCHLD, SIG_IGN);
    process child = process::start(bash("exit 0"));
    child.collect();
    try {
        child.wait();
        ADD_FAILURE() << "waited for a child the system reaped";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_child_process);
    }
    std::signal(SIGCHLD, previous);
    EXPECT_FALSE(child.owned());
    EXPECT_EQ(child.id(), -1);
}

// ---- Collecting with input, a grace after the end and a size limit -------------------

TEST(ProcessCollect, InputIsWrittenWhileTheOutputIsRead) {
    // More than a pipe holds each way: written first, then read, both would wait.
    const std::string input(1 << 20, 'i');
    process child = process::start(bash("cat"));
    launch::collect_options how;
    how.input = input;
    how.deadline = launch::clock::now() + 30s;
    const launch::collected output = child.collect(how);
    EXPECT_EQ(output.end, launch::collect_end::complete);
    EXPECT_EQ(text(output.out), input);
    EXPECT_EQ(child.release().code, 0);
}

TEST(ProcessCollect, InputNobodyTakesIsDroppedOnceTheProgramAndItsOutputHaveEnded) {
    const std::string input(1 << 20, 'i');
    for (const std::string line : {"exit 0", "sleep 30 <&0 >/dev/null 2>&1 & exit 0"}) {
        process child = process::start(bash(line));
        launch::collect_options how;
        how.input = input;
        const auto start = launch::clock::now();
        const launch::collected output = child.collect(how);  // no deadline
        EXPECT_LT(launch::clock::now() - start, 10s) << line;
        EXPECT_EQ(output.end, launch::collect_end::complete) << line;
        EXPECT_EQ(child.wait(launch::clock::now() + 10s)->code, 0) << line;
        child.stop_group(0ms);
    }
}

TEST(ProcessCollect, OutputHeldPastTheGraceAfterTheEndNamesTheHolder) {
    process child = process::start(bash("sleep 30 & echo $!; exit 3"));
    launch::collect_options how;
    how.grace = 200ms;
    const auto start = launch::clock::now();
    const launch::collected output = child.collect(how);
    const auto took = launch::clock::now() - start;
    EXPECT_GE(took, 200ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(output.end, launch::collect_end::held_after_end);
    ASSERT_TRUE(output.ended.has_value());
    EXPECT_EQ(output.ended->code, 3);
    EXPECT_EQ(output.holders, std::vector<int>{std::stoi(text(output.out))});
    EXPECT_EQ(child.wait()->code, 3);
    EXPECT_EQ(child.others_in_group(), std::optional<bool>(true));
    child.stop_group(0ms);
    for (int i = 0; i < 200 && child.others_in_group() == std::optional<bool>(true); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(child.others_in_group(), std::optional<bool>(false));
}

TEST(ProcessCollect, AStreamPastTheSizeLimitEndsCollectingAndOneAtItDoesNot) {
    const struct {
        std::string line;
        std::size_t limit;
        launch::collect_end end;
        int stream;
        std::size_t kept;
    } cases[] = {
        {"head -c 100000 /dev/zero", 100000, launch::collect_end::complete, 0, 100000},
        {"head -c 100001 /dev/zero", 100000, launch::collect_end::too_large, 1, 100000},
        {"cat /dev/zero >&2", 5000, launch::collect_end::too_large, 2, 5000},
    };
    for (const auto& c : cases) {
        process child = process::start(bash(c.line));
        launch::collect_options how;
        how.max_bytes = c.limit;
        how.deadline = launch::clock::now() + 30s;
        const launch::collected output = child.collect(how);
        EXPECT_EQ(output.end, c.end) << c.line;
        EXPECT_EQ(output.too_large_stream, c.stream) << c.line;
        EXPECT_EQ(output.out.size() + output.err.size(), c.kept) << c.line;
        child.stop_group(0ms);
    }
}

// What every caller relies on when it starts a program: standard input at its
// end at once, both streams read whole, the arguments and the environment as
// given, no descriptor and no signal disposition of the caller's.
TEST(ProcessContract, StandardInputIsAtEndOfFileAtOnce) {
    const ran r = run(bash("cat; echo \"read $?\""));
    EXPECT_EQ(r.out, "read 0\n");
}

TEST(ProcessContract, MoreThanAPipeOfStandardErrorBeforeAnyOutputIsCapturedWhole) {
    const ran r = run(bash("head -c 1000000 /dev/zero | tr '\\0' e >&2; printf done"));
    EXPECT_EQ(r.err.size(), 1000000u);
    EXPECT_EQ(r.out, "done");
}

TEST(ProcessContract, AChangedNameReachesTheProgramOnceEvenWhenInheritedTwice) {
    // setenv never makes duplicates, but a parent process can hand them over.
    std::string first_home = "HOME=/first";
    std::string second_home = "HOME=/second";
    std::string kept = "LAUNCH_KEPT=yes";
    char* duplicated[] = {first_home.data(), kept.data(), second_home.data(), nullptr};
    char** const saved = environ;
    environ = duplicated;
    const ran r = run({"/usr/bin/env", {}, {{"HOME", "/sandbox"}}});
    environ = saved;
    EXPECT_EQ(r.out, "LAUNCH_KEPT=yes\nHOME=/sandbox\n");
}

TEST(ProcessContract, ArgumentsReachTheProgramOneByOneWithoutAShell) {
    const ran r = run({"printf", {"[%s]", "a b", "$HOME", "", "*"}, {}});
    EXPECT_EQ(r.out, "[a b][$HOME][][*]");
}

TEST(ProcessContract, TheChildInheritsNoDescriptorBeyondTheThreeStreams) {
    // Opened without close-on-exec on purpose: only the child's own clean-up can
    // keep it out.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const ran r = run(bash("ls /proc/$$/fd; true"));
    ::close(leaked);
    EXPECT_EQ(r.out, "0\n1\n2\n");
}

TEST(ProcessContract, TheChildStartsWithDefaultSignalHandlingWhateverTheSuiteDoes) {
    // A caller may ignore SIGPIPE or block signals for itself; a writer in the
    // program's pipeline must still end by SIGPIPE when its reader goes away.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigset_t old_mask;
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);
    const ran r =
        run(bash("yes | head -c 1 > /dev/null; echo \"${PIPESTATUS[0]}\"; grep -E '^Sig(Ign|Blk)' "
                 "/proc/$$/status"));
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(r.out.substr(0, 4), "141\n") << r.out;
    EXPECT_NE(r.out.find("SigBlk:\t0000000000000000\n"), std::string::npos) << r.out;
}

TEST(ProcessContract, ParallelRunsEachSeeTheEndOfTheirOwnInput) {
    // Runs started from several threads at once: an inherited write end of
    // another run's input pipe would keep `cat` waiting for ever.
    std::vector<std::future<std::string>> runs;
    for (int i = 0; i < 8; ++i) {
        runs.push_back(std::async(std::launch::async, [i] {
            return run(bash("cat; sleep 0.2; echo " + std::to_string(i))).out;
        }));
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(runs[i].get(), std::to_string(i) + "\n");
}

TEST(SignalName, TheSystemNameOrTheNumber) {
    EXPECT_EQ(launch::signal_name(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(launch::signal_name(SIGKILL), "SIGKILL");
    EXPECT_EQ(launch::signal_name(0), "signal 0");
}

}  // namespace
