// The golden files that no scenario reads: which entries of a golden folder
// are named, and how.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture/obsolete_goldens.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test a new, empty folder of its own, so that tests running at the same time do not
// see each other's files.
class ObsoleteGoldens : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "obsolete_XXXXXX").native();
        // mkdtemp writes the chosen name over the X's in the string's own buffer, so the path may
        // be taken from the string only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void touch(const std::string& name) {
        // An output stream does not create folders, so the parents must exist before the file is
        // opened.
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << "x";
    }

    fs::path dir_;
};

TEST_F(ObsoleteGoldens, NamesEveryFileOrFolderNoScenarioReadsAndNothingItReads) {
    // The first list holds files that are read one by one, the second folders that are read whole.
    // Everything below cases/a.home counts as read, however deep, without being listed.
    const golden::golden_inventory reads{
        {"setup.exitcode", "cases/a.case", "cases/a.stdout", "cases/a.files/out/kept.txt"},
        {"cases/a.home"}};
    for (const char* name :
         {"setup.exitcode", "setup.stdout", "x.cas", "cases/a.case", "cases/a.stdout",
          "cases/a.home/.claude/settings.json", "cases/a.home/deep/file",
          "cases/a.files/out/kept.txt", "cases/a.files/out/stale.txt", "cases/b.exitcode",
          "cases/b.home/f", "cases/b.files/out/x.txt", "stray/inner/file"}) {
        touch(name);
    }
    // touch always makes a file, so the empty folder has to be created on its own.
    fs::create_directories(dir_ / "empty");
    // A folder with nothing read below it is named once, with a trailing slash, instead of file by
    // file: cases/b.files/. One that holds a read file is entered, so cases/a.files yields only
    // its stale file. The names come back sorted.
    EXPECT_EQ(golden::obsolete_golden_files(dir_, reads),
              (std::vector<std::string>{"cases/a.files/out/stale.txt", "cases/b.exitcode",
                                        "cases/b.files/", "cases/b.home/", "empty/", "setup.stdout",
                                        "stray/", "x.cas"}));
}

// Unlike the folder "empty" in the test above, an empty "cases" is not named, even when the
// inventory lists nothing.
TEST_F(ObsoleteGoldens, AnEmptyCaseFolderIsNotObsolete) {
    fs::create_directories(dir_ / "cases");
    EXPECT_TRUE(golden::obsolete_golden_files(dir_, {}).empty());
}

TEST_F(ObsoleteGoldens, AFolderThatDoesNotExistHasNone) {
    EXPECT_TRUE(golden::obsolete_golden_files(dir_ / "missing", {}).empty());
}

}  // namespace
