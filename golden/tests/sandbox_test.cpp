// The sandbox home: its name, layout, settings text and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "environment_guard.hpp"
#include "golden/case_file.hpp"
#include "golden/diff.hpp"
#include "golden/golden_files.hpp"
#include "golden/obsolete_goldens.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"
#include "golden/run_record.hpp"
#include "golden/run_step.hpp"
#include "golden/sandbox.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/tool_process.hpp"
#include "golden/update_mode.hpp"

namespace {

namespace fs = std::filesystem;
using golden::sandbox;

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
    scratch_dir() {
        std::string pattern = (fs::temp_directory_path() / "golden_sandbox_XXXXXX").native();
        path_ = ::mkdtemp(pattern.data());
    }
    ~scratch_dir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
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
    const sandbox home = [&] {
        const environment_guard tool("ROOK_BINARY", "/elsewhere/rook");
        return sandbox::create_in(parent.path());
    }();
    const std::string settings = read(home.path() / ".claude/settings.json");
    EXPECT_EQ(settings.find("elsewhere"), std::string::npos);
    EXPECT_NE(settings.find(golden::slash_path(golden::rook_binary())), std::string::npos);
}

// What a sandbox's life in a child process came to, as its exit status.
enum child_outcome : int {
    released = 0,
    not_switched = 10,  // the child could not become the unprivileged user
    lock_open = 11,     // the read-only directory let the child remove an entry
    failed = 12,        // making the sandbox or its entries threw
};

// Makes a sandbox home in `parent`, fills it with links out of it (one of them
// in a directory without write permission), checks that the directory stops
// the removal of its entries, and lets the home go; in a child process that
// runs as `user` (or as the tests' own user when `user` is null).
child_outcome release_as(const passwd* user, const fs::path& parent, const fs::path& outside) {
    const pid_t pid = ::fork();
    if (pid < 0) return failed;
    if (pid == 0) {
        if (user != nullptr && (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
                                ::setuid(user->pw_uid) != 0)) {
            ::_exit(not_switched);
        }
        int outcome = released;
        try {
            const sandbox home = sandbox::create_in(parent);
            const fs::path perch = home.path() / ".claude/hollowtree/rookery/testid";
            const fs::path locked = perch / "locked";
            fs::create_directories(locked);
            std::ofstream(perch / "ready") << "ready";
            std::ofstream(locked / "probe") << "probe";
            fs::create_directory_symlink(outside, locked / "link_to_dir");
            fs::create_directory_symlink(outside / "inner", perch / "link_to_inner");
            fs::create_symlink(outside / "precious", locked / "link_to_file");
            ::chmod(locked.c_str(), 0500);
            // Neither can the release's first pass remove an entry here, so
            // only its second pass can take the home away.
            if (::unlink((locked / "probe").c_str()) == 0) outcome = lock_open;
        } catch (...) {
            outcome = failed;
        }
        ::_exit(outcome);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return failed;
    }
    return WIFEXITED(status) ? static_cast<child_outcome>(WEXITSTATUS(status)) : failed;
}

// A read-only directory in the home stops the first removal for anyone but
// root; the second pass opens it up and follows none of the links. The home is
// released by an unprivileged user, so that the second pass is taken also when
// the tests run as root.
TEST(Sandbox, ReleaseOpensUpReadOnlyDirectoriesButFollowsNoSymbolicLink) {
    const passwd* user = nullptr;
    if (::geteuid() == 0) {
        user = ::getpwnam("nobody");
        if (user == nullptr) GTEST_SKIP() << "running as root and there is no user 'nobody'";
    }
    scratch_dir parent;
    const fs::path outside = parent.path() / "outside";
    fs::create_directories(outside / "inner");
    std::ofstream(outside / "precious") << "keep me";
    ::chmod((outside / "inner").c_str(), 0555);
    if (user != nullptr) {
        // The user owns everything, so that a removal that followed a link could
        // change the outside tree.
        for (const fs::path& p :
             {parent.path(), outside, outside / "inner", outside / "precious"}) {
            ASSERT_EQ(::chown(p.c_str(), user->pw_uid, user->pw_gid), 0) << p;
        }
    }

    const child_outcome outcome = release_as(user, parent.path(), outside);

    ASSERT_NE(outcome, not_switched) << "could not become the user 'nobody'";
    ASSERT_NE(outcome, lock_open) << "the read-only directory did not stop a removal";
    ASSERT_EQ(outcome, released);
    EXPECT_EQ(entries(parent.path()), (std::set<std::string>{"outside"}))
        << "the sandbox home was left behind";
    EXPECT_EQ(entries(outside), (std::set<std::string>{"inner", "precious"}));
    EXPECT_EQ(read(outside / "precious"), "keep me");
    struct stat info {};
    ASSERT_EQ(::stat((outside / "inner").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0555u) << "the removal opened up a directory through a link";
    ::chmod((outside / "inner").c_str(), 0755);
}

// A mount made for a test, undone (lazily, should something still use it) at
// the end of its scope.
class test_mount {
  public:
    enum class kind { bind, tmpfs };
    // Mounts `source` (bind) or a fresh tmpfs on `target`; an empty error text
    // when it worked, else why not (mounting needs root and the right to mount).
    test_mount(kind how, const fs::path& source, const fs::path& target) : target_(target) {
        const int done = how == kind::bind
                             ? ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr)
                             : ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m");
        if (done != 0) error_ = std::strerror(errno);
    }
    ~test_mount() {
        if (error_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
    }
    test_mount(const test_mount&) = delete;
    test_mount& operator=(const test_mount&) = delete;
    const std::string& error() const { return error_; }

  private:
    fs::path target_;
    std::string error_;
};

// Every call of the platform layer that fails says so the one way: a returned
// platform_error with why, the entry it met it at and, for a temporary file's
// filling, the operation; nothing is thrown.
TEST(PlatformLayer, EveryFailureIsAReturnedValueWithItsCauseAndEntry) {
    scratch_dir scratch;
    const fs::path top = scratch.path();
    fs::create_directories(top / "a");
    fs::create_directory(top / "outside");
    fs::create_directory_symlink(top / "outside", top / "a" / "link");
    std::ofstream(top / "outside" / "f") << "through the link";
    std::ofstream(top / "large") << "four";
    ASSERT_EQ(::mkfifo((top / "fifo").c_str(), 0600), 0);
    const fs::path missing = top / "missing";
    std::string content;
    struct failure_case {
        const char* call;
        golden::platform_error error;
        std::error_code code;
        fs::path path;
        std::string_view operation;
    };
    const std::vector<failure_case> cases{
        {"make_private_directory", golden::make_private_directory(top / "a"),
         std::make_error_code(std::errc::file_exists), top / "a", ""},
        {"make_folders_below", golden::make_folders_below(top, fs::path("a") / "link" / "new"),
         std::make_error_code(std::errc::too_many_symbolic_link_levels), top / "a" / "link", ""},
        {"write_whole_file", golden::write_whole_file(missing / "f", "text"),
         std::make_error_code(std::errc::no_such_file_or_directory), missing / "f", ""},
        {"create_new_file", golden::create_new_file(top / "large"),
         std::make_error_code(std::errc::file_exists), top / "large", ""},
        {"fill_temporary_file", golden::fill_temporary_file(missing, "text", top / "large"),
         std::make_error_code(std::errc::no_such_file_or_directory), missing, "open"},
        {"replace_file", golden::replace_file(missing, top / "large"),
         std::make_error_code(std::errc::no_such_file_or_directory), missing, ""},
        {"read_regular_file of a FIFO",
         golden::read_regular_file(top / "fifo", 100, content),
         golden::refusal::not_regular_file,
         {},
         ""},
        {"read_regular_file past the limit",
         golden::read_regular_file(top / "large", 3, content),
         golden::refusal::too_large,
         {},
         ""},
        {"read_file_below through a link", golden::read_file_below(top, "a/link/f", 100, content),
         golden::refusal::symbolic_link, fs::path("a/link"), ""},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.error.code, c.code) << c.error.code.message();
        EXPECT_EQ(c.error.path, c.path);
        EXPECT_EQ(c.error.operation, c.operation);
    }
    EXPECT_FALSE(golden::read_file_below(top, "outside/f", 100, content));
    EXPECT_EQ(content, "through the link");
}

// A tool may mount a folder from anywhere into its home. The removal removes
// what is the home's own and neither enters nor changes the mount, whether it
// is a folder of the same file system bound there or another device; it
// reports the mount point.
TEST(RemoveTree, LeavesAMountInTheTreeWholeAndNamesIt) {
    for (const auto how : {test_mount::kind::bind, test_mount::kind::tmpfs}) {
        SCOPED_TRACE(how == test_mount::kind::bind ? "bind mount" : "tmpfs");
        scratch_dir parent;
        const fs::path outside = parent.path() / "outside";
        const fs::path home = parent.path() / "home";
        const fs::path mount_point = home / "a" / "b" / "mnt";
        fs::create_directories(outside / "inner");
        fs::create_directories(mount_point);
        std::ofstream(home / "a" / "own") << "the home's";
        std::ofstream(outside / "precious") << "keep me";
        ::chmod(outside.c_str(), 0500);  // would be opened up if entered
        const test_mount mounted(how, outside, mount_point);
        if (!mounted.error().empty()) {
            ::chmod(outside.c_str(), 0700);
            GTEST_SKIP() << "cannot mount here (needs root and the right to mount): "
                         << mounted.error();
        }
        if (how == test_mount::kind::tmpfs) {
            std::ofstream(mount_point / "precious") << "keep me";
            ::chmod(mount_point.c_str(), 0500);
        }

        const golden::removal_error left = golden::remove_tree(home);

        EXPECT_TRUE(left.at_mount_point()) << left.code.message();
        EXPECT_EQ(left.path, mount_point);
        EXPECT_NE(left.text().find(mount_point.native() + ": another file system is mounted"),
                  std::string::npos)
            << left.text();
        EXPECT_EQ(read(mount_point / "precious"), "keep me");
        struct stat info {};
        ASSERT_EQ(::stat(mount_point.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0500u) << "the removal opened up the mount";
        EXPECT_FALSE(fs::exists(home / "a" / "own")) << "the home's own file stayed";
        ::chmod(mount_point.c_str(), 0700);
        ::chmod(outside.c_str(), 0700);
    }
}

// The scenario that leaves a mount in its home fails once its body has
// returned, naming the mount, at the position the home was made at.
TEST(Sandbox, AHomeHoldingAMountFailsTheScenarioNamingIt) {
    scratch_dir parent;
    const fs::path outside = parent.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "precious") << "keep me";
    fs::path mount_point;
    std::optional<test_mount> mounted;
    const runner::source_position made_at{"made_here.case", 7, 1};
    try {
        golden::run_scenario(golden::update_mode::off, [&](golden::scenario_checks&) {
            const sandbox home = sandbox::create_in(parent.path(), made_at);
            mount_point = home.path() / "mnt";
            fs::create_directory(mount_point);
            mounted.emplace(test_mount::kind::bind, outside, mount_point);
        });
    } catch (const runner::test_failure& failure) {
        EXPECT_EQ(failure.message(), "cannot remove the sandbox home " +
                                         mount_point.parent_path().native() + ": " +
                                         mount_point.native() +
                                         ": another file system is mounted there, and the "
                                         "removal never enters it");
        EXPECT_EQ(std::string(failure.where().file), "made_here.case");
        EXPECT_EQ(failure.where().line, 7u);
        EXPECT_EQ(read(outside / "precious"), "keep me");
        return;
    }
    if (!mounted->error().empty()) {
        GTEST_SKIP() << "cannot mount here (needs root and the right to mount): "
                     << mounted->error();
    }
    ADD_FAILURE() << "the scenario passed";
}

// A check that fails first does not hide the home's failure: the scenario's
// failure keeps the check's message and position and names the mount after it.
// The next scenario on the same thread, whose home is clean, passes.
TEST(Sandbox, AHomeHoldingAMountIsNamedAfterACheckThatFailedFirst) {
    scratch_dir parent;
    const fs::path outside = parent.path() / "outside";
    fs::create_directories(outside);
    fs::path mount_point;
    std::optional<test_mount> mounted;
    const runner::source_position check_at{"check_here.case", 3, 1};
    try {
        golden::run_scenario(golden::update_mode::off, [&](golden::scenario_checks&) {
            const sandbox home = sandbox::create_in(parent.path());
            mount_point = home.path() / "mnt";
            fs::create_directory(mount_point);
            mounted.emplace(test_mount::kind::bind, outside, mount_point);
            runner::fail("the check failed", check_at);
        });
        ADD_FAILURE() << "the scenario passed";
    } catch (const runner::test_failure& failure) {
        if (!mounted->error().empty()) {
            GTEST_SKIP() << "cannot mount here (needs root and the right to mount): "
                         << mounted->error();
        }
        EXPECT_EQ(failure.message(), "the check failed\ncannot remove the sandbox home " +
                                         mount_point.parent_path().native() + ": " +
                                         mount_point.native() +
                                         ": another file system is mounted there, and the "
                                         "removal never enters it");
        EXPECT_EQ(std::string(failure.where().file), "check_here.case");
        EXPECT_EQ(failure.where().line, 3u);
    }
    mounted.reset();
    EXPECT_NO_THROW(golden::run_scenario(golden::update_mode::off, [&](golden::scenario_checks&) {
        const sandbox home = sandbox::create_in(parent.path());
    }));
}

TEST(Sandbox, MovingHandsOverTheDirectoryAndOnlyTheLastOwnerRemovesIt) {
    scratch_dir parent;
    std::optional<sandbox> first(sandbox::create_in(parent.path()));
    const fs::path path = first->path();
    sandbox second = std::move(*first);
    first.reset();
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(second.path(), path);
    second = sandbox::create_in(parent.path());  // the old directory goes
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(entries(parent.path()).size(), 1u);
}

TEST(Sandbox, EveryCallMakesADistinctDirectory) {
    scratch_dir parent;
    std::vector<sandbox> homes;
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
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
        EXPECT_EQ(error.path1().parent_path(), missing);
    }
}

TEST(SandboxHome, LiesInTheTemporaryDirectoryMadeAbsolute) {
    scratch_dir parent;
    const fs::path cwd = fs::current_path();
    fs::current_path(parent.path());
    fs::create_directory("relative");
    {
        const environment_guard tmpdir("TMPDIR", "relative");
        const sandbox home = golden::sandbox_home();
        EXPECT_EQ(home.path().parent_path(), parent.path() / "relative");
    }
    fs::current_path(cwd);
}

TEST(SandboxHome, AnUnusableTemporaryDirectoryFailsTheScenarioWithTheGenericStep) {
    scratch_dir parent;
    const std::string missing = (parent.path() / "missing").native();
    const environment_guard tmpdir("TMPDIR", missing);
    try {
        golden::sandbox_home();
        FAIL() << "no failure raised";
    } catch (const runner::test_failure& failure) {
        const std::regex layout(std::string(golden::generic_step_text) +
                                R"(: No such file or directory \(os error 2, not found\) at )" +
                                missing + R"(/\.tmp[A-Za-z0-9]{6})");
        EXPECT_TRUE(std::regex_match(failure.message(), layout)) << failure.message();
    }
}

}  // namespace
