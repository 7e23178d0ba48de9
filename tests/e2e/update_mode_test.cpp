// Re-recording golden files with GOLDEN_ROOK_UPDATE=1: a changed tool's results
// are written when two runs agree, and only then; everything else stays as it
// is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

// Shell lines put in front of a setup body. They create an empty file named ready in a directory
// under HOME named after the tool's second argument, which is testid in the setup calls here. The
// trailing newline lets the rest of the body start on its own line.
const std::string make_ready =
    "mkdir -p \"$HOME/.claude/hollowtree/rookery/$2\"; : > "
    "\"$HOME/.claude/hollowtree/rookery/$2/ready\"\n";

// Reads in binary mode so that bytes such as the \r\n of a case file compare exactly. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every golden file with its content and modification time, after all were
// set to one time in the past, so that a write shows.
struct golden_snapshot {
    // Keyed by the path relative to the golden directory, such as "cases/c.case". Comparing two of
    // these maps covers names, contents and modification times together, so even a rewrite with
    // identical bytes makes them differ.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;

    static golden_snapshot take() {
        golden_snapshot snapshot;
        for (const auto& entry : fs::recursive_directory_iterator(e2e::scratch_golden)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().lexically_relative(e2e::scratch_golden).native();
            snapshot.files[name] = {content(entry.path()), fs::last_write_time(entry.path())};
        }
        return snapshot;
    }
};

// Call this after install and before take(). A file written later by the suite gets the current
// time, a day away from this one, so the write shows however coarse the file system's timestamps
// are.
void age_golden_files() {
    // One time for every call, so that snapshots of two installs compare equal.
    static const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::recursive_directory_iterator(e2e::scratch_golden)) {
        if (entry.is_regular_file()) fs::last_write_time(entry.path(), past);
    }
}

// The lines of the suite's standard error that name a written file.
std::vector<std::string> update_lines(const e2e::suite_run& run) {
    std::vector<std::string> lines;
    std::istringstream in(run.err);
    for (std::string line; std::getline(in, line);) {
        // Only the start of a line counts, so "note:" lines and error text on the same stream are
        // dropped. The order of the remaining lines is kept, and tests may compare it.
        if (line.starts_with("updated ") || line.starts_with("created ")) lines.push_back(line);
    }
    return lines;
}

TEST(UpdateMode, RerecordsAChangedToolInOneRunAndTheNextRunPasses) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The marker is still printed, because the setup scenario fails without it. Only the exit code
    // moves away from its golden value, which gives "0 -> 1" below.
    tool["setup"] = make_ready + "echo \"READY:$2\" >&2; exit 1";
    // Standard output becomes 11 bytes, "alpha\n" (6) plus "beta\n" (5), where the golden file
    // holds 0.
    tool["list"] = "printf 'alpha\\nbeta\\n'; echo 'No rooks.' >&2";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    golden.erase("stop_all.exitcode");  // a missing golden file is created
    e2e::install(tool, golden);
    age_golden_files();
    const golden_snapshot before = golden_snapshot::take();

    const e2e::suite_env env;
    // Each pass installs the old golden files again, since the pass before has already re-recorded
    // them and a second update would find nothing to write. The snapshot taken before the loop
    // stays valid because the aging time is the same for every call.
    for (const std::string form : {"pretty", "json"}) {
        SCOPED_TRACE(form);
        e2e::install(tool, golden);
        age_golden_files();
        // The written files are compared as an ordered list, so the suite runs on one thread to
        // keep the order of its lines fixed.
        const e2e::suite_run update =
            env.run({"GOLDEN_ROOK_UPDATE=1", "RUNNER_EXPERIMENTAL=1"},
                    {"-X", "experimental", "--format", form, "--test-threads", "1"});
        EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
        EXPECT_EQ(update_lines(update),
                  (std::vector<std::string>{
                      "updated tests/golden/rook/list_empty.stdout: 0 bytes -> 11 bytes",
                      "updated tests/golden/rook/setup.exitcode: 0 -> 1",
                      "created tests/golden/rook/stop_all.exitcode: 0",
                  }))
            << update.err;
    }

    const golden_snapshot after = golden_snapshot::take();
    // Walks the files present afterwards. An unexpected new file has no entry in the earlier
    // snapshot, so at() throws and the test fails.
    for (const auto& [name, file] : after.files) {
        SCOPED_TRACE(name);
        if (name == "setup.exitcode") {
            EXPECT_EQ(file.first, "1\n");
        } else if (name == "list_empty.stdout") {
            EXPECT_EQ(file.first, "alpha\nbeta\n");
        } else if (name == "stop_all.exitcode") {
            EXPECT_EQ(file.first, "0\n");
        } else {
            EXPECT_EQ(file, before.files.at(name)) << "an equal golden file was touched";
        }
    }
    // The loop above cannot see a file that is absent, so the count covers that case: one more
    // than before, for stop_all.exitcode, which was erased from the installed set.
    EXPECT_EQ(after.files.size(), before.files.size() + 1);

    const e2e::suite_run check = env.run();
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_TRUE(update_lines(check).empty());
}

TEST(UpdateMode, RefusesAToolWhoseResultsDifferBetweenTwoRunsAndWritesNothing) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The number of setup calls the log holds so far: 1 in the first run of the
    // scenario, 2 in the second.
    const std::string calls = "$(grep -c '|setup testid|' \"$E2E_LOG\")";
    // The scenario runs twice with fresh homes but one shared log, so the exit code is 1 and then
    // 2. The marker is printed both times, leaving the difference between the runs as the reason
    // to fail.
    tool["setup"] = make_ready + "echo \"READY:$2\" >&2; exit " + calls;
    // The first output line is constant and the second counts the list calls logged so far, 1 and
    // then 2. The expected diff therefore has one context line and one changed line.
    tool["list"] = "echo 'call 1'; grep -c '|list|' \"$E2E_LOG\"; echo 'No rooks.' >&2";
    e2e::install(tool, e2e::conforming_golden());
    age_golden_files();
    const golden_snapshot before = golden_snapshot::take();

    const e2e::suite_env env;
    // Only these two scenarios are run, because any other one calling the same commands would add
    // to the log and shift the counts of 1 and 2.
    const e2e::suite_run run =
        env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_setup", "golden_list_empty"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(e2e::failed_with(run, "golden_setup",
                                 "nothing recorded: the tool's results differ between two runs "
                                 "in fresh sandbox homes\n"
                                 "tests/golden/rook/setup.exitcode: 1 in the first run, 2 in the "
                                 "second"));
    EXPECT_TRUE(e2e::failed_with(run, "golden_list_empty",
                                 "nothing recorded: the tool's results differ between two runs "
                                 "in fresh sandbox homes\n"
                                 "tests/golden/rook/list_empty.stdout:\n"
                                 "--- first run\n"
                                 "+++ second run\n"
                                 "@@ -1,2 +1,2 @@\n"
                                 " call 1\n"
                                 "-1\n"
                                 "+2"));
    EXPECT_TRUE(update_lines(run).empty()) << run.err;
    EXPECT_EQ(golden_snapshot::take().files, before.files);
}

TEST(UpdateMode, StillFailsAMissingMarkerAndWritesNothingOfThatScenario) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The exit code differs from the golden 0 here too, so there would be something to record. The
    // missing marker has to stop that, even though both runs agree.
    tool["setup"] = make_ready + "echo starting >&2; exit 1";
    e2e::install(tool, e2e::conforming_golden());
    age_golden_files();
    const golden_snapshot before = golden_snapshot::take();

    const e2e::suite_env env;
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"golden_setup"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(e2e::failed_with(run, "golden_setup",
                                 "setup stderr should contain 'READY:testid', got: starting\n"));
    EXPECT_TRUE(update_lines(run).empty()) << run.err;
    EXPECT_EQ(golden_snapshot::take().files, before.files);
}

// The golden files' directory, every entry with its content.
std::map<std::string, std::string> golden_entries() {
    std::map<std::string, std::string> entries;
    // Looks at the top level only and keeps entries that are not regular files, so a leftover of
    // any kind beside the golden files changes the map. Modification times are not part of it.
    for (const auto& entry : fs::directory_iterator(e2e::scratch_golden)) {
        entries[entry.path().filename().native()] =
            entry.is_regular_file() ? content(entry.path()) : "(not a file)";
    }
    return entries;
}

// A scenario whose exit code and output both changed, with room on the disk
// for the one but not the other (a file size limit makes the second write
// fail): nothing is written, no temporary file is left, and the scenario fails
// naming the file that could not be recorded.
TEST(UpdateMode, AFailedWriteRecordsNoneOfTheScenariosFilesAndLeavesNoTemporaryFile) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // Both golden values change: the exit code to 1, which needs only a few bytes, and the output
    // to 200000 bytes, which exceeds the limit set below.
    tool["list"] = "head -c 200000 /dev/zero | tr '\\0' a; echo 'No rooks.' >&2; exit 1";
    e2e::install(tool, e2e::conforming_golden());
    const auto before = golden_entries();

    const e2e::suite_env env;
    // Past the limit a write fails with EFBIG instead of ending the writer by
    // SIGXFSZ, which stays ignored through exec.
    golden::program_command command("bash");
    // In bash the limit counts units of 1024 bytes, so 64 allows files of 65536 bytes. The last
    // "bash" becomes $0, and the arguments added after it become "$@", the command that exec runs
    // under the same limit.
    command.arg("-c").arg("ulimit -f 64 && trap '' XFSZ && exec \"$@\"").arg("bash");
    // Removes the caller's own ROOK_BINARY and CI from the environment, and points TMPDIR at a
    // directory of this test so that leftover sandbox homes can be looked for there.
    command.arg("env")
        .arg("-u")
        .arg("ROOK_BINARY")
        .arg("-u")
        .arg("CI")
        .arg("TMPDIR=" + env.tmp().native());
    command.arg("GOLDEN_ROOK_UPDATE=1").arg(GOLDEN_ROOK_E2E_SUITE).arg("golden_list_empty");
    const golden::program_result r = command.run();
    const std::string out(r.out.begin(), r.out.end());
    const std::string err(r.err.begin(), r.err.end());

    EXPECT_EQ(r.exit_code(), 101) << out << err;
    EXPECT_TRUE(fs::is_empty(env.tmp())) << "a sandbox home was left behind";
    const auto failure = e2e::find_failure(out, "golden_list_empty");
    // Must stop the test on failure, since the optional is dereferenced next.
    ASSERT_TRUE(failure.has_value()) << out;
    EXPECT_TRUE(failure->rest.starts_with(
        "cannot record tests/golden/rook/list_empty.stdout: File too large (os error 27"))
        << failure->rest;
    EXPECT_EQ(golden_entries(), before) << "a golden file was written or a temporary file left";
    EXPECT_EQ(err, "") << "a file was named as updated";
}

TEST(UpdateMode, OffValuesNeverWrite) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The exit code is changed so that an active update would have something to write. With the
    // update off, the scenario must fail on the difference instead.
    tool["setup"] = make_ready + "echo \"READY:$2\" >&2; exit 1";
    e2e::install(tool, e2e::conforming_golden());
    age_golden_files();
    const golden_snapshot before = golden_snapshot::take();
    const e2e::suite_env env;
    for (const std::string value : {"", "0"}) {
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=" + value}, {"golden_setup"});
        EXPECT_EQ(run.exit_code, 101) << value;
        EXPECT_TRUE(e2e::reported(run, "golden_setup", "FAILED")) << value;
    }
    EXPECT_EQ(golden_snapshot::take().files, before.files);
}

TEST(UpdateMode, AnyOtherValueIsAnErrorBeforeAnythingRuns) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    // Listing the tests is tried as well as running them: a bad value is rejected before the
    // arguments matter, with nothing on standard output.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--list"}}) {
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=yes"}, args);
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "error: GOLDEN_ROOK_UPDATE must be 1 or always (re-record golden files), review "
                  "(accept or reject each change) or 0 or empty (off), not 'yes'\n");
    }
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

// A case's status lines are golden values: the command a failure offers
// re-records them, with the case's other golden files and every other byte of
// the case file as it was, and the next run passes.
TEST(UpdateMode, TheAcceptCommandOfAFailingStatusLineReRecordsIt) {
    // In the last row the c.exitcode value already matches the final run (5) and only the status
    // line (1) is wrong, so the two are checked separately. Line numbers in update_line count from
    // 1 and refer to the case file before the update.
    const struct {
        const char* label;
        std::string case_text;
        std::string exitcode;  // the golden before
        std::string updated;   // the case file after the update
        std::string update_line;
    } rows[] = {
        {"the last run's status",
         "# the status changed\n$ rook exit 0\n$ rook exit 4\n  status 3\r\n", "3\n",
         "# the status changed\n$ rook exit 0\n$ rook exit 4\n  status 4\r\n",
         "updated tests/golden/rook/cases/c.case: status 3 on line 4 -> status 4\n"},
        {"an earlier run's status", "$ rook exit 4\nstatus 3\n$ rook exit 2\nstatus 2\n", "2\n",
         "$ rook exit 4\nstatus 4\n$ rook exit 2\nstatus 2\n",
         "updated tests/golden/rook/cases/c.case: status 3 on line 2 -> status 4\n"},
        {"two runs' statuses", "$ rook exit 4\nstatus 3\n$ rook exit 5\nstatus 1\n", "5\n",
         "$ rook exit 4\nstatus 4\n$ rook exit 5\nstatus 5\n",
         "updated tests/golden/rook/cases/c.case: status 3 on line 2, status 1 on line 4 -> "
         "status 4, status 5\n"},
    };
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["exit"] = "exit \"$2\"";
    const e2e::suite_env env;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::map<std::string, std::string> golden = e2e::conforming_golden();
        golden["cases/c.case"] = row.case_text;
        golden["cases/c.exitcode"] = row.exitcode;
        golden["cases/c.stdout"] = "";
        e2e::install(tool, golden);
        const e2e::suite_run failed = env.run({}, {"--exact", "golden_c"});
        EXPECT_EQ(failed.exit_code, 101);
        const std::string accept = "to accept the actual output: GOLDEN_ROOK_UPDATE=1 ";
        ASSERT_NE(failed.out.find(accept), std::string::npos) << failed.out;
        const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_c"});
        EXPECT_EQ(update.exit_code, 0) << update.out;
        // Searched for rather than compared whole, because other files of the case may be reported
        // too: in the first row c.exitcode starts at 3 while the last run exits with 4.
        EXPECT_NE(update.err.find(row.update_line), std::string::npos) << update.err;
        EXPECT_EQ(content(e2e::scratch_golden / "cases/c.case"), row.updated);
        EXPECT_EQ(env.run({}, {"--exact", "golden_c"}).exit_code, 0);
    }
}

// A run that ends otherwise than a case expects without a status line of its
// own names the line to write.
TEST(UpdateMode, AnEarlierRunWithoutAStatusLineNamesTheLineToWrite) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["exit"] = "exit \"$2\"";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    golden["cases/c.case"] = "\n$ rook exit 4\n$ rook exit 0\n";
    golden["cases/c.exitcode"] = "0\n";
    golden["cases/c.stdout"] = "";
    e2e::install(tool, golden);
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--exact", "golden_c"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.out.find("the run on line 2 exited with 4, not 0\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nto expect it, write 'status 4' on the line after line 2\n"),
              std::string::npos)
        << run.out;
}

// A recorded line that looks like it varies is named with a redaction that
// keeps it stable; with those redactions the case records placeholders and no
// note.
TEST(UpdateMode, RecordedLinesThatLookLikeTheyVaryGetANoteWithARedaction) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // Six lines of output: the name draws no note, and each of the other five matches a different
    // pattern. With their newlines they add up to the 181 bytes expected below.
    tool["info"] =
        "echo 'name: alpha'; echo 'time: 2027-01-02 15:37:44 UTC'; "
        "echo 'id: 123e4567-e89b-12d3-a456-426614174000'; echo 'scratch: /tmp/tmp.Xy12/work'; "
        "echo 'worker pid 4242 ready'; echo 'commit 0123456789abcdef0123456789abcdef01234567'";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    golden["cases/c.case"] = "$ rook info\n";
    e2e::install(tool, golden);
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_c"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
    const std::vector<std::string> notes = {
        R"(note: cases/c.stdout:2 looks like a time; to keep it stable: redact TIME \d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d)",
        R"(note: cases/c.stdout:3 looks like a UUID; to keep it stable: redact UUID [0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12})",
        R"(note: cases/c.stdout:4 looks like a temporary path; to keep it stable: redact TMP /tmp/\S+)",
        R"(note: cases/c.stdout:5 looks like a process id; to keep it stable: redact PID pid \d+)",
        R"(note: cases/c.stdout:6 looks like a long hex id; to keep it stable: redact HEXID [0-9a-fA-F]{16,})",
    };
    std::string expected =
        "created tests/golden/rook/cases/c.exitcode: 0\n"
        "created tests/golden/rook/cases/c.stdout: 181 bytes\n";
    std::string redactions;
    for (const std::string& note : notes) {
        expected += note + "\n";
        // Keeps the note from "redact " to its end, such as "redact PID pid \d+", which is used
        // unchanged as a line of the case file.
        redactions += note.substr(note.find("redact ")) + "\n";
    }
    EXPECT_EQ(update.err, expected);

    // The redactions the notes give make the recorded text stable.
    e2e::write_file(e2e::scratch_golden / "cases/c.case", redactions + "$ rook info\n");
    // Without the old output file the next run has to record it anew, this time with the
    // redactions applied.
    fs::remove(e2e::scratch_golden / "cases/c.stdout");
    const e2e::suite_run again = env.run({"GOLDEN_ROOK_UPDATE=1"}, {"--exact", "golden_c"});
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_EQ(again.err.find("note:"), std::string::npos) << again.err;
    // Only the matched part is replaced: the time pattern ends at the seconds, so " UTC" stays,
    // while the path pattern runs to the next white space and takes "/work" with it.
    EXPECT_EQ(content(e2e::scratch_golden / "cases/c.stdout"),
              "name: alpha\ntime: [TIME] UTC\nid: [UUID]\nscratch: [TMP]\nworker [PID] ready\n"
              "commit [HEXID]\n");
}

}  // namespace
