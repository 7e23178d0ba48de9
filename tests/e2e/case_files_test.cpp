// Cases as data: a .case file in the golden directory becomes a scenario of
// the built suite, without a rebuild, and a bad one stops the suite at once;
// the documents that tests/golden/rook/documents names are checked like them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "golden/case_file.hpp"
#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

// The scenarios' failure texts print the full command line, so the tool's path is kept as the
// plain string that the expected "command: " lines below are built from.
const std::string tool = e2e::scratch_tool.native();
// Holds the .case files with their golden files beside them: for x.case these are x.exitcode and
// x.stdout, and x.stderr or x.files/ where a test uses them. Expected messages spell the same
// folder relative to the scratch root, as tests/golden/rook/cases.
const fs::path cases = e2e::scratch_golden / "cases";

// The conforming tool, with a list that prints the set-up ids and commands
// that show what a run got.
e2e::tool_bodies case_tool() {
    // A body sees the command's name as $1, so args prints "[args]" before the words of the run
    // line, and printf repeats its format for each word, showing an empty one as "[]". In list the
    // echo comes last, so its status and not that of ls ends the body, and a list run has "No
    // rooks." on standard error, which the failure texts below expect.
    e2e::tool_bodies bodies = e2e::conforming_tool();
    bodies["list"] = "ls \"$HOME/.claude/hollowtree/rookery\"; echo 'No rooks.' >&2";
    bodies["echo-input"] = "cat";
    bodies["args"] = "printf '[%s]' \"$@\"";
    return bodies;
}

// Lays out the scratch root with the case tool and these files under cases/.
void install_cases(const std::map<std::string, std::string>& files) {
    // The layout comes first, so a test's own files are written over it and not under it. Names
    // are relative to cases/, and each text is written as given, which lets a test supply a golden
    // text without a final newline.
    e2e::install(case_tool(), e2e::conforming_golden());
    for (const auto& [name, text] : files) e2e::write_file(cases / name, text);
}

TEST(CaseFile, RunsWithoutARebuildAfterTheNineAndTakesPartLikeThem) {
    // The names are read once with no case files, so the built-in scenarios and their order come
    // from the suite itself and the test needs no list of them.
    install_cases({});
    const std::vector<std::string> nine = e2e::scenario_names();
    // The quoted case shows that words are split by quotes but not expanded: 'a b' stays one word,
    // '' is an empty word, and $HOME and * reach the tool as they are. Its golden text has no
    // final newline because printf writes none. In the input case the double space and the quotes
    // after "< " are kept, and a bare "<" gives an empty line, so cat returns three lines.
    install_cases({
        {"after_setup.case",
         "# list after setup\n\n$ rook setup alpha\n$ rook list\nstderr-contains No rooks.\n"
         "file-exists .claude/hollowtree/rookery/alpha/ready\n"},
        {"after_setup.exitcode", "0\n"},
        {"after_setup.stdout", "alpha\n"},
        {"a_quoted.case", "$ rook args 'a b' \"c'd\" '' $HOME *\n"},
        {"a_quoted.exitcode", "0\n"},
        {"a_quoted.stdout", "[args][a b][c'd][][$HOME][*]"},
        {"input.case", "< hello  world\n<\n< 'quoted'\n$ rook echo-input\n"},
        {"input.exitcode", "0\n"},
        {"input.stdout", "hello  world\n\n'quoted'\n"},
    });
    // Cases come after the built-in scenarios, sorted by name and not in the order written above:
    // a_quoted precedes after_setup because '_' (0x5F) sorts before 'f' (0x66).
    std::vector<std::string> expected = nine;
    for (const char* name : {"golden_a_quoted", "golden_after_setup", "golden_input"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(e2e::scenario_names(), expected);

    const e2e::suite_env env;
    const e2e::suite_run all = env.run();
    EXPECT_EQ(all.exit_code, 0) << all.out;
    EXPECT_NE(all.out.find(e2e::summary(expected.size(), 0)), std::string::npos) << all.out;

    // Filters match part of a name, and a scenario runs when either one matches: "golden_after"
    // and "golden_inp" pick two of the three cases and nothing else.
    const e2e::suite_run filtered = env.run({}, {"golden_after", "golden_inp"});
    EXPECT_EQ(filtered.exit_code, 0) << filtered.out;
    EXPECT_NE(filtered.out.find("\nrunning 2 tests\n"), std::string::npos) << filtered.out;
    EXPECT_TRUE(e2e::reported(filtered, "golden_after_setup", "ok")) << filtered.out;
    EXPECT_TRUE(e2e::reported(filtered, "golden_input", "ok")) << filtered.out;

    // These options are passed together with -X experimental and the variable. The three outputs
    // look different, so the check is limited to what they share: a zero exit and the name of a
    // case.
    for (const auto& form : std::vector<std::vector<std::string>>{
             {"--shuffle-seed", "7"}, {"--format", "json"}, {"--format", "junit"}}) {
        std::vector<std::string> args{"-X", "experimental"};
        args.insert(args.end(), form.begin(), form.end());
        const e2e::suite_run run = env.run({"RUNNER_EXPERIMENTAL=1"}, args);
        EXPECT_EQ(run.exit_code, 0) << form[0] << run.out;
        EXPECT_NE(run.out.find("golden_input"), std::string::npos) << form[0] << run.out;
    }
}

// One row is a c.case whose last or earlier run goes wrong. `line` is the line of the directive to
// be blamed, and `message` is the start of the failure text up to the end of one of its lines.
struct failing_case {
    const char* label;
    std::string text;
    std::string stdout_golden;
    unsigned line;
    std::string message;
};

std::vector<failing_case> failing_cases() {
    const std::string ready = "stderr:\n  READY:alpha";
    return {
        {"AnEarlierRunThatFails", "$ rook setup alpha\n$ rook stop\n$ rook list\n", "alpha\n", 2,
         "the run on line 2 exited with 2, not 0\ncommand: " + tool +
             " stop\nstderr:\n  rook: unknown command 'stop'\n  Usage: rook <command>"},
        {"ExitCodeOfTheLastRun", "# setup fails\n$ rook foobar\n", "", 2,
         "exit status 2, golden 0\ncommand: " + tool +
             " foobar\nstderr:\n  rook: unknown command 'foobar'\n  Usage: rook <command>"},
        {"StandardOutputOfTheLastRun", "$ rook setup alpha\n\n$ rook list\n", "beta\n", 3,
         "stdout differs from tests/golden/rook/cases/c.stdout\ncommand: " + tool +
             " list\nstderr:\n  No rooks.\n--- golden tests/golden/rook/cases/c.stdout\n+++ "
             "actual\n@@ -1 +1 @@\n-beta\n+alpha"},
        {"StandardErrorMarker",
         "$ rook setup alpha\nstderr-contains READY:alpha\nstderr-contains READY:beta\n", "", 3,
         "c stderr should contain 'READY:beta', got: READY:alpha\n\ncommand: " + tool +
             " setup alpha\n" + ready},
        {"FileThatMustExist", "$ rook setup alpha\nfile-exists .claude/hollowtree/rookery/beta\n",
         "", 2,
         "assertion failed: file-exists .claude/hollowtree/rookery/beta\ncommand: " + tool +
             " setup alpha\n" + ready},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// failing_case. Without it a failed test would print the parameter as raw bytes.
void PrintTo(const failing_case& c, std::ostream* out) {
    *out << c.label;
}

class FailingCase : public ::testing::TestWithParam<failing_case> {};

TEST_P(FailingCase, PointsAtTheDirectiveThatFailed) {
    const failing_case& c = GetParam();
    // The stop in the first case has no id: the tool's usage error.
    e2e::tool_bodies bodies = case_tool();
    // The guard goes in front of the body that stop already has: without an id it prints the usage
    // error and exits with 2, and with one it falls through to the old body. The old text is read
    // before the assignment replaces it.
    bodies["stop"] =
        "[ -n \"$2\" ] || { echo \"rook: unknown command '$1'\" >&2; echo 'Usage: "
        "rook <command>' >&2; exit 2; }\n" +
        bodies["stop"];
    e2e::install(bodies, e2e::conforming_golden());
    e2e::write_file(cases / "c.case", c.text);
    // The golden status is 0 for every row, which is why the row that runs foobar expects "exit
    // status 2, golden 0".
    e2e::write_file(cases / "c.exitcode", "0\n");
    e2e::write_file(cases / "c.stdout", c.stdout_golden);
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_c"});
    EXPECT_EQ(run.exit_code, 101);
    const auto failure = e2e::find_failure(run.out, "golden_c", "tests/golden/rook/cases/c.case");
    ASSERT_TRUE(failure.has_value()) << run.out;
    EXPECT_EQ(failure->line, c.line);
    EXPECT_EQ(failure->column, 1u);
    // Comparing one character more than the message, a newline, makes the message end where a line
    // ends. A text that went on, such as "+alphabet" where "+alpha" is expected, would fail.
    EXPECT_EQ(failure->rest.substr(0, c.message.size() + 1), c.message + "\n") << failure->rest;
}

// The labels become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Directives, FailingCase, ::testing::ValuesIn(failing_cases()),
                         [](const auto& info) { return info.param.label; });

// `error` is what follows "error: tests/golden/rook/cases/" on standard error, without the final
// newline, so it starts with the file's name and the line.
struct bad_file {
    const char* label;
    std::string file;
    std::string text;
    std::string error;
};

class BadCaseFile : public ::testing::TestWithParam<bad_file> {};

TEST_P(BadCaseFile, StopsTheSuiteBeforeAnythingRunsNamingFileAndLine) {
    const bad_file& c = GetParam();
    // A well-formed case lies beside the bad one, so the empty list of calls at the end also shows
    // that one bad file keeps the good ones from running.
    install_cases({{"good.case", "$ rook list\n"}, {c.file, c.text}});
    const e2e::suite_env env;
    // Listing must be refused like running: with --list, too, nothing may appear on standard
    // output, so a caller does not get a partial list of names.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--list"}}) {
        const e2e::suite_run run = env.run({}, args);
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error: tests/golden/rook/cases/" + c.error + "\n");
    }
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

// Some rows depend on exact sizes. The NUL row gives the length 17 because a plain literal would
// end at the NUL: "$ rook setup a" is 14 bytes, the NUL is byte 15, then come 'b' and the newline.
// The large file is 12 bytes of run line plus 1048576 of '#', so it is over the limit. The long
// name has 247 bytes, one too many, yet with ".case" it makes 252, which still fits in a file
// name, so the file can be created; the message shows its first 64 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, BadCaseFile,
    ::testing::ValuesIn(std::vector<bad_file>{
        {"NameNotValid", "Setup-2.case", "$ rook setup x\n",
         "Setup-2.case:1: the case name 'Setup-2' is not made of lower-case letters, digits and "
         "'_' only"},
        {"NameOfOneOfTheNine", "setup.case", "$ rook setup x\n",
         "setup.case:1: the case is named golden_setup, as a scenario of the suite is"},
        {"UnknownDirective", "x.case", "$ rook list\n# fine\nstdout-has x\n",
         "x.case:3: unknown directive 'stdout-has' (known: $ rook, <, status, env, redact, "
         "check-stderr, stderr-contains, stdout-contains, file-exists, file-equals, file-absent, "
         "skip, requires, only-on, timeout, #)"},
        {"ShellOperatorInARunLine", "x.case", "$ rook list | grep a\n",
         "x.case:1: '|' is a shell operator: a case runs the tool with literal words; for a shell "
         "command line, write a transcript"},
        {"NoRun", "x.case", "# nothing to run\n", "x.case:1: the case has no '$ rook' line"},
        {"InputAfterTheLastRun", "x.case", "$ rook list\n< late\n",
         "x.case:2: standard input lines after the last '$ rook' line"},
        {"ClimbingPath", "x.case", "$ rook list\nfile-exists ../x\n",
         "x.case:2: file-exists takes no '..' in its path"},
        {"NulByteInARunLine", "x.case", std::string("$ rook setup a\0b\n", 17),
         "x.case:1: a NUL byte in column 15 (a case file is text)"},
        {"LargerThanAllowed", "x.case", "$ rook list\n" + std::string(1 << 20, '#'),
         "x.case:1: cannot be read: larger than the 1048576 bytes allowed"},
        {"NameLongerThanItsGoldenFilesAllow", std::string(247, 'n') + ".case", "$ rook list\n",
         std::string(247, 'n') + ".case:1: the case name '" + std::string(64, 'n') +
             "...' is longer than the 246 bytes that leave room for its golden files' names"},
        {"PatternThatDoesNotCompile", "x.case", "redact ID (a|b\n$ rook list\n",
         "x.case:1: the pattern of redact ID does not compile: the group is not closed (at "
         "byte 1)"},
        {"EnvOfHome", "x.case", "$ rook list\nenv HOME=/\n",
         "x.case:2: env cannot set HOME: the suite sets it for every run"},
        {"StatusNotAfterARun", "x.case", "$ rook list\nstderr-contains x\nstatus 1\n",
         "x.case:3: status must come right after a '$ rook' line"},
        {"FileEqualsClimbing", "x.case", "$ rook list\nfile-equals a/../../b\n",
         "x.case:2: file-equals takes no '..' in its path"},
        {"FileEqualsClimbingWithBackslashes", "x.case", "$ rook list\nfile-equals ..\\..\\x\n",
         "x.case:2: file-equals takes no '\\' in its path: '/' separates names"},
        {"StatusNoProcessCanEndWith", "x.case", "$ rook list\nstatus -1\n",
         "x.case:2: status needs an exit status: -1 is not an exit code a process can end with "
         "(0 to 255)"},
    }),
    [](const auto& info) { return info.param.label; });

// A run that a signal ended has no exit code; a golden -1 (or any code no
// process can end with) never stands for it, in the nine and in cases alike.
TEST(GoldenExitCode, OneNoProcessCanEndWithFailsNamingFileAndLineEvenForARunASignalEnded) {
    const struct {
        const char* scenario;
        const char* file;  // under the golden folder
    } rows[] = {{"golden_setup", "setup.exitcode"}, {"golden_c", "cases/c.exitcode"}};
    // Both rows go through the same steps, once with the golden status of a built-in scenario and
    // once with that of a case.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        e2e::tool_bodies bodies = case_tool();
        // The shell kills itself, so the run ends by a signal and has no exit code. A comparison
        // that used -1 for "no code" would accept the golden -1 here.
        bodies["setup"] = "kill -SEGV $$";
        e2e::install(bodies, e2e::conforming_golden());
        e2e::write_file(cases / "c.case", "$ rook setup x\n");
        e2e::write_file(cases / "c.exitcode", "0\n");
        e2e::write_file(e2e::scratch_golden / row.file, "\n -1\n");
        const e2e::suite_env env;
        const e2e::suite_run run = env.run({}, {"--exact", row.scenario});
        EXPECT_EQ(run.exit_code, 101) << run.out;
        EXPECT_NE(run.out.find("-1 is not an exit code a process can end with (0 to 255) in " +
                               (e2e::scratch_golden / row.file).native() + ":2\n"),
                  std::string::npos)
            << run.out;
    }
}

// A link where the case files lie is refused before anything runs, whatever
// the mode, and stays as it is with what it leads to.
TEST(CaseFile, ALinkedCaseFolderIsRefusedBeforeAnythingRunsAndStays) {
    install_cases({});
    // The linked folder holds a complete case with its golden files, so the link itself is the one
    // thing left to refuse.
    const fs::path shared = e2e::scratch_root / "shared_cases";
    e2e::write_file(shared / "kept.case", "$ rook list\n");
    e2e::write_file(shared / "kept.exitcode", "0\n");
    e2e::write_file(shared / "kept.stdout", "");
    // A relative link target is resolved from the folder that holds the link, here
    // tests/golden/rook, so three steps up lead to the scratch root. The call throws if the name
    // exists, so no cases folder may be there after install_cases({}).
    fs::create_directory_symlink("../../../shared_cases", cases);
    const e2e::suite_env env;
    // The update mode is tried as well because it writes and removes golden files, and through the
    // link it would do so outside the golden folder.
    for (const std::string mode : {"GOLDEN_ROOK_UPDATE=0", "GOLDEN_ROOK_UPDATE=1"}) {
        for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--list"}}) {
            SCOPED_TRACE(mode + (args.empty() ? "" : " --list"));
            const e2e::suite_run run = env.run({mode}, args);
            EXPECT_EQ(run.exit_code, 101);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err,
                      "error: tests/golden/rook/cases: is a symbolic link, not a folder (the "
                      "suite reads, records and removes golden files only inside its golden "
                      "folder)\n");
        }
    }
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
    EXPECT_TRUE(fs::is_symlink(cases));
    EXPECT_TRUE(fs::exists(shared / "kept.case"));
    EXPECT_TRUE(fs::exists(shared / "kept.exitcode"));
}

// However a file-equals path is written, the update mode records one golden
// file that the next run reads: nothing is obsolete, and CI passes.
TEST(CaseFile, AFileEqualsPathNamesOneGoldenFileHoweverItIsWritten) {
    e2e::tool_bodies bodies = case_tool();
    bodies["write"] = "mkdir -p \"$HOME/out\" && echo hi > \"$HOME/out/a.txt\"";
    // The three spellings add "." parts, doubled slashes and a trailing slash; with those dropped,
    // each is out/a.txt.
    for (const std::string written : {"./out//a.txt", "out/./a.txt", ".//out///a.txt/"}) {
        SCOPED_TRACE(written);
        // The layout is made again for each spelling, since the update must report "created" every
        // time, which it can do only if the golden files are not there yet.
        e2e::install(bodies, e2e::conforming_golden());
        e2e::write_file(cases / "dots.case", "$ rook write\nfile-equals " + written + "\n");
        const e2e::suite_env env;
        const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"});
        EXPECT_EQ(update.exit_code, 0) << update.out;
        // The tool sends its text to the file, so standard output is recorded with 0 bytes, and
        // "hi" with its newline makes the 3 bytes of a.txt.
        EXPECT_EQ(update.err,
                  "created tests/golden/rook/cases/dots.exitcode: 0\n"
                  "created tests/golden/rook/cases/dots.stdout: 0 bytes\n"
                  "created tests/golden/rook/cases/dots.files/out/a.txt: 3 bytes\n");
        EXPECT_TRUE(fs::is_regular_file(cases / "dots.files/out/a.txt"));
        const e2e::suite_run ci = env.run({"CI=true"});
        EXPECT_EQ(ci.exit_code, 0) << ci.out << ci.err;
        // An empty standard error shows that the run had nothing to report about the golden file,
        // so it was looked up under the same path it was recorded at.
        EXPECT_EQ(ci.err, "");
    }
}

// The golden files of the longest case name fit in a file name, and so do the
// temporary files they are written through.
TEST(CaseFile, UpdateModeRecordsACaseWithTheLongestNameAllowed) {
    // ".exitcode" is the longest suffix here with 9 bytes, and 246 + 9 = 255, the usual limit for
    // one file name. The table of bad files has the name one byte longer.
    const std::string name(246, 'n');
    install_cases({{name + ".case", "$ rook setup beta\n$ rook list\n"}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_" + name});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(update.err, "created tests/golden/rook/cases/" + name +
                              ".exitcode: 0\n"
                              "created tests/golden/rook/cases/" +
                              name + ".stdout: 5 bytes\n");
    const e2e::suite_run check = env.run({}, {"golden_" + name});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

TEST(CaseFile, UpdateModeRecordsTheGoldenFilesOfANewCase) {
    // The case starts with no golden files. Only its last run is recorded: the list prints "beta"
    // and a newline, the 5 bytes reported, and nothing is written for the setup run.
    install_cases({{"new_case.case", "$ rook setup beta\n$ rook list\n"}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_new_case"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(update.err,
              "created tests/golden/rook/cases/new_case.exitcode: 0\n"
              "created tests/golden/rook/cases/new_case.stdout: 5 bytes\n");
    // Running again without the update variable compares the tool with what was just recorded, so
    // this fails if the update wrote something the suite reads back differently.
    const e2e::suite_run check = env.run({}, {"golden_new_case"});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

// The suite program on the real project root, run with `extra` settings and only
// the scenario of the tool's manual; no sandbox home may outlive it.
e2e::suite_run run_manual(const e2e::suite_env& env, const std::vector<std::string>& extra) {
    // env takes its -u options first, then the NAME=VALUE settings, then the program, so the order
    // of these calls matters. As the removals come before the settings, ROOK_BINARY can be cleared
    // from the inherited environment and still be set again through `extra`.
    golden::program_command command("env");
    for (const char* name : {"ROOK_BINARY", "CI", "GOLDEN_ROOK_UPDATE", "GOLDEN_ROOK_ACTUAL_DIR",
                             "TEST_UNDECLARED_OUTPUTS_DIR"}) {
        command.arg("-u").arg(name);
    }
    // Temporary files are sent to the test's own folder, so that the check below sees any sandbox
    // home that stays behind. Callers use one env for several runs, so the folder has to be empty
    // after each.
    command.arg("TMPDIR=" + env.tmp().native());
    for (const auto& setting : extra) command.arg(setting);
    command.arg(GOLDEN_ROOK_SUITE).arg("--exact").arg("golden_doc_rook_readme_md");
    const golden::program_result r = command.run();
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function with
    // a result does not allow.
    EXPECT_TRUE(fs::is_empty(env.tmp())) << "a sandbox home was left behind";
    return {r.exit_code(), std::string(r.out.begin(), r.out.end()),
            std::string(r.err.begin(), r.err.end())};
}

// The lines of rook/README.md, numbered from 1, that start with `prefix`.
std::vector<std::pair<unsigned, std::string>> manual_lines(const std::string& prefix) {
    // A manual that cannot be opened gives an empty list and no error here; the caller asserts
    // that the list is not empty.
    std::ifstream in(golden::project_root() / "rook/README.md");
    std::vector<std::pair<unsigned, std::string>> found;
    unsigned number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a test for a prefix.
        if (line.rfind(prefix, 0) == 0) found.emplace_back(number, line);
    }
    return found;
}

TEST(Documents, TheToolsManualPassesOnTheToolAndAChangedToolFailsItAtTheManualsLines) {
    const e2e::suite_env env;
    const e2e::suite_run passing = run_manual(env, {});
    EXPECT_EQ(passing.exit_code, 0) << passing.out << passing.err;
    EXPECT_TRUE(e2e::reported(passing, "golden_doc_rook_readme_md", "ok")) << passing.out;

    const std::string real_tool = (golden::project_root() / "target/debug/rook.exe").native();
    // `script` has to exit by itself for the command it changes. For other commands it falls
    // through to the exec of the real tool, so the rest of the manual still passes.
    struct changed {
        const char* what;
        std::string script;      // bash, before the real tool runs
        std::string commands;    // the manual's commands that must fail
        std::string difference;  // what the failure text shows for each
    };
    // The expected lines are looked up in the manual by the command prefix, so text can be added
    // to the manual without changing numbers here. Each prefix must match the changed commands and
    // no others, because every line found is expected to fail.
    const std::vector<changed> changes{
        {"stop writes another marker",
         "if [ \"$1\" = stop ]; then \"$REAL\" \"$@\" 2>&1 | sed 's/^STOPPED:/REMOVED:/' >&2; "
         "exit 0; fi",
         "$ rook stop ", "\n+REMOVED:"},
        {"deliver to an id not set up ends with 1",
         "if [ \"$1\" = deliver ] && [ ! -e \"$HOME/.claude/hollowtree/rookery/$2/ready\" ]; then "
         "echo \"NO_PERCH:$2\" >&2; exit 1; fi",
         "$ rook deliver nosuchid ", "\nexit status 1, expected 3"},
    };
    for (const changed& change : changes) {
        SCOPED_TRACE(change.what);
        const fs::path tool = env.dir() / "changed-rook";
        // The real tool's path is in single quotes, so bash keeps spaces in it as they are, and
        // "$@" hands the words on unchanged.
        e2e::write_file(tool, "#!/usr/bin/env bash\nREAL='" + real_tool + "'\n" + change.script +
                                  "\nexec \"$REAL\" \"$@\"\n");
        fs::permissions(tool, fs::perms::owner_all);
        const auto lines = manual_lines(change.commands);
        ASSERT_FALSE(lines.empty()) << "the manual shows no " << change.commands;

        const e2e::suite_run run = run_manual(env, {"ROOK_BINARY=" + tool.native()});
        EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
        const auto failure =
            e2e::find_failure(run.out, "golden_doc_rook_readme_md", "rook/README.md");
        ASSERT_TRUE(failure.has_value()) << run.out;
        EXPECT_EQ(failure->line, lines.front().first) << run.out;
        std::string head =
            "the transcript differs at rook/README.md:" + std::to_string(lines.front().first) +
            ": " + lines.front().second + "\n";
        for (std::size_t i = 1; i < lines.size(); ++i) {
            head += "also: rook/README.md:" + std::to_string(lines[i].first) + ": " +
                    lines[i].second + "\n";
        }
        // The head already ends with a newline, so the extra one demands an empty line after it:
        // no other command may be listed as failing.
        EXPECT_EQ(failure->rest.substr(0, head.size() + 1), head + "\n") << failure->rest;
        for (const auto& [number, line] : lines) {
            const std::string section = "rook/README.md:" + std::to_string(number) + ": " + line;
            // The newline in front tells a section's own heading from the summary above, where the
            // same text follows "differs at " or "also: ".
            const std::size_t at = failure->rest.find("\n" + section + "\n");
            // The test must stop here if the heading is missing, as substr throws for a start of
            // npos.
            ASSERT_NE(at, std::string::npos) << section << " in:\n" << failure->rest;
            // The search starts one past this heading's own newline, so it finds the following
            // heading. For the last section it gives npos, and substr then takes everything up to
            // the end. Cutting the text this way keeps one command's difference from passing for
            // another's.
            const std::size_t next = failure->rest.find("\nrook/README.md:", at + 1);
            EXPECT_NE(failure->rest.substr(at, next - at).find(change.difference),
                      std::string::npos)
                << section << " in:\n"
                << failure->rest;
        }
    }
}

// A case's failure names what differed and, for a text, its golden file, then
// the diff; no value is shown as a list of bytes, and a status says which side
// is the golden one.
TEST(CaseFile, AFailureNamesWhatDifferedThenTheDiffWithoutByteLists) {
    // The first lines stop at "command: ", before the tool's path. In the last row both the status
    // and the output differ: the status leads and the output follows as "also:", but the diff is
    // still shown.
    const struct {
        const char* label;
        std::string case_text;
        std::map<std::string, std::string> golden;  // under cases/, beside c.case
        std::string first_lines;                    // the failure text's start
        std::string diff;                           // a part of the diff; empty: none
    } rows[] = {
        {"changed standard output",
         "$ rook setup alpha\n$ rook list\n",
         {{"c.exitcode", "0\n"}, {"c.stdout", "beta\n"}},
         "stdout differs from tests/golden/rook/cases/c.stdout\ncommand: ",
         "--- golden tests/golden/rook/cases/c.stdout\n+++ actual\n@@ -1 +1 @@\n-beta\n+alpha\n"},
        {"changed standard error",
         "$ rook list\n",
         {{"c.exitcode", "0\n"}, {"c.stdout", ""}, {"c.stderr", "No rook.\n"}},
         "stderr differs from tests/golden/rook/cases/c.stderr\ncommand: ",
         "-No rook.\n+No rooks.\n"},
        {"changed status",
         "$ rook foobar\n",
         {{"c.exitcode", "0\n"}, {"c.stdout", ""}},
         "exit status 2, golden 0\ncommand: ",
         ""},
        {"changed status and output",
         "$ rook setup alpha\n$ rook list\n",
         {{"c.exitcode", "3\n"}, {"c.stdout", "beta\n"}},
         "exit status 0, golden 3\nalso: stdout differs from tests/golden/rook/cases/c.stdout\n"
         "command: ",
         "-beta\n+alpha\n"},
    };
    const e2e::suite_env env;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::map<std::string, std::string> files = row.golden;
        files["c.case"] = row.case_text;
        install_cases(files);
        const e2e::suite_run run = env.run({}, {"golden_c"});
        EXPECT_EQ(run.exit_code, 101);
        const auto failure =
            e2e::find_failure(run.out, "golden_c", "tests/golden/rook/cases/c.case");
        ASSERT_TRUE(failure.has_value()) << run.out;
        EXPECT_TRUE(failure->rest.starts_with(row.first_lines)) << failure->rest;
        if (!row.diff.empty()) {
            EXPECT_NE(failure->rest.find(row.diff), std::string::npos) << failure->rest;
        }
        // "[98, " is how a list of bytes for "beta" would begin, since 'b' is 98.
        for (const char* byte_list : {"left:", "right:", "[98, "}) {
            EXPECT_EQ(run.out.find(byte_list), std::string::npos) << byte_list << run.out;
        }
        EXPECT_NE(failure->rest.find("to accept the actual output: GOLDEN_ROOK_UPDATE=1 "),
                  std::string::npos)
            << failure->rest;
    }
}

// skip, requires and only-on register the case as ignored with its reason: it
// is listed, reported as ignored, and run with --include-ignored.
TEST(CaseSettings, SkipRequiresAndOnlyOnIgnoreTheCaseWithItsReason) {
    // A platform that is not Linux is taken for macOS here. `other` is chosen to differ from the
    // current one: on Linux it is windows, elsewhere linux.
    const std::string here = golden::this_platform() == "linux" ? "linux" : "macos";
    const std::string other = here == "linux" ? "windows" : "linux";
    const struct {
        std::string setting;
        std::string reason;  // empty: the case runs
    } rows[] = {
        {"skip the new list is in progress", "the new list is in progress"},
        {"requires no-such-program-anywhere",
         "requires no-such-program-anywhere, which is not on PATH"},
        {"requires sh", ""},
        {"only-on " + other, "only on " + other + " (this is " + here + ")"},
        {"only-on " + here, ""},
    };
    const e2e::suite_env env;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        install_cases({{"c.case", row.setting + "\n$ rook setup alpha\n$ rook list\n"},
                       {"c.exitcode", "0\n"},
                       {"c.stdout", "alpha\n"}});
        // The env outlives the rows, and a row's last run does call the tool, so the log is
        // removed first; otherwise the check that the tool did not run would see calls of the row
        // before.
        fs::remove(env.log());
        const e2e::suite_run run = env.run({}, {"--exact", "golden_c"});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        if (row.reason.empty()) {
            EXPECT_TRUE(e2e::reported(run, "golden_c", "ok")) << run.out;
            continue;
        }
        EXPECT_TRUE(e2e::reported(run, "golden_c", "ignored, " + row.reason)) << run.out;
        EXPECT_TRUE(env.calls().empty()) << "the tool ran";
        const e2e::suite_run list = env.run({}, {"--list", "--ignored"});
        EXPECT_NE(list.out.find("golden_c: test\n"), std::string::npos) << list.out;
        // The ignored case is complete and would pass, so including it must end in "ok" even where
        // a program is missing or the platform is another one.
        const e2e::suite_run included = env.run({}, {"--include-ignored", "--exact", "golden_c"});
        EXPECT_TRUE(e2e::reported(included, "golden_c", "ok")) << included.out;
    }
}

// timeout is each run's limit in place of GOLDEN_ROOK_TIMEOUT's, with its text.
TEST(CaseSettings, TimeoutLimitsEachRunInPlaceOfTheVariable) {
    e2e::tool_bodies tool = case_tool();
    tool["slow"] = "sleep \"$2\"; echo done";
    e2e::install(tool, e2e::conforming_golden());
    e2e::write_file(cases / "c.exitcode", "0\n");
    e2e::write_file(cases / "c.stdout", "done\n");
    const e2e::suite_env env;
    {
        SCOPED_TRACE("a run past the case's limit");
        e2e::write_file(cases / "c.case", "timeout 0.5\n$ rook slow 0\n$ rook slow 30\n");
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_TIMEOUT=60"}, {"golden_c"});
        EXPECT_EQ(run.exit_code, 101);
        const auto failure =
            e2e::find_failure(run.out, "golden_c", "tests/golden/rook/cases/c.case");
        ASSERT_TRUE(failure.has_value()) << run.out;
        EXPECT_EQ(failure->line, 3u);
        EXPECT_TRUE(failure->rest.starts_with(
            "failed to run rook slow 30: time limit of 0.5 s reached while the tool was running\n"))
            << failure->rest;
    }
    {
        SCOPED_TRACE("the case's limit above the variable's");
        // The sleep of 0.6 s is longer than the variable's 0.2 s and far below the case's 30 s, so
        // the run passes only if the case's limit replaces the variable's and the smaller of the
        // two is not taken.
        e2e::write_file(cases / "c.case", "timeout 30\n$ rook slow 0.6\n");
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_TIMEOUT=0.2"}, {"golden_c"});
        EXPECT_EQ(run.exit_code, 0) << run.out;
    }
}

// stdout-contains checks a part of standard output: the case then needs no
// NAME.stdout, and the update mode creates none.
TEST(CaseSettings, StdoutContainsPassesFailsAndNeedsNoGoldenText) {
    // No c.stdout is written, and "alph" is just a part of the line "alpha", so a pass needs
    // neither a golden text nor a whole line.
    install_cases({{"c.case", "$ rook setup alpha\n$ rook list\nstdout-contains alph\n"},
                   {"c.exitcode", "0\n"}});
    const e2e::suite_env env;
    const e2e::suite_run pass = env.run({}, {"golden_c"});
    EXPECT_EQ(pass.exit_code, 0) << pass.out;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_FALSE(fs::exists(cases / "c.stdout"));

    e2e::write_file(cases / "c.case", "$ rook setup alpha\n$ rook list\nstdout-contains beta\n");
    const e2e::suite_run fail = env.run({}, {"golden_c"});
    EXPECT_EQ(fail.exit_code, 101);
    const auto failure = e2e::find_failure(fail.out, "golden_c", "tests/golden/rook/cases/c.case");
    ASSERT_TRUE(failure.has_value()) << fail.out;
    EXPECT_EQ(failure->line, 3u);
    EXPECT_TRUE(failure->rest.starts_with("c stdout should contain 'beta', got: alpha\n"))
        << failure->rest;
    // A golden text that exists is still compared.
    e2e::write_file(cases / "c.case", "$ rook setup alpha\n$ rook list\nstdout-contains alph\n");
    // The stdout-contains line holds for "alpha", so the failure can come only from comparing the
    // output with this golden text.
    e2e::write_file(cases / "c.stdout", "beta\n");
    EXPECT_EQ(env.run({}, {"golden_c"}).exit_code, 101);
}

}  // namespace
