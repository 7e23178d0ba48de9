// Faults around the sandbox homes, through whole runs of the suite program: a
// temporary directory that is missing or read-only, a tool that leaves symbolic
// links out of its home, and a tool that leaves a process running behind it.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

// ---- Temporary directory that takes no new directory ---------------------------

// Every scenario failed at its sandbox home with the generic step failure,
// whose description names the path tried in `dir`, and the run completed.
void expect_every_scenario_failed_at_its_sandbox_home(const e2e::suite_run& run,
                                                      const fs::path& dir,
                                                      const std::string& description) {
    EXPECT_EQ(run.exit_code, 101);
    const auto names = e2e::scenario_names();
    EXPECT_NE(run.out.find(e2e::summary(0, names.size())), std::string::npos) << run.out << run.err;
    const std::regex message(std::string(golden::generic_step_text) + ": " +
                             e2e::regex_escape(description) + " at " +
                             e2e::regex_escape(dir.native()) + R"(/\.tmp[A-Za-z0-9]{6})");
    for (const auto& name : names) {
        EXPECT_TRUE(e2e::reported(run, name, "FAILED")) << name;
        const auto failure = e2e::find_failure(run.out, name);
        ASSERT_TRUE(failure.has_value()) << name << " in:\n" << run.out;
        const std::string first_line = failure->rest.substr(0, failure->rest.find('\n'));
        EXPECT_TRUE(std::regex_match(first_line, message)) << name << ": " << first_line;
    }
}

TEST(TemporaryDirectoryFault, AMissingOneFailsEveryScenarioNamingThePathTried) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path missing = env.dir() / "missing";
    const e2e::suite_run run = env.run({"TMPDIR=" + missing.native()});
    expect_every_scenario_failed_at_its_sandbox_home(
        run, missing, "No such file or directory (os error 2, not found)");
    EXPECT_TRUE(env.calls().empty()) << "the tool ran";
}

// ---- The suite's user ------------------------------------------------------------

// The user a run of the suite program is made as. Tests of directories without
// write permission need one to whom such a directory is closed: the tests' own
// user, unless that is root, whom no permission stops; then `nobody`, through
// setpriv.
struct suite_user {
    std::vector<std::string> prefix;  // runs a program as the user; empty for the tests' own
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();

    bool is_another() const { return !prefix.empty(); }

    // Lets the user look into `dir`, which the tests' own user made.
    void let_in(const fs::path& dir) const {
        if (!is_another()) return;
        fs::permissions(dir,
                        fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        fs::perm_options::add);
    }

    // Hands `path` and everything under it (links themselves, not their targets)
    // to the user, who may then change or remove it as its owner.
    void give(const fs::path& path) const {
        if (!is_another()) return;
        ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
        if (!fs::is_directory(fs::symlink_status(path))) return;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
        }
    }

    golden::program_result run(const std::vector<std::string>& args) const {
        std::vector<std::string> all = prefix;
        all.insert(all.end(), args.begin(), args.end());
        golden::program_command program(all.front());
        for (std::size_t i = 1; i < all.size(); ++i) program.arg(all[i]);
        return program.run();
    }
};

// Copies of the scratch suite program and of the scratch root (as installed
// now) in a fresh directory of the temporary directory, which `user` may enter:
// another user may not reach the build tree at all, as when the clone lies in a
// directory only its owner may enter.
class suite_copy {
  public:
    explicit suite_copy(const suite_user& user) {
        std::string pattern = (fs::temp_directory_path() / "golden_e2e_suite_XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), pattern);
        dir_ = pattern;
        fs::copy_file(GOLDEN_ROOK_E2E_SUITE, program());
        fs::copy(e2e::scratch_root, dir_ / "root",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        user.let_in(dir_);
    }
    ~suite_copy() { fs::remove_all(dir_); }
    suite_copy(const suite_copy&) = delete;
    suite_copy& operator=(const suite_copy&) = delete;

    fs::path program() const { return dir_ / "golden_rook_e2e_suite"; }

    // Runs the copy with the copied root and "NAME=VALUE" `settings`, without ROOK_BINARY.
    std::vector<std::string> command(const std::vector<std::string>& settings) const {
        std::vector<std::string> words = {
            "env", "-u", "ROOK_BINARY",
            "-u",  "CI", "GOLDEN_ROOK_PROJECT_ROOT=" + (dir_ / "root").native()};
        words.insert(words.end(), settings.begin(), settings.end());
        words.push_back(program().native());
        return words;
    }

  private:
    fs::path dir_;
};

// A user to whom a directory without write permission is closed, or why there
// is none at hand.
std::variant<suite_user, std::string> unprivileged_user() {
    if (::geteuid() != 0) return suite_user{};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return "running as root and there is no user 'nobody'";
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const fs::path setpriv = fs::path(dir) / "setpriv";
        if (::access(setpriv.c_str(), X_OK) == 0) {
            return suite_user{{setpriv.native(), "--reuid=" + std::to_string(nobody->pw_uid),
                               "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"},
                              nobody->pw_uid,
                              nobody->pw_gid};
        }
    }
    return "running as root and setpriv is not installed";
}

// The user a test needs, to whom a directory without write permission is
// closed and the temporary directory (where the tests prepare everything that
// user runs) is open; or why there is none.
std::variant<suite_user, std::string> user_for_read_only_directories() {
    auto found = unprivileged_user();
    if (const auto* user = std::get_if<suite_user>(&found)) {
        const fs::path tmp = fs::temp_directory_path();
        if (user->run({"test", "-x", tmp.native()}).exit_code() != 0) {
            return "the temporary directory " + tmp.native() + " is closed to the user 'nobody'";
        }
    }
    return found;
}

TEST(TemporaryDirectoryFault, AReadOnlyOneFailsEveryScenarioNamingThePathTried) {
    const auto found = user_for_read_only_directories();
    if (const auto* reason = std::get_if<std::string>(&found)) GTEST_SKIP() << *reason;
    const suite_user& user = std::get<suite_user>(found);
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path read_only = env.dir() / "read-only";
    fs::create_directory(read_only);
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    user.let_in(env.dir());
    // The suite's user reaches the directory but may not write in it, so the
    // failures below come from its missing write permission alone.
    ASSERT_EQ(user.run({"sh", "-c", "test -x \"$0\" && ! test -w \"$0\"", read_only.native()})
                  .exit_code(),
              0)
        << read_only << " is not reachable, or still writable, for the suite's user";

    const suite_copy suite(user);
    const golden::program_result r = user.run(suite.command({"TMPDIR=" + read_only.native()}));
    const e2e::suite_run run{r.exit_code(), std::string(r.out.begin(), r.out.end()),
                             std::string(r.err.begin(), r.err.end())};

    expect_every_scenario_failed_at_its_sandbox_home(
        run, read_only, "Permission denied (os error 13, permission denied)");
}

// ---- Symbolic links out of the sandbox home -------------------------------------

// Everything under `root` as the walk sees it without following links: type,
// permissions, and the content of files or the target of links.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        std::string text = std::to_string(static_cast<int>(status.type())) + " " +
                           std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (status.type() == fs::file_type::regular) {
            std::ifstream in(entry.path(), std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), {});
        } else if (status.type() == fs::file_type::symlink) {
            text += fs::read_symlink(entry.path()).native();
        }
        entries[fs::relative(entry.path(), root).native()] = text;
    }
    return entries;
}

// Runs the suite as `user` with tools that leave links out of their sandbox
// homes, and checks that the run passed, that every home went, and that nothing
// the links lead to changed. Returns what the first tool run in each home noted
// about its read-only directory: "held" when the user could not remove an entry
// from it (so that removing the home takes the second pass, which opens such
// directories up), "open" when it could.
std::vector<std::string> run_leaving_links_out_of_the_home(const suite_user& user) {
    const e2e::suite_env env;
    const fs::path outside = env.dir() / "outside";
    const fs::path lock_notes = env.dir() / "locks";
    e2e::write_file(outside / "keep.txt", "kept\n");
    e2e::write_file(outside / "inner" / "deep.txt", "deep\n");
    e2e::write_file(lock_notes, "");
    // Read-only, so that a removal that opened up directories through a link
    // would show in their permissions.
    const fs::perms read_only_dir = fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(outside / "inner", read_only_dir);
    // The user owns the outside tree, so that a removal that followed a link
    // could change it; and the temporary directory, where the homes go.
    user.let_in(env.dir());
    user.give(outside);
    user.give(env.tmp());
    user.give(lock_notes);
    const auto before = snapshot(outside);

    // Every run links to the outside tree, to one of its files, and to the
    // directory that holds the sandbox homes of all scenarios. The first run in
    // each home also leaves a link to the outside tree in a directory that it
    // then makes read-only, and notes whether it can still remove an entry from
    // that directory. It checks its links resolve, so a run that made none fails
    // its scenario.
    const std::string links =
        "out=\"$GOLDEN_E2E_EXTRA\"\n"
        "ln -sfn \"$out\" \"$HOME/.claude/hollowtree/rookery/outside\"\n"
        "ln -sfn \"$out/inner\" \"$HOME/inner\"\n"
        "ln -sfn \"$out/keep.txt\" \"$HOME/.claude/keep.txt\"\n"
        "ln -sfn \"$(dirname \"$HOME\")\" \"$HOME/all-homes\"\n"
        "if [ ! -e \"$HOME/locked\" ]; then\n"
        "  mkdir \"$HOME/locked\" && ln -s \"$out\" \"$HOME/locked/outside\" &&\n"
        "    : > \"$HOME/locked/probe\" && chmod 0555 \"$HOME/locked\" || exit 9\n"
        "  if rm -f \"$HOME/locked/probe\" 2>/dev/null; then echo open; else echo held; fi \\\n"
        "    >> \"$GOLDEN_E2E_LOCKS\"\n"
        "fi\n"
        "[ -f \"$HOME/.claude/hollowtree/rookery/outside/keep.txt\" ] &&\n"
        "  [ -f \"$HOME/locked/outside/inner/deep.txt\" ] && [ -d \"$HOME/all-homes\" ] || exit "
        "9\n";
    e2e::tool_bodies tool = e2e::conforming_tool();
    for (auto& [command, body] : tool) body = links + body;
    e2e::install(tool, e2e::conforming_golden());

    const suite_copy suite(user);
    const golden::program_result r = user.run(
        suite.command({"TMPDIR=" + env.tmp().native(), "GOLDEN_E2E_EXTRA=" + outside.native(),
                       "GOLDEN_E2E_LOCKS=" + lock_notes.native()}));
    const std::string out(r.out.begin(), r.out.end());
    EXPECT_EQ(r.exit_code(), 0) << out << std::string(r.err.begin(), r.err.end());
    EXPECT_NE(out.find(e2e::summary(e2e::scenario_names().size(), 0)), std::string::npos) << out;
    std::string left;
    for (const auto& entry : fs::directory_iterator(env.tmp())) {
        left += " " + entry.path().filename().native();
    }
    EXPECT_EQ(left, "") << "sandbox homes left behind";
    EXPECT_EQ(snapshot(outside), before);

    std::vector<std::string> notes;
    std::ifstream in(lock_notes);
    for (std::string line; std::getline(in, line);) notes.push_back(line);
    fs::permissions(outside / "inner", fs::perms::owner_write, fs::perm_options::add);
    return notes;
}

TEST(SandboxRemovalFault, LinksToDirectoriesOutsideTheHomeLeaveTheirTargetsIntact) {
    const auto notes = run_leaving_links_out_of_the_home(suite_user{});
    EXPECT_EQ(notes.size(), e2e::scenario_names().size())
        << "one read-only directory per sandbox home";
}

// A user whom the read-only directory stops cannot remove the home in one pass:
// the second pass opens the directory up without following the link in it.
TEST(SandboxRemovalFault, ALinkInAReadOnlyDirectoryGoesInTheSecondPassLeavingItsTargetIntact) {
    const auto found = user_for_read_only_directories();
    if (const auto* reason = std::get_if<std::string>(&found)) GTEST_SKIP() << *reason;
    const auto notes = run_leaving_links_out_of_the_home(std::get<suite_user>(found));
    EXPECT_EQ(notes, std::vector<std::string>(e2e::scenario_names().size(), "held"))
        << "the read-only directory did not stop the suite's user from removing its entries";
}

// ---- A deep tree in the sandbox home ----------------------------------------------

// Lowers this process's limit of open descriptors, which its children inherit,
// for as long as the guard lives.
class descriptor_limit {
  public:
    explicit descriptor_limit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~descriptor_limit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    descriptor_limit(const descriptor_limit&) = delete;
    descriptor_limit& operator=(const descriptor_limit&) = delete;

  private:
    rlimit saved_{};
};

TEST(SandboxRemovalFault, ATreeDeeperThanTheDescriptorLimitIsRemovedWholeAndFollowsNoLink) {
    constexpr int depth = 1000;
    const e2e::suite_env env;
    const fs::path outside = env.dir() / "outside";
    e2e::write_file(outside / "keep.txt", "kept\n");
    // The set-up run of golden_setup leaves a chain of directories far deeper
    // than the descriptors the suite may hold, made a hundred levels at a time
    // (a path from the top would outgrow the path length limit); the bottom one
    // is read-only and holds a link out of the home.
    std::string hundred_levels;
    for (int i = 0; i < 100; ++i) hundred_levels += "d/";
    const std::string deep =
        "if [ \"$2\" = testid ]; then\n"
        "  cd \"$HOME\" || exit 9\n"
        "  for i in $(seq " +
        std::to_string(depth / 100) + "); do mkdir -p " + hundred_levels + " && cd " +
        hundred_levels +
        " || exit 9; done\n"
        "  ln -s \"$GOLDEN_E2E_EXTRA\" out && : > file && chmod 0555 . || exit 9\n"
        "fi\n";
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["setup"] = deep + tool["setup"];
    e2e::install(tool, e2e::conforming_golden());

    const descriptor_limit limit(256);
    // The run checks that no sandbox home is left behind.
    const e2e::suite_run run = env.run({"GOLDEN_E2E_EXTRA=" + outside.native()});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("test result: ok. 9 passed; 0 failed;"), std::string::npos) << run.out;
    std::ifstream kept(outside / "keep.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept\n");
}

// ---- A tool that mounts a folder into its home ------------------------------------

// Detaches, at the end of its scope, whatever is still mounted on the entries
// `mount_point` names below each directory of `dir` (the homes a run left),
// so that the scratch directory can be removed without entering a mount.
class home_mounts_undone {
  public:
    home_mounts_undone(fs::path dir, std::string mount_point)
        : dir_(std::move(dir)), mount_point_(std::move(mount_point)) {}
    ~home_mounts_undone() {
        std::error_code error;
        for (fs::directory_iterator it(dir_, error), end; !error && it != end;
             it.increment(error)) {
            ::umount2((it->path() / mount_point_).c_str(), MNT_DETACH);
        }
    }
    home_mounts_undone(const home_mounts_undone&) = delete;
    home_mounts_undone& operator=(const home_mounts_undone&) = delete;

  private:
    fs::path dir_;
    std::string mount_point_;
};

// Why a bind mount cannot be made here, or empty when it can.
std::string why_no_bind_mount(const fs::path& scratch) {
    const fs::path source = scratch / "probe_source";
    const fs::path target = scratch / "probe_target";
    fs::create_directories(source);
    fs::create_directories(target);
    std::string why;
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = std::strerror(errno);
    } else {
        ::umount2(target.c_str(), MNT_DETACH);
    }
    fs::remove(source);
    fs::remove(target);
    return why;
}

// A tool that bind-mounts a folder from outside into its home: the removal of
// the home leaves the folder and what it holds alone, and the scenario fails
// naming the mount; the home stays, named at the end.
TEST(SandboxRemovalFault, AFolderMountedIntoTheHomeIsLeftIntactAndFailsTheScenario) {
    const e2e::suite_env env;
    if (const std::string why = why_no_bind_mount(env.dir()); !why.empty()) {
        GTEST_SKIP() << "cannot bind-mount here (needs root and the right to mount): " << why;
    }
    const fs::path outside = env.dir() / "outside";
    e2e::write_file(outside / "keep.txt", "kept\n");
    e2e::write_file(outside / "inner" / "deep.txt", "deep\n");
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["setup"] =
        "mkdir \"$HOME/mnt\" && mount --bind \"$GOLDEN_E2E_EXTRA\" \"$HOME/mnt\" || exit 9\n" +
        tool["setup"];
    e2e::install(tool, e2e::conforming_golden());
    const home_mounts_undone undo(env.tmp(), "mnt");

    golden::program_command command("env");
    command.arg("-u").arg("ROOK_BINARY").arg("-u").arg("CI").arg("TMPDIR=" + env.tmp().native());
    command.arg("GOLDEN_E2E_EXTRA=" + outside.native());
    const fs::path warnings = env.dir() / "warnings";
    command.arg("TEST_WARNINGS_OUTPUT_FILE=" + warnings.native());
    command.arg(GOLDEN_ROOK_E2E_SUITE).arg("--exact").arg("golden_setup");
    const golden::program_result r = command.run();
    const e2e::suite_run run{r.exit_code(), std::string(r.out.begin(), r.out.end()),
                             std::string(r.err.begin(), r.err.end())};

    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    EXPECT_TRUE(e2e::reported(run, "golden_setup", "FAILED")) << run.out;
    std::vector<fs::path> homes;
    for (const auto& entry : fs::directory_iterator(env.tmp())) homes.push_back(entry.path());
    ASSERT_EQ(homes.size(), 1u) << "the home holding the mount stays";
    const std::string home = homes.front().native();
    EXPECT_TRUE(e2e::failed_with(run, "golden_setup",
                                 "cannot remove the sandbox home " + home + ": " + home +
                                     "/mnt: another file system is mounted there, and the "
                                     "removal never enters it"));
    EXPECT_NE(run.err.find("warning: a sandbox home could not be removed and is left: " + home),
              std::string::npos)
        << run.err;
    // The same warning, as its one line, in the warnings file.
    std::ifstream warned(warnings);
    const std::string warning_lines(std::istreambuf_iterator<char>(warned), {});
    EXPECT_TRUE(warning_lines.starts_with(
        "warning: a sandbox home could not be removed and is left: " + home + " ("))
        << warning_lines;
    EXPECT_EQ(std::count(warning_lines.begin(), warning_lines.end(), '\n'), 1) << warning_lines;
    std::ifstream kept(outside / "keep.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept\n");
    std::ifstream deep(outside / "inner" / "deep.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(deep), {}), "deep\n");
    EXPECT_FALSE(fs::exists(homes.front() / ".claude")) << "the home's own entries stayed";
}

// A tool that mounts a folder into its home and then fails a check: the check's
// failure comes first, with its position, and the home that keeps the mount is
// named on a line of its own after it.
TEST(SandboxRemovalFault, AMountIsNamedAfterACheckThatFailedFirst) {
    const e2e::suite_env env;
    if (const std::string why = why_no_bind_mount(env.dir()); !why.empty()) {
        GTEST_SKIP() << "cannot bind-mount here (needs root and the right to mount): " << why;
    }
    const fs::path outside = env.dir() / "outside";
    e2e::write_file(outside / "keep.txt", "kept\n");
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["setup"] =
        "mkdir \"$HOME/mnt\" && mount --bind \"$GOLDEN_E2E_EXTRA\" \"$HOME/mnt\" || exit 9\n"
        "exit 3\n";
    e2e::install(tool, e2e::conforming_golden());
    const home_mounts_undone undo(env.tmp(), "mnt");

    golden::program_command command("env");
    command.arg("-u").arg("ROOK_BINARY").arg("-u").arg("CI").arg("TMPDIR=" + env.tmp().native());
    command.arg("GOLDEN_E2E_EXTRA=" + outside.native());
    command.arg(GOLDEN_ROOK_E2E_SUITE).arg("--exact").arg("golden_setup");
    const golden::program_result r = command.run();
    const e2e::suite_run run{r.exit_code(), std::string(r.out.begin(), r.out.end()),
                             std::string(r.err.begin(), r.err.end())};

    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    std::vector<fs::path> homes;
    for (const auto& entry : fs::directory_iterator(env.tmp())) homes.push_back(entry.path());
    ASSERT_EQ(homes.size(), 1u) << "the home holding the mount stays";
    const std::string home = homes.front().native();
    const auto failure = e2e::find_failure(run.out, "golden_setup");
    ASSERT_TRUE(failure.has_value()) << run.out;
    EXPECT_TRUE(failure->rest.starts_with(
        "assertion `left == right` failed: exit code mismatch for setup\n  left: 3\n"))
        << failure->rest;
    EXPECT_NE(failure->rest.find("\ncannot remove the sandbox home " + home + ": " + home +
                                 "/mnt: another file system is mounted there, and the removal "
                                 "never enters it\n"),
              std::string::npos)
        << failure->rest;
    EXPECT_NE(run.err.find("warning: a sandbox home could not be removed and is left: " + home),
              std::string::npos)
        << run.err;
}

// ---- A tool that leaves a process running ---------------------------------------

TEST(ToolProcessFault, ABackgroundProcessIsStoppedWhenItsScenarioEndsAndTheHomeGoesWithIt) {
    const e2e::suite_env env;
    const fs::path pids = env.dir() / "background.pids";
    // Every run starts a process that outlives it, with none of the tool's
    // streams, notes its id, and keeps making a directory in the home, which
    // would defeat its removal (or make the home again after it).
    const std::string background =
        "( while :; do mkdir -p \"$HOME/again/and/again\"; sleep 0.01; done ) "
        "</dev/null >/dev/null 2>&1 &\n"
        "echo $! >> \"$GOLDEN_E2E_EXTRA\"\n";
    e2e::tool_bodies tool = e2e::conforming_tool();
    for (auto& [command, body] : tool) body = background + body;
    e2e::install(tool, e2e::conforming_golden());

    const auto start = std::chrono::steady_clock::now();
    // Its run() checks that no sandbox home is left.
    const e2e::suite_run run = env.run({"GOLDEN_E2E_EXTRA=" + pids.native()});
    const auto elapsed = std::chrono::steady_clock::now() - start;

    std::vector<pid_t> started;
    std::ifstream in(pids);
    for (pid_t pid; in >> pid;) started.push_back(pid);
    // A stopped process needs a moment to be collected by whoever inherits it.
    std::vector<pid_t> running;
    for (int attempt = 0; attempt < 100; ++attempt) {
        running.clear();
        for (const pid_t pid : started) {
            if (::kill(pid, 0) == 0) running.push_back(pid);
        }
        if (running.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const pid_t pid : running) ::kill(pid, SIGKILL);

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(e2e::summary(e2e::scenario_names().size(), 0)), std::string::npos)
        << run.out;
    EXPECT_LT(elapsed, std::chrono::seconds(15)) << "the run waited for the background processes";
    // Nine direct runs and the two piped deliveries.
    EXPECT_EQ(started.size(), 11u) << "one background process per tool run";
    EXPECT_EQ(running, std::vector<pid_t>{}) << "background processes outlived their scenario";
}

}  // namespace
