// The golden files that no scenario reads: which entries of a golden folder
// are named, and how.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden/obsolete_goldens.hpp"

namespace {

namespace fs = std::filesystem;

class ObsoleteGoldens : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "obsolete_XXXXXX").native();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void touch(const std::string& name) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << "x";
    }

    // The shown texts of the obsolete entries, each checked to be its path
    // made visible.
    std::vector<std::string> obsolete(const golden::golden_inventory& reads) {
        std::vector<std::string> shown;
        for (const golden::obsolete_entry& entry : golden::obsolete_golden_files(dir_, reads)) {
            const std::string folder =
                fs::is_directory(fs::symlink_status(dir_ / entry.path)) ? "/" : "";
            EXPECT_EQ(entry.shown, golden::shown_relative_path(entry.path) + folder);
            EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / entry.path))) << entry.shown;
            shown.push_back(entry.shown);
        }
        return shown;
    }

    fs::path dir_;
};

TEST_F(ObsoleteGoldens, NamesEveryFileOrFolderNoScenarioReadsAndNothingItReads) {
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
    fs::create_directories(dir_ / "empty");
    EXPECT_EQ(obsolete(reads),
              (std::vector<std::string>{"cases/a.files/out/stale.txt", "cases/b.exitcode",
                                        "cases/b.files/", "cases/b.home/", "empty/", "setup.stdout",
                                        "stray/", "x.cas"}));
}

TEST_F(ObsoleteGoldens, AnEmptyCaseFolderIsNotObsolete) {
    fs::create_directories(dir_ / "cases");
    EXPECT_TRUE(obsolete({}).empty());
}

// Each entry is found by its own name, never by how it is shown: a '\' is no
// separator, and a name that is not UTF-8 or holds a line feed is escaped.
TEST_F(ObsoleteGoldens, NamesAreMatchedAsTheyStandAndShownEscaped) {
    for (const char* name :
         {"..\\..\\x", "bad\xff.exitcode", "two\nlines", "cases/a\\b", "cases/caf\xe9.files/f"}) {
        touch(name);
    }
    const golden::golden_inventory reads{{"cases/caf\xe9.files/f", "cases/a/b"}, {}};
    EXPECT_EQ(obsolete(reads), (std::vector<std::string>{"..\\..\\x", "bad\\xff.exitcode",
                                                         "cases/a\\b", "two\\x0alines"}));
}

// The folder where the suite looks for cases is never obsolete, whatever
// stands there; loading the cases refuses what is not a folder.
TEST_F(ObsoleteGoldens, TheCaseFolderIsNeverListedNorALinkFollowed) {
    fs::create_directories(dir_ / "elsewhere/inner");
    touch("elsewhere/inner/f");
    fs::create_directory_symlink("elsewhere", dir_ / "cases");
    fs::create_directory_symlink("elsewhere", dir_ / "link");
    const golden::golden_inventory reads{{"elsewhere/inner/f"}, {}};
    EXPECT_EQ(obsolete(reads), (std::vector<std::string>{"link"}));
}

TEST_F(ObsoleteGoldens, AFolderThatDoesNotExistHasNone) {
    EXPECT_TRUE(golden::obsolete_golden_files(dir_ / "missing", {}).empty());
}

TEST_F(ObsoleteGoldens, OnlyWhatLiesInsideTheFolderMayBeRemoved) {
    fs::create_directories(dir_ / "golden/sub");
    fs::create_directories(dir_ / "outside");
    touch("outside/f");
    fs::create_directory_symlink("../outside", dir_ / "golden/link");
    const fs::path golden_dir = dir_ / "golden";
    const struct {
        fs::path path;
        bool inside;
    } paths[] = {
        {golden_dir / "a", true},
        {golden_dir / "sub" / "a", true},
        {golden_dir / "..\\..\\x", true},  // one name where '\' is no separator
        {golden_dir / "link", true},       // the link itself
        {golden_dir, false},
        {golden_dir / ".", false},
        {golden_dir / ".." / "outside", false},
        {golden_dir / "sub" / ".." / ".." / "outside", false},
        {golden_dir / "link" / "f", false},  // through the link, outside
        {dir_ / "outside" / "f", false},
        {golden_dir / "gone" / "a", false},  // its folder cannot be resolved
    };
    for (const auto& [path, inside] : paths) {
        EXPECT_EQ(golden::lies_inside(golden_dir, path), inside) << path;
    }
}

}  // namespace
