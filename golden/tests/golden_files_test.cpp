// Golden exit code parsing, golden file reads and the failure message layouts of
// the check forms.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "golden/case_file.hpp"
#include "golden/diff.hpp"
#include "golden/golden_files.hpp"
#include "golden/obsolete_goldens.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"
#include "golden/run_record.hpp"
#include "golden/run_step.hpp"
#include "golden/sandbox.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/tool_process.hpp"
#include "golden/update_mode.hpp"

namespace {

using golden::exit_code_error;
using golden::parse_exit_code;

// Runs `check` and returns the message of the failure it raised, if any.
template <class F>
std::optional<std::string> failure_of(F&& check) {
    // Only runner::test_failure is caught here. Any other exception leaves the helper and fails
    // the calling test, so it is never compared as though it were a check's message.
    try {
        check();
    } catch (const runner::test_failure& failure) {
        return failure.message();
    }
    // An empty optional means the check passed, which keeps that result apart from a failure whose
    // message is empty.
    return std::nullopt;
}

// Signs and leading zeros do not change the value: "+0" gives 0 and "007" gives 7. The two ends of
// the 32-bit range, 2147483647 and -2147483648, must still be accepted; the rejection table below
// starts one step beyond each.
TEST(ParseExitCode, AcceptsSignedDecimalsWithSurroundingWhiteSpace) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"0\n", 0},
        {" 0 ", 0},
        {"+0", 0},
        {"-1", -1},
        {"\t\r\n 42 \r\n", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"\u00a0"
         "3\u3000",
         3},  // white space beyond ASCII counts too
        {"\u2028"
         "5\u0085\v\f",
         5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_exit_code(c.text), c.value) << "text: '" << c.text << "'";
    }
}

TEST(ParseExitCode, RejectsAnythingElseNamingTheKindOfProblem) {
    // The zero-width space and the digit after it are two adjacent literals because a \x escape
    // takes as many hexadecimal digits as follow, and the 1 would otherwise become part of it.
    const struct {
        const char* text;
        const char* kind;
    } cases[] = {
        {"", "empty text"},
        {" \n\t", "empty text"},
        {"-", "invalid digit"},
        {"+", "invalid digit"},
        {"1.0", "invalid digit"},
        {"0x1", "invalid digit"},
        {"1 2", "invalid digit"},
        {"1_000", "invalid digit"},
        {"--1", "invalid digit"},
        {"+-1", "invalid digit"},
        {"\xc2\xa0", "empty text"},
        {"\xe2\x80\x8b"
         "1",
         "invalid digit"},  // zero-width space is not white space
        {"2147483648", "too large"},
        {"99999999999999999999", "too large"},
        {"-2147483649", "too small"},
    };
    for (const auto& c : cases) {
        try {
            parse_exit_code(c.text);
            // ADD_FAILURE records the failure without leaving the test, so one wrongly accepted
            // text does not hide the results of the rest.
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const exit_code_error& error) {
            // The kind is only searched for within what(), so the rest of the message may change,
            // but these phrases must stay. One past either limit has its own phrase: 2147483648 is
            // "too large", -2147483649 "too small".
            EXPECT_NE(std::string(error.what()).find(c.kind), std::string::npos)
                << "text '" << c.text << "' gave: " << error.what();
        }
    }
}

// Found by fuzzing: text that is not UTF-8 made trimming read past its end. Each
// input sits in a buffer of exactly its size so that a sanitizer build sees any
// overread.
TEST(ParseExitCode, TextThatIsNotUtf8IsAnInvalidDigitAndIsNeverReadPastItsEnd) {
    const std::vector<std::vector<char>> inputs = {
        {'\xFF', ':'}, {'\xF0'}, {'1', '\xE2', '\x80'}, {'\xC2', '1'}, {'\x80'}};
    for (const auto& input : inputs) {
        // A vector keeps no terminating zero behind its last element, unlike a string literal or
        // std::string, so reading one byte too far leaves the allocation. For the same reason the
        // text is passed below as pointer and length.
        const std::vector<char> exact(input);
        try {
            parse_exit_code({exact.data(), exact.size()});
            ADD_FAILURE() << "accepted text that is not UTF-8";
        } catch (const exit_code_error& error) {
            EXPECT_NE(std::string(error.what()).find("invalid digit"), std::string::npos)
                << error.what();
        }
    }
}

TEST(GoldenFiles, TheRecordedFilesMatchTheStandInToolsStatuses) {
    // The statuses carry meaning: a tool that exits 0 for everything fails the
    // no-target delivery and the unknown command.
    const struct {
        const char* name;
        std::int32_t code;
    } recorded[] = {
        {"setup", 0},
        {"deliver", 0},
        {"deliver_no_target", 3},
        {"list_empty", 0},
        {"session_resume_empty", 0},
        {"cleanup_session_empty", 0},
        {"stop_all", 0},
        {"stop_nonexistent", 0},
        {"unknown_cmd", 2},
    };
    // The name goes into the message because several entries expect the same status, and the two
    // numbers alone would not tell which recording is wrong.
    for (const auto& r : recorded) EXPECT_EQ(golden::golden_exit_code(r.name), r.code) << r.name;
    EXPECT_TRUE(golden::golden_stdout("list_empty").empty());
}

// Both readers must raise runner::test_failure, the only type failure_of catches. The message is
// compared whole, so it has to hold the path, the file's extension and the system's error text
// with its number.
TEST(GoldenFiles, MissingFileFailsWithTheReadFailureMessage) {
    const std::string dir = (golden::project_root() / "tests/golden/rook/").native();
    EXPECT_EQ(failure_of([] { golden::golden_exit_code("no_such_scenario"); }),
              "Failed to read " + dir +
                  "no_such_scenario.exitcode: No such file or directory (os error 2)");
    EXPECT_EQ(failure_of([] { golden::golden_stdout("no_such_scenario"); }),
              "Failed to read " + dir +
                  "no_such_scenario.stdout: No such file or directory (os error 2)");
}

// What read_home_file gives for a path of a home: the content, or the error's text.
std::string home_file_read(const std::filesystem::path& home, const std::string& path) {
    // The "content: " prefix keeps a successful read apart from an error even if a file's content
    // happened to equal an error text.
    try {
        return "content: " + golden::read_home_file(home, path);
    } catch (const golden::read_error& error) {
        return error.text;
    }
}

// Every component on the way has to be checked, not only the last: f.txt is itself a link, while
// d/linked is a linked directory before a regular file. The message ends the path at the link and
// keeps the case's spelling, so "./d//linked/f.txt" is reported as "./d//linked".
TEST(HomeFile, ALinkAnywhereOnTheWayIsRefusedAndNamedAsTheCaseWritesThePath) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "golden_home_file_XXXXXX").native();
    // mkdtemp writes the chosen name over the six X characters in place, so pattern must be a
    // writable buffer, and it holds the home's path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path home = pattern;
    fs::create_directories(home / "d/real");
    std::FILE* file = std::fopen((home / "d/real/f.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("text\n", file);
    std::fclose(file);
    // Links that stay within the home are refused as well.
    fs::create_symlink("real", home / "d/linked");
    // A relative target is resolved from the directory that holds the link, hence "real" inside d
    // but "d/real/f.txt" from the home. Both links lead to something that exists, so a refusal
    // cannot come from a broken link.
    fs::create_symlink("d/real/f.txt", home / "f.txt");
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here. A
    // reader that did not guard against this would hang the test instead of reporting "not a
    // regular file".
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string read;
    } cases[] = {
        {"d/real/f.txt", "content: text\n"},
        {"./d//real/./f.txt", "content: text\n"},
        {"f.txt", "f.txt is a symbolic link"},
        {"d/linked/f.txt", "d/linked is a symbolic link"},
        {"./d//linked/f.txt", "./d//linked is a symbolic link"},
        {"d/real/f.txt/x", "Not a directory (os error 20)"},
        {"d/none/f.txt", "No such file or directory (os error 2)"},
        {"d/real", "Is a directory (os error 21)"},
        {"fifo", "not a regular file"},
    };
    for (const auto& c : cases) EXPECT_EQ(home_file_read(home, c.path), c.read) << c.path;
    // The loop uses EXPECT rather than ASSERT, so this removal is still reached when a case fails.
    fs::remove_all(home);
}

// The first argument is printed as left and the second as right, so callers have to pass the
// actual value first. The colon and the text after "failed" appear only when a message is given.
TEST(CheckForms, EqualityMessagesPutActualLeftAndGoldenRight) {
    EXPECT_EQ(failure_of([] { runner::assert_eq(1, 0, "exit code mismatch for setup"); }),
              "assertion `left == right` failed: exit code mismatch for setup\n"
              "  left: 1\n"
              " right: 0");
    EXPECT_EQ(failure_of([] { runner::assert_eq(-1, 2, "exit code mismatch for x"); }),
              "assertion `left == right` failed: exit code mismatch for x\n"
              "  left: -1\n"
              " right: 2");
    // Bytes are shown as decimal numbers rather than text, so a carriage return (13) or a byte
    // such as 255 stays visible, and an empty sequence shows as [].
    EXPECT_EQ(failure_of([] {
                  runner::assert_eq(runner::bytes{111, 107, 10}, runner::bytes{});
              }),
              "assertion `left == right` failed\n"
              "  left: [111, 107, 10]\n"
              " right: []");
    EXPECT_EQ(failure_of([] {
                  runner::assert_eq(runner::bytes{13, 10, 255}, runner::bytes{10, 0});
              }),
              "assertion `left == right` failed\n"
              "  left: [13, 10, 255]\n"
              " right: [10, 0]");
    EXPECT_EQ(failure_of([] { runner::assert_eq(runner::bytes{1}, runner::bytes{1}); }),
              std::nullopt);
}

TEST(CheckForms, ConditionContainmentAndStepFailureLayouts) {
    EXPECT_EQ(failure_of([] { runner::assert_that(false, "home.exists()"); }),
              "assertion failed: home.exists()");
    EXPECT_EQ(failure_of([] { runner::assert_that(true, "home.exists()"); }), std::nullopt);

    const std::string err = "line one\nREADY:other\n";
    // The failure shows the prefix and the whole text searched, not the text that was wanted.
    // "READY:other" shares its start with "READY:testid", which is not enough.
    EXPECT_EQ(failure_of([&] { golden::assert_contains(err, "READY:testid", "setup got: "); }),
              "setup got: line one\nREADY:other\n");
    // The wanted text spans a line feed, so the search has to run over the whole text and not line
    // by line.
    EXPECT_EQ(failure_of([&] { golden::assert_contains(err, "one\nREADY", "never shown"); }),
              std::nullopt);
    EXPECT_NE(failure_of([&] { golden::assert_contains(err, "ready:other", "case kept: "); }),
              std::nullopt);

    EXPECT_EQ(failure_of([] { golden::step_failed("deliver failed", "it broke"); }),
              "deliver failed: it broke");
}

TEST(CheckForms, DecodedStandardErrorReplacesIllFormedBytes) {
    // The two bytes before the line feed are the start of a sequence that breaks off, and together
    // they become one replacement character, not two. The R and the line feed are kept.
    EXPECT_EQ(golden::decoded("\xff"
                              "R\xe2\x82\n"),
              "\ufffdR\ufffd\n");
}

TEST(CheckForms, FailureCarriesTheCallSitePosition) {
    // The offset of 2 leads to the step_failed call, so no line may be added or removed between
    // this one and that call.
    const unsigned line = __LINE__ + 2;
    try {
        golden::step_failed("text", "description");
        FAIL() << "no failure raised";
    } catch (const runner::test_failure& failure) {
        // The file is expected as a path from the project's root, so moving or renaming this test
        // means changing this text.
        EXPECT_EQ(std::string(failure.where().file), "golden/tests/golden_files_test.cpp");
        EXPECT_EQ(failure.where().line, line);
    }
}

TEST(ErrorDescription, NamesMessageNumberKindAndPath) {
    const std::filesystem::path path = "/nowhere/.tmpAbC123";
    // The " at PATH" part appears only when a path is passed; the second check leaves the pointer
    // out and its text ends at the closing parenthesis.
    EXPECT_EQ(golden::describe(std::make_error_code(std::errc::no_such_file_or_directory), &path),
              "No such file or directory (os error 2, not found) at /nowhere/.tmpAbC123");
    EXPECT_EQ(golden::describe(std::make_error_code(std::errc::permission_denied)),
              "Permission denied (os error 13, permission denied)");
}

}  // namespace
