// What a failed check of a tool run shows after its own text: the command as
// run, the tool's standard error, and for standard output a unified diff
// against the golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sanitizer_build.hpp"
#include "scratch_root.hpp"

namespace {

// Runs the suite program against scratch tools that misbehave on purpose and compares its failure
// report with the expected text. Each test starts from a conforming set of tool bodies and golden
// files, changes a few entries, installs both, and only then runs the suite in a suite_env of its
// own. The parameterised cases check the whole message of one scenario; the single tests cover the
// JUnit document, the cut applied to long standard error, and the diff of very large outputs under
// a memory limit.
const std::string tool = e2e::scratch_tool.native();
// Shell text put in front of a setup body, where $2 is the id after the command word ("setup
// testid" gives testid). It ends in a newline, so a body can be appended directly. Leaving it out
// makes the check for the ready entry fail, which one case below relies on.
const std::string make_ready =
    "mkdir -p \"$HOME/.claude/hollowtree/rookery/$2\"; : > "
    "\"$HOME/.claude/hollowtree/rookery/$2/ready\"\n";

// The last line of a golden mismatch's failure text.
std::string rerecord_hint(const std::string& scenario) {
    // Starts with a newline because the text it is appended to ends without one.
    return "\nto accept the actual output: GOLDEN_ROOK_UPDATE=1 " +
           std::string(GOLDEN_ROOK_E2E_SUITE) + " --exact " + scenario;
}

// One failing scenario. The two maps hold only differences: an entry replaces the conforming one
// of the same key, and the others stay as they are.
struct context_case {
    const char* label;
    e2e::tool_bodies changed_tool;
    std::map<std::string, std::string> changed_golden;
    std::string scenario;
    std::string text;  // the whole message: the check's own text and what follows it
};

std::vector<context_case> context_cases() {
    // In the diff case both texts are 17 bytes long: the actual one has an extra 13 (carriage
    // return) after "beta" and lacks the final 10. So "beta" differs and is shown with a visible
    // \r, "gamma" differs only by its missing newline, and "alpha" alone remains as context.
    return {
        {"ExitCodeShowsCommandAndStandardError",
         {{"setup", make_ready + "echo \"READY:$2\" >&2; printf 'disk full\\r\\n' >&2; exit 1"}},
         {},
         "golden_setup",
         "assertion `left == right` failed: exit code mismatch for setup\n  left: 1\n right: 0\n"
         "command: " +
             tool +
             " setup testid\n"
             "stderr:\n"
             "  READY:testid\n"
             "  disk full\\r" +
             rerecord_hint("golden_setup")},
        {"StandardOutputShowsADiffAgainstTheGoldenFile",
         {{"list", "printf 'alpha\\nbeta\\r\\ngamma'; echo 'No rooks.' >&2"}},
         {{"list_empty.stdout", "alpha\nbeta\ngamma\n"}},
         "golden_list_empty",
         "assertion `left == right` failed\n"
         "  left: [97, 108, 112, 104, 97, 10, 98, 101, 116, 97, 13, 10, 103, 97, 109, 109, 97]\n"
         " right: [97, 108, 112, 104, 97, 10, 98, 101, 116, 97, 10, 103, 97, 109, 109, 97, 10]\n"
         "command: " +
             tool +
             " list\n"
             "stderr:\n"
             "  No rooks.\n"
             "--- golden tests/golden/rook/list_empty.stdout\n"
             "+++ actual\n"
             "@@ -1,3 +1,3 @@\n"
             " alpha\n"
             "-beta\n"
             "-gamma\n"
             "+beta\\r\n"
             "+gamma\n"
             "\\ No newline at end of file" +
             rerecord_hint("golden_list_empty")},
        {"MarkerOfAPipelineShowsTheShellCommandAndAnEmptyStandardError",
         {{"deliver", "cat > /dev/null; echo \"SENT:$2\""}},
         {},
         "golden_deliver",
         "deliver stderr should contain 'SENT:recvr', got: \n"
         "command: bash -c 'echo '\\''hello world'\\'' | " +
             tool +
             " deliver recvr senderid'\n"
             "stderr:\n"
             "  (empty)"},
        {"ReadyEntryShowsCommandAndStandardError",
         {{"setup", "echo \"READY:$2\" >&2"}},
         {},
         "golden_setup",
         R"(assertion failed: home.path().join(".claude/hollowtree/rookery/testid/ready").exists())"
         "\ncommand: " +
             tool +
             " setup testid\n"
             "stderr:\n"
             "  READY:testid"},
        {"EveryMismatchAtOnceTheFirstTextThenEachFurtherThenTheContext",
         {{"list", "echo alpha; exit 1"}},
         {},
         "golden_list_empty",
         "assertion `left == right` failed: exit code mismatch for list_empty\n  left: 1\n right: "
         "0\n"
         "also: stdout differs\n"
         "also: stderr lacks 'No rooks.'\n"
         "command: " +
             tool +
             " list\n"
             "stderr:\n"
             "  (empty)\n"
             "--- golden tests/golden/rook/list_empty.stdout\n"
             "+++ actual\n"
             "@@ -0,0 +1 @@\n"
             "+alpha" +
             rerecord_hint("golden_list_empty")},
    };
}

// googletest finds this by argument-dependent lookup and uses it to name the parameter in its own
// messages, in place of a dump of the struct.
void PrintTo(const context_case& c, std::ostream* out) {
    *out << c.label;
}

class FailureContext : public ::testing::TestWithParam<context_case> {};

TEST_P(FailureContext, FollowsTheCheckOwnText) {
    const context_case& c = GetParam();
    e2e::tool_bodies bodies = e2e::conforming_tool();
    // Indexing overwrites an existing body, whereas insert would keep the conforming one and the
    // scenario would pass.
    for (const auto& [command, body] : c.changed_tool) bodies[command] = body;
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    for (const auto& [file, content] : c.changed_golden) golden[file] = content;
    e2e::install(bodies, golden);
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {c.scenario, "--exact"});
    // The suite's own code for a failed run, independent of the tool's: the tool exits with 1 in
    // some cases and with 0 in others.
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(e2e::failed_with(run, c.scenario, c.text));
}

// The label becomes part of the test name, so labels must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Checks, FailureContext, ::testing::ValuesIn(context_cases()),
                         [](const auto& info) { return info.param.label; });

TEST(FailureContextOf, SeveralMismatchesKeepTheFirstOneAsTheJUnitMessage) {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    // Breaks three expectations at once: the exit code, the standard output and the missing 'No
    // rooks.' on standard error.
    bodies["list"] = "echo alpha; exit 1";
    e2e::install(bodies, e2e::conforming_golden());
    const e2e::suite_env env;
    const std::string junit = (env.dir() / "junit.xml").native();
    const e2e::suite_run run = env.run({}, {"golden_list_empty", "--junit-file", junit});
    EXPECT_EQ(run.exit_code, 101);
    std::ifstream in(junit);
    // If no document was written, this is empty and the search below fails.
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The closing quote belongs to the search: it shows that the attribute ends there, without the
    // left and right values or the further mismatches.
    EXPECT_NE(xml.find("message=\"assertion `left == right` failed: exit code mismatch "
                       "for list_empty\""),
              std::string::npos)
        << xml;
}

// A golden text that differs: the JUnit failure names what differed and holds
// the failure text, diff included, as its content; the document is well formed
// and a JUnit reader finds both. Even with colour asked for, the document holds
// no colour codes, while the console report colours the diff's lines.
TEST(FailureContextOf, AGoldenMismatchIsNamedInTheJUnitMessageAndItsDiffIsTheContent) {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    // The exit code and standard error are as expected here, so standard output is the only
    // mismatch and gives the message its wording.
    bodies["list"] = "echo alpha; echo 'No rooks.' >&2";
    e2e::install(bodies, e2e::conforming_golden());
    const e2e::suite_env env;
    const std::string junit = (env.dir() / "junit.xml").native();
    // TERM, CI and NO_COLOR are set explicitly so that the result does not depend on the
    // environment the test was started from.
    const e2e::suite_run run =
        env.run({"TERM=xterm", "CI=", "NO_COLOR="},
                {"golden_list_empty", "--color", "always", "--junit-file", junit});
    EXPECT_EQ(run.exit_code, 101);
    std::ifstream in(junit);
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(
        xml.find("<failure message=\"stdout differs from tests/golden/rook/list_empty.stdout\" "
                 "type=\"assert\">"),
        std::string::npos)
        << xml;
    // Each line has a CDATA section of its own with the line break as a character reference
    // between them, since XML does not expand references inside CDATA.
    EXPECT_NE(xml.find("<![CDATA[--- golden tests/golden/rook/list_empty.stdout]]>&#xA;"
                       "<![CDATA[+++ actual]]>&#xA;<![CDATA[@@ -0,0 +1 @@]]>&#xA;"
                       "<![CDATA[+alpha]]>&#xA;"),
              std::string::npos)
        << xml;
    // XML 1.0 does not allow the escape byte at all, so a single colour code would also make the
    // document ill-formed.
    EXPECT_EQ(xml.find('\x1b'), std::string::npos) << "colour codes in the document";
    // The console report: the added line in the colour of "ok", the header plain.
    EXPECT_NE(run.out.find("\n--- golden tests/golden/rook/list_empty.stdout\n+++ actual\n"),
              std::string::npos)
        << run.out;
    // The colour code stands before the plus sign, so the sign is coloured along with the line.
    EXPECT_NE(run.out.find("\x1b[32m+alpha"), std::string::npos) << run.out;

    // An optional check: without xmllint it is passed over and the test continues.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout " + junit).c_str()), 0);
    }
    // The reader is Debian's package, so Debian's own interpreter, whatever
    // other python3 stands first on the PATH.
    if (std::system("/usr/bin/python3 -c 'import junitparser' >/dev/null 2>&1") != 0) {
        // Skipping returns from the test, so the checks that need no reader come first; a failure
        // they recorded still counts.
        GTEST_SKIP() << "python3-junitparser is not installed; the document was not read by it";
    }
    // The reader's view of the one failed case: its message, then its text.
    const std::string read = (env.dir() / "read.txt").native();
    const std::string reader = (env.dir() / "read.py").native();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the interpreter opens it.
    std::ofstream(reader) << "import sys, junitparser\n"
                             "for suite in junitparser.JUnitXml.fromfile(sys.argv[1]):\n"
                             "    for case in suite:\n"
                             "        for result in case.result:\n"
                             "            print(case.name, result.type, result.message, sep='|')\n"
                             "            print(result.text)\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + reader + " " + junit + " > " + read).c_str()), 0);
    std::ifstream read_in(read);
    const std::string seen{std::istreambuf_iterator<char>(read_in),
                           std::istreambuf_iterator<char>()};
    // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0, so the
    // comparison sees an empty string and fails.
    EXPECT_EQ(seen.substr(0, seen.find('\n') + 1),
              "golden_list_empty|assert|stdout differs from tests/golden/rook/list_empty.stdout\n")
        << seen;
    EXPECT_NE(seen.find("\n@@ -0,0 +1 @@\n+alpha\n"), std::string::npos) << seen;
}

TEST(FailureContextOf, AVeryLongStandardErrorIsBounded) {
    e2e::tool_bodies bodies = e2e::conforming_tool();
    // 250 lines of 2,000 bytes each, then the marker.
    bodies["setup"] = make_ready +
                      "for i in $(seq 1 250); do head -c 2000 /dev/zero | tr '\\0' e; echo; done "
                      ">&2\necho \"READY:$2\" >&2; exit 4";
    e2e::install(bodies, e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_setup"});
    // The two leading spaces are the report's indentation and do not count: 1000 of the 2000 bytes
    // are shown and 1000 are reported as cut.
    const std::string shown_line = "  " + std::string(1000, 'e') + " [... 1000 more bytes]\n";
    std::string block = "stderr:\n";
    for (int i = 0; i < 200; ++i) block += shown_line;
    // 250 long lines and the marker make 251; 200 are shown, so the 51 left out include the
    // marker.
    block += "  ... 51 more lines left out\n";
    EXPECT_NE(run.out.find("\n right: 0\ncommand: " + tool + " setup testid\n" + block),
              std::string::npos)
        << run.out.substr(0, 3000);
}

// A 40 MB output against a 40 MB golden file that differ on every line, with
// the suite's address space limited to 2 GB: the diff takes a fraction of its
// inputs beyond them, so the failure shows the command and the diff (compared
// by position), not a bare out-of-memory error.
TEST(FailureContextOf, TheDiffOfLargeOutputsStaysWithinASmallMultipleOfThem) {
    // Sanitizers reserve far more address space for their bookkeeping than the limit below allows.
    if (sanitizer_build) GTEST_SKIP() << "an address space limit cannot hold a sanitizer build";
    // Two bytes a line, letter and newline, make 40,000,000 bytes on each side.
    constexpr std::size_t lines = 20'000'000;
    // Hides the namespace-level string of the same name, so the tool's path is spelled out as
    // e2e::scratch_tool below.
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = "yes b | head -n " + std::to_string(lines) + "; echo 'No rooks.' >&2";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    std::string expected;
    expected.reserve(2 * lines);
    for (std::size_t i = 0; i < lines; ++i) expected += "a\n";
    golden["list_empty.stdout"] = std::move(expected);
    e2e::install(tool, golden);

    const e2e::suite_env env;
    // The local map named golden does not get in the way: a name before :: is looked up only among
    // namespaces and types. The command is built by hand because the limit must be set in a shell
    // before the suite starts.
    golden::program_command command("bash");
    // ulimit -v counts in units of 1024 bytes, and the limit survives exec and passes to child
    // processes. The extra "bash" fills $0, so "$@" begins with env.
    command.arg("-c").arg("ulimit -v 2000000 && exec \"$@\"").arg("bash");
    command.arg("env")
        .arg("-u")
        .arg("ROOK_BINARY")
        .arg("-u")
        .arg("CI")
        .arg("TMPDIR=" + env.tmp().native());
    command.arg(GOLDEN_ROOK_E2E_SUITE).arg("--exact").arg("golden_list_empty");
    const golden::program_result r = command.run();
    const std::string out(r.out.begin(), r.out.end());

    EXPECT_EQ(r.exit_code(), 101) << std::string(r.err.begin(), r.err.end());
    const auto failure = e2e::find_failure(out, "golden_list_empty");
    ASSERT_TRUE(failure.has_value()) << out.substr(0, 4000);
    const std::string& text = failure->rest;
    EXPECT_NE(text.find("\ncommand: " + e2e::scratch_tool.native() + " list\n"), std::string::npos)
        << text.substr(0, 4000);
    // No line matches, so a single hunk spans all 20,000,000 lines, and comparing by position puts
    // each removed line next to its added one.
    EXPECT_NE(text.find("\n--- golden tests/golden/rook/list_empty.stdout\n+++ actual\n"
                        "(too many differences for a shortest diff: lines compared by position)\n"
                        "@@ -1,20000000 +1,20000000 @@\n-a\n+b\n"),
              std::string::npos)
        << text.substr(0, 4000);
    // The hunk has 20,000,000 removed and 20,000,000 added lines. With 39,999,801 left out, 199 of
    // them are shown, which makes 200 with the @@ line.
    EXPECT_NE(text.find("\n... 39999801 more lines left out\n"), std::string::npos)
        << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

}  // namespace
