// From a failing run to a reviewed change, through the built suite: actual
// outputs left as files, the hints of failure texts, obsolete golden files,
// the writing modes where CI is set, and the review under a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "scratch_root.hpp"
#include "terminal_run.hpp"

namespace {

using e2e::run_in_terminal;
using e2e::terminal_run;

namespace fs = std::filesystem;

// The tests write a case here as files with one stem: .case holds the command lines, .exitcode and
// .stdout the expected results; .home and .files beside them are folders of the same case.
const fs::path cases = e2e::scratch_golden / "cases";

// The bytes of a file as they are on disk. A file that does not exist reads as an empty string, so
// a comparison with "" does not tell an empty file from an absent one; where that matters the
// tests ask fs::exists as well.
std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The conforming tool, with `list` printing one rook and `info` a line that
// holds the sandbox home, which a case records as [HOME].
e2e::tool_bodies changed_tool() {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The golden list_empty.stdout is empty, so the six bytes "alpha\n" are the difference, while
    // the line on standard error stays in place.
    tool["list"] = "echo alpha; echo 'No rooks.' >&2";
    // The home is a different folder in each sandbox, so the first line can match its golden just
    // through the placeholder; the id line is the one that really differs.
    tool["info"] = "echo \"home: $HOME\"; echo 'id: 2'";
    return tool;
}

// The scratch root with the changed tool: golden_list_empty fails on its
// standard output, golden_info (a case) on its line after the placeholder,
// and every other scenario passes.
void install_failing(const e2e::tool_bodies& tool = changed_tool()) {
    // The install comes first because it lays the scratch root anew; case files written before it
    // would be lost.
    e2e::install(tool, e2e::conforming_golden());
    e2e::write_file(cases / "info.case", "$ rook info\n");
    e2e::write_file(cases / "info.exitcode", "0\n");
    // The golden says id: 1 where changed_tool prints id: 2. A tool passed in by a caller must
    // keep that info line for the case to fail as described.
    e2e::write_file(cases / "info.stdout", "home: [HOME]\nid: 1\n");
}

// The path of every file under `dir`, relative to it, in name order.
std::vector<std::string> files_under(const fs::path& dir) {
    // A folder that does not exist gives the same empty list as one without files, so callers can
    // compare with an empty vector whether or not the suite made the folder.
    std::vector<std::string> files;
    if (!fs::exists(dir)) return files;
    // The iterator does not descend into links to folders. A file written through such a link is
    // therefore listed under the folder where it really lies, which the planted-link test relies
    // on.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(dir));
    }
    // The iterator's order is unspecified, so the list is sorted to be comparable with a literal
    // one: "info.stdout" comes before "info.stdout.failure.txt", its own prefix first.
    std::sort(files.begin(), files.end());
    return files;
}

// The failure block of `name` in the report, from its position line on.
std::string failure_of(const e2e::suite_run& run, const std::string& name,
                       const std::string& file = "tests/golden_rook.cpp") {
    // A built-in scenario is reported at the suite's source file, a case at its .case file, so
    // callers that look for a case must pass that path. When no block matches, the result is
    // empty, and a search for any text in it then fails the check.
    const auto failure = e2e::find_failure(run.out, name, file);
    return failure ? failure->rest : std::string();
}

// Both variables must lead to the same files. Each round starts from a fresh root, runs once with
// two failures, copies what was left over the project root, and runs again to see those failures
// gone.
TEST(ActualOutputs, FailedGoldenChecksLeaveTheirOutputAndFailureTextAndNothingElse) {
    for (const std::string variable : {"GOLDEN_ROOK_ACTUAL_DIR", "TEST_UNDECLARED_OUTPUTS_DIR"}) {
        SCOPED_TRACE(variable);
        install_failing();
        const e2e::suite_env env;
        // The test makes none of these three levels, so the suite has to create the whole path.
        const fs::path dir = env.dir() / "actual/made/here";
        const e2e::suite_run run = env.run({variable + "=" + dir.native()});
        EXPECT_EQ(run.exit_code, 101);
        // Two mismatches give two files each, the output and its failure text. The paths are
        // relative to the project root, which is what lets a plain copy over the root put each
        // output in its golden's place. Matching goldens, such as info.exitcode, leave nothing.
        EXPECT_EQ(files_under(dir), (std::vector<std::string>{
                                        "tests/golden/rook/cases/info.stdout",
                                        "tests/golden/rook/cases/info.stdout.failure.txt",
                                        "tests/golden/rook/list_empty.stdout",
                                        "tests/golden/rook/list_empty.stdout.failure.txt",
                                    }));
        EXPECT_EQ(content(dir / "tests/golden/rook/list_empty.stdout"), "alpha\n");
        // The text the update mode would write: the placeholder stays.
        EXPECT_EQ(content(dir / "tests/golden/rook/cases/info.stdout"), "home: [HOME]\nid: 2\n");
        // The text is compared with the block in the report rather than with a literal, so the two
        // places have to agree whatever the wording is.
        const std::string failure =
            content(dir / "tests/golden/rook/list_empty.stdout.failure.txt");
        EXPECT_NE(failure_of(run, "golden_list_empty").find(failure), std::string::npos)
            << "the failure text beside the output is not the report's:\n"
            << failure;
        // An empty string would be found in any report, so this line also shows that the failure
        // text was really written.
        EXPECT_NE(failure.find("+alpha\n"), std::string::npos) << failure;

        // Copying the folder over the project root accepts everything.
        fs::copy(dir, e2e::scratch_root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The second run gets a folder of its own, since the first one still holds the files of
        // the failing run. The copy also put the .failure.txt files beside the goldens, and status
        // 0 shows that they do not make this run fail.
        const e2e::suite_run again = env.run({variable + "=" + dir.native() + "-2"});
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(files_under(dir.native() + "-2"), std::vector<std::string>{})
            << "a passing run left actual outputs";
    }
}

// The folder is checked up front, so a bad setting costs no tool run and gives no report, just the
// error and status 101.
TEST(ActualOutputs, AFolderThatCannotBeWrittenIsAnErrorBeforeAnythingRuns) {
    install_failing();
    const e2e::suite_env env;
    // A regular file as the parent makes the folder impossible to create for root too, which
    // permission bits would not do.
    const fs::path file = env.dir() / "a-file";
    e2e::write_file(file, "");
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_ACTUAL_DIR=" + (file / "below").native()});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 looks at the start of the text alone, so this is a prefix check. The
    // system's reason after the last colon is left open.
    EXPECT_EQ(run.err.rfind("error: cannot write the actual outputs to GOLDEN_ROOK_ACTUAL_DIR " +
                                (file / "below").native() + ": ",
                            0),
              0u)
        << run.err;
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

// Whatever a golden file is named and whatever is planted in the folder, the
// actual outputs land inside it: a name with backslashes is one name, and a
// link below the folder is never followed.
TEST(ActualOutputs, NoGoldenNameOrPlantedLinkWritesOutsideTheFolder) {
    // Read as a path, six climbs from a case's folder of files reach the
    // actual-output folder's parent.
    const std::string name = "..\\..\\..\\..\\..\\..\\victim.stdout";
    struct escape {
        std::string label;
        std::string golden;  // the file-equals golden under cases/made.files/
        std::string link;    // under the folder: a link planted to a folder outside, or empty
    };
    // The first row attacks through the name and plants no link. The other two use a plain name
    // and put a link at the top and at the bottom of the path tests/golden/rook/cases/made.files,
    // so a check of just one end would not pass both.
    const std::vector<escape> escapes = {
        {"a golden named to climb", name, ""},
        {"a link for the folder's first folder", "made.stdout", "tests"},
        {"a link for the golden file's own folder", "made.stdout",
         "tests/golden/rook/cases/made.files"},
    };
    for (const escape& e : escapes) {
        SCOPED_TRACE(e.label);
        e2e::tool_bodies tool = changed_tool();
        // The single quotes keep the shell from reading the backslashes as escapes, so the file in
        // the home has exactly the name that the case asks for.
        tool["make"] = "printf 'alpha\\n' > \"$HOME\"/'" + e.golden + "'";
        install_failing(tool);
        // No golden is written under made.files, so the check fails and the suite has an output to
        // leave at that name.
        e2e::write_file(cases / "made.case", "$ rook make\nfile-equals " + e.golden + "\n");
        e2e::write_file(cases / "made.exitcode", "0\n");
        e2e::write_file(cases / "made.stdout", "");
        const e2e::suite_env env;
        // The actual-output folder sits one level down, so that files landing beside it can be
        // seen and env's own files are not mixed in.
        const fs::path around = env.dir() / "around";
        const fs::path dir = around / "act";
        // From act/tests/golden/rook/cases/made.files five climbs lead back to act and the sixth
        // to around, so a name read as a path would hit exactly this file.
        e2e::write_file(around / "victim.stdout", "keep\n");
        if (!e.link.empty()) {
            fs::create_directories(around / "elsewhere");
            // The folders above the link are real ones: for "tests" that is act itself, for the
            // deeper link act/tests/golden/rook/cases. The link is then the one thing on the path
            // that leads out.
            fs::create_directories((dir / e.link).parent_path());
            fs::create_directory_symlink(around / "elsewhere", dir / e.link);
        }
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_ACTUAL_DIR=" + dir.native()});
        // The list and info mismatches alone give this status too, so the checks below look at
        // files and texts to tell what happened to the made case.
        EXPECT_EQ(run.exit_code, 101) << run.err;
        std::vector<std::string> outside;
        for (const std::string& file : files_under(around)) {
            if (!file.starts_with("act/")) outside.push_back(file);
        }
        // A followed link would show up here as a file under elsewhere/. The list holds names
        // alone, so the next line checks that the victim's content was not replaced.
        EXPECT_EQ(outside, std::vector<std::string>{"victim.stdout"});
        EXPECT_EQ(content(around / "victim.stdout"), "keep\n");
        const std::string made =
            failure_of(run, "golden_made", "tests/golden/rook/cases/made.case");
        // With a link in the way the output is not written at all; the failure text names both the
        // file that was wanted and the link that stopped it.
        if (!e.link.empty()) {
            EXPECT_NE(made.find("\ncannot leave the actual output at " +
                                (dir / "tests/golden/rook/cases/made.files/made.stdout").native() +
                                ": " + (dir / e.link).native() +
                                " is a symbolic link, which the actual outputs do not follow\n"),
                      std::string::npos)
                << made;
        } else if (run.out.empty()) {
            // A name that the suite refuses before anything runs is as good.
            EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        } else {
            // On Linux a backslash is an ordinary character in a file name, so joining the
            // golden's name adds one component and no climb.
            const fs::path inside = dir / "tests/golden/rook/cases/made.files" / e.golden;
            EXPECT_EQ(content(inside), "alpha\n");
            EXPECT_NE(made.find(content(inside.native() + ".failure.txt")), std::string::npos);
        }
    }
}

// Goes into `dir` for the scope, as a person who runs the suite from there.
class working_directory {
  public:
    // The old folder is read in the initializer, before the body changes it. The current folder
    // belongs to the whole process and is inherited by programs started from it, which is how
    // relative settings get their meaning in the suite.
    explicit working_directory(const fs::path& dir) : before_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~working_directory() { fs::current_path(before_); }
    // A copy would go back to the old folder a second time, at the end of some other scope.
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;

  private:
    fs::path before_;
};

// An actual-output folder where the outputs would become golden files is
// refused before anything runs, also where CI is set; one of its own inside
// the project root is fine.
TEST(ActualOutputs, TheProjectRootOrAFolderInTheGoldenFolderIsRefusedBeforeAnythingRuns) {
    struct place {
        std::string label;
        std::string variable;
        std::string value;  // from the project root when relative
    };
    const std::string root = e2e::scratch_root.native();
    // The rows reach the same two places by different spellings, so comparing the text of the
    // paths would not be enough. For example root/tests/golden/../.. climbs from golden to tests
    // to the root, and root-link resolves to the root through the file system.
    const std::vector<place> refused = {
        {"the root from inside it", "GOLDEN_ROOK_ACTUAL_DIR", "."},
        {"the root by its path", "GOLDEN_ROOK_ACTUAL_DIR", root},
        {"the root through a climb", "GOLDEN_ROOK_ACTUAL_DIR", root + "/tests/golden/../.."},
        {"the root through a link", "GOLDEN_ROOK_ACTUAL_DIR", "root-link"},
        {"the root as Bazel's folder", "TEST_UNDECLARED_OUTPUTS_DIR", root},
        {"the golden folder", "GOLDEN_ROOK_ACTUAL_DIR", "tests/golden/rook"},
        {"a new folder in the golden folder", "GOLDEN_ROOK_ACTUAL_DIR",
         "tests/golden/rook/cases/out"},
    };
    for (const place& p : refused) {
        SCOPED_TRACE(p.label);
        install_failing();
        // A relative link target is read from the link's own folder, so "." is the scratch root
        // itself. The link is made again each round because install_failing lays the root anew.
        fs::create_directory_symlink(".", e2e::scratch_root / "root-link");
        const std::vector<std::string> goldens = files_under(e2e::scratch_golden);
        const e2e::suite_env env;
        // Declared after env, so it is destroyed first: the process is out of the scratch root
        // before env goes and before the next round replaces that root.
        const working_directory at(e2e::scratch_root);
        const e2e::suite_run run = env.run({"CI=true", p.variable + "=" + p.value});
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(run.out, "");
        // The whole of standard error is compared: one line and nothing after it. The value is
        // quoted as it was given, so the first row shows '.' and not the resolved path.
        EXPECT_EQ(run.err, "error: " + p.variable +
                               " must name a folder of its own (such as out), not the project "
                               "root or a folder in the golden folder, where the actual outputs "
                               "would become golden files; got '" +
                               p.value + "'\n");
        EXPECT_TRUE(env.calls().empty()) << "the tool ran";
        EXPECT_EQ(files_under(e2e::scratch_golden), goldens);
        // files_under lists files, so an empty folder made before the refusal would escape the
        // comparison above. The last row names this very folder.
        EXPECT_FALSE(fs::exists(e2e::scratch_golden / "cases/out"));
    }

    install_failing();
    const e2e::suite_env env;
    const working_directory at(e2e::scratch_root);
    const e2e::suite_run run = env.run({"CI=true", "GOLDEN_ROOK_ACTUAL_DIR=out"});
    // This 101 comes from the failing scenarios and not from a refusal; the output file checked
    // next exists because the run took place.
    EXPECT_EQ(run.exit_code, 101) << run.err;
    EXPECT_EQ(content(e2e::scratch_root / "out/tests/golden/rook/list_empty.stdout"), "alpha\n");
    // The golden stays empty: outputs in a subfolder of the root do not reach the golden folder by
    // themselves.
    EXPECT_EQ(content(e2e::scratch_golden / "list_empty.stdout"), "");
}

// Both kinds of scenario, a built-in one and a case, must end their failure with a command that
// can be pasted, and a failure of another kind must not offer it.
TEST(Hints, AGoldenMismatchEndsWithTheCommandThatReRecordsJustThatScenario) {
    install_failing();
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"golden_list_empty", "golden_info"});
    EXPECT_EQ(run.exit_code, 101);
    // The command names the suite program as this test started it. With --exact and one name,
    // running it touches the goldens of that scenario and no other.
    const std::string hint = "to accept the actual output: GOLDEN_ROOK_UPDATE=1 " +
                             std::string(GOLDEN_ROOK_E2E_SUITE) + " --exact ";
    // The search text joins the last diff line and the hint, so nothing may stand between them,
    // and the line feed after the name shows that no second scenario is listed.
    EXPECT_NE(failure_of(run, "golden_list_empty").find("+alpha\n" + hint + "golden_list_empty\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(failure_of(run, "golden_info", "tests/golden/rook/cases/info.case")
                  .find(hint + "golden_info\n"),
              std::string::npos)
        << run.out;
    // A failure that re-recording cannot mend gives no such hint.
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The shell's ":" prints nothing. Standard output then equals its empty golden, so what fails
    // is the missing "No rooks." line and not a recorded text that an update could replace.
    tool["list"] = ":";
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_run marker = env.run({}, {"golden_list_empty"});
    EXPECT_EQ(marker.exit_code, 101);
    EXPECT_EQ(marker.out.find("GOLDEN_ROOK_UPDATE=1"), std::string::npos) << marker.out;
}

// Which obsolete entries a full run finds, by kind.
void install_obsolete() {
    // Lays a root where the conforming scenarios and one case pass, with four stray entries beside
    // them. The names here and in obsolete_names must be changed together.
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    e2e::write_file(cases / "kept.case", "$ rook list\n");
    e2e::write_file(cases / "kept.exitcode", "0\n");
    e2e::write_file(cases / "kept.stdout", "");
    // setup does have a golden, setup.exitcode; it is the .stdout beside it that belongs to
    // nothing.
    e2e::write_file(e2e::scratch_golden / "setup.stdout", "");         // a golden of no scenario
    e2e::write_file(e2e::scratch_golden / "x.cas", "");                // an unknown suffix
    e2e::write_file(cases / "gone.exitcode", "0\n");                   // a removed case
    // The file lies two levels down, yet the report names the folder gone.home/ once, as a single
    // entry.
    e2e::write_file(cases / "gone.home/.claude/settings.json", "{}");  // its prepared home
}

// The trailing slash marks a folder. The first name is also the one looked for in the warnings
// file, so it has to stay an entry that a full run reports.
const std::vector<std::string> obsolete_names = {
    "tests/golden/rook/cases/gone.exitcode",
    "tests/golden/rook/cases/gone.home/",
    "tests/golden/rook/setup.stdout",
    "tests/golden/rook/x.cas",
};

// Each mode runs on a fresh set of strays, and three things are compared: the status, the line for
// each entry, and whether the entry is still on disk.
TEST(ObsoleteGoldens, AFullRunWarnsCiFailsUpdateRemovesAFilteredRunSaysNothing) {
    struct mode {
        std::string label;
        std::vector<std::string> settings;
        std::vector<std::string> args;
        int status;
        std::string line_head;  // each obsolete file's line starts so; empty: none
        bool removed;
    };
    // Any selection, by name or by --skip, turns the check off, even with CI set or in update
    // mode. CI=false behaves as if CI were not set, so the status stays 0 and the lines are
    // warnings.
    const std::vector<mode> modes = {
        {"full run", {}, {}, 0, "warning: obsolete golden file ", false},
        {"full run in CI", {"CI=true"}, {}, 101, "error: obsolete golden file ", false},
        {"CI=false", {"CI=false"}, {}, 0, "warning: obsolete golden file ", false},
        {"update", {"GOLDEN_ROOK_UPDATE=1"}, {}, 0, "removed ", true},
        {"filtered", {"CI=true"}, {"golden_s"}, 0, "", false},
        {"skipped", {"CI=true"}, {"--skip", "golden_setup"}, 0, "", false},
        {"update, filtered", {"GOLDEN_ROOK_UPDATE=1"}, {"golden_setup"}, 0, "", false},
    };
    for (const mode& m : modes) {
        SCOPED_TRACE(m.label);
        install_obsolete();
        const e2e::suite_env env;
        std::vector<std::string> settings = m.settings;
        settings.push_back("TEST_WARNINGS_OUTPUT_FILE=" + (env.dir() / "warnings").native());
        const e2e::suite_run run = env.run(settings, m.args);
        EXPECT_EQ(run.exit_code, m.status) << run.out << run.err;
        for (const std::string& name : obsolete_names) {
            const std::string line = m.line_head + name + ": no scenario reads it\n";
            // For the silent modes the bare name is searched, so no other wording about an entry
            // would pass either.
            if (m.line_head.empty()) {
                EXPECT_EQ(run.err.find(name), std::string::npos) << run.err;
            } else {
                EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
            }
            // The entry must be gone exactly in the mode that removes, and still there in the six
            // others, including the filtered update.
            EXPECT_EQ(fs::exists(e2e::scratch_root / name), !m.removed) << name;
        }
        if (m.line_head.starts_with("warning")) {
            // After the report, with the way to remove them; also as warnings.
            EXPECT_NE(run.err.find("remove them, or run every scenario with GOLDEN_ROOK_UPDATE=1 "),
                      std::string::npos)
                << run.err;
            // substr(9) cuts "warning: " off the head, leaving "obsolete golden file ". The text
            // looked for is thus "warning: obsolete golden file
            // tests/golden/rook/cases/gone.exitcode".
            EXPECT_NE(content(env.dir() / "warnings")
                          .find("warning: " + m.line_head.substr(9) + obsolete_names.front()),
                      std::string::npos);
        }
        // Removal must stop at the strays: a case file and a golden that scenarios read are still
        // there in all modes.
        EXPECT_TRUE(fs::exists(cases / "kept.case"));
        EXPECT_TRUE(fs::exists(e2e::scratch_golden / "list_empty.stdout"));
    }
}

// A stray entry whose name reads otherwise once shown is named escaped, and
// found and removed as itself; nothing outside the golden folder goes.
TEST(ObsoleteGoldens, AStrayNameIsShownEscapedAndRemovedAsItselfAndNothingOutside) {
    struct stray {
        std::string label;
        std::string name;  // under tests/golden/rook/
        bool folder;
        std::string shown;  // after tests/golden/rook/
    };
    // Backslashes are shown as they are, while the byte 0xff and the line feed become the four
    // characters \xff and \x0a. Without that the last row's name would break its report line in
    // two.
    const std::vector<stray> strays = {
        {"backslashes that would climb", "..\\..\\..\\x", false, "..\\..\\..\\x"},
        {"a folder named to climb", "..\\..\\..\\x", true, "..\\..\\..\\x/"},
        {"a case file named to climb", "cases/..\\..\\..\\..\\x", false, "cases/..\\..\\..\\..\\x"},
        {"bytes that are not UTF-8", "bad\xff.exitcode", false, "bad\\xff.exitcode"},
        {"a line feed", "two\nlines", false, "two\\x0alines"},
    };
    // If backslashes were read as separators, three climbs from tests/golden/rook, or four from
    // its cases folder, would reach the project root, and x there is the folder that holds this
    // file.
    const fs::path victim = e2e::scratch_root / "x" / "keep";
    for (const stray& s : strays) {
        SCOPED_TRACE(s.label);
        e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
        e2e::write_file(victim, "outside the golden folder\n");
        const fs::path path = e2e::scratch_golden / s.name;
        // A folder gets a file two levels down, so removing the entry takes a recursive removal.
        e2e::write_file(s.folder ? path / "inner" / "file" : path, "");
        const e2e::suite_env env;
        const std::string shown = "tests/golden/rook/" + s.shown + ": no scenario reads it\n";
        const e2e::suite_run warned = env.run();
        EXPECT_EQ(warned.exit_code, 0) << warned.out << warned.err;
        // The line feed put in front lets the first line of standard error match too, so the
        // search finds the warning just at the start of a line.
        EXPECT_NE(("\n" + warned.err).find("\nwarning: obsolete golden file " + shown),
                  std::string::npos)
            << warned.err;
        const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"});
        EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
        // The update writes this one line: the stray is removed under its escaped name and no
        // golden is touched.
        EXPECT_EQ(update.err, "removed " + shown);
        // symlink_status looks at the entry itself without following it, so a link left at that
        // name would still count as there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "the stray entry stayed";
        EXPECT_EQ(content(victim), "outside the golden folder\n");
        // With CI set an obsolete entry gives status 101, so 0 confirms from the suite's side that
        // nothing stray is left.
        EXPECT_EQ(env.run({"CI=true"}).exit_code, 0);
    }
}

// What the removal cannot remove is named so, with where it stays below the
// entry, and never as removed.
TEST(ObsoleteGoldens, WhatCannotBeRemovedIsNamedWithWhereItStays) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const fs::path lone = e2e::scratch_golden / "lone";
    const fs::path deep = e2e::scratch_golden / "stray" / "deep" / "f";
    e2e::write_file(lone, "");
    e2e::write_file(deep, "");
    // The immutable flag stops even root from deleting a file, where permission bits would not.
    // The answer is true when chattr worked for both files.
    const auto chattr = [&](const std::string& flag) {
        const std::string command =
            "chattr " + flag + " '" + lone.native() + "' '" + deep.native() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    // Unlocked however the test ends, so that the scratch root can be laid anew.
    struct unlocked {
        std::function<void()> undo;
        // Runs on a normal end, a failed assertion and the skip below alike. The object is made
        // before the flag is set, so a chattr that locked one file and failed on the other is
        // undone as well.
        ~unlocked() { undo(); }
    } const unlock{[&] { chattr("-i"); }};
    if (!chattr("+i")) {
        GTEST_SKIP() << "chattr +i is refused here (it needs root and a file system with the flag)";
    }
    const e2e::suite_env env;
    const e2e::suite_run update = env.run({"GOLDEN_ROOK_UPDATE=1"});
    // A removal that fails is a warning and does not change the status.
    EXPECT_EQ(update.exit_code, 0) << update.out << update.err;
    // The exact comparison also shows that no "removed" line appears. For the lone file the entry
    // itself is the obstacle; for the folder the second path tells which file below it held the
    // removal up.
    EXPECT_EQ(update.err,
              "warning: cannot remove the obsolete golden file tests/golden/rook/lone: Operation "
              "not permitted\n"
              "warning: cannot remove the obsolete golden file tests/golden/rook/stray/: "
              "tests/golden/rook/stray/deep/f: Operation not permitted\n");
    EXPECT_TRUE(fs::exists(lone));
    EXPECT_TRUE(fs::exists(deep));
}

// The first loop covers the refusal for both writing modes and three values of CI, the second the
// settings under which the same root is updated.
TEST(UpdateSafety, WritingModesAreRefusedInCiUnlessAlways) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = "echo alpha; echo 'No rooks.' >&2";
    // One environment serves all runs, so the calls noted in it cover the six refused ones
    // together. That check has to stand before the second loop, whose runs do start the tool.
    const e2e::suite_env env;
    for (const std::string value : {"1", "review"}) {
        for (const std::string ci : {"true", "1", "yes"}) {
            SCOPED_TRACE(value + " with CI=" + ci);
            e2e::install(tool, e2e::conforming_golden());
            const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=" + value, "CI=" + ci});
            EXPECT_EQ(run.exit_code, 101);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind("error: GOLDEN_ROOK_UPDATE=" + value +
                                        " writes golden files and is refused where CI is set; "
                                        "GOLDEN_ROOK_UPDATE=always writes there too\n",
                                    0),
                      0u)
                << run.err;
            EXPECT_EQ(content(e2e::scratch_golden / "list_empty.stdout"), "");
        }
    }
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
    // With CI=true it takes the value always. An empty CI, 0 and false count as not set, so a
    // plain 1 writes there.
    for (const std::string ci : {"true", "", "0", "false"}) {
        SCOPED_TRACE("always with CI=" + ci);
        e2e::install(tool, e2e::conforming_golden());
        const e2e::suite_run run = env.run(
            {"GOLDEN_ROOK_UPDATE=" + std::string(ci == "true" ? "always" : "1"), "CI=" + ci},
            {"golden_list_empty"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(content(e2e::scratch_golden / "list_empty.stdout"), "alpha\n");
    }
}

// The same three scenarios are updated twice, first outside a git work tree and then inside one,
// to separate what is said about each file from the closing note about git.
TEST(UpdateSafety, CreatedFilesAreNamedApartAndThoseGitDoesNotKnowAreRecalled) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = "echo alpha; echo 'No rooks.' >&2";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    // Two exit code goldens are missing, so the update has to create them, while list_empty.stdout
    // exists and is changed.
    golden.erase("stop_all.exitcode");
    golden.erase("setup.exitcode");
    const e2e::suite_env env;
    const std::vector<std::string> args = {"golden_list_empty", "golden_stop_all", "golden_setup"};
    {
        SCOPED_TRACE("no git work tree");  // the scratch root lies in the ignored build tree
        e2e::install(tool, golden);
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, args);
        EXPECT_EQ(run.exit_code, 0) << run.out;
        // "alpha\n" is six bytes and the old golden has none. A one-line value such as an exit
        // code is shown itself instead of its size.
        EXPECT_NE(run.err.find("updated tests/golden/rook/list_empty.stdout: 0 bytes -> 6 bytes\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("created tests/golden/rook/stop_all.exitcode: 0\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("note:"), std::string::npos) << run.err;
    }
    {
        SCOPED_TRACE("a git work tree that tracks setup.exitcode");
        e2e::install(tool, golden);
        // The file is written, added to the index and then deleted from disk. Git still knows the
        // path, so when the update creates it again it must not be counted: two files are created
        // and the note speaks of one.
        e2e::write_file(e2e::scratch_golden / "setup.exitcode", "0\n");
        const std::string git = "git -C '" + e2e::scratch_root.native() + "' ";
        ASSERT_EQ(std::system(
                      (git + "init -q && " + git + "add tests/golden/rook/setup.exitcode").c_str()),
                  0);
        fs::remove(e2e::scratch_golden / "setup.exitcode");
        const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=1"}, args);
        EXPECT_EQ(run.exit_code, 0) << run.out;
        // ends_with requires the note to be the last thing said, with the command ready to use.
        EXPECT_TRUE(run.err.ends_with(
            "note: 1 created golden file is not known to git yet; add before committing: git add "
            "tests/golden/rook/stop_all.exitcode\n"))
            << run.err;
    }
}

// Three pending changes, reviewed in path order: list_empty.stdout,
// setup.exitcode, stop_all.exitcode (new).
void install_three_changes() {
    // Each of the three differs in its own way: a changed text (empty to "alpha\n"), a changed
    // value (5 to 0) and a file to be created. The other goldens match, so a review asks exactly
    // three questions.
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["list"] = "echo alpha; echo 'No rooks.' >&2";
    std::map<std::string, std::string> golden = e2e::conforming_golden();
    golden["setup.exitcode"] = "5\n";
    golden.erase("stop_all.exitcode");
    e2e::install(tool, golden);
}

// Each row gives the answers in order and then compares the disk, the summary and the status, so
// that what the review says and what it does cannot drift apart.
TEST(Review, EachChangeIsAcceptedOrRejectedAndTheFilesOnDiskSaySo) {
    struct answers_case {
        std::vector<std::string> answers;
        std::string list_empty;  // the file's content afterwards
        std::string setup;
        bool stop_all_created;
        std::string summary;
        int status;
    };
    // "a" accepts the current change and the rest, so n, a gives 1 + 2 = 2 accepted and 1
    // rejected. "q" rejects the current one and the rest, so y, q leaves 2 rejected. An unknown
    // answer such as "what" decides nothing and the same change is asked again. The status is 0
    // just when nothing was rejected.
    const std::vector<answers_case> table = {
        {{"y", "n", "y"}, "alpha\n", "5\n", true, "review: 2 accepted, 1 rejected", 101},
        {{"n", "a"}, "", "0\n", true, "review: 2 accepted, 1 rejected", 101},
        {{"y", "q"}, "alpha\n", "5\n", false, "review: 1 accepted, 2 rejected", 101},
        {{"what", "a"}, "alpha\n", "0\n", true, "review: 3 accepted, 0 rejected", 0},
    };
    const e2e::suite_env env;
    for (const answers_case& c : table) {
        std::string label;
        for (const std::string& a : c.answers) label += a + " ";
        SCOPED_TRACE(label);
        install_three_changes();
        const terminal_run run = run_in_terminal(env, c.answers);
        EXPECT_EQ(run.exit_code, c.status) << run.out;
        EXPECT_EQ(content(e2e::scratch_golden / "list_empty.stdout"), c.list_empty);
        EXPECT_EQ(content(e2e::scratch_golden / "setup.exitcode"), c.setup);
        // This golden did not exist before, so a rejection has to leave it absent and not empty.
        EXPECT_EQ(fs::exists(e2e::scratch_golden / "stop_all.exitcode"), c.stop_all_created);
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
        // Each change shows its path and its diff, coloured on a terminal.
        EXPECT_NE(run.out.find("[1/3] tests/golden/rook/list_empty.stdout"), std::string::npos)
            << run.out;
        // The escape sequences switch to green before the added line and reset after it.
        EXPECT_NE(run.out.find("\x1b[32m+alpha\x1b[0m"), std::string::npos) << run.out;
        // The report came first: nothing was written while it ran.
        EXPECT_LT(run.out.find("test result: "), run.out.find("[1/3]")) << run.out;
    }
    {
        SCOPED_TRACE("an accepted file is named as the update mode names it");
        install_three_changes();
        const terminal_run run = run_in_terminal(env, {"a"});
        EXPECT_NE(run.out.find("updated tests/golden/rook/setup.exitcode: 5 -> 0"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("created tests/golden/rook/stop_all.exitcode: 0"), std::string::npos)
            << run.out;
    }
}

// The interrupt key at a question: the answers given so far are carried out,
// nothing after them is asked or written, and the suite ends by SIGINT.
TEST(Review, AnInterruptAtAQuestionEndsTheReviewWithNothingMoreWritten) {
    // In both rows the change at which the key is pressed counts as not reviewed, not as rejected:
    // with y first, 1 accepted and 2 left make up the three.
    const struct {
        std::vector<std::string> answers;
        std::string list_empty;  // the file's content afterwards
        std::string summary;
    } rows[] = {
        {{"^C"}, "", "review interrupted by SIGINT: 0 accepted, 0 rejected, 3 not reviewed"},
        {{"y", "^C"},
         "alpha\n",
         "review interrupted by SIGINT: 1 accepted, 0 rejected, 2 not reviewed"},
    };
    const e2e::suite_env env;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answers.size());
        install_three_changes();
        const terminal_run run = run_in_terminal(env, row.answers);
        // The suite must be ended by the signal itself and not exit with a status, so a shell or
        // script that started it can see the interrupt.
        EXPECT_EQ(run.signal, SIGINT) << run.out;
        EXPECT_EQ(content(e2e::scratch_golden / "list_empty.stdout"), row.list_empty);
        EXPECT_EQ(content(e2e::scratch_golden / "setup.exitcode"), "5\n");
        EXPECT_FALSE(fs::exists(e2e::scratch_golden / "stop_all.exitcode"));
        EXPECT_NE(run.out.find(row.summary), std::string::npos) << run.out;
        // The interrupt falls on question number answers.size(), so the next one must not appear:
        // [2/3] after a lone ^C, [3/3] after y and ^C.
        EXPECT_EQ(run.out.find("[" + std::to_string(row.answers.size() + 1) + "/3]"),
                  std::string::npos)
            << "asked after the interrupt: " << run.out;
    }
}

// The review speaks with the person on the terminal: with standard output
// redirected to a file it still asks there, says first how many changes wait
// and last the status that follows, and the file holds the report only.
TEST(Review, AsksOnTheTerminalWhateverStandardOutputIs) {
    install_three_changes();
    const e2e::suite_env env;
    const fs::path report = env.dir() / "report.txt";
    // The last argument sends standard output to the file, so run.out holds what was shown on the
    // terminal and the file has to be read separately.
    const terminal_run run = run_in_terminal(env, {"y", "n", "y"}, {}, report);
    EXPECT_EQ(run.exit_code, 101) << run.out;
    EXPECT_EQ(content(e2e::scratch_golden / "list_empty.stdout"), "alpha\n");
    EXPECT_EQ(content(e2e::scratch_golden / "setup.exitcode"), "5\n");
    const std::string out = content(report);
    // The report says ok with changes pending, since in this mode a golden that differs waits for
    // an answer. The rejection afterwards is what makes the status 101.
    EXPECT_NE(out.find("test result: ok. 9 passed;"), std::string::npos) << out;
    for (const char* asked : {"wait for review", "[1/3]", "accept this change?", "review: "}) {
        EXPECT_EQ(out.find(asked), std::string::npos) << asked << " in the report:\n" << out;
    }
    // A terminal turns each line feed into a carriage return and a line feed, hence "\r\n" here
    // and plain "\n" in the report file.
    const std::size_t waiting = run.out.find("\r\n3 changes wait for review\r\n\r\n[1/3] ");
    EXPECT_NE(waiting, std::string::npos) << run.out;
    EXPECT_LT(waiting, run.out.find("accept this change?")) << run.out;
    // The person at the terminal does not see the report, so the closing line has to state the
    // result and the status that follows from the answers.
    EXPECT_NE(run.out.find("review: 2 accepted, 1 rejected\r\n"
                           "result: FAILED. 1 change rejected; exit status 101\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("test result: "), std::string::npos) << run.out;

    // Laid anew, since the first review already wrote two of the three changes. With all accepted
    // the closing line turns to ok and the status to 0.
    install_three_changes();
    const terminal_run all = run_in_terminal(env, {"a"}, {}, report);
    EXPECT_EQ(all.exit_code, 0) << all.out;
    EXPECT_NE(all.out.find("review: 3 accepted, 0 rejected\r\nresult: ok. exit status 0\r\n"),
              std::string::npos)
        << all.out;
}

// A changed text with a line that looks like it varies shows its note beside
// its diff, before the question.
TEST(Review, ShowsTheNoteOfALineThatLooksLikeItVariesBesideItsChange) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // The time is a fixed text, so the test gives the same result at each run while the line still
    // has the shape of one that varies.
    tool["info"] = "echo 'started 2027-01-02 15:37:44'";
    e2e::install(tool, e2e::conforming_golden());
    e2e::write_file(cases / "info.case", "$ rook info\n");
    e2e::write_file(cases / "info.exitcode", "0\n");
    // The golden exists with other text, so this is a change with a diff. All else conforms, which
    // is why one answer is enough.
    e2e::write_file(cases / "info.stdout", "started\n");
    const e2e::suite_env env;
    const terminal_run run = run_in_terminal(env, {"n"});
    EXPECT_EQ(run.exit_code, 101) << run.out;
    // Diff line, note and question are searched as one text, so their order and the absence of
    // anything between them are checked together. The note gives the file, the line number and a
    // redact rule to copy.
    EXPECT_NE(run.out.find("\x1b[32m+started 2027-01-02 15:37:44\x1b[0m\r\n"
                           "note: cases/info.stdout:1 looks like a time; to keep it stable: "
                           "redact TIME \\d{4}-\\d\\d-\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d\r\n"
                           "accept this change?"),
              std::string::npos)
        << run.out;
}

// The lack of a terminal is found before the scenarios start; otherwise the tool would run and its
// changes could not be asked about.
TEST(Review, WithoutATerminalIsRefusedBeforeAnythingRuns) {
    install_three_changes();
    const e2e::suite_env env;
    // In a session of its own the suite has no controlling terminal, and its
    // standard streams are pipes.
    const e2e::suite_run run = env.run({"GOLDEN_ROOK_UPDATE=review", "setsid", "-w"});
    // setsid -w waits for the program it starts and passes its status on, so 101 is the suite's
    // own.
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error: GOLDEN_ROOK_UPDATE=review asks about each change and needs a terminal (the "
              "controlling terminal, or standard error's); GOLDEN_ROOK_UPDATE=1 writes every "
              "change\n");
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
    EXPECT_EQ(content(e2e::scratch_golden / "setup.exitcode"), "5\n");
}

}  // namespace
