// Each check of each scenario, made to fail by a misbehaving tool or a broken
// golden file: the suite reports that scenario, and only it, with its exact
// message, and ends with 101.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::tool_bodies;

// When the receiver was set up (the delivery of golden_deliver), `set_up`; for
// an id that was not (the no-target delivery), `not_set_up`.
std::string deliver_body(const std::string& set_up, const std::string& not_set_up) {
    // The branch depends on the file that `make_ready` creates for the id in $2, so one body
    // serves both deliver scenarios and a row can change one branch while the other keeps
    // conforming. The arguments are inserted as shell code on lines of their own.
    return "if [ -e \"$HOME/.claude/hollowtree/rookery/$2/ready\" ]; then\n" + set_up + "\nelse\n" +
           not_set_up + "\nfi";
}

// Standard input is read to its end first, so a writer on the other side does not meet a closed
// pipe.
const std::string conforming_set_up = "cat > /dev/null; echo \"SENT:$2\" >&2";
// 3 is the exit code recorded for golden_deliver_no_target, so this branch conforms although it is
// not 0.
const std::string conforming_not_set_up = "echo \"NO_PERCH:$2\" >&2; exit 3";
// Ends with a newline, so a row can append its next shell command directly. The redirected no-op
// creates an empty file.
const std::string make_ready =
    "mkdir -p \"$HOME/.claude/hollowtree/rookery/$2\"; : > "
    "\"$HOME/.claude/hollowtree/rookery/$2/ready\"\n";

// `left` is what the tool gave and `right` what the golden file holds: a tool that exits with 1
// against a recorded 0 is exit_mismatch("setup", 1, 0). A tool killed by a signal counts as -1.
// The extra space before `right` is part of the expected text.
std::string exit_mismatch(const std::string& golden_name, int left, int right) {
    return "assertion `left == right` failed: exit code mismatch for " + golden_name +
           "\n  left: " + std::to_string(left) + "\n right: " + std::to_string(right);
}

// The rendering of `count` bytes of 'a' (97) in a byte list, without brackets.
std::string rendered_as(std::size_t count) {
    // For 3 this gives `97, 97, 97`, and for 0 an empty string. The rows at the rendering bound
    // ask for 4096; with 70000 bytes printed, the message goes on to count the other 70000 - 4096
    // = 65904.
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "97" : ", 97";
    return list;
}

std::string golden_path(const std::string& file) {
    // Read errors name the golden file by its path under the scratch folder, so the expected text
    // has to be built from that folder and cannot be a literal.
    return (e2e::scratch_golden / file).native();
}

// One row of the table: what differs from the conforming tool and golden files, which scenario
// must fail for it, and with what text. An empty map leaves that side as it is.
struct failing_check {
    // GoogleTest accepts just letters, digits and underscores in such a name, and each has to be
    // unique within the suite.
    std::string label;  // names the parameterised test
    tool_bodies changed_tool;
    // An empty string would mean a file that exists and is empty, which is a different case from a
    // missing one. The size rows count the newline: 4094 spaces and `1\n` make 4096 bytes and are
    // still read, giving 1, while 4095 spaces and `0\n` make 4097 and are refused although the
    // number itself would match.
    std::map<std::string, std::optional<std::string>> changed_golden;  // nullopt: missing
    std::string scenario;
    // The whole message, with what the tool printed where the check quotes it, including its final
    // newline if it had one.
    std::string message;
};

// Each row has to break one scenario and leave the others passing, since the test checks them all.
// A body shared by two scenarios therefore branches on its argument: the `stop` rows tell `--all`
// from another id, and the `deliver` rows go through `deliver_body`.
std::vector<failing_check> failing_checks() {
    // The raw string keeps the quotes of the condition as they are. A dangling link at that path
    // must give the same text as no entry, so a link counts as existing only if its target does.
    const std::string ready_condition =
        R"(assertion failed: home.path().join(".claude/hollowtree/rookery/testid/ready").exists())";
    // Most setup rows keep `make_ready`, because golden_deliver sets up its receiver with the same
    // command and would otherwise fail too; the two rows about the ready entry spoil it for
    // `testid` alone. In the row with invalid UTF-8, the byte ff and the cut-off sequence e2 82
    // each become one replacement character. 2147483648 is one more than a signed 32-bit integer
    // can hold. When both markers of the unknown command are missing, the first gives the message
    // and the second is added after `also:`.
    return {
        {"SetupExitCode",
         {{"setup", make_ready + "echo \"READY:$2\" >&2; exit 1"}},
         {},
         "golden_setup",
         exit_mismatch("setup", 1, 0)},
        {"SetupKilledBySignal",
         {{"setup", make_ready + "echo \"READY:$2\" >&2; kill -KILL $$"}},
         {},
         "golden_setup",
         exit_mismatch("setup", -1, 0)},
        {"SetupMarkerOnStandardOutputOnly",
         {{"setup", make_ready + "echo \"READY:$2\"; echo starting >&2"}},
         {},
         "golden_setup",
         "setup stderr should contain 'READY:testid', got: starting\n"},
        {"SetupMarkerInLowerCase",
         {{"setup", make_ready + "printf 'one\\ntwo ready:testid' >&2"}},
         {},
         "golden_setup",
         "setup stderr should contain 'READY:testid', got: one\ntwo ready:testid"},
        {"SetupMarkerMissingFromInvalidUtf8",
         {{"setup", make_ready + "printf 'a\\xff\\xe2\\x82b READY\\n' >&2"}},
         {},
         "golden_setup",
         "setup stderr should contain 'READY:testid', got: a\ufffd\ufffdb READY\n"},
        {"SetupMarkerMissingFromMoreThanAPipeOfStandardError",
         {{"setup", make_ready + "head -c 200000 /dev/zero | tr '\\0' e >&2; echo out"}},
         {},
         "golden_setup",
         "setup stderr should contain 'READY:testid', got: " + std::string(200000, 'e')},
        {"SetupLeavesNoReadyEntry",
         {{"setup", "[ \"$2\" = testid ] || { " + make_ready + "}\necho \"READY:$2\" >&2"}},
         {},
         "golden_setup",
         ready_condition},
        {"SetupLeavesADanglingReadyLink",
         {{"setup", make_ready + "[ \"$2\" != testid ] || ln -sf /nonexistent/ready " +
                        "\"$HOME/.claude/hollowtree/rookery/$2/ready\"\necho \"READY:$2\" >&2"}},
         {},
         "golden_setup",
         ready_condition},
        {"DeliverExitCode",
         {{"deliver", deliver_body(conforming_set_up + "; exit 4", conforming_not_set_up)}},
         {},
         "golden_deliver",
         exit_mismatch("deliver", 4, 0)},
        {"DeliverMarkerOnStandardOutputOnly",
         {{"deliver", deliver_body("cat > /dev/null; echo \"SENT:$2\"", conforming_not_set_up)}},
         {},
         "golden_deliver",
         "deliver stderr should contain 'SENT:recvr', got: "},
        {"DeliverNoTargetExitCode",
         {{"deliver", deliver_body(conforming_set_up, "echo \"NO_PERCH:$2\" >&2")}},
         {},
         "golden_deliver_no_target",
         exit_mismatch("deliver_no_target", 0, 3)},
        {"DeliverNoTargetMarker",
         {{"deliver", deliver_body(conforming_set_up, "echo \"no perch for $2\" >&2; exit 3")}},
         {},
         "golden_deliver_no_target",
         "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: no perch for "
         "nosuchid\n"},
        {"ListExitCode",
         {{"list", "echo 'No rooks.' >&2; exit 1"}},
         {},
         "golden_list_empty",
         exit_mismatch("list_empty", 1, 0)},
        {"ListStandardOutput",
         {{"list", "echo ok; echo 'No rooks.' >&2"}},
         {},
         "golden_list_empty",
         "assertion `left == right` failed\n  left: [111, 107, 10]\n right: []"},
        {"ListStandardOutputLineEndings",
         {{"list", "printf 'a\\r\\n'; echo 'No rooks.' >&2"}},
         {{"list_empty.stdout", "a\n"}},
         "golden_list_empty",
         "assertion `left == right` failed\n  left: [97, 13, 10]\n right: [97, 10]"},
        // A byte list is shown whole up to 4096 bytes; past that, the rest is
        // counted instead of listed.
        {"ListStandardOutputAtTheRenderingBound",
         {{"list", "head -c 4096 /dev/zero | tr '\\0' a; echo 'No rooks.' >&2"}},
         {},
         "golden_list_empty",
         "assertion `left == right` failed\n  left: [" + rendered_as(4096) + "]\n right: []"},
        {"ListStandardOutputBeyondTheRenderingBound",
         {{"list", "head -c 70000 /dev/zero | tr '\\0' a; echo 'No rooks.' >&2"}},
         {{"list_empty.stdout", "a"}},
         "golden_list_empty",
         "assertion `left == right` failed\n  left: [" + rendered_as(4096) +
             ", \u2026 65904 more bytes]\n right: [97]"},
        {"ListMarker",
         {{"list", "echo 'no rooks.' >&2"}},
         {},
         "golden_list_empty",
         "list_empty stderr should contain 'No rooks.', got: no rooks.\n"},
        {"ListMarkerOnStandardOutputOnly",
         {{"list", "echo 'No rooks.'"}},
         {{"list_empty.stdout", "No rooks.\n"}},
         "golden_list_empty",
         "list_empty stderr should contain 'No rooks.', got: "},
        {"SessionResumeExitCode",
         {{"session-resume", "exit 5"}},
         {},
         "golden_session_resume_empty",
         exit_mismatch("session_resume_empty", 5, 0)},
        {"CleanupSessionExitCode",
         {{"cleanup-session", "echo fine; echo fine >&2; exit 6"}},
         {},
         "golden_cleanup_session_empty",
         exit_mismatch("cleanup_session_empty", 6, 0)},
        {"StopAllExitCode",
         {{"stop", "[ \"$2\" != --all ] || exit 1\necho \"STOPPED:$2\" >&2"}},
         {},
         "golden_stop_all",
         exit_mismatch("stop_all", 1, 0)},
        {"StopNonexistentExitCode",
         {{"stop", "echo \"STOPPED:$2\" >&2\n[ \"$2\" = --all ] || exit 1"}},
         {},
         "golden_stop_nonexistent",
         exit_mismatch("stop_nonexistent", 1, 0)},
        {"StopNonexistentMarker",
         {{"stop", "[ \"$2\" = --all ] || echo \"unknown id $2\" >&2"}},
         {},
         "golden_stop_nonexistent",
         "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: unknown id nosuchid\n"},
        {"UnknownCommandExitCode",
         {{"*", "echo \"unknown command $1\" >&2; echo 'Usage: rook' >&2; exit 1"}},
         {},
         "golden_unknown_cmd",
         exit_mismatch("unknown_cmd", 1, 2)},
        {"UnknownCommandNotNamed",
         {{"*", "echo 'Usage: rook' >&2; exit 2"}},
         {},
         "golden_unknown_cmd",
         "unknown_cmd stderr should mention 'foobar', got: Usage: rook\n"},
        {"UnknownCommandUsageOnStandardOutput",
         {{"*", "echo \"unknown command $1\" >&2; echo 'Usage: rook'; exit 2"}},
         {},
         "golden_unknown_cmd",
         "unknown_cmd stderr should contain 'Usage:', got: unknown command foobar\n"},
        {"UnknownCommandBothMarkersMissingReportsTheFirstThenTheOther",
         {{"*", "echo 'usage: rook' >&2; exit 2"}},
         {},
         "golden_unknown_cmd",
         "unknown_cmd stderr should mention 'foobar', got: usage: rook\n\n"
         "also: stderr lacks 'Usage:'"},
        {"GoldenExitCodeMissing",
         {},
         {{"setup.exitcode", std::nullopt}},
         "golden_setup",
         "Failed to read " + golden_path("setup.exitcode") +
             ": No such file or directory (os error 2)\n"
             "the golden file is missing: the update mode creates it"},
        {"GoldenExitCodeNotANumber",
         {},
         {{"stop_all.exitcode", "1.0\n"}},
         "golden_stop_all",
         std::string(golden::generic_step_text) + ": invalid digit found in text in " +
             golden_path("stop_all.exitcode")},
        {"GoldenExitCodeOutOfRange",
         {},
         {{"deliver.exitcode", "2147483648"}},
         "golden_deliver",
         std::string(golden::generic_step_text) +
             ": number too large for a signed 32-bit integer in " +
             golden_path("deliver.exitcode")},
        // An exit-code file is read up to 4096 bytes; a larger one is refused
        // without being read whole.
        {"GoldenExitCodeAtTheSizeBound",
         {},
         {{"setup.exitcode", std::string(4094, ' ') + "1\n"}},
         "golden_setup",
         exit_mismatch("setup", 0, 1)},
        {"GoldenExitCodeBeyondTheSizeBound",
         {},
         {{"setup.exitcode", std::string(4095, ' ') + "0\n"}},
         "golden_setup",
         "Failed to read " + golden_path("setup.exitcode") +
             ": larger than the 4096 bytes allowed"},
        {"GoldenExitCodeNotUtf8",
         {},
         {{"unknown_cmd.exitcode", "2\xff"}},
         "golden_unknown_cmd",
         "Failed to read " + golden_path("unknown_cmd.exitcode") +
             ": stream did not contain valid UTF-8"},
        {"GoldenStdoutMissing",
         {},
         {{"list_empty.stdout", std::nullopt}},
         "golden_list_empty",
         "Failed to read " + golden_path("list_empty.stdout") +
             ": No such file or directory (os error 2)\n"
             "the golden file is missing: the update mode creates it"},
    };
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const failing_check& c, std::ostream* out) {
    *out << c.label;
}

class ScenarioCheck : public ::testing::TestWithParam<failing_check> {};

// Lays the row's changes over the conforming set, runs the whole suite without a filter and checks
// each scenario's result, so a row that disturbs a second scenario fails as surely as one whose
// message is wrong.
TEST_P(ScenarioCheck, FailsOnlyItsScenarioWithTheExactMessage) {
    const failing_check& c = GetParam();
    tool_bodies tool = e2e::conforming_tool();
    // Assignment replaces the body of a command the conforming tool has and adds one it lacks; the
    // key `*` stands for commands without a body of their own.
    for (const auto& [command, body] : c.changed_tool) tool[command] = body;
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    for (const auto& [file, content] : c.changed_golden) {
        if (content) {
            golden[file] = *content;
        } else {
            // Erased before the install, so the file is not among those handed over to be written.
            golden.erase(file);
        }
    }
    e2e::install(tool, golden);

    const e2e::suite_env env;
    const e2e::suite_run run = env.run();
    EXPECT_EQ(run.exit_code, 101);
    const auto names = e2e::scenario_names();
    for (const auto& name : names) {
        // Looks at the failing scenario and the passing ones alike: one that is absent from the
        // report fails here as well.
        EXPECT_TRUE(e2e::reported(run, name, name == c.scenario ? "FAILED" : "ok"))
            << name << " in:\n"
            << run.out;
    }
    // With nine scenarios this is 8 passed and 1 failed. It is the count that rules out a further
    // failure under a name the loop does not know.
    EXPECT_NE(run.out.find(e2e::summary(names.size() - 1, 1)), std::string::npos) << run.out;
    EXPECT_TRUE(e2e::failed_with(run, c.scenario, c.message));
}

// Anything but a regular file in place of a golden file is a read failure at
// once: a FIFO without a writer would otherwise hold the scenario for ever, and
// a large sparse file is refused by its size.
TEST(GoldenFileKind, AFifoOrAHugeFileInPlaceOfAGoldenFileFailsItsScenarioAtOnce) {
    // The first two rows put a FIFO in place of each kind of golden file, an exit code and a
    // standard output, which must give the same error. The third uses an exit-code file, whose
    // size is bounded at 4096 bytes.
    const struct {
        std::string file;
        std::string scenario;
        bool fifo;  // else a sparse file of 64 MiB
        std::string error;
    } cases[] = {
        {"stop_all.exitcode", "golden_stop_all", true, "not a regular file"},
        {"list_empty.stdout", "golden_list_empty", true, "not a regular file"},
        {"deliver.exitcode", "golden_deliver", false, "larger than the 4096 bytes allowed"},
    };
    for (const auto& c : cases) {
        e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
        const fs::path path = e2e::scratch_golden / c.file;
        // mkfifo fails if the path already exists, so the regular file has to go first.
        fs::remove(path);
        if (c.fifo) {
            // A failed mkfifo ends the test here, since the run below would then show a missing
            // file instead of a FIFO.
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        } else {
            e2e::write_file(path, "0\n");
            // Growing the file leaves a hole, so its 67108864 bytes take up hardly any disk space
            // where the file system supports sparse files. It still begins with a valid `0` line,
            // and the expected error is about its size, not its content.
            fs::resize_file(path, std::uintmax_t(64) << 20);
        }
        const e2e::suite_env env;
        const e2e::suite_run run = env.run();
        EXPECT_EQ(run.exit_code, 101) << c.file;
        // The counts are fixed for nine scenarios and need changing when one is added or removed.
        EXPECT_NE(run.out.find("test result: FAILED. 8 passed; 1 failed;"), std::string::npos)
            << c.file << ": " << run.out;
        EXPECT_TRUE(
            e2e::failed_with(run, c.scenario, "Failed to read " + path.native() + ": " + c.error))
            << c.file;
    }
}

// The label becomes the last part of the test's name, as in
// EveryCheck/ScenarioCheck.FailsOnlyItsScenarioWithTheExactMessage/SetupExitCode, so a single row
// can be picked with a filter. Without it the rows would be numbered, and adding one in the middle
// would rename those after it.
INSTANTIATE_TEST_SUITE_P(EveryCheck, ScenarioCheck, ::testing::ValuesIn(failing_checks()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
