// Transcripts through the built suite: a Markdown page in cases/ whose console
// blocks run command by command, every mismatch in one failure, the update and
// review modes rewriting only what differs, the actual output, the documents
// the list names, and the errors that stop the suite before anything runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_root.hpp"
#include "terminal_run.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path cases = e2e::scratch_golden / "cases";
const std::string at = "tests/golden/rook/cases/t.md";

// The conforming tool, with commands that write both streams in turn, a
// varying number, and one that keeps its input in the home.
e2e::tool_bodies transcript_tool() {
    // The number is padded to five digits, so the pattern [0-9]{5} matches whatever is drawn.
    // `both` switches streams twice, which shows whether the order of writing is kept, and `store`
    // leaves the file box for a later command of the same transcript to read.
    e2e::tool_bodies bodies = e2e::conforming_tool();
    bodies["both"] = "echo out1; echo err1 >&2; echo out2";
    bodies["number"] = "printf 'id %05d\\n' $((RANDOM % 100000))";
    bodies["store"] = "cat > \"$HOME/box\"; echo stored";
    return bodies;
}

void install_transcript(const std::string& text,
                        const std::map<std::string, std::string>& more = {}) {
    // The install lays out the suite first, then the transcript and the further files go on top.
    // The names in `more` are relative to the scratch root, so they can also place documents
    // outside the golden folder.
    e2e::install(transcript_tool(), e2e::conforming_golden());
    e2e::write_file(cases / "t.md", text);
    for (const auto& [name, content] : more) e2e::write_file(e2e::scratch_root / name, content);
}

// Binary mode keeps carriage returns, so texts compare byte by byte. A file that cannot be opened
// gives an empty text, the same as an empty file.
std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page gathers the forms a passing transcript may use. `...` stands for the output line `one`,
// [..] for part of a line, `(literal)` takes either as plain text, and [3] accepts that exit
// status. The `sh` block is not run, `> ` lines continue a command, and the last command leaves a
// process in the background with its output turned away.
const std::string passing =
    "# Rook in a few steps\n"
    "\n"
    "<!-- golden: redact NUM [0-9]{5} -->\n"
    "<!-- golden:\n"
    "env GREETING=hi there\n"
    "-->\n"
    "Set a receiver up; standard output and error come in the order written:\n"
    "\n"
    "```console\n"
    "$ rook setup alpha\n"
    "READY:alpha\n"
    "$ rook both\n"
    "out1\n"
    "err1\n"
    "out2\n"
    "```\n"
    "\n"
    "```sh\n"
    "$ rook not-run\n"
    "```\n"
    "\n"
    "```console\n"
    "$ echo \"$GREETING from $HOME\"; rook number\n"
    "hi there from [HOME]\n"
    "id [NUM]\n"
    "$ rook deliver nosuch x < /dev/null\n"
    "NO_PERCH:nosuch\n"
    "[3]\n"
    "$ printf '%s\\n' '[..]' '...' | cat\n"
    "[..] (literal)\n"
    "... (literal)\n"
    "$ printf 'one\\ntwo\\n' | rook store && cat box\n"
    "stored\n"
    "...\n"
    "two\n"
    "$ cat <<'EOF' | wc -l\n"
    "> a\n"
    "> b\n"
    "> EOF\n"
    "2\n"
    "$ rook list 2>/dev/null; echo \"[..]\" | rook deliver alpha s\n"
    "SENT:[..]\n"
    "$ sleep 60 > /dev/null 2>&1 &\n"
    "```\n";

// A pass is checked from three sides: the report, the tool's own log, and an update run that must
// find nothing to write, even where the page holds wildcards or placeholders in place of the
// literal output.
TEST(Transcript, OfSeveralBlocksPassesWithWildcardsPlaceholdersRedactionsAndLiteralLines) {
    install_transcript(passing);
    const std::vector<std::string> names = e2e::scenario_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "golden_t"), names.end());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--exact", "golden_t"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(e2e::reported(run, "golden_t", "ok")) << run.out;
    // The commands ran as written, the tool with its sandbox environment.
    const auto calls = env.calls();
    // The seven calls are setup, both, number, deliver nosuch, store, list and deliver alpha;
    // `rook not-run` in the sh block would make it eight. Of the fields read below, 0 is the
    // program, 1 its arguments and 3 the ROOK variable.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0][0], e2e::scratch_tool.native());
    EXPECT_EQ(calls[0][1], "setup alpha");
    EXPECT_EQ(calls[0][3], e2e::scratch_tool.native());
    // In update mode nothing differs, so nothing is written.
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(update.err.find("updated"), std::string::npos) << update.err;
    EXPECT_EQ(content(cases / "t.md"), passing);
}

// An ignored scenario does not fail the run, so the exit code stays 0 and the report line is what
// shows the difference. The transcript would pass if it ran, hence the look at the tool's log as
// well.
TEST(Transcript, IsIgnoredWithItsReasonWhereNoBashIsFound) {
    install_transcript(passing);
    const e2e::suite_env env;
    const e2e::suite_run run =
        env.run({"PATH=" + (env.dir() / "empty").native()}, {"--exact", "golden_t"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(
        e2e::reported(run, "golden_t",
                      "ignored, no bash on PATH: a transcript's commands are bash command lines"))
        << run.out;
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

// `line` counts from 1 in t.md and is the line of the `$ ` command, not of the output line that
// differs.
struct mismatch_case {
    const char* label;
    std::string block;
    unsigned line;
    std::string section;  // the command's part of the failure text, and what follows it
};

TEST(Transcript, AMismatchFailsAtItsCommandsLineWithItsDiffAndStatus) {
    // Without a [N] line status 0 is expected, so `deliver nosuch`, which ends with 3, fails
    // although its output matches. When both differ, the status text follows the diff, as in the
    // last row: `id [..]` matches and is shown as the unchanged line `id 42`, while y against x
    // and 1 against 0 are the real differences.
    const std::vector<mismatch_case> table = {
        {"a changed output", "```console\n$ rook both\nout1\nerr1\nout3\n```\n", 2,
         at + ":2: $ rook both\n--- golden\n+++ actual\n@@ -1,3 +1,3 @@\n out1\n err1\n-out3\n"
              "+out2\n"},
        {"a changed status",
         "text\n\n```console\n$ rook deliver nosuch x\nNO_PERCH:nosuch\n[4]\n```\n", 4,
         at + ":4: $ rook deliver nosuch x\nexit status 3, expected 4\n"},
        {"a missing [N]", "```console\n$ rook deliver nosuch x\nNO_PERCH:nosuch\n```\n", 2,
         at + ":2: $ rook deliver nosuch x\nexit status 3, expected 0\n"},
        {"a line inside a pipeline's output",
         "```console\n$ printf 'a\\nb\\nc\\n' | rook store && cat box\nstored\na\nB\nc\n```\n", 2,
         at + ":2: $ printf 'a\\nb\\nc\\n' | rook store && cat box\n--- golden\n+++ actual\n"
              "@@ -1,4 +1,4 @@\n stored\n a\n-B\n+b\n c\n"},
        {"an end by a signal, which nothing accepts",
         "```console\n$ echo before; kill -TERM $$\nbefore\n```\n", 2,
         at + ":2: $ echo before; kill -TERM $$\nthe command was killed by SIGTERM, expected exit "
              "status 0\nnote: "},
        {"a line matched through a wildcard shows as the output's",
         "```console\n$ echo 'id 42'; echo x\nid [..]\ny\n[1]\n```\n", 2,
         at + ":2: $ echo 'id 42'; echo x\n--- golden\n+++ actual\n@@ -1,2 +1,2 @@\n id 42\n-y\n"
              "+x\nexit status 0, expected 1\n"},
    };
    const e2e::suite_env env;
    for (const mismatch_case& c : table) {
        SCOPED_TRACE(c.label);
        install_transcript(c.block);
        const e2e::suite_run run = env.run({}, {"--exact", "golden_t"});
        EXPECT_EQ(run.exit_code, 101) << run.out;
        const auto failure = e2e::find_failure(run.out, "golden_t", at);
        ASSERT_TRUE(failure) << run.out;
        EXPECT_EQ(failure->line, c.line);
        const std::string head = "the transcript differs at " + at + ":" + std::to_string(c.line);
        EXPECT_TRUE(failure->rest.starts_with(head + ": $ ")) << failure->rest;
        // A mismatch that can be recorded ends with how to accept it. An end by a signal cannot
        // be, so that row's section ends in `note: ` itself and nothing is added to it.
        const std::string after =
            c.section.ends_with("note: ") ? "" : "to accept the actual output: ";
        EXPECT_NE(failure->rest.find("\n\n" + c.section + after), std::string::npos)
            << failure->rest;
        // No list of bytes.
        EXPECT_EQ(failure->rest.find("left: ["), std::string::npos) << failure->rest;
    }
}

TEST(Transcript, EveryCommandRunsAfterAMismatchAndAllMismatchesAreOneFailure) {
    install_transcript(
        "```console\n$ rook setup alpha\nREADY:beta\n$ rook list\n```\n\n"
        "```console\n$ echo hi | rook deliver alpha s\nSENT:alpha\n$ rook deliver beta s\n"
        "NO_PERCH:beta\n```\n");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--exact", "golden_t"});
    EXPECT_EQ(run.exit_code, 101) << run.out;
    const auto failure = e2e::find_failure(run.out, "golden_t", at);
    ASSERT_TRUE(failure) << run.out;
    EXPECT_EQ(failure->line, 2u);
    EXPECT_TRUE(failure->rest.starts_with(
        "the transcript differs at " + at + ":2: $ rook setup alpha\n" + "also: " + at +
        ":4: $ rook list\nalso: " + at + ":10: $ rook deliver beta s\n\n" + at +
        ":2: $ rook setup alpha\n--- golden\n+++ actual\n@@ -1 +1 @@\n-READY:beta\n"
        "+READY:alpha\n" +
        at + ":4: $ rook list\n--- golden\n+++ actual\n@@ -0,0 +1 @@\n+No rooks.\n" + at +
        ":10: $ rook deliver beta s\nexit status 3, expected 0\n"))
        << failure->rest;
    // The deliver on line 8 found the receiver that line 2 set up.
    EXPECT_EQ(env.calls().size(), 4u);
}

TEST(Transcript, AHangingCommandIsEndedByTheTimeLimit) {
    install_transcript(
        "```console\n$ rook both\nout1\nerr1\nout2\n$ sleep 60; echo late\nlate\n```\n");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_TIMEOUT=1"}, {"--exact", "golden_t"});
    EXPECT_EQ(run.exit_code, 101) << run.out;
    const auto failure = e2e::find_failure(run.out, "golden_t", at);
    ASSERT_TRUE(failure) << run.out;
    EXPECT_EQ(failure->line, 6u);
    EXPECT_TRUE(failure->rest.starts_with("failed to run " + at +
                                          ":6: $ sleep 60; echo late: time limit of 1 s reached "
                                          "while the tool was running\n"))
        << failure->rest;
}

// The output each command of a transcript file shows, in order (after the
// command's `> ` lines).
std::vector<std::string> command_outputs(const std::string& text) {
    // Text before the first command is dropped, and a [N] line is kept as output: `$ a`, `> b`,
    // `c`, `[3]` give one entry with the lines `c` and `[3]`. Prose after a block would be added
    // to the last command, so the pages read this way have one block and nothing behind it.
    std::vector<std::string> outputs;
    std::istringstream lines(text);
    bool in_command = false;
    for (std::string line; std::getline(lines, line);) {
        const bool command_line = line.starts_with("$ ");
        const bool continued = in_command && line.starts_with("> ");
        if (command_line) {
            outputs.emplace_back();
        } else if (!continued && !outputs.empty() && line != "```") {
            outputs.back() += line + "\n";
        }
        // Once an output line has been seen this is false, so a later line that starts with `> `
        // is taken as output and not as part of the command.
        in_command = command_line || continued;
    }
    return outputs;
}

TEST(Transcript, AToolCommandWithoutAShellGetsTheArgumentsInputAndEnvironmentBashGivesIt) {
    // A command started without a shell beside the same one that a fresh bash
    // runs by replacing itself with the tool (`exec`, at the level the
    // transcript inherits, without the `_` of the shell that starts it); and what
    // the transcript's shell gives a tool it runs
    // as its child (quoted words, a pipeline), which it always runs.
    e2e::tool_bodies tool = transcript_tool();
    // /proc/$$/environ holds the environment with which the tool's process was started, not what
    // its own shell has changed since, such as a raised SHLVL. The zero bytes become line feeds so
    // that grep can pick out the four variables.
    tool["show"] =
        "printf 'args=%s\\n' \"$*\"\n"
        "tr '\\0' '\\n' < /proc/$$/environ | grep -E '^(PWD|SHLVL|_|GREETING)=' | sort\n"
        "printf 'in=%s\\n' \"$(cat)\"";
    e2e::install(tool, e2e::conforming_golden());
    // The block holds no expected output; the update run fills it in, and the test then compares
    // the commands two by two. SHLVL is 7 for the transcript, whose shell raises it to 8, so the
    // bash of the second command is given 7 again: it counts up to 8 and `exec` takes one off.
    e2e::write_file(cases / "t.md",
                    "<!-- golden:\nenv SHLVL=7\nenv GREETING=hi there\n-->\n```console\n"
                    "$ rook show a b\n"
                    "$ env -u _ SHLVL=7 bash -c 'exec \"$ROOK\" show a b'\n"
                    "$ rook show 'a  b' c\n"
                    "$ rook show 'a  b' c; true\n"
                    "$ echo 'one  two' three | rook show x\n"
                    "$ echo 'one  two' three | rook show x; true\n"
                    "```\n");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<std::string> outputs = command_outputs(content(cases / "t.md"));
    ASSERT_EQ(outputs.size(), 6u) << content(cases / "t.md");
    for (std::size_t i = 0; i < outputs.size(); i += 2) {
        EXPECT_EQ(outputs[i], outputs[i + 1]) << "command " << i + 1;
    }
    EXPECT_EQ(outputs[0].find("args=show a b\n"), 0u) << outputs[0];
    // Two equal outputs could still be equally wrong, so the values are checked too. The level is
    // 7, as the settings gave it, because no shell stands between the suite and the tool.
    EXPECT_NE(outputs[0].find("\nGREETING=hi there\nPWD=[HOME]\nSHLVL=7\n"), std::string::npos)
        << outputs[0];
    // Here the tool is a child of the transcript's shell: the level has gone from 7 to 8, and bash
    // has set `_` to the tool's path, shown as [ROOK]. The two spaces in `a  b` below show that
    // the quoted word arrived whole.
    EXPECT_NE(outputs[2].find("\nSHLVL=8\n_=[ROOK]\nin=\n"), std::string::npos) << outputs[2];
    EXPECT_EQ(outputs[2].find("args=show a  b c\n"), 0u) << outputs[2];
    EXPECT_NE(outputs[4].find("\nin=one  two three\n"), std::string::npos) << outputs[4];
}

// Commands that are not plain tool words run in subshells of one shell: what
// one sets stays with it, its messages count the command's own lines, and a
// command that ends the shell ends as the shell did, the next one in a new one.
TEST(Transcript, EachShellCommandRunsInASubshellOfItsOwnOfTheTranscriptsShell) {
    install_transcript(
        "```console\n"
        "$ x=1; cd /; alias g=echo; echo \"$x $PWD\"\n"
        "$ echo \"[$x] $PWD\"; g 2>&1 | cat\n"
        "$ exit 3\n"
        "$ nosuch-golden\n"
        "$ true\n"
        "> nosuch-golden\n"
        "$ echo $BASHPID > pid\n"
        "$ echo $BASHPID | cat pid - | sort -u | wc -l\n"
        "```\n");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<std::string> outputs = command_outputs(content(cases / "t.md"));
    const std::vector<std::string> expected = {
        "1 /\n",
        "[] [HOME]\nbash: line 1: g: command not found\n",
        "[3]\n",
        "bash: line 1: nosuch-golden: command not found\n[127]\n",
        "bash: line 2: nosuch-golden: command not found\n[127]\n",
        "",
        "2\n",  // two subshells, two ids
    };
    EXPECT_EQ(outputs, expected) << content(cases / "t.md");

    install_transcript("```console\n$ kill $$\n$ echo after | cat\nafter\n```\n");
    const e2e::suite_run killed = env.run({}, {"--exact", "golden_t"});
    EXPECT_EQ(killed.exit_code, 101) << killed.out;
    const auto failure = e2e::find_failure(killed.out, "golden_t", at);
    ASSERT_TRUE(failure) << killed.out;
    EXPECT_TRUE(failure->rest.starts_with(
        "the transcript differs at " + at + ":2: $ kill $$\n\n" + at +
        ":2: $ kill $$\nthe command was killed by SIGTERM, expected exit status 0\nnote: "))
        << killed.out;
}

// `failure` is a prefix, because some of the texts go on with a process id that differs from run
// to run. `after` has a default, so rows without a closing setting can leave it out.
struct ending_case {
    const char* label;
    std::string command;                // on line 2
    std::vector<std::string> settings;  // for the suite
    std::string failure;                // how the failure text starts
    std::string after = {};             // the transcript's text after the block
};

TEST(Transcript, AToolCommandWithoutAShellEndsAsACaseRunEnds) {
    e2e::tool_bodies tool = transcript_tool();
    // `hang` and `hold` append a process id to the file that GOLDEN_E2E_EXTRA names, so the test
    // can check later that the process is gone: `hang` its own, `hold` that of the sleep it leaves
    // behind with the output still open. `many` writes 100 lines of two bytes, 200 in all, to pass
    // a limit of 100.
    tool["term"] = "echo going; kill -TERM $$";
    tool["hang"] = "echo $$ >> \"$GOLDEN_E2E_EXTRA\"; sleep 1000";
    tool["hold"] = "sleep 1000 &\necho $! >> \"$GOLDEN_E2E_EXTRA\"; echo held";
    tool["many"] = "yes | head -n 100";
    const std::string differs = "the transcript differs at " + at + ":2: $ ";
    // The plain `rook term` is reported as killed by SIGTERM, whereas in a pipeline bash turns the
    // same end into a status, 128 + 15 = 143. The row with a timeout of 1 in the page sets the
    // variable to 30, so the 1 s in its text can only come from the page.
    const std::vector<ending_case> table = {
        {"a signal, plain",
         "rook term",
         {},
         differs + "rook term\n\n" + at +
             ":2: $ rook term\n--- golden\n+++ actual\n@@ -0,0 +1 @@\n+going\nthe command was "
             "killed by SIGTERM, expected exit status 0\n"},
        // A pipeline runs in bash, which reports its child's end by a signal
        // as a status and a line of its own, as a reader's terminal shows it.
        {"a signal, piped",
         "echo x | rook term",
         {},
         differs + "echo x | rook term\n\n" + at +
             ":2: $ echo x | rook term\n--- golden\n+++ actual\n@@ -0,0 +1,2 @@\n+going\n"
             "+Terminated\nexit status 143, expected 0\n"},
        {"the time limit, in the shell",
         "echo x | rook hang",
         {"GOLDEN_ROOK_TIMEOUT=1"},
         "failed to run " + at +
             ":2: $ echo x | rook hang: time limit of 1 s reached while the tool was running\n"},
        {"a process that holds the output, in a subshell",
         "rook hold; true",
         {"GOLDEN_ROOK_GRACE=0.5"},
         "failed to run " + at +
             ":2: $ rook hold; true: the tool exited with 0, but a process it started (id "},
        {"output too large",
         "rook many",
         {"GOLDEN_ROOK_OUTPUT_LIMIT=100"},
         "failed to run " + at +
             ":2: $ rook many: output too large to hold: its standard output passed the limit "
             "of 100 bytes (GOLDEN_ROOK_OUTPUT_LIMIT)\n"},
        {"output too large, in the shell",
         "rook many | cat",
         {"GOLDEN_ROOK_OUTPUT_LIMIT=100"},
         "failed to run " + at +
             ":2: $ rook many | cat: output too large to hold: its standard output passed the "
             "limit of 100 bytes (GOLDEN_ROOK_OUTPUT_LIMIT)\n"},
        {"the time limit",
         "rook hang",
         {"GOLDEN_ROOK_TIMEOUT=1"},
         "failed to run " + at +
             ":2: $ rook hang: time limit of 1 s reached while the tool was running\n"},
        {"the transcript's time limit",
         "rook hang",
         {"GOLDEN_ROOK_TIMEOUT=30"},
         "failed to run " + at +
             ":2: $ rook hang: time limit of 1 s reached while the tool was running\n",
         "<!-- golden: timeout 1 -->\n"},
        {"a process that holds the output",
         "echo x | rook hold",
         {"GOLDEN_ROOK_GRACE=0.5"},
         "failed to run " + at +
             ":2: $ echo x | rook hold: the tool exited with 0, but a process it started (id "},
    };
    const e2e::suite_env env;
    for (const ending_case& c : table) {
        SCOPED_TRACE(c.label);
        e2e::install(tool, e2e::conforming_golden());
        e2e::write_file(cases / "t.md", "```console\n$ " + c.command + "\n```\n" + c.after);
        const fs::path noted = env.dir() / "noted";
        // The tools append to this file, so ids left from the row before would be checked again,
        // perhaps after the system had given them to other processes.
        fs::remove(noted);
        std::vector<std::string> settings = c.settings;
        settings.push_back("GOLDEN_E2E_EXTRA=" + noted.native());
        const e2e::suite_run run = env.run(settings, {"--exact", "golden_t"});
        EXPECT_EQ(run.exit_code, 101) << run.out;
        const auto failure = e2e::find_failure(run.out, "golden_t", at);
        ASSERT_TRUE(failure) << run.out;
        EXPECT_EQ(failure->line, 2u);
        EXPECT_TRUE(failure->rest.starts_with(c.failure)) << failure->rest;
        // What the command started is ended with its scenario.
        std::ifstream ids(noted);
        for (int id; ids >> id;) {
            // Signal 0 sends nothing and only asks whether the process exists. The question is
            // repeated with 20 ms between, for about two seconds, because a killed process may
            // take a moment to vanish.
            int attempts = 0;
            while (::kill(id, 0) == 0 && ++attempts < 100) ::usleep(20000);
            EXPECT_NE(::kill(id, 0), 0) << "process " << id << " outlived its scenario";
            if (::kill(id, 0) == 0) ::kill(id, SIGKILL);
        }
    }
}

// The whole-case settings of case files, written as a transcript's settings:
// skip, requires and only-on register it as ignored with the reason, and
// timeout limits each command in place of the variable.
TEST(Transcript, TakesTheCaseSettingsSkipRequiresOnlyOnAndTimeout) {
    // This command passes when it runs, so the runs with --include-ignored below must report ok:
    // the settings mark the transcript as ignored but leave it able to run.
    const std::string block = "```console\n$ rook setup alpha\nREADY:alpha\n```\n";
    const struct {
        const char* setting;
        std::string outcome;
    } ignored[] = {
        {"skip the receiver is reworked", "ignored, the receiver is reworked"},
        {"requires no-such-program-golden",
         "ignored, requires no-such-program-golden, which is not on PATH"},
        {"only-on windows", "ignored, only on windows (this is linux)"},
    };
    const e2e::suite_env env;
    for (const auto& row : ignored) {
        SCOPED_TRACE(row.setting);
        install_transcript("<!-- golden: " + std::string(row.setting) + " -->\n" + block);
        const e2e::suite_run run = env.run({}, {"--exact", "golden_t"});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_TRUE(e2e::reported(run, "golden_t", row.outcome)) << run.out;
        const e2e::suite_run included = env.run({}, {"--exact", "golden_t", "--include-ignored"});
        EXPECT_TRUE(e2e::reported(included, "golden_t", "ok")) << included.out;
    }

    install_transcript(
        "<!-- golden: timeout 1 -->\n```console\n$ sleep 60; echo late\nlate\n```\n");
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_TIMEOUT=30"}, {"--exact", "golden_t"});
    EXPECT_EQ(run.exit_code, 101) << run.out;
    EXPECT_NE(run.out.find(":3: $ sleep 60; echo late: time limit of 1 s reached"),
              std::string::npos)
        << run.out;
}

// The update mode names a recorded line that looks like it varies, at its line
// of the transcript, with a redaction that keeps it stable.
TEST(Transcript, UpdateNamesARecordedLineThatLooksLikeATime) {
    install_transcript(
        "Prose.\n\n```console\n$ rook setup alpha\nREADY:alpha\n"
        "$ echo started; echo 'at 2027-01-02T15:37:44Z'\n```\n");
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
    EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
    EXPECT_NE(
        update.err.find("note: " + at + ":8 looks like a time; to keep it stable: redact TIME "),
        std::string::npos)
        << update.err;
    EXPECT_EQ(update.err.find(at + ":7 looks like"), std::string::npos) << update.err;
    EXPECT_EQ(content(cases / "t.md"),
              "Prose.\n\n```console\n$ rook setup alpha\nREADY:alpha\n"
              "$ echo started; echo 'at 2027-01-02T15:37:44Z'\nstarted\nat 2027-01-02T15:37:44Z\n"
              "```\n");
}

// A transcript with prose, a matching wildcard line, and commands of which
// two differ, in the line ending given; and the same as the update mode is to
// leave it.
struct update_texts {
    std::string before;
    std::string after;
};

update_texts differing_transcript(const std::string& eol) {
    // The given line ending closes the last line too, so neither text has mixed endings, and a
    // comparison shows when an update changes one.
    const auto lines = [&](std::initializer_list<const char*> all) {
        std::string text;
        for (const char* line : all) text += std::string(line) + eol;
        return text;
    };
    const std::string head = lines({"# Title", "", "Prose  stays, *as* written.  ", "",
                                    "```console", "$ echo 'id 42'; rook both", "id [..]"});
    const std::string tail =
        lines({"```", "", "More prose.", "```console", "$ rook deliver nosuch x", "NO_PERCH:nosuch",
               "[3]", "```", "", "```console", "$ rook setup alpha", "READY:[..]"});
    // Only err9 and [2] differ. err9 becomes err1, and [2] is dropped without a replacement, since
    // the command ends with 0 and a status of 0 is not written. The lines with [..] match and stay
    // as they are.
    return {head + lines({"out1", "err9", "out2"}) + tail + lines({"[2]", "```", "end"}),
            head + lines({"out1", "err1", "out2"}) + tail + lines({"```", "end"})};
}

TEST(Transcript, UpdateRewritesOnlyTheLinesThatDifferAndKeepsEveryOtherByte) {
    const e2e::suite_env env;
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
        const update_texts texts = differing_transcript(eol);
        install_transcript(texts.before);
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(content(cases / "t.md"), texts.after);
        EXPECT_NE(run.err.find("updated " + at +
                               ": line 6: 4 lines, exit status 0 -> "
                               "4 lines, exit status 0\n"),
                  std::string::npos)
            << run.err;
        // The [2] line counts as the status and not as output, so the number of lines stays 1
        // while the status goes from 2 to 0.
        EXPECT_NE(run.err.find("updated " + at +
                               ": line 21: 1 line, exit status 2 -> "
                               "1 line, exit status 0\n"),
                  std::string::npos)
            << run.err;
        // The rewritten transcript passes.
        EXPECT_EQ(env.run({}, {"--exact", "golden_t"}).exit_code, 0);
    }
}

TEST(Transcript, UpdateRecordsOnlyWhatTwoRunsAgreeOnAfterTheRedactions) {
    const std::string block = "```console\n$ rook number\nid 00000x\n```\n";
    const e2e::suite_env env;
    {
        SCOPED_TRACE("a varying number");
        install_transcript(block);
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
        EXPECT_EQ(run.exit_code, 101) << run.out;
        // Two runs that draw different numbers leave nothing to record: the update fails, shows
        // the first run against the second, and leaves the page as it was.
        EXPECT_NE(run.out.find("nothing recorded: the tool's results differ between two runs in "
                               "fresh sandbox homes\n" +
                               at + ":\n--- first run\n+++ second run\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(content(cases / "t.md"), block);
    }
    {
        SCOPED_TRACE("the number redacted");
        // With the redaction both runs give `id [NUM]`, so they agree, and the placeholder is
        // written to the page instead of a drawn number.
        install_transcript("<!-- golden: redact NUM [0-9]{5} -->\n" + block);
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(
            content(cases / "t.md"),
            "<!-- golden: redact NUM [0-9]{5} -->\n```console\n$ rook number\nid [NUM]\n```\n");
    }
}

TEST(Transcript, TheActualFolderHoldsTheTranscriptAsTheUpdateModeWouldWriteIt) {
    const update_texts texts = differing_transcript("\n");
    install_transcript(texts.before);
    const e2e::suite_env env;
    const fs::path out = env.dir() / "actual";
    const e2e::suite_run run =
        env.run({"GOLDEN_ROOK_ACTUAL_DIR=" + out.native()}, {"--exact", "golden_t"});
    EXPECT_EQ(run.exit_code, 101) << run.out;
    // The copy keeps the page's path below the given folder. Its text is the one the update mode
    // would write, the failure text stands beside it, and the page in the suite keeps its old
    // text.
    EXPECT_EQ(content(out / at), texts.after);
    EXPECT_NE(content(out / (at + ".failure.txt")).find("the transcript differs at " + at + ":6"),
              std::string::npos);
    EXPECT_EQ(content(cases / "t.md"), texts.before);
}

TEST(Transcript, ReviewAsksPerCommandAndWritesOnlyTheAcceptedOnes) {
    const update_texts texts = differing_transcript("\n");
    const e2e::suite_env env;
    // The two answers are opposite and both orders are tried, so a mix-up of the questions or a
    // write of the whole page would show in the result.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first accepted" : "the second accepted");
        install_transcript(texts.before);
        // The answers are typed one for each question, in the order of the commands. With TERM set
        // to dumb the searches below expect plain lines with no colour codes in them.
        const std::string out = e2e::run_in_terminal(env, {first ? "y" : "n", first ? "n" : "y"},
                                                     {"-q", "--exact", "golden_t"}, {}, "dumb")
                                    .out;
        // Start from the page as it was and make only the accepted change: err9 to err1, or the
        // four characters of `[2]` and its line feed taken out. The rejected command keeps its old
        // text.
        std::string expected = texts.before;
        if (first) {
            const std::size_t at_line = expected.find("err9\n");
            expected.replace(at_line, 5, "err1\n");
        } else {
            expected.replace(expected.find("[2]\n"), 4, "");
        }
        EXPECT_EQ(content(cases / "t.md"), expected);
        // Each command's change is shown on its own, named by its line.
        const std::size_t one = out.find("[1/2] " + at + ":6\r\n");
        // The terminal turns a line feed into a carriage return and a line feed, which is why the
        // expected pieces end in both.
        const std::size_t two = out.find("[2/2] " + at + ":21\r\n");
        ASSERT_NE(one, std::string::npos) << out;
        ASSERT_NE(two, std::string::npos) << out;
        EXPECT_NE(out.find("-err9\r\n+err1\r\n", one), std::string::npos) << out;
        EXPECT_NE(out.find(" READY:[..]\r\n-[2]\r\n", two), std::string::npos) << out;
        EXPECT_NE(out.find("review: 1 accepted, 1 rejected"), std::string::npos) << out;
    }
}

TEST(Documents, TheListedDocumentRunsAndAChangedToolFailsItAtTheDocumentsLine) {
    const std::string guide =
        "# Guide\n\nWhat `list` says:\n\n```console\n$ rook list\nNo rooks.\n```\n";
    const std::map<std::string, std::string> files = {
        {"guide/Usage.md", guide},
        {"tests/golden/rook/documents", "# checked documents\n\nguide/Usage.md\n"}};
    install_transcript(passing, files);
    const std::vector<std::string> names = e2e::scenario_names();
    ASSERT_FALSE(names.empty());
    // The name comes from the path: guide/Usage.md in lower case, with the slash and the dot as
    // underscores, after golden_doc_. The document is listed after the other scenarios, hence the
    // last place.
    EXPECT_EQ(names.back(), "golden_doc_guide_usage_md");
    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(e2e::reported(run, "golden_doc_guide_usage_md", "ok")) << run.out;
    // Neither the list nor the document is an obsolete golden file.
    EXPECT_EQ(run.err.find("obsolete"), std::string::npos) << run.err;

    e2e::tool_bodies changed = transcript_tool();
    changed["list"] = "echo 'No perches.' >&2";
    // Only the tool is written anew; the document and the list stay as the passing run saw them,
    // so the changed output is the sole cause of the failure.
    e2e::write_tool(e2e::scratch_tool, changed);
    const e2e::suite_run failed = env.run({}, {"--exact", "golden_doc_guide_usage_md"});
    EXPECT_EQ(failed.exit_code, 101) << failed.out;
    const auto failure =
        e2e::find_failure(failed.out, "golden_doc_guide_usage_md", "guide/Usage.md");
    ASSERT_TRUE(failure) << failed.out;
    EXPECT_EQ(failure->line, 6u);
    EXPECT_TRUE(failure->rest.starts_with(
        "the transcript differs at guide/Usage.md:6: $ rook list\n\nguide/Usage.md:6: $ rook "
        "list\n--- golden\n+++ actual\n@@ -1 +1 @@\n-No rooks.\n+No perches.\n"))
        << failure->rest;
    // The update mode re-records the document in place.
    const e2e::suite_run update =
        env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_doc_guide_usage_md"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    std::string after = guide;
    // `No rooks.` is 9 characters long and occurs once in the guide, so this is the only change
    // the update may make to the document.
    after.replace(after.find("No rooks."), 9, "No perches.");
    EXPECT_EQ(content(e2e::scratch_root / "guide/Usage.md"), after);
    EXPECT_NE(update.err.find("updated guide/Usage.md: line 6: "), std::string::npos) << update.err;
}

TEST(Transcript, ErrorsStopTheSuiteBeforeAnythingRunsNamingFileAndLine) {
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> table = {
        {{{"tests/golden/rook/cases/t.md", "x\n```console\n$ rook list\n"}},
         "error: " + at + ":2: the console block is not closed\n"},
        {{{"tests/golden/rook/cases/t.md", "```console\n> rook list\n```\n"}},
         "error: " + at + ":2: a '> ' line without a command before it\n"},
        {{{"tests/golden/rook/cases/t.md", "```console\n$ rook list\n[x1]\n[-1]\n```\n"}},
         "error: " + at + ":4: [N] needs an exit status: "},
        {{{"tests/golden/rook/cases/t.md", "<!-- golden: redact T [ -->\n"}},
         "error: " + at + ":1: the pattern of redact T does not compile: "},
        {{{"tests/golden/rook/cases/t.md", "```console\n$ rook list\n```\n"},
          {"tests/golden/rook/cases/t.case", "$ rook list\n"}},
         "error: " + at +
             ":1: t.case names the scenario golden_t too: one NAME is a case file "
             "or a transcript\n"},
        {{{"tests/golden/rook/cases/setup.md", "```console\n$ rook list\n```\n"}},
         "error: tests/golden/rook/cases/setup.md:1: the case is named golden_setup, as a "
         "scenario of the suite is\n"},
        {{{"tests/golden/rook/documents", "# docs\nrook/MISSING.md\n"}},
         "error: tests/golden/rook/documents:2: the document rook/MISSING.md does not exist\n"},
        {{{"tests/golden/rook/documents", "tests/golden/rook/cases/x.md\n"}},
         "error: tests/golden/rook/documents:1: 'tests/golden/rook/cases/x.md' lies inside the "
         "golden folder, whose transcripts are cases/NAME.md\n"},
        {{{"tests/golden/rook/documents", "doc.md\n"}, {"doc.md", "```console\n$ x\n[z\n"}},
         "error: doc.md:1: the console block is not closed\n"},
    };
    const e2e::suite_env env;
    for (const auto& [files, error] : table) {
        SCOPED_TRACE(error);
        e2e::install(transcript_tool(), e2e::conforming_golden());
        for (const auto& [name, text] : files) e2e::write_file(e2e::scratch_root / name, text);
        // The whole suite is started, yet standard output must stay empty and the tool must not be
        // called: one bad page stops the sound scenarios as well, before the runner prints
        // anything.
        const e2e::suite_run run = env.run();
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_TRUE(run.err.starts_with(error)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(env.calls().empty()) << "the tool ran";
    }
}

TEST(Transcript, ItsHomeAndFileGoldensAreReadAndRecordedWithItAndAStrayGoldenIsObsolete) {
    // t.home fills the sandbox home, which is where `cat seed` finds its file, and t.files/box is
    // compared with the box that `rook store` leaves there. A transcript holds its own expected
    // output, so t.stdout belongs to nothing.
    install_transcript(
        "<!-- golden: file-equals box -->\n```console\n$ echo kept | rook store\nstored\n"
        "$ cat seed\nseeded\n```\n",
        {{"tests/golden/rook/cases/t.home/seed", "seeded\n"},
         {"tests/golden/rook/cases/t.files/box", "kept\n"},
         {"tests/golden/rook/cases/t.stdout", ""}});
    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // The stray file brings a warning and does not fail the run. t.home and t.files must not be
    // warned about, as the transcript uses both.
    EXPECT_NE(run.err.find("warning: obsolete golden file tests/golden/rook/cases/t.stdout: "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("t.home"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("t.files"), std::string::npos) << run.err;
    // The file golden is compared after the last command.
    e2e::write_file(cases / "t.files/box", "other\n");
    const e2e::suite_run failed = env.run({}, {"--exact", "golden_t"});
    EXPECT_EQ(failed.exit_code, 101) << failed.out;
    EXPECT_NE(failed.out.find("-other\n+kept\n"), std::string::npos) << failed.out;
    // The update mode writes the transcript and the file golden together.
    const std::string before = content(cases / "t.md");
    std::string changed = before;
    // `stored` and its line feed are 7 characters, and they first occur in the expected output, as
    // the command above it says `store`. Now the page and box both differ from what the tool does,
    // and one update run must put both right.
    changed.replace(changed.find("stored\n"), 7, "stashed\n");
    e2e::write_file(cases / "t.md", changed);
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_t"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    EXPECT_EQ(content(cases / "t.md"), before);
    EXPECT_EQ(content(cases / "t.files/box"), "kept\n");
}

}  // namespace
