// The files a run writes besides its console report (the JUnit document, the log
// file, the shard status file), end to end with programs/execution_program.cpp:
// each kind of path they may be given, and a run ended by a signal
// (programs/ending_program.cpp). FIFOs, device nodes, symbolic links and end
// signals are POSIX; the paths that Windows has too are in
// report_junit_file_e2e_test.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launch/process.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using env_list = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Crosses three kinds of report file with eight kinds of path and checks, for each pair, what the
// run printed, what stands at the path afterwards and what lies beside it. Kinds and cases are
// tables of functions: a case prepares the scratch directory, the kind adds the path to the
// arguments or the environment, run_bounded starts the program under a deadline, and the case
// judges the outcome. The second test starts its program without bash, waits for a marker on
// standard error and then sends a signal. Rounds empty the scratch directory before they start,
// because they reuse the same file names.
const std::string execution_program = runner_test::program_path("execution_program");
const std::string ending_program = runner_test::program_path("ending_program");

// Far beyond what any of these runs needs: a run that blocks fails its test.
constexpr auto bound = 30s;

std::string text(const launch::byte_buffer& b) {
    return std::string(b.begin(), b.end());
}

// A missing file reads as an empty string, just like an empty one, so a check that must tell them
// apart also needs kind_of.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// `ended` is false when the deadline passed first. An empty `status` compares unequal to 0 and to
// 101, so a run without an exit code fails the status checks too.
struct ran {
    bool ended = false;
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs the program through bash, which first runs `prelude` and then becomes the
// program (keeping its process id, $$).
ran run_bounded(const std::string& program, std::vector<std::string> args, env_list env,
                const std::string& prelude = "") {
    // With -c, bash takes the word after the script as $0 and the rest as "$@". So {"--exact",
    // "passes"} becomes -c, script, program, --exact, passes, and the quoted exec hands the
    // arguments on unsplit, even if a path holds spaces. The newline ends the prelude's last
    // command before exec.
    args.insert(args.begin(), {"-c", prelude + "\nexec \"$0\" \"$@\"", program});
    // These go in front of the caller's entries, not behind them: the shard status kind sets
    // TEST_TOTAL_SHARDS, TEST_SHARD_INDEX and TEST_SHARD_STATUS_FILE itself, and its values have
    // to come after the blanks for the same names.
    env.insert(env.begin(), {{"RUNNER_TEST_THREADS", std::nullopt},
                             {"RUNNER_NOCAPTURE", std::nullopt},
                             {"TERM", std::nullopt},
                             {"XML_OUTPUT_FILE", std::nullopt},
                             {"TEST_SHARD_STATUS_FILE", std::nullopt},
                             {"TEST_TOTAL_SHARDS", std::nullopt},
                             {"TEST_SHARD_INDEX", std::nullopt},
                             {"RUNNER_TOTAL_SHARDS", std::nullopt},
                             {"RUNNER_SHARD_INDEX", std::nullopt}});
    launch::options what{"bash", std::move(args), std::move(env)};
    what.in = launch::stream_setting::null();
    launch::process child = launch::process::start(what);
    const launch::collected output = child.collect(launch::clock::now() + bound);
    ran result;
    result.ended = output.complete;
    // A run stuck on a FIFO would not end by itself, so it is killed before its exit is asked for.
    // `ended` stays false, which is how the checks tell a blocked run from a failed one.
    if (!result.ended) ::kill(child.id(), SIGKILL);
    result.status = child.release().code;
    result.out = text(output.out);
    result.err = text(output.err);
    return result;
}

// One of the files, and how a run is told its path.
struct report_kind {
    const char* name;
    // As in "error: HEADcannot DOING PATH: REASON": the log file's errors are
    // the report's output errors.
    const char* head;
    const char* doing;
    // Appends to whichever of the two lists the kind uses and leaves the other alone, so the test
    // can call it without knowing how the path travels.
    std::function<void(const std::string& path, std::vector<std::string>& args, env_list& env)>
        name_path;
    // Searched for as a substring, since a document also holds times that vary. It is empty for
    // the shard status file; an empty string is found in any text, so for that kind the checks of
    // the entry's type carry the case.
    std::string content;  // what a run of the test "passes" writes into it
};

std::vector<report_kind> report_kinds() {
    return {
        {"JUnit document", "", "write the JUnit document to",
         [](const std::string& path, std::vector<std::string>& args, env_list&) {
             args.insert(args.end(), {"--junit-file", path});
         },
         R"(<testcase classname="unit" name="passes" time=")"},
        {"log file", "io error when listing tests: ", "write the log file to",
         [](const std::string& path, std::vector<std::string>& args, env_list&) {
             args.insert(args.end(), {"--logfile", path});
         },
         "ok passes\n"},
        {"shard status file", "", "create the shard status file",
         [](const std::string& path, std::vector<std::string>&, env_list& env) {
             // The status file belongs to a sharded run, so the shard variables go with it. One
             // shard with index 0 holds the whole suite, which keeps the test "passes" in the run
             // and lets expect_ran expect the same summary as for the other kinds.
             env.insert(env.end(), {{"TEST_TOTAL_SHARDS", "1"},
                                    {"TEST_SHARD_INDEX", "0"},
                                    {"TEST_SHARD_STATUS_FILE", path}});
         },
         ""},
    };
}

bool is_root() {
    return ::geteuid() == 0;
}

// Uses lstat, so a symbolic link is reported as S_IFLNK and not as what it leads to; the link
// checks depend on that. The mask drops the permission bits: S_IFIFO | 0600 gives S_IFIFO. A path
// with nothing there gives 0, which equals none of the types compared here.
mode_t kind_of(const fs::path& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return 0;
    return entry.st_mode & S_IFMT;
}

// What a case sets up in the scratch directory before the run, and what it
// checks after it.
struct path_case {
    // More than a label: the test opens a reading end when the name contains "with a reader".
    // "FIFO without a reader" does not contain that text, so rewording either name can change what
    // the case does.
    const char* name;
    // Empty when the case can be set up here; else why it is skipped.
    std::function<std::string()> unavailable = [] { return std::string(); };
    // An ASSERT in here returns from this function alone, so the test has to ask for a fatal
    // failure after the call.
    std::function<void(const fs::path& path, const fs::path& dir)> set_up;
    // Shell commands run just before the program, with REPORT and DIR set.
    std::string prelude;
    // `read_from_fifo` is what the test's own reader took from the pipe, and is empty in cases
    // that have no reader.
    std::function<void(const ran& run, const report_kind& kind, const fs::path& path,
                       const fs::path& dir, const std::string& read_from_fifo)>
        check;
};

// Uses EXPECT throughout, so the checks that follow in a case still run and show what became of
// the path. The summary line must be on standard output whatever the report file is.
void expect_ran(const ran& run) {
    EXPECT_TRUE(run.ended) << "the run did not end";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("test result: ok. 1 passed;"), std::string::npos) << run.out;
}

std::vector<path_case> path_cases() {
    // The members are given by position, so a case that can be set up by any user still has to
    // pass a function returning an empty string to reach the members after it.
    return {
        {"FIFO without a reader: an error before any test runs", [] { return std::string(); },
         [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path&,
            const std::string&) {
             // Opening a FIFO for writing normally waits until someone opens it for reading. With
             // O_NONBLOCK the open fails at once with ENXIO, the "os error 6" expected below.
             EXPECT_TRUE(run.ended) << "the run waited for a reader";
             EXPECT_EQ(run.status, 101);
             EXPECT_EQ(run.err, "error: " + std::string(kind.head) + "cannot " +
                                    std::string(kind.doing) + " " + path.native() +
                                    ": No such device or address (os error 6)\n");
             // The console report announces the tests with "running", so its absence shows that
             // the path was tried before the first test.
             EXPECT_EQ(run.out.find("running"), std::string::npos) << run.out;
             EXPECT_EQ(kind_of(path), S_IFIFO);
         }},
        {"FIFO with a reader: written directly", [] { return std::string(); },
         [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path&,
            const std::string& read_from_fifo) {
             expect_ran(run);
             EXPECT_NE(read_from_fifo.find(kind.content), std::string::npos) << read_from_fifo;
             // Writing a temporary file and renaming it over the path would leave S_IFREG here,
             // and the reader would get nothing.
             EXPECT_EQ(kind_of(path), S_IFIFO) << "the FIFO was replaced";
         }},
        {"device: written directly, never replaced",
         [] {
             return is_root() ? std::string()
                              : std::string(
                                    "making a device node needs root (the system's "
                                    "/dev/null is not used: a faulty run would replace "
                                    "it)");
         },
         [](const fs::path& path, const fs::path&) {
             // The numbers of /dev/null.
             ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
         },
         "",
         [](const ran& run, const report_kind&, const fs::path& path, const fs::path&,
            const std::string&) {
             // What is written to this device cannot be read back, so the case checks the run and
             // the type of the node, not the content.
             expect_ran(run);
             EXPECT_EQ(kind_of(path), S_IFCHR) << "the device was replaced";
         }},
        {"own link to standard output, as /dev/stdout: written through it",
         [] { return std::string(); },
         [](const fs::path& path, const fs::path&) {
             // /proc/self is resolved by the process that opens it, so the link leads to the
             // program's own standard output. That is the stream collected in `run.out`, where the
             // content is then looked for.
             ASSERT_EQ(::symlink("/proc/self/fd/1", path.c_str()), 0);
         },
         "",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path&,
            const std::string&) {
             expect_ran(run);
             EXPECT_NE(run.out.find(kind.content), std::string::npos) << run.out;
             EXPECT_EQ(kind_of(path), S_IFLNK) << "the link was replaced";
         }},
        {"own link to a file: that file is replaced, the link stays", [] { return std::string(); },
         [](const fs::path& path, const fs::path& dir) {
             // The temporary stream is destroyed at the end of the statement, which closes the
             // file, so "earlier" is on disk before the run starts.
             std::ofstream(dir / "target") << "earlier";
             // A relative target is resolved from the folder of the link, so this means dir/target
             // whatever the working directory of the run is.
             ASSERT_EQ(::symlink("target", path.c_str()), 0);
         },
         "",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path& dir,
            const std::string&) {
             expect_ran(run);
             EXPECT_EQ(kind_of(path), S_IFLNK) << "the link was replaced";
             EXPECT_EQ(kind_of(dir / "target"), S_IFREG);
             EXPECT_NE(read(dir / "target").find(kind.content), std::string::npos);
             // The old text must be gone, which rules out appending to the target.
             EXPECT_EQ(read(dir / "target").find("earlier"), std::string::npos);
         }},
        {"own link to nothing: the file is made where it leads", [] { return std::string(); },
         [](const fs::path& path, const fs::path&) {
             ASSERT_EQ(::symlink("made_here", path.c_str()), 0);
         },
         "",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path& dir,
            const std::string&) {
             expect_ran(run);
             EXPECT_EQ(kind_of(path), S_IFLNK) << "the link was replaced";
             EXPECT_EQ(kind_of(dir / "made_here"), S_IFREG);
             EXPECT_NE(read(dir / "made_here").find(kind.content), std::string::npos);
         }},
        {"another user's link: never followed, replaced",
         [] {
             return is_root() ? std::string()
                              : std::string("giving a link to another user needs root");
         },
         [](const fs::path& path, const fs::path& dir) {
             std::ofstream(dir / "victim") << "not ours";
             ASSERT_EQ(::symlink("victim", path.c_str()), 0);
             // lchown changes the owner of the link itself; chown would follow it and give away
             // the victim file instead. The case runs as root, so the link then belongs to someone
             // other than the user of the run.
             ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
         },
         "",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path& dir,
            const std::string&) {
             expect_ran(run);
             EXPECT_EQ(read(dir / "victim"), "not ours");
             // The opposite of the cases with an own link: here the link must have given way to a
             // regular file.
             EXPECT_EQ(kind_of(path), S_IFREG);
             EXPECT_NE(read(path).find(kind.content), std::string::npos);
         }},
        {"link planted at a temporary name another user can predict: not followed",
         [] { return std::string(); },
         [](const fs::path&, const fs::path& dir) { std::ofstream(dir / "victim") << "not ours"; },
         R"(ln -s "$DIR/victim" "$REPORT.$$.tmp")",
         [](const ran& run, const report_kind& kind, const fs::path& path, const fs::path& dir,
            const std::string&) {
             expect_ran(run);
             // The prelude made report.PID.tmp a link to this file. exec keeps the process id, so
             // PID is the program's own, and a run that opened that name and followed the link
             // would have changed the text.
             EXPECT_EQ(read(dir / "victim"), "not ours");
             EXPECT_EQ(kind_of(path), S_IFREG);
             EXPECT_NE(read(path).find(kind.content), std::string::npos);
         }},
    };
}

class ReportFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("report_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left. remove_all deletes links
        // themselves, not what they lead to.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(ReportFiles, EachKindOfPathIsWrittenWithoutHarmingWhatIsNotTheRunsOwn) {
    for (const report_kind& kind : report_kinds()) {
        for (const path_case& c : path_cases()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            // Skips this one pair and goes on; GTEST_SKIP would end the whole test with the pairs
            // still to come.
            const std::string skipped = c.unavailable();
            if (!skipped.empty()) {
                std::cout << "[ SKIPPED  ] " << kind.name << ", " << c.name << ": " << skipped
                          << "\n";
                continue;
            }
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            const fs::path path = dir_ / "report";
            c.set_up(path, dir_);
            if (::testing::Test::HasFatalFailure()) return;
            // A reader that is there before the run and takes what the pipe holds
            // after it (a run of one test writes less than a pipe holds).
            int reader = -1;
            if (kind_of(path) == S_IFIFO &&
                std::string(c.name).find("with a reader") != std::string::npos) {
                // O_NONBLOCK lets the open succeed before there is a writer and keeps the later
                // reads from waiting. O_CLOEXEC keeps the reading end out of the child, which
                // would otherwise hold a reader of its own.
                reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
            }
            std::vector<std::string> args{"--exact", "passes"};
            env_list env{{"REPORT", path.native()}, {"DIR", dir_.native()}};
            kind.name_path(path.native(), args, env);
            const ran run = run_bounded(execution_program, args, env, c.prelude);
            std::string from_fifo;
            if (reader >= 0) {
                char buffer[4096];
                // Stops at 0, when no writer is left and the pipe is empty, and also at -1, when a
                // read would have to wait.
                for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
                    from_fifo.append(buffer, static_cast<std::size_t>(n));
                }
                ::close(reader);
            }
            c.check(run, kind, path, dir_, from_fifo);
            // No temporary file is left beside the path (one planted link aside).
            for (const auto& entry : fs::directory_iterator(dir_)) {
                const std::string name = entry.path().filename().native();
                // rfind with position 0 tests for a prefix. "report" itself has no dot after it
                // and passes; ".report.x" fails, and so does "report.12.tmp" unless it is a link,
                // as the planted one is.
                EXPECT_FALSE(name.rfind(".report.", 0) == 0 ||
                             (name.rfind("report.", 0) == 0 && !entry.is_symlink()))
                    << "left behind: " << name;
            }
        }
    }
}

// Reads standard error until `marker` has come.
bool read_until(launch::process& child, const std::string& marker) {
    std::string seen;
    char c = 0;
    // Takes one byte at a time so that nothing after the marker is consumed; the rest stays in the
    // pipe for collect. End of file or a read error ends the loop, and the result is then false.
    while (seen.find(marker) == std::string::npos && ::read(child.err().native(), &c, 1) == 1) {
        seen += c;
    }
    return seen.find(marker) != std::string::npos;
}

// An end signal puts the report files in place (what they hold is the ending
// tests' own concern) and leaves no temporary file beside them.
TEST_F(ReportFiles, ARunEndedBySignalPutsItsFilesInPlaceAndLeavesNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "report.xml") << "earlier document";
        launch::options what{
            ending_program,
            {"--junit-file", (dir_ / "report.xml").native(), "--logfile",
             (dir_ / "run.log").native(), "--test-threads", "2", "blocks", "passes"},
            {}};
        what.in = launch::stream_setting::null();
        launch::process child = launch::process::start(what);
        // The signal must find the run inside a test. Sent right after the start, it could arrive
        // before the program has set anything up.
        ASSERT_TRUE(read_until(child, "blocking\n"));
        ASSERT_EQ(::kill(child.id(), signal), 0);
        const launch::collected output = child.collect(launch::clock::now() + bound);
        ASSERT_TRUE(output.complete) << "the signal did not end the run";
        // The process must die of the signal itself, so that its parent sees that, and not exit
        // with a code.
        EXPECT_EQ(child.release().signal, signal);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            left.push_back(entry.path().filename().native());
        }
        // Directory order is unspecified, so the names are sorted before the exact comparison, in
        // which one extra file fails the test.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"report.xml", "run.log"}));
        // Shows that the earlier document was replaced: the text put there before the run does not
        // contain these words.
        EXPECT_NE(read(dir_ / "report.xml").find("interrupted by"), std::string::npos);
    }
}

}  // namespace
