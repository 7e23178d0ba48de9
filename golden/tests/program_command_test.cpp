// The tool command: paths, ROOK_BINARY, the sandbox environment, the shell
// pipeline rule, and what a run gives back (the contract of starting a program
// is the process handle's, tested in launch/tests/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "environment_guard.hpp"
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

using golden::program_command;
using golden::program_result;

// Builds the string from the buffer's whole range, so zero bytes in a program's output survive and
// take part in the comparison.
std::string text(const launch::byte_buffer& b) {
    return std::string(b.begin(), b.end());
}

// Walks the changes in order and lets a later entry overwrite an earlier one, so the last value
// set for a name wins. A name that was never set gives the same empty string as one set to
// nothing.
std::string env_value(const program_command& command, const std::string& name) {
    std::string value;
    for (const auto& [n, v] : command.env_changes()) {
        if (n == name) value = v;
    }
    return value;
}

// Hands the line to bash as a single argument after -c and adds no environment changes, so quoting
// inside the line is up to the caller.
program_result bash(const std::string& line) {
    return program_command("bash").arg("-c").arg(line).run();
}

TEST(Paths, DefaultToolPathLiesUnderTheProjectRoot) {
    EXPECT_EQ(golden::rook_binary(), golden::project_root() / "target/debug/rook.exe");
    EXPECT_TRUE(golden::project_root().is_absolute());
}

TEST(Paths, RootGivenAtRunTimeReplacesTheRecordedOneWhenNotEmpty) {
    // A null value stands for "not given" and yields the recorded root; the existence check shows
    // that this root leads to the real source tree.
    const golden::fs::path recorded = golden::project_root_from(nullptr);
    EXPECT_TRUE(golden::fs::exists(recorded / "tests/golden_rook.cpp"));
    const struct {
        const char* value;
        golden::fs::path expected;
    } cases[] = {
        {"", recorded},
        {"/srv/tree", "/srv/tree"},
        {".", golden::fs::current_path() / "."},
        {"runfiles/main", golden::fs::current_path() / "runfiles/main"},
    };
    // Relative values are joined to the current directory without being normalized: "." must give
    // the directory followed by "/.", since path equality compares element by element.
    for (const auto& c : cases) {
        EXPECT_EQ(golden::project_root_from(c.value), c.expected) << c.value;
    }
}

// Each backslash becomes one slash with no merging, so two in a row give "//". A byte that is not
// valid UTF-8 becomes U+FFFD.
TEST(Paths, SlashFormTurnsBackslashesAndKeepsEverythingElse) {
    EXPECT_EQ(golden::slash_path("C:\\work\\target\\rook.exe"), "C:/work/target/rook.exe");
    EXPECT_EQ(golden::slash_path("/a b/c/"), "/a b/c/");
    EXPECT_EQ(golden::slash_path("rel\\\\x"), "rel//x");
    EXPECT_EQ(golden::slash_path("/bad\xff\\name"), "/bad\ufffd/name");
}

TEST(RookBinary, SetAndValidTextIsTakenAsItStandsElseTheDefault) {
    const std::string fallback = golden::rook_binary().native();
    const struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {nullptr, fallback},
        {"/opt/rook", "/opt/rook"},
        {" relative\\rook ", " relative\\rook "},  // not trimmed, not made absolute
        {"", ""},
        {"/opt/\xff/rook", fallback},  // not valid UTF-8
    };
    // Null means the variable is unset and gives the default, while an empty string counts as set
    // and stays empty.
    for (const auto& c : cases) {
        EXPECT_EQ(golden::tool_path(c.value), c.expected) << (c.value ? c.value : "(unset)");
    }
}

TEST(RookCommand, SetsTheSandboxEnvironmentFromItsProgram) {
    // The lambda ends the guard's scope before the checks, so the command must have taken in the
    // variable's value when it was built.
    const program_command command = [] {
        const environment_guard tool("ROOK_BINARY", "C:\\tools\\rook.exe");
        return golden::rook_command("/tmp/home\\native");
    }();
    EXPECT_EQ(command.program(), "C:\\tools\\rook.exe");
    EXPECT_TRUE(command.args().empty());
    // HOME keeps its backslash; only the tool's path in ROOK and LIVE is turned to slashes.
    EXPECT_EQ(env_value(command, "HOME"), "/tmp/home\\native");
    EXPECT_EQ(env_value(command, "ROOK"), "C:/tools/rook.exe");
    EXPECT_EQ(env_value(command, "LIVE"), "C:/tools/rook.exe live");

    const program_command fallback = golden::rook_command("/h");
    EXPECT_EQ(fallback.program(), golden::rook_binary().native());
    EXPECT_EQ(env_value(fallback, "ROOK"), golden::slash_path(golden::rook_binary()));
}

TEST(ShellPipeline, NamesTheDefaultToolEvenWhenRookBinaryIsSet) {
    const program_command command = [] {
        const environment_guard tool("ROOK_BINARY", "/elsewhere/rook");
        return golden::shell_pipeline("/h", "echo 'msg' | ", " deliver a b");
    }();
    const std::string tool = golden::slash_path(golden::rook_binary());
    EXPECT_EQ(command.program(), "bash");
    // Only the tool's path is quoted as a shell word; the text before and after it goes in raw, so
    // its pipe and quotes keep their meaning to bash.
    EXPECT_EQ(command.args(),
              (std::vector<std::string>{
                  "-c", "echo 'msg' | " + golden::shell_word(tool) + " deliver a b"}));
    EXPECT_EQ(env_value(command, "HOME"), "/h");
    EXPECT_EQ(env_value(command, "ROOK"), tool);
    EXPECT_EQ(env_value(command, "LIVE"), tool + " live");
}

TEST(ShellWord, PlainWordsStayAndOthersAreQuotedSoTheShellSeesOneWord) {
    for (const std::string plain : {"/usr/bin/rook.exe", "a-b_c+d:e@f%g,h=i"}) {
        EXPECT_EQ(golden::shell_word(plain), plain);
    }
    for (const std::string odd :
         {"", "/with blank/rook", "/it's/rook", "a;touch x", "$(id)", "`id`", "a\nb", "*", "~"}) {
        const std::string quoted = golden::shell_word(odd);
        // This catches an empty word left unquoted: printf without an argument also prints "|", so
        // the round trip below would not notice it.
        EXPECT_NE(quoted, odd);
        // The shell hands the quoted word back unchanged, as one argument.
        const program_result echoed = bash("printf '%s|' " + quoted);
        // printf repeats its format for each argument, so a split word shows up as an extra bar:
        // "/with blank/rook" unquoted would print "/with|blank/rook|".
        EXPECT_EQ(text(echoed.out), odd + "|") << quoted;
    }
}

TEST(Run, CollectsExitCodeAndBothStreamsWhole) {
    const program_result r = bash("printf 'out'; printf 'err\\0x' >&2; exit 7");
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.exit_code(), 7);
    EXPECT_EQ(text(r.out), "out");
    // The shell's printf reads \0 as a zero byte and then prints x, five bytes in all. The
    // explicit length keeps the expected text from ending at that zero.
    EXPECT_EQ(r.err.text(), std::string_view("err\0x", 5));
}

TEST(Run, ASignalGivesNoExitCodeAndComparesAsMinusOne) {
    // $$ is bash's own process id, and KILL cannot be caught, so the shell ends by the signal
    // without an exit status.
    const program_result r = bash("kill -KILL $$");
    EXPECT_EQ(r.status, std::nullopt);
    EXPECT_EQ(r.exit_code(), -1);
}

TEST(Run, EnvironmentChangesApplyOnTopOfTheInheritedOnes) {
    const environment_guard inherited("GOLDEN_INHERITED", "kept");
    // Gives HOME a known inherited value, so the output tells an override from a value passed
    // through; ROOK, set twice, must arrive with the later value.
    const environment_guard home("HOME", "/suite/home");
    const program_result r = program_command("bash")
                                 .arg("-c")
                                 .arg("printf '%s,%s,%s' \"$GOLDEN_INHERITED\" \"$HOME\" \"$ROOK\"")
                                 .env("HOME", "/sandbox")
                                 .env("ROOK", "first")
                                 .env("ROOK", "second")
                                 .run();
    EXPECT_EQ(text(r.out), "kept,/sandbox,second");
}

TEST(Run, AProgramThatCannotStartIsAnErrorNamingTheCause) {
    // The last program is an existing source file, expected to lack execute permission: it is
    // found but refused, unlike the three that cannot be found.
    const struct {
        std::string program;
        std::errc cause;
    } cases[] = {
        {"", std::errc::no_such_file_or_directory},
        {"/no/such/rook.exe", std::errc::no_such_file_or_directory},
        {"no-such-program-on-the-path", std::errc::no_such_file_or_directory},
        {golden::project_root() / "tests/golden_rook.cpp", std::errc::permission_denied},
    };
    for (const auto& c : cases) {
        try {
            program_command(c.program).arg("x").run();
            ADD_FAILURE() << "started " << c.program;
        } catch (const std::system_error& error) {
            // Error codes are equal only if both number and category agree, so the error must
            // carry the generic category, not just the right errno.
            EXPECT_EQ(error.code(), std::make_error_code(c.cause)) << c.program;
        }
    }
}

}  // namespace
