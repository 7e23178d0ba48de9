// The stand-in tool beyond what the golden scenarios look at: its state under
// $HOME/.claude/hollowtree, and ids that must never reach outside the rookery.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "golden_rook.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built tool as a child process with HOME set to a sandbox directory, then checks its
// exit status, its two output streams and the files it leaves under .claude/hollowtree. The
// fixture owns that sandbox, so state carries over from one rook() call to the next within a test,
// while googletest builds a new fixture, and so a new home, for each test. Tests arrange state
// through the tool itself or by planting files directly, then run one more command and look at
// what changed. Commands that need a different HOME are built by hand instead of through rook().
class RookTool : public ::testing::Test {
  protected:
    // Starts the binary directly when there is no input, otherwise through a bash pipeline. The
    // pipeline's status is that of its last command, so exit_code() is the tool's in both cases.
    // With args {"deliver", "a", "sender"} and input "first\n" the line is printf %s, the quoted
    // input, a pipe, then the binary and its three words. printf %s adds no newline and leaves
    // percent signs and backslashes in the input alone, so the tool reads exactly those bytes.
    golden::program_result rook(std::initializer_list<std::string> args,
                                const std::string& input = "") const {
        if (input.empty()) {
            golden::program_command command(golden::rook_binary().native());
            for (const auto& a : args) command.arg(a);
            return with_home(command).run();
        }
        // Standard input of a run is always empty; a message comes through a pipe.
        std::string line = "printf %s " + golden::shell_word(input) + " | " +
                           golden::shell_word(golden::rook_binary().native());
        // Each argument goes through shell_word because ids in these tests hold newlines, control
        // bytes or nothing at all, which bash would otherwise split, drop or interpret.
        for (const auto& a : args) line += " " + golden::shell_word(a);
        return with_home(golden::program_command("bash").arg("-c").arg(line)).run();
    }

    // Works on its own copy of the command and hands that back, so it can wrap either form that
    // rook() builds.
    golden::program_command with_home(golden::program_command command) const {
        command.env("HOME", home_.path().native());
        return command;
    }

    fs::path hollowtree() const { return home_.path() / ".claude/hollowtree"; }

    static std::string text(const launch::byte_buffer& b) { return std::string(b.text()); }
    // A file that cannot be opened reads as an empty string, so a comparison with expected
    // contents also fails when the file is missing.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    golden::sandbox home_ = golden::sandbox::create_in(fs::temp_directory_path());
};

TEST_F(RookTool, SetupDeliverListAndStopKeepTheirStateInTheRookery) {
    // Set up b before a, so that the later listing "a\nb\n" shows name order and not creation
    // order.
    EXPECT_EQ(rook({"setup", "b"}).exit_code(), 0);
    EXPECT_EQ(rook({"setup", "a"}).exit_code(), 0);
    EXPECT_TRUE(fs::exists(hollowtree() / "rookery/a/ready"));

    const golden::program_result sent = rook({"deliver", "a", "sender"}, "first\n");
    EXPECT_EQ(sent.exit_code(), 0);
    EXPECT_EQ(text(sent.err), "SENT:a\n");
    // This message has no final newline, yet the inbox must end in one: the tool completes an
    // unfinished last line, and it adds no second newline after "first\n". Without that, the next
    // "from" header would join the message before it.
    rook({"deliver", "a", "other"}, "second");
    EXPECT_EQ(read(hollowtree() / "rookery/a/inbox"), "from sender\nfirst\nfrom other\nsecond\n");

    const golden::program_result listed = rook({"list"});
    EXPECT_EQ(text(listed.out), "a\nb\n");
    EXPECT_EQ(text(listed.err), "");

    const golden::program_result stopped = rook({"stop", "a"});
    EXPECT_EQ(text(stopped.err), "STOPPED:a\n");
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/a"));

    // Only b is left after a was stopped, so one line for b comes before the closing line for all.
    const golden::program_result all = rook({"stop", "--all"});
    EXPECT_EQ(text(all.err), "STOPPED:b\nSTOPPED:all\n");
    EXPECT_TRUE(fs::is_empty(hollowtree() / "rookery"));
    EXPECT_EQ(text(rook({"list"}).err), "No rooks.\n");
}

TEST_F(RookTool, SessionCommandsResumeSetUpIdsAndEmptyTheSessionState) {
    EXPECT_EQ(text(rook({"session-resume"}).err), "Nothing to resume.\n");
    rook({"setup", "x"});
    EXPECT_EQ(text(rook({"session-resume"}).err), "RESUMED:x\n");
    EXPECT_EQ(read(hollowtree() / "status/x"), "resumed\n");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next command runs.
    std::ofstream(hollowtree() / "pulses/beat") << "1";

    const golden::program_result cleaned = rook({"cleanup-session"});
    EXPECT_EQ(cleaned.exit_code(), 0);
    // Two files are counted: status/x, written by the resume above, and pulses/beat. The perch of
    // x is not session state and has to survive, as the last check shows.
    EXPECT_EQ(text(cleaned.err), "CLEANED:2\n");
    EXPECT_TRUE(fs::is_empty(hollowtree() / "status"));
    EXPECT_TRUE(fs::is_empty(hollowtree() / "pulses"));
    EXPECT_TRUE(fs::exists(hollowtree() / "rookery/x/ready"));
}

TEST_F(RookTool, IdsThatWouldReachOutsideTheRookeryOrBreakALineAreRefused) {
    std::ofstream(home_.path() / "keep") << "keep";
    for (const std::string id : {"", ".", "..", "../..", "a/b", "/tmp", "c\nd", "x\nSENT:x",
                                 "tab\there", "cr\r", "del\x7f", "\x1b[31m", "\x01"}) {
        // All four runs finish before the loop body starts. They try the id as the perch and as
        // the sender. No x has been set up, so a status of 2 and not 3 for the delivery to x also
        // shows that ids are checked before the perch is looked up.
        for (const auto& run : {rook({"setup", id}), rook({"stop", id}),
                                rook({"deliver", "x", id}, "m"), rook({"deliver", id, "x"}, "m")}) {
            EXPECT_EQ(run.exit_code(), 2) << "id '" << id << "'";
            EXPECT_NE(text(run.err).find("invalid id"), std::string::npos) << text(run.err);
        }
    }
    EXPECT_TRUE(fs::exists(home_.path() / "keep"));
    // Stopping "." or ".." as a plain path would have removed this directory or its parent.
    EXPECT_TRUE(fs::exists(hollowtree() / "rookery"));
    // Setting up "a/b" as a plain path would have left this directory behind.
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/a"));
}

TEST_F(RookTool, ControlBytesInAnErrorAreShownEscapedSoThatNoMarkerCanBeForged) {
    const struct {
        std::initializer_list<std::string> args;
        std::string first_line;
    } cases[] = {
        {{"setup", "x\nSENT:recvr"}, "rook: invalid id 'x\\x0aSENT:recvr' (ids are"},
        {{"deliver", "b", "mallory\nfrom admin"}, "rook: invalid id 'mallory\\x0afrom admin' (ids"},
        {{"x\nREADY:x\x7f"}, "rook: unknown command 'x\\x0aREADY:x\\x7f'"},
    };
    // With b set up, the delivery below can fail only because of its sender, not for want of a
    // perch.
    rook({"setup", "b"});
    for (const auto& c : cases) {
        const golden::program_result r = rook(c.args, "forged\n");
        const std::string err = text(r.err);
        EXPECT_EQ(r.exit_code(), 2) << err;
        // rfind with position 0 tests for a prefix: it can match only at the start, so 0 means
        // that err begins with the text.
        EXPECT_EQ(err.rfind(c.first_line, 0), 0u) << err;
        // A newline echoed raw from the argument would put SENT: at the start of a line, where a
        // reader of the stream takes it for the tool's own marker.
        EXPECT_EQ(err.find("\nSENT:"), std::string::npos) << err;
        EXPECT_EQ(err.find("\nREADY:"), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/b/inbox"));
    EXPECT_EQ(text(rook({"list"}).out), "b\n");
}

TEST_F(RookTool, WrongCommandLinesExitTwoWithTheUsageText) {
    for (const auto& run : {rook({}), rook({"foobar"}), rook({"setup"}), rook({"list", "extra"}),
                            rook({"deliver", "a"})}) {
        EXPECT_EQ(run.exit_code(), 2);
        // The newline before Usage requires a line ahead of the usage text, so the error itself
        // comes first.
        EXPECT_NE(text(run.err).find("\nUsage: rook"), std::string::npos) << text(run.err);
    }
    EXPECT_EQ(text(rook({"foobar"}).err).rfind("rook: unknown command 'foobar'\nUsage:", 0), 0u);
}

TEST_F(RookTool, DeliveryToAnIdNeverSetUpIsRefusedWithStatusThree) {
    const golden::program_result r = rook({"deliver", "ghost", "from"}, "msg\n");
    // Status 3 keeps a well-formed but unknown id apart from a malformed command line, which gives
    // 2.
    EXPECT_EQ(r.exit_code(), 3);
    EXPECT_EQ(text(r.err), "NO_PERCH:ghost\n");
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/ghost"));
}

TEST_F(RookTool, WithoutAHomeStateCommandsFailWithStatusOneAndOthersAsUsual) {
    // Builds its command without with_home, which would put the sandbox path back into HOME.
    const auto without_home = [](std::initializer_list<std::string> args) {
        golden::program_command command(golden::rook_binary().native());
        for (const auto& a : args) command.arg(a);
        return command.env("HOME", "").run();
    };
    const golden::program_result list = without_home({"list"});
    EXPECT_EQ(list.exit_code(), 1);
    EXPECT_EQ(text(list.err), "rook: HOME is not set\n");
    const golden::program_result unknown = without_home({"foobar"});
    EXPECT_EQ(unknown.exit_code(), 2);
    EXPECT_EQ(text(unknown.err).rfind("rook: unknown command 'foobar'\nUsage:", 0), 0u);
    // The bad id is reported with 2 and not 1, so arguments are checked before the home is needed.
    EXPECT_EQ(without_home({"setup", ".."}).exit_code(), 2);
    EXPECT_EQ(without_home({"help"}).exit_code(), 0);
}

TEST_F(RookTool, AStateThatCannotBeReadOrWrittenGivesStatusOne) {
    // A home that is a file: nothing below it can be read or made.
    const fs::path file_home = home_.path() / "file";
    std::ofstream(file_home) << "not a directory";
    // A path below a regular file fails for root too, which permission bits would not ensure.
    for (const char* command : {"list", "session-resume", "cleanup-session"}) {
        const golden::program_result r = golden::program_command(golden::rook_binary().native())
                                             .arg(command)
                                             .env("HOME", file_home.native())
                                             .run();
        EXPECT_EQ(r.exit_code(), 1) << command;
        EXPECT_EQ(text(r.err).rfind("rook: ", 0), 0u) << command << ": " << text(r.err);
    }
    // Standard output that cannot be written.
    rook({"setup", "a"});
    // Opening /dev/full succeeds and only writing to it fails, so the tool has to check the result
    // of its output. The perch set up above gives the listing something to write.
    const std::string line =
        golden::shell_word(golden::rook_binary().native()) + " list >/dev/full";
    const golden::program_result full =
        with_home(golden::program_command("bash").arg("-c").arg(line)).run();
    EXPECT_EQ(full.exit_code(), 1);
    EXPECT_EQ(text(full.err), "rook: cannot write standard output\n");
}

// A FIFO in place of a state file: the tool neither waits for a reader nor
// writes into it. With a reader waiting, an open that blocks would succeed and
// the write would go through, so the command must check the file's type.
TEST_F(RookTool, AStateFileThatIsNotARegularFileFailsWithStatusOneAtOnce) {
    const struct {
        const char* file;
        std::initializer_list<std::string> args;
        bool reader;
    } cases[] = {
        {"rookery/x/ready", {"setup", "x"}, true},
        {"rookery/x/ready", {"setup", "x"}, false},
        {"rookery/x/inbox", {"deliver", "x", "me"}, true},
        {"rookery/x/inbox", {"deliver", "x", "me"}, false},
        {"status/x", {"session-resume"}, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(hollowtree());
        // Delivery and resuming need an id that is already set up, or they would end before they
        // touch the FIFO. The setup cases create theirs in the run under test.
        if (c.args.begin()[0] != "setup") rook({"setup", "x"});
        const fs::path fifo = hollowtree() / c.file;
        // Removing a file that does not exist is no error, so this serves whether or not the setup
        // above made one.
        fs::remove(fifo);
        fs::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
        // O_NONBLOCK lets the read end open at once although nobody is writing. O_CLOEXEC keeps
        // the descriptor out of the tool, which would otherwise hold a reader itself.
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(reader >= 0, c.reader) << fifo;

        const golden::program_result r = rook(c.args, "message\n");
        EXPECT_EQ(r.exit_code(), 1) << c.file << ": " << text(r.err);
        EXPECT_EQ(text(r.err).rfind("rook: ", 0), 0u) << c.file << ": " << text(r.err);
        if (reader >= 0) {
            char byte = 0;
            // With no writer left, an empty FIFO reads as end of file, 0. A byte from the tool
            // would give 1.
            EXPECT_EQ(::read(reader, &byte, 1), 0) << c.file << ": the tool wrote into the FIFO";
            ::close(reader);
        }
    }
}

// Links planted in the state, each pointing outside it: no command may read,
// write or remove anything through them.
TEST_F(RookTool, LinksInsideTheStateAreNeverFollowed) {
    const fs::path outside = home_.path() / "outside";
    // Rebuilt for each case, so damage done by one cannot hide or cause a failure in the next.
    const auto plant_outside = [&] {
        fs::remove_all(outside);
        fs::create_directories(outside / "victim");
        std::ofstream(outside / "precious") << "precious";
        std::ofstream(outside / "victim/ready") << "ready\n";
    };
    // remove_all on a link removes the link and not its target, so clearing the place first leaves
    // the outside tree alone.
    const auto link = [&](const std::string& in_state, const fs::path& target) {
        const fs::path at = hollowtree() / in_state;
        fs::remove_all(at);
        fs::create_directories(at.parent_path());
        fs::create_symlink(target, at);
    };
    const struct {
        const char* what;
        // Held as a function because it must run after the loop has wiped the state, not while the
        // table is built.
        std::function<void()> plant;
        std::initializer_list<std::string> args;
        int status;
    } cases[] = {
        {"status is a link", [&] { link("status", outside); }, {"cleanup-session"}, 1},
        {"pulses is a link", [&] { link("pulses", outside / "victim"); }, {"cleanup-session"}, 1},
        {"rookery is a link", [&] { link("rookery", outside); }, {"stop", "--all"}, 1},
        {"rookery is a link", [&] { link("rookery", outside); }, {"list"}, 1},
        {"rookery is a link", [&] { link("rookery", outside); }, {"stop", "victim"}, 1},
        {"ready is a link",
         [&] { link("rookery/x/ready", outside / "precious"); },
         {"setup", "x"},
         1},
        {"inbox is a link",
         [&] {
             // The perch must be real for the delivery to get as far as the inbox; otherwise it
             // would end with 3.
             rook({"setup", "x"});
             link("rookery/x/inbox", outside / "precious");
         },
         {"deliver", "x", "me"},
         1},
        {"a status file is a link",
         [&] {
             // Resuming writes a status only for ids that are set up, so x must exist before its
             // status file is replaced.
             rook({"setup", "x"});
             link("status/x", outside / "precious");
         },
         {"session-resume"},
         1},
        {"a perch is a link",
         [&] { link("rookery/victim", outside / "victim"); },
         {"setup", "victim"},
         1},
        {"a perch is a link",
         [&] { link("rookery/victim", outside / "victim"); },
         {"deliver", "victim", "me"},
         3},
        // Removing a perch that is a link takes the link away, nothing more.
        {"a perch is a link",
         [&] { link("rookery/victim", outside / "victim"); },
         {"stop", "victim"},
         0},
    };
    for (const auto& c : cases) {
        fs::remove_all(hollowtree());
        fs::create_directories(hollowtree());
        plant_outside();
        c.plant();
        const golden::program_result r = rook(c.args, "evil\n");
        EXPECT_EQ(r.exit_code(), c.status) << c.what << ": " << text(r.err);
        EXPECT_EQ(read(outside / "precious"), "precious") << c.what;
        EXPECT_EQ(read(outside / "victim/ready"), "ready\n") << c.what;
        // The two entries are victim and precious, and victim holds only ready. The counts catch
        // files added or removed, which the content checks above would miss.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 2) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(outside / "victim"), {}), 1) << c.what;
    }
}

}  // namespace
