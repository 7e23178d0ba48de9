// The sandbox home: its name, layout, settings text and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#include "golden_rook.hpp"

namespace {

namespace fs = std::filesystem;
using golden::sandbox;

// Checks the JSON settings text, then the life of a sandbox directory: creation, layout, moving
// and removal, and last how sandbox_home picks its parent from TMPDIR. Most tests declare a
// scratch_dir first and create sandboxes inside it, so the sandboxes are destroyed before the
// directory that holds them. Some tests change the environment or the working directory, which the
// whole process shares, and put them back before they end.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch directory of the test's own, removed at the end.
class scratch_dir {
  public:
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not a
    // literal. The result points into that buffer and is copied into path_ before the buffer goes
    // away.
    scratch_dir() {
        std::string pattern = (fs::temp_directory_path() / "golden_sandbox_XXXXXX").native();
        path_ = ::mkdtemp(pattern.data());
    }
    ~scratch_dir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Sets TMPDIR for the scope of the guard.
class tmpdir_guard {
  public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not stay valid after the variable changes.
    explicit tmpdir_guard(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~tmpdir_guard() {
        // A variable that was unset is removed again and not left as an empty string, which is a
        // different state.
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

  private:
    std::optional<std::string> old_;
};

TEST(SettingsText, OrdinaryPathsGoInAsTheyStand) {
    EXPECT_EQ(golden::settings_text("/work/main/target/debug/rook.exe"),
              R"({"env":{"ROOK":"/work/main/target/debug/rook.exe",)"
              R"("LIVE":"/work/main/target/debug/rook.exe live"},"hooks":{}})");
    EXPECT_EQ(golden::settings_text("C:/x/rook.exe"),
              R"({"env":{"ROOK":"C:/x/rook.exe","LIVE":"C:/x/rook.exe live"},"hooks":{}})");
}

TEST(SettingsText, PathsThatJsonCannotHoldAsTheyStandAreEscaped) {
    EXPECT_EQ(golden::settings_text("/a\"b\\c\nd\x01\u00e9"), R"({"env":{"ROOK":"/a\"b\\c\nd\u0001)"
                                                              "\u00e9"
                                                              R"(",)"
                                                              R"("LIVE":"/a\"b\\c\nd\u0001)"
                                                              "\u00e9"
                                                              R"( live"},"hooks":{}})");
}

TEST(Sandbox, IsLaidOutWithTheFourStateDirectoriesAndTheSettingsFile) {
    scratch_dir parent;
    const sandbox home = sandbox::create_in(parent.path());
    const fs::path& p = home.path();

    EXPECT_EQ(p.parent_path(), parent.path());
    EXPECT_TRUE(std::regex_match(p.filename().string(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")));
    struct stat info {};
    ASSERT_EQ(::stat(p.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be
    // exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    EXPECT_EQ(entries(p), (std::set<std::string>{".claude"}));
    EXPECT_EQ(entries(p / ".claude"), (std::set<std::string>{"hollowtree", "settings.json"}));
    EXPECT_EQ(entries(p / ".claude/hollowtree"),
              (std::set<std::string>{"logs_latest", "pulses", "rookery", "status"}));
    for (const char* dir : {"logs_latest", "pulses", "rookery", "status"}) {
        EXPECT_TRUE(fs::is_directory(p / ".claude/hollowtree" / dir));
        EXPECT_TRUE(fs::is_empty(p / ".claude/hollowtree" / dir)) << dir;
    }
    EXPECT_EQ(read(p / ".claude/settings.json"),
              golden::settings_text(golden::slash_path(golden::rook_binary())));
}

TEST(Sandbox, SettingsNameTheDefaultToolWhateverRookBinarySays) {
    scratch_dir parent;
    ::setenv("ROOK_BINARY", "/elsewhere/rook", 1);
    const sandbox home = sandbox::create_in(parent.path());
    ::unsetenv("ROOK_BINARY");
    const std::string settings = read(home.path() / ".claude/settings.json");
    EXPECT_EQ(settings.find("elsewhere"), std::string::npos);
    // The expected path is worked out after ROOK_BINARY has been unset, so it is the default one.
    EXPECT_NE(settings.find(golden::slash_path(golden::rook_binary())), std::string::npos);
}

TEST(Sandbox, ReleaseRemovesEverythingButFollowsNoSymbolicLink) {
    scratch_dir parent;
    const fs::path outside = parent.path() / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "precious") << "keep me";
    // Declared outside the block because the path is still needed after the sandbox has been
    // destroyed.
    fs::path removed;
    {
        const sandbox home = sandbox::create_in(parent.path());
        removed = home.path();
        const fs::path perch = removed / ".claude/hollowtree/rookery/testid";
        fs::create_directories(perch / "deep");
        std::ofstream(perch / "ready") << "ready";
        fs::create_directory_symlink(outside, perch / "link_to_dir");
        // Has to come before the chmod: without root, nothing can be added to a directory with
        // mode 0500. Nor can anything be unlinked from it, so the removal must restore write
        // permission before it can take this link out.
        fs::create_symlink(outside / "precious", perch / "deep/link_to_file");
        ::chmod((perch / "deep").c_str(), 0500);  // a read-only directory inside
    }
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(removed)));
    EXPECT_EQ(read(outside / "precious"), "keep me");
    EXPECT_EQ(entries(outside), (std::set<std::string>{"precious"}));
}

TEST(Sandbox, MovingHandsOverTheDirectoryAndOnlyTheLastOwnerRemovesIt) {
    scratch_dir parent;
    // Kept in an optional so that the moved-from object can be destroyed in the middle of the
    // test.
    std::optional<sandbox> first(sandbox::create_in(parent.path()));
    const fs::path path = first->path();
    sandbox second = std::move(*first);
    // Runs the destructor of the moved-from sandbox, which must leave the directory to its new
    // owner.
    first.reset();
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(second.path(), path);
    second = sandbox::create_in(parent.path());  // the old directory goes
    EXPECT_FALSE(fs::exists(path));
    // One entry is left, the directory that second took over in the assignment.
    EXPECT_EQ(entries(parent.path()).size(), 1u);
}

TEST(Sandbox, EveryCallMakesADistinctDirectory) {
    scratch_dir parent;
    std::vector<sandbox> homes;
    // The vector relocates its elements as it grows, so this also shows that destroying the old
    // objects removes no directory: a single loss would bring the count below 50.
    for (int i = 0; i < 50; ++i) homes.push_back(sandbox::create_in(parent.path()));
    EXPECT_EQ(entries(parent.path()).size(), 50u);
}

TEST(Sandbox, AMissingParentFailsNamingThePathTried) {
    scratch_dir parent;
    const fs::path missing = parent.path() / "missing";
    try {
        sandbox::create_in(missing);
        FAIL() << "created a sandbox in a missing directory";
    } catch (const fs::filesystem_error& error) {
        // Two error_code values are equal only if their categories match too, so the error must
        // carry the generic category and not just the number.
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
        // path1 is the sandbox path that was tried, inside the missing directory, so its parent is
        // compared.
        EXPECT_EQ(error.path1().parent_path(), missing);
    }
}

TEST(SandboxHome, LiesInTheTemporaryDirectoryMadeAbsolute) {
    scratch_dir parent;
    // Saved so that later tests do not start in a scratch directory that no longer exists.
    const fs::path cwd = fs::current_path();
    fs::current_path(parent.path());
    fs::create_directory("relative");
    {
        // A relative value is resolved against the working directory, which is the scratch
        // directory here. The inner block ends the sandbox and restores TMPDIR before the working
        // directory changes back.
        tmpdir_guard tmpdir("relative");
        const sandbox home = golden::sandbox_home();
        EXPECT_EQ(home.path().parent_path(), parent.path() / "relative");
    }
    fs::current_path(cwd);
}

TEST(SandboxHome, AnUnusableTemporaryDirectoryFailsTheScenarioWithTheGenericStep) {
    scratch_dir parent;
    const std::string missing = (parent.path() / "missing").native();
    tmpdir_guard tmpdir(missing);
    try {
        golden::sandbox_home();
        FAIL() << "no failure raised";
    } catch (const runner::test_failure& failure) {
        const std::regex layout(std::string(golden::generic_step_text) +
                                R"(: No such file or directory \(os error 2, not found\) at )" +
                                missing + R"(/\.tmp[A-Za-z0-9]{6})");
        // regex_match must cover the whole message, so nothing may stand before the step text or
        // after the six random characters.
        EXPECT_TRUE(std::regex_match(failure.message(), layout)) << failure.message();
    }
}

}  // namespace
