// Case files: what a well-formed file holds, and every kind of file error with
// the file and line it names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "golden/case_file.hpp"

namespace {

using golden::case_check;
using golden::case_file_error;
using golden::parse_case;

// Given to parse_case as the path to keep in the definition. The text comes as an argument of its
// own, so these tests need no such file on disk.
const std::string shown = "tests/golden/rook/cases/c.case";

TEST(CaseFile, HoldsRunsWithTheirInputAndTheChecksOfTheLastRun) {
    const golden::case_definition c =
        parse_case("c", shown,
                   "# set up, then deliver a message\n"
                   "\n"
                   "$ rook setup recvr\n"
                   "< hello  world\n"
                   "<\n"
                   "<second\n"
                   "  $ rook   deliver \"recvr\" 'a b'c ''\r\n"
                   "stderr-contains SENT:recvr \n"
                   "file-exists .claude/hollowtree/rookery/recvr/inbox\n"
                   "   # trailing comment");
    EXPECT_EQ(c.name, "c");
    EXPECT_EQ(c.path, shown);
    ASSERT_EQ(c.runs.size(), 2u);
    EXPECT_EQ(c.runs[0].line, 3u);
    EXPECT_EQ(c.runs[0].args, (std::vector<std::string>{"setup", "recvr"}));
    // An input line belongs to the run that follows it. The three '<' lines stand after this run
    // and before the next, so this one gets empty input.
    EXPECT_EQ(c.runs[0].input, "");
    EXPECT_EQ(c.runs[1].line, 7u);
    // Blanks before the '$' and repeated blanks between words vanish. 'a b'c is one word, since a
    // closing quote does not end a word, and '' is an empty argument. The line ends in a carriage
    // return and a feed; were the return kept, the last argument would hold it instead of being
    // empty.
    EXPECT_EQ(c.runs[1].args, (std::vector<std::string>{"deliver", "recvr", "a bc", ""}));
    // One blank after '<' is a separator and goes; the two inside the text stay. A bare '<' gives
    // an empty line, and '<second' needs no blank. A feed ends each of the three lines, the last
    // one included.
    EXPECT_EQ(c.runs[1].input, "hello  world\n\nsecond\n");
    ASSERT_EQ(c.checks.size(), 2u);
    EXPECT_EQ(c.checks[0].what, case_check::kind::stderr_contains);
    EXPECT_EQ(c.checks[0].line, 8u);
    // The blank at the end of the line belongs to the text to find, so trimming directive lines
    // there would change what a case checks for.
    EXPECT_EQ(c.checks[0].text, "SENT:recvr ");
    EXPECT_EQ(c.checks[1].what, case_check::kind::file_exists);
    EXPECT_EQ(c.checks[1].line, 9u);
    EXPECT_EQ(c.checks[1].text, ".claude/hollowtree/rookery/recvr/inbox");
}

// The longest name and line allowed are taken: a case named with 246 bytes
// has golden files whose names fit in 255 bytes.
TEST(CaseFile, TheLongestNameAndLineAllowedAreTaken) {
    const std::string name(golden::max_case_name_bytes, 'n');
    // The 12 bytes taken off are those of '$ rook list ', so the line without its feed has exactly
    // the allowed length: 4084 + 12 = 4096. The row LineLongerThanAllowed has 2 + 4095 = 4097, one
    // byte past it.
    const std::string word(golden::max_case_line_bytes - 12, 'w');
    const golden::case_definition c = parse_case(name, shown, "$ rook list " + word + "\n");
    EXPECT_EQ(c.name, name);
    ASSERT_EQ(c.runs.size(), 1u);
    EXPECT_EQ(c.runs[0].args, (std::vector<std::string>{"list", word}));
    // '.exitcode' has 9 bytes, and 246 + 9 = 255. A golden file with a longer suffix would need
    // max_case_name_bytes lowered by the difference.
    EXPECT_EQ((name + ".exitcode").size(), 255u);
}

// env, redact and check-stderr are settings of the case, while status belongs to the run above it.
// The last redact stands after the checks and is still taken, so the parser must not close the
// settings at the first run.
TEST(CaseFile, HoldsTheSetupAndChecksOfVaryingOutput) {
    const golden::case_definition c = parse_case("c", shown,
                                                 "env LANG=C.UTF-8\n"
                                                 "env EMPTY=\n"
                                                 "redact TIME \\d\\d:\\d\\d\n"
                                                 "check-stderr\n"
                                                 "$ rook setup x\n"
                                                 "# a comment may stand between\n"
                                                 "status 3\n"
                                                 "$ rook info\n"
                                                 "status 0\n"
                                                 "file-equals .claude/x.json\n"
                                                 "file-absent .claude/gone\n"
                                                 "redact ID_2 [0-9a-f]{8}\n");
    EXPECT_TRUE(c.check_stderr);
    ASSERT_EQ(c.env.size(), 2u);
    EXPECT_EQ(c.env[0].name, "LANG");
    EXPECT_EQ(c.env[0].value, "C.UTF-8");
    EXPECT_EQ(c.env[1].name, "EMPTY");
    // An empty value is valid, but the '=' has to be there: the row EnvWithoutValue shows 'env
    // FOO' refused.
    EXPECT_EQ(c.env[1].value, "");
    ASSERT_EQ(c.redactions.size(), 2u);
    EXPECT_EQ(c.redactions[0].name, "TIME");
    EXPECT_EQ(c.redactions[0].line, 3u);
    // The pattern is compiled while the case is parsed, so a faulty one is reported with its line
    // in the case file and not in the middle of a run.
    EXPECT_TRUE(c.redactions[0].compiled.matches("09:41"));
    EXPECT_EQ(c.redactions[1].name, "ID_2");
    ASSERT_EQ(c.runs.size(), 2u);
    EXPECT_EQ(c.runs[0].status, 3);
    EXPECT_EQ(c.runs[0].status_line, 7u);
    EXPECT_EQ(c.runs[1].status, 0);
    ASSERT_EQ(c.checks.size(), 2u);
    EXPECT_EQ(c.checks[0].what, case_check::kind::file_equals);
    EXPECT_EQ(c.checks[0].text, ".claude/x.json");
    EXPECT_EQ(c.checks[1].what, case_check::kind::file_absent);
    EXPECT_EQ(c.checks[1].line, 11u);
}

TEST(CaseFile, RunLineWithoutArgumentsRunsTheToolWithNone) {
    const golden::case_definition c = parse_case("c", shown, "$ rook\n");
    ASSERT_EQ(c.runs.size(), 1u);
    // No arguments means an empty vector. A single empty string would be an argument, which is
    // what '' on a run line gives.
    EXPECT_TRUE(c.runs[0].args.empty());
}

TEST(CaseFile, WordsAreSplitAtBlanksAndGroupedByQuotesWithoutExpansion) {
    // The tab splits as the blank does, and leading or doubled blanks give no empty words. Single
    // quotes within double ones are plain characters. $HOME, * and the backslash come through as
    // written, so a word does not depend on the environment or on the files present.
    EXPECT_EQ(golden::split_words(" a\tb  'c d' \"e 'f'\" $HOME *  \\x"),
              (std::vector<std::string>{"a", "b", "c d", "e 'f'", "$HOME", "*", "\\x"}));
    // split_words has no file or line to name, so it throws std::invalid_argument. The row
    // UnclosedQuote shows the same fault coming out of parse_case as a case_file_error with its
    // line.
    EXPECT_THROW(golden::split_words("a 'b"), std::invalid_argument);
}

// An operator's characters that are quoted, or that stand within a word, reach
// the tool as they are.
TEST(CaseFile, QuotedOperatorsAndWordsThatHoldOperatorCharactersAreArguments) {
    // The error rows refuse unquoted words that begin as an operator: |, >, >out.txt, 2>&1, && and
    // ;. Here such characters are quoted, or follow other text as in a->b, --x=1>2 and a;, where a
    // shell would see an operator but a case does not. The test for operators therefore has to
    // know which words were quoted, which the split words alone no longer tell.
    const golden::case_definition c =
        parse_case("c", shown, "$ rook args '|' \">\" '2>&1' \"&&\" ';' a->b x|y --x=1>2 a;\n");
    ASSERT_EQ(c.runs.size(), 1u);
    EXPECT_EQ(c.runs[0].args, (std::vector<std::string>{"args", "|", ">", "2>&1", "&&", ";", "a->b",
                                                        "x|y", "--x=1>2", "a;"}));
}

// The settings of the whole case as the definition holds them, for the
// registration and the runs.
TEST(CaseFile, WholeCaseSettingsAreKeptInTheDefinition) {
    const golden::case_definition c =
        parse_case("c", shown,
                   "skip  waits for the new list\nrequires git\nrequires make\nonly-on windows\n"
                   "timeout 2.5\n$ rook list\nstdout-contains alpha\n");
    // Both blanks after 'skip' separate it from the reason; the reason itself runs to the end of
    // the line, blanks included.
    EXPECT_EQ(c.skip, "waits for the new list");
    // requires may be repeated and the programs keep the order of their lines, whereas a second
    // skip, only-on or timeout is an error.
    EXPECT_EQ(c.required_programs, (std::vector<std::string>{"git", "make"}));
    EXPECT_EQ(c.only_on, "windows");
    // Fractions of a second must survive: 2.5 is 2500 ms, and a conversion through whole seconds
    // would give 2000.
    EXPECT_EQ(c.timeout, std::chrono::milliseconds(2500));
    // No directive sets this flag by name. It is set in this case, which has a stdout-contains
    // line, and unset in the plain one below.
    EXPECT_TRUE(c.stdout_optional);
    // skip, requires, only-on and timeout leave no entry among the checks, so the stdout-contains
    // line is the single one.
    ASSERT_EQ(c.checks.size(), 1u);
    EXPECT_EQ(c.checks[0].what, case_check::kind::stdout_contains);
    EXPECT_EQ(c.checks[0].text, "alpha");
    const golden::case_definition plain = parse_case("c", shown, "$ rook list\n");
    // skip and timeout are tested for being set at all, not for their values, so a default filled
    // in by the parser would fail here.
    EXPECT_FALSE(plain.skip || plain.timeout || plain.stdout_optional);
    EXPECT_EQ(golden::ignore_reason(plain), std::nullopt);
}

// A row's reason is the text that ignore_reason gives, and nullopt means that the case is to run.
// The rows put sh on PATH as a precondition of the machine. With two requires lines the reason
// names the program that is missing, not the first one listed.
TEST(CaseFile, IgnoreReasonNamesTheSkipThePlatformOrTheMissingProgram) {
    // Picks a platform that is not the one running the test: macos on Linux, linux elsewhere. The
    // rows for a foreign and for the own platform thus hold on each system without conditional
    // code.
    const std::string other = golden::this_platform() == "linux" ? "macos" : "linux";
    const struct {
        std::string text;
        std::optional<std::string> reason;
    } rows[] = {
        {"skip in progress\n$ rook list\n", "in progress"},
        {"only-on " + other + "\n$ rook list\n",
         "only on " + other + " (this is " + std::string(golden::this_platform()) + ")"},
        {"only-on " + std::string(golden::this_platform()) + "\n$ rook list\n", std::nullopt},
        {"requires sh\n$ rook list\n", std::nullopt},
        {"requires sh\nrequires no-such-program-here\n$ rook list\n",
         "requires no-such-program-here, which is not on PATH"},
        // The skip reason comes first.
        {"requires no-such-program-here\nskip later\n$ rook list\n", "later"},
    };
    for (const auto& row : rows) {
        // The rows have no label, so the case text is what tells a failing one apart in the
        // output.
        SCOPED_TRACE(row.text);
        // Parsing and judging are separate steps: a case that cannot run here still has to parse
        // without error, and ignore_reason then works from the definition alone.
        EXPECT_EQ(golden::ignore_reason(parse_case("c", shown, row.text)), row.reason);
    }
}

// A path of the home is read as the names between its '/', without empty and
// "." ones, whatever directive takes it, so that its golden file and the
// home's file are named alike.
TEST(CaseFile, PathsAreReadWithoutEmptyAndDotNames) {
    // Empty names come from doubled or trailing slashes, so 'out/./a.txt/' loses both its '.' and
    // its last '/'. The last row guards the other side: .x, ..y and ... begin with dots but are
    // ordinary names, so the comparison has to be with the whole name, not with its first
    // characters.
    const struct {
        const char* written;
        const char* read;
    } paths[] = {
        {"out/a.txt", "out/a.txt"},    {"./out//a.txt", "out/a.txt"},
        {"out/./a.txt/", "out/a.txt"}, {".//out///a.txt", "out/a.txt"},
        {".x/..y/...", ".x/..y/..."},
    };
    for (const auto& [written, read] : paths) {
        // Five spellings with three directives make 15 cases. A directive that cleaned its path in
        // a way of its own would show here.
        for (const char* directive : {"file-exists", "file-equals", "file-absent"}) {
            // The run line comes first because a case without one is an error, and a check before
            // the last run is one too.
            const golden::case_definition c = parse_case(
                "c", shown, "$ rook list\n" + std::string(directive) + " " + written + "\n");
            ASSERT_EQ(c.checks.size(), 1u);
            EXPECT_EQ(c.checks[0].text, read) << directive << " " << written;
        }
    }
}

// One faulty case and the complete error expected from it. The rows are made at run time, so they
// can build texts and messages from the limits that golden declares.
struct bad_case {
    // Becomes the end of the test's name, so it must be unique among the rows and made of letters,
    // digits and '_', as GoogleTest requires.
    const char* label;
    // Used twice: as the case name, which may itself be the fault, and within the path that the
    // message begins with.
    std::string name;
    // A std::string, since some rows hold a NUL byte. Those give their length, as 17 for the 14
    // bytes of '$ rook setup a', the NUL, the b and the feed; without it the text would end at the
    // NUL and the row would test something else.
    std::string text;
    // The whole of what(), compared for equality. Two rows quote the list of known directives, so
    // adding a directive means changing both.
    std::string message;
};

class BadCaseFile : public ::testing::TestWithParam<bad_case> {};

TEST_P(BadCaseFile, IsAnErrorNamingTheFileAndLine) {
    const bad_case& c = GetParam();
    try {
        parse_case(c.name, "cases/" + c.name + ".case", c.text);
        // Reached when parse_case returns normally. Without it a text that is wrongly accepted
        // would pass, since nothing else in the try block can fail.
        ADD_FAILURE() << "no error";
    } catch (const case_file_error& e) {
        // An exception of another type is not caught here and fails the test through GoogleTest,
        // so the type is checked along with the text.
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

// Some rows sit right at a limit. TextLargerThanAllowed has the maximum less 11 feeds and then 12
// bytes, one too many. A name of 247 bytes would give a golden file name of 256.
// LongUnknownDirectiveQuotedInPart has 61 letters and then characters of two bytes: the first ends
// at byte 63, the second would end at 65. The quoted part stops at 63, so an excerpt limited to 64
// bytes, as the long name's is, does not split a character.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadCaseFile,
    ::testing::ValuesIn(std::vector<bad_case>{
        {"NameWithUpperCase", "Setup", "$ rook setup x\n",
         "cases/Setup.case:1: the case name 'Setup' is not made of lower-case letters, digits "
         "and '_' only"},
        {"NameWithDash", "set-up", "$ rook setup x\n",
         "cases/set-up.case:1: the case name 'set-up' is not made of lower-case letters, digits "
         "and '_' only"},
        {"NoRunLine", "c", "# nothing\nstderr-contains x\n",
         "cases/c.case:1: the case has no '$ rook' line"},
        {"EmptyFile", "c", "", "cases/c.case:1: the case has no '$ rook' line"},
        {"InputAfterTheLastRun", "c", "$ rook list\n< late\n< later\n",
         "cases/c.case:2: standard input lines after the last '$ rook' line"},
        {"UnknownDirective", "c", "$ rook list\nstdout-has x\n",
         "cases/c.case:2: unknown directive 'stdout-has' (known: $ rook, <, status, env, "
         "redact, check-stderr, stderr-contains, stdout-contains, file-exists, file-equals, "
         "file-absent, skip, requires, only-on, timeout, #)"},
        {"RunOfAnotherProgram", "c", "\n$ ls -l\n",
         "cases/c.case:2: a run line is '$ rook' and the tool's arguments"},
        {"UnclosedQuote", "c", "$ rook setup 'x\n", "cases/c.case:1: the quote ' is not closed"},
        {"ClimbingPath", "c", "$ rook list\nfile-exists a/../../etc\n",
         "cases/c.case:2: file-exists takes no '..' in its path"},
        {"AbsolutePath", "c", "$ rook list\nfile-exists /etc/passwd\n",
         "cases/c.case:2: file-exists takes a path relative to the sandbox home"},
        {"EmptyMarker", "c", "$ rook list\nstderr-contains\n",
         "cases/c.case:2: stderr-contains needs the text to find"},
        {"CheckBeforeALaterRun", "c", "$ rook setup x\nstderr-contains READY\n$ rook list\n",
         "cases/c.case:2: a check must come after the last '$ rook' line"},
        {"NulByteInARunLine", "c", std::string("$ rook setup a\0b\n", 17),
         "cases/c.case:1: a NUL byte in column 15 (a case file is text)"},
        {"NulByteInAnInputLine", "c", std::string("< x\0\n$ rook list\n", 17),
         "cases/c.case:1: a NUL byte in column 4 (a case file is text)"},
        {"NulByteInAComment", "c", std::string("$ rook list\n#\0\n", 15),
         "cases/c.case:2: a NUL byte in column 2 (a case file is text)"},
        {"LineLongerThanAllowed", "c",
         "$ rook list\n< " + std::string(golden::max_case_line_bytes - 1, 'x') + "\n",
         "cases/c.case:2: the line is longer than the 4096 bytes allowed"},
        {"TextLargerThanAllowed", "c",
         std::string(golden::max_case_file_bytes - 11, '\n') + "$ rook list\n",
         "cases/c.case:1: larger than the 1048576 bytes allowed"},
        {"LongUnknownDirectiveQuotedInPart", "c",
         "$ rook list\n" + std::string(61, 'w') + "\xc3\xa9\xc3\xa9" + std::string(3000, 'w') +
             "\n",
         "cases/c.case:2: unknown directive '" + std::string(61, 'w') +
             "\xc3\xa9...' (known: $ rook, <, status, env, redact, check-stderr, stderr-contains, "
             "stdout-contains, file-exists, file-equals, file-absent, skip, requires, only-on, "
             "timeout, #)"},
        {"NameLongerThanItsGoldenFilesAllow", std::string(247, 'n'), "$ rook list\n",
         "cases/" + std::string(247, 'n') + ".case:1: the case name '" + std::string(64, 'n') +
             "...' is longer than the 246 bytes that leave room for its golden files' names"},
        {"SkipWithoutAReason", "c", "skip\n$ rook list\n",
         "cases/c.case:1: skip needs a reason: skip REASON"},
        {"SkipTwice", "c", "skip a\nskip b\n$ rook list\n",
         "cases/c.case:2: skip stands once in a case (first on line 1)"},
        {"RequiresTwoPrograms", "c", "requires git make\n$ rook list\n",
         "cases/c.case:1: requires takes one program, looked up on PATH: requires PROGRAM"},
        {"RequiresNothing", "c", "requires\n$ rook list\n",
         "cases/c.case:1: requires takes one program, looked up on PATH: requires PROGRAM"},
        {"OnlyOnAnUnknownPlatform", "c", "only-on beos\n$ rook list\n",
         "cases/c.case:1: only-on takes linux, windows or macos, got 'beos'"},
        {"OnlyOnTwice", "c", "only-on linux\nonly-on macos\n$ rook list\n",
         "cases/c.case:2: only-on stands once in a case (first on line 1)"},
        {"TimeoutNotANumber", "c", "timeout soon\n$ rook list\n",
         "cases/c.case:1: timeout must be a positive number of seconds (such as 30 or 2.5), got "
         "'soon'"},
        {"TimeoutOfZero", "c", "timeout 0\n$ rook list\n",
         "cases/c.case:1: timeout must be a positive number of seconds (such as 30 or 2.5), got "
         "'0'"},
        {"TimeoutTwice", "c", "timeout 1\n$ rook list\ntimeout 2\n",
         "cases/c.case:3: timeout stands once in a case (first on line 1)"},
        {"PipeInARunLine", "c", "$ rook list | grep a\n",
         "cases/c.case:1: '|' is a shell operator: a case runs the tool with literal words; for a "
         "shell command line, write a transcript"},
        {"RedirectionInARunLine", "c", "$ rook list > out.txt\n",
         "cases/c.case:1: '>' is a shell operator: a case runs the tool with literal words; for a "
         "shell command line, write a transcript"},
        {"RedirectionWithItsTargetInARunLine", "c", "$ rook list >out.txt\n",
         "cases/c.case:1: '>out.txt' is a shell operator: a case runs the tool with literal words; "
         "for a shell command line, write a transcript"},
        {"StandardErrorJoinedInARunLine", "c", "$ rook list 2>&1\n",
         "cases/c.case:1: '2>&1' is a shell operator: a case runs the tool with literal words; for "
         "a shell command line, write a transcript"},
        {"AndInARunLine", "c", "\n$ rook setup a && rook list\n",
         "cases/c.case:2: '&&' is a shell operator: a case runs the tool with literal words; for a "
         "shell command line, write a transcript"},
        {"SemicolonInARunLine", "c", "$ rook setup a ; rook list\n",
         "cases/c.case:1: ';' is a shell operator: a case runs the tool with literal words; for a "
         "shell command line, write a transcript"},
        {"StatusBeforeAnyRun", "c", "status 1\n$ rook list\n",
         "cases/c.case:1: status must come right after a '$ rook' line"},
        {"StatusAfterAnotherDirective", "c", "$ rook list\n< x\nstatus 1\n$ rook list\n",
         "cases/c.case:3: status must come right after a '$ rook' line"},
        {"StatusTwice", "c", "$ rook list\nstatus 1\nstatus 2\n",
         "cases/c.case:3: status must come right after a '$ rook' line"},
        {"StatusNotANumber", "c", "$ rook list\nstatus one\n",
         "cases/c.case:2: status needs an exit status: invalid digit found in text"},
        {"StatusNoProcessCanEndWith", "c", "$ rook list\nstatus -1\n",
         "cases/c.case:2: status needs an exit status: -1 is not an exit code a process can end "
         "with (0 to 255)"},
        {"StatusAboveAByte", "c", "$ rook list\nstatus 256\n$ rook list\n",
         "cases/c.case:2: status needs an exit status: 256 is not an exit code a process can end "
         "with (0 to 255)"},
        {"EnvWithoutValue", "c", "env FOO\n$ rook list\n",
         "cases/c.case:1: env takes NAME=VALUE, NAME made of letters, digits and '_'"},
        {"EnvBadName", "c", "env 1X=2\n$ rook list\n",
         "cases/c.case:1: env takes NAME=VALUE, NAME made of letters, digits and '_'"},
        {"EnvOfHome", "c", "$ rook list\nenv HOME=/tmp\n",
         "cases/c.case:2: env cannot set HOME: the suite sets it for every run"},
        {"EnvOfRook", "c", "env ROOK=x\n$ rook list\n",
         "cases/c.case:1: env cannot set ROOK: the suite sets it for every run"},
        {"EnvOfLive", "c", "env LIVE=\n$ rook list\n",
         "cases/c.case:1: env cannot set LIVE: the suite sets it for every run"},
        {"RedactWithoutPattern", "c", "$ rook list\nredact TIME\n",
         "cases/c.case:2: redact takes a NAME (capitals, digits and '_') and a pattern"},
        {"RedactNameInLowerCase", "c", "$ rook list\nredact time \\d+\n",
         "cases/c.case:2: redact takes a NAME (capitals, digits and '_') and a pattern"},
        {"RedactOfABuiltInName", "c", "$ rook list\nredact HOME /home/[a-z]+\n",
         "cases/c.case:2: redact cannot name HOME: [HOME] is a built-in placeholder"},
        {"RedactPatternDoesNotCompile", "c", "$ rook list\n\nredact ID [0-9a-f{8}\n",
         "cases/c.case:3: the pattern of redact ID does not compile: the class '[' is not "
         "closed (at byte 1)"},
        {"RedactPatternMatchesEmptyText", "c", "$ rook list\nredact ID \\d*\n",
         "cases/c.case:2: the pattern of redact ID matches empty text"},
        {"CheckStderrWithAnArgument", "c", "$ rook list\ncheck-stderr yes\n",
         "cases/c.case:2: check-stderr takes nothing after it"},
        {"FileEqualsClimbing", "c", "$ rook list\nfile-equals a/../../x\n",
         "cases/c.case:2: file-equals takes no '..' in its path"},
        {"FileEqualsAbsolute", "c", "$ rook list\nfile-equals /etc/passwd\n",
         "cases/c.case:2: file-equals takes a path relative to the sandbox home"},
        {"FileEqualsWithoutPath", "c", "$ rook list\nfile-equals\n",
         "cases/c.case:2: file-equals needs a path"},
        {"FileAbsentClimbing", "c", "$ rook list\nfile-absent ..\n",
         "cases/c.case:2: file-absent takes no '..' in its path"},
        {"FileEqualsWithABackslash", "c", "$ rook list\nfile-equals ..\\..\\victim\n",
         "cases/c.case:2: file-equals takes no '\\' in its path: '/' separates names"},
        {"FileExistsWithABackslash", "c", "$ rook list\nfile-exists a\\b\n",
         "cases/c.case:2: file-exists takes no '\\' in its path: '/' separates names"},
        {"FileAbsentOfABackslashFirst", "c", "$ rook list\nfile-absent \\x\n",
         "cases/c.case:2: file-absent takes a path relative to the sandbox home"},
        {"FileExistsOfADrive", "c", "$ rook list\nfile-exists C:x\n",
         "cases/c.case:2: file-exists takes a path relative to the sandbox home"},
        {"FileEqualsClimbingPastDots", "c", "$ rook list\nfile-equals ./a//../..\n",
         "cases/c.case:2: file-equals takes no '..' in its path"},
        {"FileEqualsOfTheHomeItself", "c", "$ rook list\nfile-equals .//./\n",
         "cases/c.case:2: file-equals needs a path below the sandbox home"},
        {"FileAbsentBeforeALaterRun", "c", "$ rook list\nfile-absent x\n$ rook list\n",
         "cases/c.case:2: a check must come after the last '$ rook' line"},
    }),
    [](const auto& info) { return info.param.label; });

// Gives each test a new directory of its own, so files left by one test cannot change what
// load_cases finds in another, even with tests running in parallel.
class CaseDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // A string of its own and not a literal, because mkdtemp writes the chosen name over the
        // six X characters in place.
        std::string pattern = (std::filesystem::temp_directory_path() / "cases_XXXXXX").native();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set after mkdtemp has succeeded. The assertion above returns from SetUp on failure, so
        // TearDown is never handed the unfilled pattern.
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& file, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before load_cases reads it. Binary mode keeps the feeds as given.
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    std::filesystem::path dir_;
};

// The files are written out of name order, so the sorted result cannot come from the order of
// creation. The golden files next to alpha.case must be passed over by their extension.
TEST_F(CaseDirectory, LoadsTheCaseFilesInNameOrderAndNothingElse) {
    write("zeta.case", "$ rook list\n");
    write("alpha_2.case", "$ rook help\n");
    write("alpha.case", "$ rook setup x\n");
    write("alpha.exitcode", "0\n");
    write("alpha.stdout", "");
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (const auto& c : golden::load_cases(dir_, "shown")) {
        names.push_back(c.name);
        // The path joins the second argument of load_cases with the file name; the temporary
        // directory must not appear in it, or messages would differ from run to run.
        paths.push_back(c.path);
    }
    // Sorting by whole file names gives the same order, because '.' comes before '_' in ASCII:
    // alpha.case stands before alpha_2.case either way.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "alpha_2", "zeta"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"shown/alpha.case", "shown/alpha_2.case",
                                               "shown/zeta.case"}));
}

TEST_F(CaseDirectory, MissingDirectoryHoldsNoCases) {
    // A directory that does not exist counts as empty, so callers need no check of their own
    // before loading.
    EXPECT_TRUE(golden::load_cases(dir_ / "none", "shown").empty());
}

TEST_F(CaseDirectory, BadFileAmongGoodOnesIsAnError) {
    // Turns the outcome into a string, so that a load that wrongly succeeds shows up as 'no error'
    // in the comparison.
    const auto load_error = [&]() -> std::string {
        try {
            golden::load_cases(dir_, "shown");
        } catch (const case_file_error& e) {
            return e.what();
        }
        return "no error";
    };
    write("good.case", "$ rook list\n");
    write("Bad.case", "$ rook list\n");
    // The name ends in .case, so it is taken for a case file and has to be refused rather than
    // passed over in silence.
    std::filesystem::create_directory(dir_ / "dir.case");
    // "Bad" sorts before "dir" and "good".
    EXPECT_EQ(load_error(),
              "shown/Bad.case:1: the case name 'Bad' is not made of lower-case letters, digits "
              "and '_' only");
    // Both faults are present for the first call, which reports the one that sorts first. Removing
    // that file lets the second call get as far as the directory.
    std::filesystem::remove(dir_ / "Bad.case");
    EXPECT_EQ(load_error(), "shown/dir.case:1: not a regular file");
}

}  // namespace
