// The re-recording switch and its atomic writes, and the actual outputs left
// through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

#include "actual_outputs.hpp"
#include "environment_guard.hpp"
#include "golden/pattern.hpp"
#include "golden/update_mode.hpp"
#include "varying_lines.hpp"

namespace {

namespace fs = std::filesystem;
using golden::update_mode;

TEST(UpdateMode, OneAndAlwaysAreOnReviewIsReviewAndUnsetEmptyOrZeroAreOff) {
    // Both spellings give the same mode, so nothing after the parse can tell 1 from always.
    EXPECT_EQ(golden::parse_update_mode("1"), update_mode::on);
    EXPECT_EQ(golden::parse_update_mode("always"), update_mode::on);
    EXPECT_EQ(golden::parse_update_mode("review"), update_mode::review);
    EXPECT_EQ(golden::parse_update_mode(nullptr), update_mode::off);
    EXPECT_EQ(golden::parse_update_mode(""), update_mode::off);
    EXPECT_EQ(golden::parse_update_mode("0"), update_mode::off);
}

TEST(UpdateMode, AnyOtherValueIsAnErrorNamingVariableAndValue) {
    // The match is exact: neither case, surrounding spaces nor a leading zero is forgiven, so a
    // mistyped value cannot quietly turn re-recording on or off.
    for (const char* value : {"yes", "true", "01", " 1", "1 ", "2", "\xff", "Review", "ALWAYS"}) {
        SCOPED_TRACE(value);
        try {
            golden::parse_update_mode(value);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            // With the position 0, rfind can only match at the very start, so this checks a
            // prefix. The text ends at the opening quote; the value after it is not compared.
            EXPECT_EQ(message.rfind("GOLDEN_ROOK_UPDATE must be 1 or always (re-record golden "
                                    "files), review (accept or reject each change) or 0 or empty "
                                    "(off), not '",
                                    0),
                      0u)
                << message;
        }
    }
}

// Each test works in a new directory of its own, so a listing of that directory shows every file a
// write left there, temporary ones included.
class AtomicWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that
        // already holds the full path.
        std::string pattern = (fs::temp_directory_path() / "atomic_XXXXXX").native();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set only after mkdtemp succeeds: TearDown runs even when SetUp fails, and must then find
        // an empty path, not the unfilled pattern.
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps carriage returns and NUL bytes as they are. A file that cannot be opened
    // reads as an empty string, so this alone does not show that a file exists.
    static std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Lists the names directly in the directory, without going into subdirectories.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().native());
        }
        // A directory iterator gives no fixed order, so the names are sorted before they are
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(AtomicWrite, CreatesANewFileAndLeavesNothingElse) {
    // The explicit length carries the bytes after the NUL, which a plain C string would drop.
    golden::write_atomically(dir_ / "a.stdout", std::string("x\0\r\n", 4));
    EXPECT_EQ(content(dir_ / "a.stdout"), std::string("x\0\r\n", 4));
    EXPECT_EQ(entries(), std::vector<std::string>{"a.stdout"});
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "a.stdout").c_str(), &info), 0);
    // Only the owner's read and write bits are checked; the other bits are left open.
    EXPECT_EQ(info.st_mode & 0600, 0600u);
}

TEST_F(AtomicWrite, ReplacesAnExistingFileKeepingItsMode) {
    // The stream is a temporary object, closed at the end of this statement, so the old content is
    // on disk before the write. It is longer than the new `1\n`, so a leftover tail would show.
    std::ofstream(dir_ / "a.exitcode") << "a much longer old content\n";
    // The mode is 0640, which gives the group a read bit that has to survive the replacement.
    fs::permissions(dir_ / "a.exitcode",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    golden::write_atomically(dir_ / "a.exitcode", "1\n");
    EXPECT_EQ(content(dir_ / "a.exitcode"), "1\n");
    EXPECT_EQ(fs::status(dir_ / "a.exitcode").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), std::vector<std::string>{"a.exitcode"});
}

TEST_F(AtomicWrite, FailureInAMissingDirectoryIsAnErrorAndWritesNothing) {
    EXPECT_THROW(golden::write_atomically(dir_ / "none" / "a.exitcode", "1\n"), std::system_error);
    EXPECT_TRUE(entries().empty());
}

// The second file cannot be written (its directory is missing): the first is
// not renamed over its target either, and no temporary file is left.
TEST_F(AtomicWrite, AllFilesOrNoneAreReplacedAndAFailureLeavesNoTemporaryFile) {
    std::ofstream(dir_ / "a.exitcode") << "0\n";
    // One mebibyte, 1048576 bytes, so the middle file of the set is more than a few bytes long.
    const std::string big(1 << 20, 'x');
    try {
        // The failing file comes last, after two that could be written, so the call must undo or
        // hold back work it has already begun.
        golden::write_all_atomically(
            {{dir_ / "a.exitcode", "1\n"}, {dir_ / "b.stdout", big}, {dir_ / "none" / "c", "c"}});
        ADD_FAILURE() << "no error";
    } catch (const golden::file_write_error& error) {
        // The index counts from zero in the order given: 2 is the entry under `none`.
        EXPECT_EQ(error.index(), 2u);
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_EQ(content(dir_ / "a.exitcode"), "0\n");
    // b.stdout is absent as well: a target that did not exist before the failed call must not
    // appear.
    EXPECT_EQ(entries(), std::vector<std::string>{"a.exitcode"});

    // The same two files without the failing one are both written, one replacing a file and one
    // new.
    golden::write_all_atomically({{dir_ / "a.exitcode", "1\n"}, {dir_ / "b.stdout", big}});
    EXPECT_EQ(content(dir_ / "a.exitcode"), "1\n");
    EXPECT_EQ(content(dir_ / "b.stdout"), big);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.exitcode", "b.stdout"}));
}

// The temporary name does not grow with the target's: a target name of 255
// bytes, the most a file name may have, is written too.
TEST_F(AtomicWrite, TheLongestFileNameIsWrittenThroughAShortTemporaryName) {
    // The suffix `.exitcode` takes 9 bytes, so 246 letters bring the name to exactly 255. A
    // temporary name made by adding to it would be too long.
    const std::string name(255 - 9, 'n');
    golden::write_atomically(dir_ / (name + ".exitcode"), "0\n");
    EXPECT_EQ(content(dir_ / (name + ".exitcode")), "0\n");
    EXPECT_EQ(entries(), std::vector<std::string>{name + ".exitcode"});
}

// A path that is not made of plain names could lead out of the actual-output
// folder: it is refused, and nothing is written anywhere.
TEST_F(AtomicWrite, AnActualOutputPathThatCouldLeadOutOfItsFolderIsRefused) {
    const fs::path act = dir_ / "act";
    fs::create_directory(act);
    // The second path climbs two levels from `tests` and ends beside the folder. `./x.stdout`
    // would stay inside, but a dot is not a plain name either. The absolute path and the empty one
    // complete the refused forms.
    for (const fs::path& relative : {fs::path("../x.stdout"), fs::path("tests/../../x.stdout"),
                                     fs::path("./x.stdout"), dir_ / "x.stdout", fs::path()}) {
        SCOPED_TRACE(relative.native());
        const auto problem = golden::leave_actual_output(act, relative, "out\n", "failure\n");
        ASSERT_TRUE(problem.has_value());
        // Joining an absolute path to `act` gives the absolute path alone, so for that row the
        // message names the file in `dir_` itself.
        EXPECT_EQ(*problem, "cannot leave the actual output at " + (act / relative).native() +
                                ": the path leads out of the actual-output folder " + act.native());
        // The parent is checked as well as the folder, since `../x.stdout` would land there.
        EXPECT_EQ(entries(), std::vector<std::string>{"act"});
        EXPECT_TRUE(fs::is_empty(act));
    }
}

// Which recorded lines get a note, and that each suggested redaction matches
// the value it was found for (so that the case's `redact` line takes it).
TEST(VaryingLines, NoteTheLinesThatLookLikeTheyVaryWithARedactionThatMatches) {
    // The row with /scratch/run-7/rook.1 depends on this value: the directory becomes the fixed
    // start of the suggested pattern. Changing it means changing that row too.
    const environment_guard tmpdir("TMPDIR", "/scratch/run-7");
    // The rows without a note are near misses: a time without seconds, a hex id of 8 digits where
    // 16 are needed, a path that only begins like the temporary one, and `pid` as the end of
    // another word. The first row has a date and a time but gets one note, whose pattern covers
    // both.
    const struct {
        std::string line;
        std::string note;  // after "note: f.stdout:1 looks like "; empty: none
    } rows[] = {
        {"at 2027-01-02T15:37:44Z",
         R"(a time; to keep it stable: redact TIME \d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d)"},
        {"took until 15:37:44", R"(a time; to keep it stable: redact TIME \d\d:\d\d:\d\d)"},
        {"released 2027-01-02", R"(a date; to keep it stable: redact DATE \d{4}-\d\d-\d\d)"},
        {"id 123E4567-E89B-12D3-A456-426614174000",
         R"(a UUID; to keep it stable: redact UUID [0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12})"},
        {"blob 0123456789abcdef",
         R"(a long hex id; to keep it stable: redact HEXID [0-9a-fA-F]{16,})"},
        {"under /var/folders/x1/T/rook",
         R"(a temporary path; to keep it stable: redact TMP /var/folders/\S+)"},
        {"under /scratch/run-7/rook.1",
         R"(a temporary path; to keep it stable: redact TMP /scratch/run-7/\S+)"},
        {"PID: 77 started", R"(a process id; to keep it stable: redact PID PID: \d+)"},
        {"version 1.2.3 of 12:30", ""},
        {"short id deadbeef", ""},
        {"under /scratchy/run-7", ""},
        {"rapid 12", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const std::vector<std::string> notes =
            golden::varying_line_notes("f.stdout", row.line + "\n");
        if (row.note.empty()) {
            EXPECT_EQ(notes, std::vector<std::string>{});
            // There is no note to take a pattern from, so the checks below do not apply.
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], "note: f.stdout:1 looks like " + row.note);
        // The 8 is the length of ` redact ` with both its spaces, so what remains is the name and
        // the pattern, such as `PID PID: \d+`.
        const std::string suggested = notes[0].substr(notes[0].find(" redact ") + 8);
        // Only the first space is cut at, which drops the name and leaves `PID: \d+`. Later spaces
        // belong to the pattern, as in the `[ T]` of the time row.
        golden::compiled_pattern compiled =
            golden::pattern::compile(suggested.substr(suggested.find(' ') + 1));
        // The result is a variant that may hold something other than a pattern, and std::get below
        // would throw in that case.
        ASSERT_TRUE(std::holds_alternative<golden::pattern>(compiled));
        EXPECT_TRUE(std::get<golden::pattern>(compiled).search(row.line, 0).has_value());
    }
    // Each line of a text is named by its number, one note a line.
    EXPECT_EQ(
        golden::varying_line_notes("cases/info.stdout", "name\npid 1 at 10:00:00\n"),
        (std::vector<std::string>{
            R"(note: cases/info.stdout:2 looks like a time; to keep it stable: redact TIME \d\d:\d\d:\d\d)"}));
}

}  // namespace
