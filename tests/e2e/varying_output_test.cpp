// Cases whose tool output varies from run to run: placeholders and redactions,
// wildcards in golden texts, standard error and written files as golden
// files, and the setup directives (env, a prepared home, status).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

// Each test here writes one case file, c.case, which the suite registers as golden_c. Its other
// files share the stem: c.exitcode, c.stdout, c.stderr, c.files/ and c.home/.
const fs::path cases = e2e::scratch_golden / "cases";
const std::string tool = e2e::scratch_tool.native();

// Gives an empty string for a file that cannot be opened, so tests about a file that must not
// exist use fs::exists instead.
std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The conforming tool with commands whose output varies or that show what a
// run got.
e2e::tool_bodies varying_tool() {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    bodies["info"] =
        "echo \"home: $HOME\"; echo \"tool: $ROOK\"\n"
        "echo \"root: $(cd \"$(dirname \"$0\")/../..\" && pwd)\"\n"
        "echo \"time: $(date -u +%H:%M:%S.%N)\"; echo \"id: $RANDOM$RANDOM$RANDOM\"\n"
        "echo \"pid $$ in $HOME\" >&2";
    bodies["lines"] =
        "if [ \"$2\" = crlf ]; then printf 'start\\r\\nline 1\\r\\nline 2\\r\\nend 12:00\\r\\n'\n"
        "else printf 'start\\nline 1\\nline 2\\nend 12:00\\n'; fi";
    bodies["many"] =
        "for i in $(seq 1 \"$2\"); do echo \"new $i\"; done; echo \"host: $HOST_NAME\"; echo \"new "
        "end\"";
    bodies["env"] = "echo \"greeting=${GREETING-unset}\"";
    bodies["exit"] = "echo \"exiting with $2\" >&2; exit \"$2\"";
    bodies["write"] =
        "mkdir -p \"$(dirname \"$HOME/$2\")\"; printf 'home=%s\\nstamp=%s\\n' \"$HOME\" "
        "\"$RANDOM\" "
        "> \"$HOME/$2\"";
    bodies["write-binary"] = "printf 'a\\0b\\377' > \"$HOME/out.bin\"";
    // A Latin-1 text (not UTF-8) with the home in it, and a UTF-8 one.
    bodies["write-latin"] = "printf 'home=%s\\ncaf\\351\\n' \"$HOME\" > \"$HOME/out.txt\"";
    bodies["write-euro"] = "printf 'price \\342\\202\\2545\\n' > \"$HOME/out.txt\"";
    // A file or a folder of the home replaced by a link to one outside it.
    const std::string outside =
        "d=\"$(cd \"$(dirname \"$0\")/..\" && pwd)/outside\"; mkdir -p \"$d\"; "
        "echo secret > \"$d/a.txt\"; ";
    bodies["link-file"] =
        outside + "mkdir -p \"$HOME/out\"; ln -s \"$d/a.txt\" \"$HOME/out/a.txt\"";
    bodies["link-folder"] = outside + "ln -s \"$d\" \"$HOME/out\"";
    bodies["sized"] = "truncate -s \"$2\" \"$HOME/big.bin\"";
    bodies["inspect-layout"] =
        "cd \"$HOME/.claude\" && cat settings.json && ls hollowtree hollowtree/rookery/r";
    bodies["inspect"] =
        "cd \"$HOME/notes\" && stat -c '%n %a %F' a.txt run.sh link && readlink link && cat a.txt";
    // One long line: "word (x " N times, parentheses never closed; N letters a.
    bodies["parentheses"] = "yes 'word (x' | head -n \"$2\" | tr '\\n' ' '; echo";
    bodies["letters"] = "head -c \"$2\" /dev/zero | tr '\\0' a; echo";
    return bodies;
}

std::string repeated(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

// Lays out the scratch root with the varying tool and these files under cases/.
void install_cases(const std::map<std::string, std::string>& files) {
    // The install comes first because it lays the scratch root out anew: files recorded under
    // cases/ by an earlier step are gone before the new ones are written.
    e2e::install(varying_tool(), e2e::conforming_golden());
    for (const auto& [name, text] : files) e2e::write_file(cases / name, text);
}

std::vector<std::string> update_lines(const e2e::suite_run& run) {
    std::vector<std::string> lines;
    std::istringstream in(run.err);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("updated ") || line.starts_with("created ")) lines.push_back(line);
    }
    return lines;
}

// The failure text of golden_c after its position line, when it failed at `line`.
std::optional<std::string> failure_at(const e2e::suite_run& run, unsigned line) {
    // A case's failure is placed in its case file, so that path is passed along. No failure and a
    // failure at another line both give nullopt, which makes the callers' has_value() check a
    // check of the line too.
    const auto failure = e2e::find_failure(run.out, "golden_c", "tests/golden/rook/cases/c.case");
    if (!failure || failure->line != line) return std::nullopt;
    return failure->rest;
}

TEST(VaryingOutput, AToolPrintingItsHomeATimeAndAnIdIsRecordedOnceAndThenPassesEveryRun) {
    // The digits of a time match \d+ as well. The golden text expected below has the whole time as
    // [TIME], not broken up into several [ID].
    const std::string redactions = "redact TIME \\d\\d:\\d\\d:\\d\\d\\.\\d+\nredact ID \\d+\n";
    install_cases({{"c.case", redactions + "check-stderr\n$ rook info\n"}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    // Sizes count the text with its placeholders, not the raw output: four lines of 13 bytes and
    // one of 9 make 61. They therefore do not depend on how long the home's path is.
    EXPECT_EQ(update_lines(update), (std::vector<std::string>{
                                        "created tests/golden/rook/cases/c.exitcode: 0",
                                        "created tests/golden/rook/cases/c.stdout: 61 bytes",
                                        "created tests/golden/rook/cases/c.stderr: 19 bytes",
                                    }))
        << update.err;
    // The tool's path holds the project root: the longer match wins.
    EXPECT_EQ(content(cases / "c.stdout"),
              "home: [HOME]\ntool: [ROOK]\nroot: [ROOT]\ntime: [TIME]\nid: [ID]\n");
    EXPECT_EQ(content(cases / "c.stderr"), "pid [ID] in [HOME]\n");
    // Each pass gets a new home, time and number, so passing twice shows that the recorded text
    // holds for runs other than those it was made from.
    for (int i = 0; i < 2; ++i) {
        const e2e::suite_run check = env.run({}, {"golden_c"});
        EXPECT_EQ(check.exit_code, 0) << check.out;
    }

    // Without the redactions the two runs of the update mode disagree.
    install_cases({{"c.case", "$ rook info\n"}});
    const e2e::suite_run refused = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(refused.exit_code, 101);
    EXPECT_NE(refused.out.find("nothing recorded: the tool's results differ between two runs"),
              std::string::npos)
        << refused.out;
    // Also relies on the second install having removed the c.stdout recorded above.
    EXPECT_FALSE(fs::exists(cases / "c.stdout"));
}

struct wildcard_case {
    const char* label;
    std::string golden;
    std::string diff;  // empty: the case passes; else the diff its failure shows
    std::string run = "$ rook lines\n";
};

class Wildcard : public ::testing::TestWithParam<wildcard_case> {};

TEST_P(Wildcard, PassesOrShowsOnlyTheLinesThatDoNotMatch) {
    const wildcard_case& c = GetParam();
    install_cases({{"c.case", c.run}, {"c.exitcode", "0\n"}, {"c.stdout", c.golden}});
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_c"});
    if (c.diff.empty()) {
        EXPECT_EQ(run.exit_code, 0) << run.out;
        return;
    }
    EXPECT_EQ(run.exit_code, 101);
    const auto rest = failure_at(run, 1);
    ASSERT_TRUE(rest.has_value()) << run.out;
    EXPECT_NE(
        rest->find("--- golden tests/golden/rook/cases/c.stdout\n+++ actual\n" + c.diff + "\n"),
        std::string::npos)
        << *rest;
}

INSTANTIATE_TEST_SUITE_P(
    Goldens, Wildcard,
    ::testing::ValuesIn(std::vector<wildcard_case>{
        {"WithinALine", "start\nline [..]\nline [..]\nend [..]\n", ""},
        {"DotsForNoLines", "start\n...\nline 1\nline 2\n...\nend 12:00\n", ""},
        {"DotsForManyLines", "start\n...\nend 12:00\n", ""},
        {"DotsAtTheStart", "...\nend [..]\n", ""},
        {"DotsAtTheEnd", "start\n...\n", ""},
        {"ALineThatNoLongerMatches", "start\n...\nend 11:[..]\n",
         "@@ -1,4 +1,4 @@\n start\n line 1\n line 2\n-end 11:[..]\n+end 12:00"},
        {"MatchedWildcardLinesAreContextNotChanges", "start\nline [..]\nend [..]\n",
         "@@ -1,3 +1,4 @@\n start\n line 1\n+line 2\n end 12:00"},
        // A golden edited with CRLF endings, for an output with them.
        {"CrlfWithinALine", "start\r\nline [..]\r\nline [..]\r\nend [..]\r\n", "",
         "$ rook lines crlf\n"},
        {"CrlfDots", "start\r\n...\r\nend 12:00\r\n", "", "$ rook lines crlf\n"},
    }),
    [](const auto& info) { return info.param.label; });

TEST(VaryingOutput, ReRecordingKeepsTheLinesThatStillMatchAndRewritesOnlyTheOthers) {
    install_cases({{"c.case", "$ rook lines\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout", "first\n...\nend [..]\n"}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    // Both texts are 6 + 4 + 9 = 19 bytes, since "first" and "start" are equally long. The update
    // line appears although the size stays the same.
    EXPECT_EQ(update_lines(update),
              (std::vector<std::string>{
                  "updated tests/golden/rook/cases/c.stdout: 19 bytes -> 19 bytes"}));
    EXPECT_EQ(content(cases / "c.stdout"), "start\n...\nend [..]\n");
    EXPECT_EQ(env.run({}, {"golden_c"}).exit_code, 0);
    // A golden text that matches is left as it is.
    const e2e::suite_run again = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_TRUE(update_lines(again).empty()) << again.err;
}

// A tool named by a bare name is found on PATH: its path in the output is
// [ROOK], the name itself is a word like any other.
TEST(VaryingOutput, RookPlaceholderStandsForTheToolsPathNeverForABareName) {
    e2e::tool_bodies bodies = varying_tool();
    bodies["usage"] =
        "echo 'Usage: rook <command>'; echo 'No rooks.'; echo \"at: $(command -v rook)\"";
    e2e::install(bodies, e2e::conforming_golden());
    e2e::write_file(cases / "c.case", "$ rook usage\n");
    const e2e::suite_env env;
    const fs::path bin = env.dir() / "bin";
    e2e::write_tool(bin / "rook", bodies);
    const std::string path = "PATH=" + bin.native() + ":" + std::getenv("PATH");
    const e2e::suite_run update =
        env.run({"GOLDEN_ROOK_UPDATE=1", "ROOK_BINARY=rook", path}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(content(cases / "c.stdout"), "Usage: rook <command>\nNo rooks.\nat: [ROOK]\n");
    EXPECT_EQ(env.run({"ROOK_BINARY=rook", path}, {"golden_c"}).exit_code, 0);
}

// A case's runs work in its sandbox home: a file the tool writes under a
// relative path goes with the home, never into the suite's directory.
TEST(VaryingOutput, ACasesRunsWorkInTheSandboxHome) {
    e2e::tool_bodies bodies = varying_tool();
    bodies["here"] = "pwd; echo note > relative.txt";
    e2e::install(bodies, e2e::conforming_golden());
    for (const auto& [name, text] :
         std::map<std::string, std::string>{{"c.case", "$ rook here\nfile-equals relative.txt\n"},
                                            {"c.exitcode", "0\n"},
                                            {"c.stdout", "[HOME]\n"},
                                            {"c.files/relative.txt", "note\n"}}) {
        e2e::write_file(cases / name, text);
    }
    const fs::path suites_own = fs::current_path() / "relative.txt";
    fs::remove(suites_own);
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_c"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_FALSE(fs::exists(suites_own)) << "the tool wrote into the suite's directory";
}

// 1,200 golden lines replaced by 1,300 others (2,500 edits) around it move the
// hand-written host line: re-recording still keeps it, so that another host passes.
TEST(VaryingOutput, ReRecordingAChangeOfThousandsOfLinesKeepsAWildcardLineThatStillMatches) {
    std::string golden;
    for (int i = 1; i <= 1200; ++i) golden += "old " + std::to_string(i) + "\n";
    golden += "host: [..]\nold end\n";
    install_cases({{"c.case", "env HOST_NAME=vm\n$ rook many 1300\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout", golden}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    std::string rerecorded;
    for (int i = 1; i <= 1300; ++i) rerecorded += "new " + std::to_string(i) + "\n";
    rerecorded += "host: [..]\nnew end\n";
    const std::string written = content(cases / "c.stdout");
    EXPECT_TRUE(written == rerecorded)
        << "written, its last 40 bytes:\n"
        << written.substr(written.size() - std::min<std::size_t>(40, written.size()));
    e2e::write_file(cases / "c.case", "env HOST_NAME=elsewhere\n$ rook many 1300\n");
    const e2e::suite_run other_host = env.run({}, {"golden_c"});
    EXPECT_EQ(other_host.exit_code, 0) << failure_at(other_host, 2).value_or(other_host.out);
}

TEST(StandardErrorGolden, IsDiffedCreatedWithCheckStderrAndReRecorded) {
    // Compared when it exists, with placeholders and wildcards; diffed.
    install_cases({{"c.case", "$ rook exit 0\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout", ""},
                   {"c.stderr", "exiting with [..]\nmore\n"}});
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_c"});
    EXPECT_EQ(run.exit_code, 101);
    const auto rest = failure_at(run, 1);
    ASSERT_TRUE(rest.has_value()) << run.out;
    EXPECT_TRUE(
        rest->starts_with("stderr differs from tests/golden/rook/cases/c.stderr\ncommand: "))
        << *rest;
    EXPECT_NE(rest->find("--- golden tests/golden/rook/cases/c.stderr\n+++ actual\n"
                         "@@ -1,2 +1 @@\n exiting with 0\n-more\n"),
              std::string::npos)
        << *rest;

    // Re-recorded when it differs, its matching line kept.
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(content(cases / "c.stderr"), "exiting with [..]\n");

    // Created only for a case that says check-stderr.
    fs::remove(cases / "c.stderr");
    EXPECT_EQ(env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(cases / "c.stderr"));
    e2e::write_file(cases / "c.case", "check-stderr\n$ rook exit 0\n");
    const e2e::suite_run missing = env.run({}, {"golden_c"});
    EXPECT_EQ(missing.exit_code, 101);
    EXPECT_NE(missing.out.find("Failed to read " + (cases / "c.stderr").native()),
              std::string::npos)
        << missing.out;
    EXPECT_EQ(env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"}).exit_code, 0);
    EXPECT_EQ(content(cases / "c.stderr"), "exiting with 0\n");
}

TEST(StandardErrorGolden, OfOneOfTheNineIsComparedByteForByte) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    // In a case file's golden text this line would match any id. For one of the nine scenarios the
    // brackets and dots are ordinary characters.
    e2e::write_file(e2e::scratch_golden / "setup.stderr", "READY:[..]\n");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_setup"});
    EXPECT_EQ(run.exit_code, 101);
    // Left is the output, READY:testid and a newline; right is the golden file. They part after
    // the colon (58), where the golden file goes on with 91, 46, 46, 93, the bytes of "[..]".
    EXPECT_TRUE(
        e2e::failed_with(run, "golden_setup",
                         "assertion `left == right` failed: standard error differs from "
                         "tests/golden/rook/setup.stderr\n"
                         "  left: [82, 69, 65, 68, 89, 58, 116, 101, 115, 116, 105, 100, 10]\n"
                         " right: [82, 69, 65, 68, 89, 58, 91, 46, 46, 93, 10]"));
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_setup"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    // The whole text is replaced by the output. Without wildcards there is no matching line to
    // keep.
    EXPECT_EQ(content(e2e::scratch_golden / "setup.stderr"), "READY:testid\n");
    EXPECT_EQ(env.run({}, {"golden_setup"}).exit_code, 0);
    // The update mode creates none for the nine.
    EXPECT_EQ(env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_stop_all"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(e2e::scratch_golden / "stop_all.stderr"));
}

struct directive_case {
    const char* label;
    std::string text;                           // the case file
    std::map<std::string, std::string> golden;  // more files under cases/
    unsigned line;                              // of the failure; 0: the case passes
    std::string failure;                        // how its failure text starts
    std::vector<std::string> settings = {};     // of the suite's run
};

class Directive : public ::testing::TestWithParam<directive_case> {};

TEST_P(Directive, PassesOrFailsAtItsLine) {
    const directive_case& c = GetParam();
    std::map<std::string, std::string> files = {
        {"c.case", c.text}, {"c.exitcode", "0\n"}, {"c.stdout", ""}};
    for (const auto& [name, text] : c.golden) files[name] = text;
    install_cases(files);
    const e2e::suite_env env;
    const e2e::suite_run run = env.run(c.settings, {"golden_c"});
    if (c.line == 0) {
        EXPECT_EQ(run.exit_code, 0) << run.out;
        return;
    }
    EXPECT_EQ(run.exit_code, 101);
    const auto rest = failure_at(run, c.line);
    ASSERT_TRUE(rest.has_value()) << run.out;
    EXPECT_TRUE(rest->starts_with(c.failure)) << *rest;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Directive,
    ::testing::ValuesIn(std::vector<directive_case>{
        {"EnvSetForEveryRun",
         "env GREETING=hi there\n$ rook env\n$ rook env\n",
         {{"c.stdout", "greeting=hi there\n"}},
         0,
         ""},
        {"EnvValueThatTheGoldenDoesNotHold",
         "env GREETING=bye\n$ rook env\n",
         {{"c.stdout", "greeting=hi there\n"}},
         2,
         "stdout differs from tests/golden/rook/cases/c.stdout\n"},
        {"StatusOfAnEarlierRun", "$ rook exit 3\nstatus 3\n$ rook list\n", {}, 0, ""},
        {"StatusOfAnEarlierRunDiffers",
         "$ rook exit 2\nstatus 3\n$ rook list\n",
         {},
         2,
         "the run on line 1 exited with 2, not 3\ncommand: " + tool +
             " exit 2\nstderr:\n  exiting with 2\n"},
        {"StatusOfTheLastRun", "$ rook exit 3\nstatus 3\n", {{"c.exitcode", "3\n"}}, 0, ""},
        {"StatusOfTheLastRunDiffers",
         "$ rook exit 3\nstatus 4\n",
         {{"c.exitcode", "3\n"}},
         2,
         "the run on line 1 exited with 3, not 4\ncommand: "},
        {"FileEqualsATextWithPlaceholdersAndWildcards",
         "$ rook write out/a.txt\nfile-equals out/a.txt\n",
         {{"c.files/out/a.txt", "home=[HOME]\nstamp=[..]\n"}},
         0,
         ""},
        {"FileEqualsATextThatDiffers",
         "$ rook write out/a.txt\nfile-equals out/a.txt\n",
         {{"c.files/out/a.txt", "home=[HOME]\n"}},
         2,
         "file out/a.txt differs from tests/golden/rook/cases/c.files/out/a.txt\n"},
        {"FileEqualsABinaryFileByteForByte",
         "$ rook write-binary\nfile-equals out.bin\n",
         {{"c.files/out.bin", std::string("a\0b\377", 4)}},
         0,
         ""},
        {"FileEqualsABinaryFileThatDiffers",
         "$ rook write-binary\nfile-equals out.bin\n",
         {{"c.files/out.bin", std::string("a\0[..]", 6)}},
         2,
         "file out.bin differs from tests/golden/rook/cases/c.files/out.bin\n"},
        {"FileEqualsAFileTheRunDidNotWrite",
         "$ rook list\nfile-equals out/a.txt\n",
         {{"c.files/out/a.txt", ""}},
         2,
         "file-equals out/a.txt: No such file or directory"},
        {"FileEqualsALinkToAFileOutsideTheHome",
         "$ rook link-file\nfile-equals out/a.txt\n",
         {{"c.files/out/a.txt", "secret\n"}},
         2,
         "file-equals out/a.txt: out/a.txt is a symbolic link\n"},
        {"FileEqualsAFileBehindALinkToAFolderOutsideTheHome",
         "$ rook link-folder\nfile-equals out/a.txt\n",
         {{"c.files/out/a.txt", "secret\n"}},
         2,
         "file-equals out/a.txt: out is a symbolic link\n"},
        {"FileEqualsAFileOfTheOutputLimit",
         "$ rook sized 2048\nfile-equals big.bin\n",
         {{"c.files/big.bin", std::string(2048, '\0')}},
         0,
         "",
         {"GOLDEN_ROOK_OUTPUT_LIMIT=2048"}},
        {"FileEqualsAFileOverTheOutputLimit",
         "$ rook sized 2049\nfile-equals big.bin\n",
         {{"c.files/big.bin", std::string(2049, '\0')}},
         2,
         "file-equals big.bin: file too large to hold: big.bin passed the limit of 2048 bytes "
         "(GOLDEN_ROOK_OUTPUT_LIMIT)\n",
         {"GOLDEN_ROOK_OUTPUT_LIMIT=2048"}},
        {"FileEqualsASparseFileOverTheDefaultLimit",
         "$ rook sized 3G\nfile-equals big.bin\n",
         {{"c.files/big.bin", ""}},
         2,
         "file-equals big.bin: file too large to hold: big.bin passed the limit of 268435456 "
         "bytes (GOLDEN_ROOK_OUTPUT_LIMIT)\n"},
        // Each word's search looks to the end of the line for a ')'; the next
        // ones do not look there again.
        {"RedactionOfALongLineWithUnclosedParentheses",
         "redact W \\w+( \\([^)]*\\))?\n$ rook parentheses 1900\n",
         {{"c.stdout", repeated("[W] ([W] ", 1900) + "\n"}},
         0,
         ""},
        // Thousands of ways through the pattern alive at every byte: more work
        // than the bound allows, a failure rather than a long wait.
        {"RedactionThatNeedsMoreWorkThanItsBound",
         "redact X (.{1,100}){32}x\n$ rook letters 200000\n",
         {{"c.stdout", std::string(200'000, 'a') + "\n"}},
         2,
         "cannot redact the output for tests/golden/rook/cases/c.stdout: the pattern "
         "'(.{1,100}){32}x' of [X] took more than "},
        {"FileAbsent", "$ rook list\nfile-absent out/a.txt\n", {}, 0, ""},
        {"FileAbsentButThere",
         "$ rook write out/a.txt\nfile-absent out/a.txt\n",
         {},
         2,
         "assertion failed: file-absent out/a.txt\n"},
    }),
    [](const auto& info) { return info.param.label; });

// The "progress" command printing these lines (each a shell word).
e2e::tool_bodies progress_tool(const std::vector<std::string>& words) {
    e2e::tool_bodies bodies = varying_tool();
    bodies["progress"] = "printf '%s\\n'";
    for (const std::string& word : words) bodies["progress"] += " " + word;
    return bodies;
}

TEST(LiteralLine, OutputThatReadsAsAWildcardOrPlaceholderIsRecordedLiterallyAndPinned) {
    const std::vector<std::string> printed = {"copying",        "...",
                                              "'size [..] MB'", "'saved to [HOME] at [TIME]'",
                                              "'ok (literal)'", "\"home $HOME\"",
                                              "'at 12:00'"};
    install_cases({{"c.case", "redact TIME \\d\\d:\\d\\d\n$ rook progress\n"}});
    e2e::write_tool(e2e::scratch_tool, progress_tool(printed));
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    // Only the lines that would read as golden syntax take the literal form.
    EXPECT_EQ(content(cases / "c.stdout"),
              "copying\n... (literal)\nsize [..] MB (literal)\n"
              "saved to [HOME] at [TIME] (literal)\nok (literal) (literal)\n"
              "home [HOME]\nat [TIME]\n");
    EXPECT_EQ(env.run({}, {"golden_c"}).exit_code, 0);

    // A later output that differs on a literal line fails there; the other lines
    // keep their placeholders.
    const struct {
        std::size_t line;
        std::string word;
        bool passes;
    } changes[] = {
        {1, "'ERROR: disk full'", false},
        {2, "'size 12 MB'", false},
        {3, "\"saved to $HOME at 12:00\"", false},
        {4, "ok", false},
        {6, "'at 13:45'", true},
    };
    for (const auto& change : changes) {
        std::vector<std::string> words = printed;
        words[change.line] = change.word;
        e2e::write_tool(e2e::scratch_tool, progress_tool(words));
        const e2e::suite_run run = env.run({}, {"golden_c"});
        if (change.passes) {
            EXPECT_EQ(run.exit_code, 0) << change.word << "\n" << run.out;
            continue;
        }
        EXPECT_EQ(run.exit_code, 101) << change.word << "\n" << run.out;
        const auto rest = failure_at(run, 2);
        EXPECT_TRUE(rest &&
                    rest->find("--- golden tests/golden/rook/cases/c.stdout") != std::string::npos)
            << change.word << "\n"
            << run.out;
    }
}

TEST(PreparedHome, IsCopiedWithModesAndLinksAsLinksBeforeTheFirstRun) {
    install_cases({{"c.case", "$ rook inspect\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout",
                    "a.txt 600 regular file\nrun.sh 755 regular file\n"
                    "link 777 symbolic link\n../elsewhere\nprepared\n"}});
    const e2e::suite_env env;
    // Without the prepared home the run fails.
    const e2e::suite_run without = env.run({}, {"golden_c"});
    // The command cannot enter notes, so it exits with a failure against the golden 0. This proves
    // that the later pass comes from the prepared files.
    EXPECT_EQ(without.exit_code, 101) << without.out;

    const fs::path notes = cases / "c.home/notes";
    e2e::write_file(notes / "a.txt", "prepared\n");
    e2e::write_file(notes / "run.sh", "#!/bin/sh\n");
    // The modes are set explicitly, as those of a newly written file depend on the umask. The
    // golden text expects exactly 600 and 755.
    ASSERT_EQ(::chmod((notes / "a.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((notes / "run.sh").c_str(), 0755), 0);
    // Nothing in this test creates the target, so a copy that followed the link would find no
    // file. The link has to be carried over as a link with its target text unchanged.
    fs::create_symlink("../elsewhere", notes / "link");
    const e2e::suite_run with = env.run({}, {"golden_c"});
    EXPECT_EQ(with.exit_code, 0) << with.out;
    // The prepared home itself is left as it was.
    EXPECT_EQ(content(notes / "a.txt"), "prepared\n");
}

TEST(PreparedHome, MergesIntoTheFoldersOfTheHomesLayoutAndReplacesItsFiles) {
    install_cases({{"c.case", "$ rook inspect-layout\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout",
                    "{}\nhollowtree:\nlogs_latest\npulses\nrookery\nstatus\n\n"
                    "hollowtree/rookery/r:\nready\n"},
                   {"c.home/.claude/settings.json", "{}\n"},
                   {"c.home/.claude/hollowtree/rookery/r/ready", ""}});
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_c"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
}

// An entry of a prepared home that the copy refuses: how the test makes it at
// `path` (an empty text, or why it cannot here), and the reason the failure gives.
struct refused_entry {
    const char* label;
    std::string entry;  // relative to c.home/
    std::function<std::string(const fs::path& path)> make;
    std::string reason;
};

std::string made_unless(bool failed, const char* what) {
    return failed ? std::string("cannot make ") + what + " here: " + std::strerror(errno) : "";
}

std::string make_node(const fs::path& path, mode_t kind, dev_t device) {
    return made_unless(::mknod(path.c_str(), kind | 0600, device) != 0, "a device");
}

std::string make_socket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return "the socket's path is too long";
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool failed =
        fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
    const std::string result = made_unless(failed, "a socket");
    if (fd >= 0) ::close(fd);
    return result;
}

std::string make_link(const fs::path& path) {
    fs::create_symlink("elsewhere", path);
    return "";
}

std::vector<refused_entry> refused_entries() {
    const std::string kind = " is not a regular file, folder or symbolic link";
    return {
        {"AFifo", "notes/pipe",
         [](const fs::path& path) {
             return made_unless(::mkfifo(path.c_str(), 0600) != 0, "a FIFO");
         },
         "a FIFO" + kind},
        {"ASocket", "sock", make_socket, "a socket" + kind},
        {"ACharacterDevice", "null",
         [](const fs::path& path) { return make_node(path, S_IFCHR, makedev(1, 3)); },
         "a character device" + kind},
        {"ABlockDevice", "loop",
         [](const fs::path& path) { return make_node(path, S_IFBLK, makedev(7, 0)); },
         "a block device" + kind},
        {"ALinkInPlaceOfALayoutFolder", ".claude/hollowtree", make_link,
         "a symbolic link cannot replace a folder of the home's layout"},
        {"AFileInPlaceOfALayoutFolder", ".claude",
         [](const fs::path& path) {
             e2e::write_file(path, "");
             return std::string();
         },
         "a regular file cannot replace a folder of the home's layout"},
        {"AFolderInPlaceOfALayoutFile", ".claude/settings.json",
         [](const fs::path& path) {
             fs::create_directory(path);
             return std::string();
         },
         "a folder cannot replace a file of the home's layout"},
        {"ALinkInPlaceOfALayoutFile", ".claude/settings.json", make_link,
         "a symbolic link cannot replace a file of the home's layout"},
    };
}

class PreparedHomeEntry : public ::testing::TestWithParam<refused_entry> {};

TEST_P(PreparedHomeEntry, FailsTheCaseNamingTheEntryAndWhyBeforeAnyRun) {
    const refused_entry& c = GetParam();
    install_cases({{"c.case", "$ rook list\n"}, {"c.exitcode", "0\n"}, {"c.stdout", ""}});
    const fs::path path = cases / "c.home" / c.entry;
    fs::create_directories(path.parent_path());
    if (const std::string why = c.make(path); !why.empty()) GTEST_SKIP() << why;
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--exact", "golden_c"});
    EXPECT_EQ(run.exit_code, 101);
    const auto rest = failure_at(run, 1);
    ASSERT_TRUE(rest.has_value()) << run.out;
    EXPECT_TRUE(rest->starts_with("cannot copy tests/golden/rook/cases/c.home/" + c.entry + ": " +
                                  c.reason + "\n"))
        << *rest;
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

INSTANTIATE_TEST_SUITE_P(Entries, PreparedHomeEntry, ::testing::ValuesIn(refused_entries()),
                         [](const auto& info) { return info.param.label; });

TEST(FileGolden, ALinkTheToolLeftIsNeverRecordedNorShownNorLeftAsActualOutput) {
    for (const std::string command : {"link-file", "link-folder"}) {
        SCOPED_TRACE(command);
        install_cases({{"c.case", "$ rook " + command + "\nfile-equals out/a.txt\n"},
                       {"c.exitcode", "0\n"},
                       {"c.stdout", ""},
                       {"c.files/out/a.txt", "other\n"}});
        const e2e::suite_env env;
        const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
        EXPECT_EQ(update.exit_code, 101) << update.out;
        EXPECT_EQ(content(cases / "c.files/out/a.txt"), "other\n");
        const fs::path actual = env.dir() / "actual";
        const e2e::suite_run check =
            env.run({"GOLDEN_ROOK_ACTUAL_DIR=" + actual.native()}, {"golden_c"});
        EXPECT_EQ(check.exit_code, 101);
        EXPECT_EQ(check.out.find("secret"), std::string::npos) << check.out;
        std::error_code none;
        for (const auto& entry : fs::recursive_directory_iterator(actual, none)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(content(entry.path()).find("secret"), std::string::npos) << entry.path();
        }
    }
}

TEST(FileGolden, IsRecordedByTheUpdateModeWithItsPlaceholders) {
    install_cases({{"c.case", "$ rook write out/a.txt\nfile-equals out/a.txt\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout", ""}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    // The stamp differs between the two runs: nothing is recorded.
    EXPECT_EQ(update.exit_code, 101) << update.out;
    EXPECT_FALSE(fs::exists(cases / "c.files/out/a.txt"));
    // The redaction covers "stamp=" together with the number, so the whole line becomes [STAMP]
    // and the two runs of update mode agree.
    e2e::write_file(cases / "c.case",
                    "redact STAMP stamp=\\d+\n$ rook write out/a.txt\nfile-equals out/a.txt\n");
    const e2e::suite_run again = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(again.exit_code, 0) << again.out;
    // The new text is 12 + 8 = 20 bytes. The exit code and output already match, so this file is
    // the only one named, and its directories under c.files are made on the way.
    EXPECT_EQ(
        update_lines(again),
        (std::vector<std::string>{"created tests/golden/rook/cases/c.files/out/a.txt: 20 bytes"}));
    EXPECT_EQ(content(cases / "c.files/out/a.txt"), "home=[HOME]\n[STAMP]\n");
    EXPECT_EQ(env.run({}, {"golden_c"}).exit_code, 0);
}

TEST(FileGolden, NotUtf8IsComparedAsStandardOutputIsInBothModes) {
    // A Latin-1 file with the home in it is recorded with its placeholder and
    // then passes.
    install_cases({{"c.case", "$ rook write-latin\nfile-equals out.txt\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout", ""}});
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(content(cases / "c.files/out.txt"), "home=[HOME]\ncaf\351\n");
    EXPECT_EQ(env.run({}, {"golden_c"}).exit_code, 0);

    // A golden that is not UTF-8 against a UTF-8 file: what the update mode
    // accepts, the next run accepts too.
    install_cases({{"c.case", "$ rook write-euro\nfile-equals out.txt\n"},
                   {"c.exitcode", "0\n"},
                   {"c.stdout", ""},
                   {"c.files/out.txt", "price \342[..]5\n"}});
    const e2e::suite_run kept = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_c"});
    EXPECT_EQ(kept.exit_code, 0) << kept.out;
    EXPECT_TRUE(update_lines(kept).empty()) << kept.err;
    const e2e::suite_run next = env.run({}, {"golden_c"});
    EXPECT_EQ(next.exit_code, 0) << next.out;
}

}  // namespace
