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
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

#include "actual_outputs.hpp"
#include "golden/update_mode.hpp"

namespace {

namespace fs = std::filesystem;
using golden::update_mode;

TEST(UpdateMode, OneAndAlwaysAreOnReviewIsReviewAndUnsetEmptyOrZeroAreOff) {
    EXPECT_EQ(golden::parse_update_mode("1"), update_mode::on);
    EXPECT_EQ(golden::parse_update_mode("always"), update_mode::on);
    EXPECT_EQ(golden::parse_update_mode("review"), update_mode::review);
    EXPECT_EQ(golden::parse_update_mode(nullptr), update_mode::off);
    EXPECT_EQ(golden::parse_update_mode(""), update_mode::off);
    EXPECT_EQ(golden::parse_update_mode("0"), update_mode::off);
}

TEST(UpdateMode, AnyOtherValueIsAnErrorNamingVariableAndValue) {
    for (const char* value : {"yes", "true", "01", " 1", "1 ", "2", "\xff", "Review", "ALWAYS"}) {
        SCOPED_TRACE(value);
        try {
            golden::parse_update_mode(value);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("GOLDEN_ROOK_UPDATE must be 1 or always (re-record golden "
                                    "files), review (accept or reject each change) or 0 or empty "
                                    "(off), not '",
                                    0),
                      0u)
                << message;
        }
    }
}

class AtomicWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "atomic_XXXXXX").native();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().native());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(AtomicWrite, CreatesANewFileAndLeavesNothingElse) {
    golden::write_atomically(dir_ / "a.stdout", std::string("x\0\r\n", 4));
    EXPECT_EQ(content(dir_ / "a.stdout"), std::string("x\0\r\n", 4));
    EXPECT_EQ(entries(), std::vector<std::string>{"a.stdout"});
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "a.stdout").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0600, 0600u);
}

TEST_F(AtomicWrite, ReplacesAnExistingFileKeepingItsMode) {
    std::ofstream(dir_ / "a.exitcode") << "a much longer old content\n";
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
    const std::string big(1 << 20, 'x');
    try {
        golden::write_all_atomically(
            {{dir_ / "a.exitcode", "1\n"}, {dir_ / "b.stdout", big}, {dir_ / "none" / "c", "c"}});
        ADD_FAILURE() << "no error";
    } catch (const golden::file_write_error& error) {
        EXPECT_EQ(error.index(), 2u);
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_EQ(content(dir_ / "a.exitcode"), "0\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"a.exitcode"});

    golden::write_all_atomically({{dir_ / "a.exitcode", "1\n"}, {dir_ / "b.stdout", big}});
    EXPECT_EQ(content(dir_ / "a.exitcode"), "1\n");
    EXPECT_EQ(content(dir_ / "b.stdout"), big);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.exitcode", "b.stdout"}));
}

// The temporary name does not grow with the target's: a target name of 255
// bytes, the most a file name may have, is written too.
TEST_F(AtomicWrite, TheLongestFileNameIsWrittenThroughAShortTemporaryName) {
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
    for (const fs::path& relative : {fs::path("../x.stdout"), fs::path("tests/../../x.stdout"),
                                     fs::path("./x.stdout"), dir_ / "x.stdout", fs::path()}) {
        SCOPED_TRACE(relative.native());
        const auto problem = golden::leave_actual_output(act, relative, "out\n", "failure\n");
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(*problem, "cannot leave the actual output at " + (act / relative).native() +
                                ": the path leads out of the actual-output folder " + act.native());
        EXPECT_EQ(entries(), std::vector<std::string>{"act"});
        EXPECT_TRUE(fs::is_empty(act));
    }
}

}  // namespace
