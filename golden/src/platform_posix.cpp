// The golden engine's system calls on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "common/write_all.hpp"
#include "golden/platform.hpp"
#include "launch/process.hpp"

namespace golden {

namespace {

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

// Gives the owner read, write and search permission on the directory `name` in
// `dir` when it lacks any of them (`mode` is what it has), so that its entries
// can be listed and removed also by a user other than root. The entry was found
// to be a directory without following a link, and no link is followed here.
void open_up(int dir, const char* name, mode_t mode) {
    if ((mode & S_IRWXU) == S_IRWXU) return;
    if (::fchmodat(dir, name, (mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) return;
    // Where a mode cannot be changed without following a link, the entry is
    // looked at once more and changed while it still is a directory.
    struct stat again {};
    if (::fstatat(dir, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(again.st_mode)) {
        ::fchmodat(dir, name, (again.st_mode & 07777) | S_IRWXU, 0);
    }
}

// A directory on the way down from the top of the tree: its name in its parent,
// its identity, and its subdirectories still to be removed.
struct level {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> subdirectories;
};

// Notes an error met at an entry of the directory being cleared ("" for the
// directory itself).
using error_note = std::function<void(std::error_code, std::string_view)>;

// Removes every entry of the open directory `dir` that is not a directory, and
// lists those that are in `here`.
void clear_entries(int dir, level& here, const error_note& note) {
    // The listing gets a descriptor of its own, closed with it.
    const int listing_fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) return note(last_error(), "");
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        note(last_error(), "");
        ::close(listing_fd);
        return;
    }
    std::vector<std::string> others;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) note(last_error(), "");
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            directory = ::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode);
        }
        (directory ? here.subdirectories : others).emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : others) {
        if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) note(last_error(), name);
    }
}

// True when the directory `name` in `dir` (`dir` itself for "") belongs to
// another mount than the tree's top, which is on `top_device`: it lies on
// another device, or, where the system tells, it is the root of a mount, as a
// folder of the same file system bind-mounted there is. Its content is not the
// tree's to remove. An entry that cannot be looked at is no mount.
bool foreign_mount(int dir, const char* name, dev_t top_device) {
    const int empty_path = *name == '\0' ? AT_EMPTY_PATH : 0;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx info {};
    if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | empty_path, STATX_TYPE, &info) != 0) return false;
    if (makedev(info.stx_dev_major, info.stx_dev_minor) != top_device) return true;
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
    struct stat info {};
    if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW | empty_path) != 0) return false;
    return info.st_dev != top_device;
#endif
}

}  // namespace

removal_error remove_tree(const fs::path& path) noexcept {
    removal_error first_error;
    try {
        struct stat top {};
        if (::lstat(path.c_str(), &top) != 0) {
            return errno == ENOENT ? removal_error() : removal_error(last_error(), path);
        }
        if (!S_ISDIR(top.st_mode)) {
            return ::unlink(path.c_str()) == 0 ? removal_error()
                                               : removal_error(last_error(), path);
        }
        open_up(AT_FDCWD, path.c_str(), top.st_mode);
        launch::owned_handle dir(
            ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.native() < 0) return {last_error(), path};
        // The walk holds one directory open at a time: it goes down into one
        // subdirectory, and back up through "..", which must be the directory
        // it came from.
        std::vector<level> down(1);
        // The first error is kept with the entry it was met at; the path is
        // put together only then.
        const error_note note = [&](std::error_code error, std::string_view name) {
            if (first_error) return;
            fs::path where = path;
            for (std::size_t i = 1; i < down.size(); ++i) where /= down[i].name;
            if (!name.empty()) where /= name;
            first_error = {error, std::move(where)};
        };
        const std::error_code mount_point = std::make_error_code(std::errc::cross_device_link);
        down.back().device = top.st_dev;
        down.back().inode = top.st_ino;
        clear_entries(dir.native(), down.back(), note);
        while (true) {
            if (!down.back().subdirectories.empty()) {
                const std::string name = std::move(down.back().subdirectories.back());
                down.back().subdirectories.pop_back();
                struct stat info {};
                if (::fstatat(dir.native(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno != ENOENT) note(last_error(), name);
                    continue;
                }
                if (!S_ISDIR(info.st_mode)) {
                    if (::unlinkat(dir.native(), name.c_str(), 0) != 0) note(last_error(), name);
                    continue;
                }
                // A mount in the tree (a tool may bind-mount a folder from
                // anywhere into its home) is left whole, mode included.
                if (foreign_mount(dir.native(), name.c_str(), top.st_dev)) {
                    note(mount_point, name);
                    continue;
                }
                open_up(dir.native(), name.c_str(), info.st_mode);
                launch::owned_handle child(::openat(
                    dir.native(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (child.native() < 0 || ::fstat(child.native(), &info) != 0) {
                    note(last_error(), name);
                    continue;
                }
                // Looked at once more through the open directory: a mount made
                // since is not entered either.
                if (foreign_mount(child.native(), "", top.st_dev)) {
                    note(mount_point, name);
                    continue;
                }
                dir = std::move(child);
                down.push_back({name, info.st_dev, info.st_ino, {}});
                clear_entries(dir.native(), down.back(), note);
                continue;
            }
            if (down.size() == 1) break;
            const level& above = down[down.size() - 2];
            launch::owned_handle parent(
                ::openat(dir.native(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat info {};
            if (parent.native() < 0 || ::fstat(parent.native(), &info) != 0) {
                note(last_error(), "..");
                return first_error;
            }
            if (info.st_dev != above.device || info.st_ino != above.inode) {
                // The tree was moved while the walk was in it: stop rather than
                // remove anything outside it.
                note(std::make_error_code(std::errc::device_or_resource_busy), "");
                return first_error;
            }
            const std::string name = std::move(down.back().name);
            down.pop_back();
            dir = std::move(parent);
            if (::unlinkat(dir.native(), name.c_str(), AT_REMOVEDIR) != 0) {
                note(last_error(), name);
            }
        }
        dir.close();
        if (::rmdir(path.c_str()) != 0) note(last_error(), "");
    } catch (const std::bad_alloc&) {
        if (!first_error) first_error = {std::make_error_code(std::errc::not_enough_memory), path};
    }
    return first_error;
}

person_terminal::person_terminal(bool open) noexcept {
    if (!open) return;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && ::isatty(STDERR_FILENO) == 1) {
        // Standard error's terminal, opened anew so that it can be read.
        if (const char* name = ::ttyname(STDERR_FILENO)) {
            fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    input_ = fd;
    output_ = fd;
}

person_terminal::~person_terminal() {
    if (input_ >= 0) ::close(input_);
}

void person_terminal::write(std::string_view text) const {
    if (output_ < 0) return;
    [[maybe_unused]] const std::error_code left = common::write_all(output_, text);
}

answer_input::answer_input(int descriptor) noexcept : descriptor_(descriptor) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_ = ends[0];
        wake_write_ = ends[1];
    }
}

answer_input::~answer_input() {
    if (wake_read_ >= 0) ::close(wake_read_);
    if (wake_write_ >= 0) ::close(wake_write_);
}

void answer_input::wake() noexcept {
    woken_ = true;
    if (wake_write_ >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake_write_, &byte, 1);
    }
}

answer_input::int_type answer_input::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (descriptor_ < 0) return traits_type::eof();
    for (;;) {
        if (woken_) return traits_type::eof();
        pollfd waits[2] = {{descriptor_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(waits, wake_read_ >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return traits_type::eof();
        }
        if (woken_) return traits_type::eof();
        const ssize_t got = ::read(descriptor_, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }
}

exit_code_range possible_exit_codes() {
    return {0, 255};
}

void keep_tool_ends() {
    std::signal(SIGCHLD, SIG_DFL);
}

platform_error make_private_directory(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return {};
    return {last_error(), path};
}

platform_error make_folders_below(const fs::path& base, const fs::path& relative) {
    // A descriptor that only finds entries where the system has one, which
    // needs no read permission on the folder.
#ifdef O_PATH
    constexpr int find_only = O_PATH;
#else
    constexpr int find_only = O_RDONLY;
#endif
    constexpr int folder_flags = find_only | O_DIRECTORY | O_CLOEXEC;
    launch::owned_handle folder(::open(base.c_str(), folder_flags));
    fs::path at = base;
    if (!folder.is_open()) return {last_error(), at};
    for (const fs::path& name : relative) {
        at /= name;
        const auto fail = [&](std::error_code error) { return platform_error(error, at); };
        if (::mkdirat(folder.native(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            return fail(last_error());
        }
        launch::owned_handle next(
            ::openat(folder.native(), name.c_str(), folder_flags | O_NOFOLLOW));
        if (!next.is_open()) {
            const std::error_code error = last_error();
            struct stat entry {};
            if (::fstatat(folder.native(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(entry.st_mode)) {
                    return fail(std::make_error_code(std::errc::too_many_symbolic_link_levels));
                }
                if (!S_ISDIR(entry.st_mode)) {
                    return fail(std::make_error_code(std::errc::not_a_directory));
                }
            }
            return fail(error);
        }
        folder = std::move(next);
    }
    return {};
}

platform_error write_whole_file(const fs::path& path, std::string_view text) {
    launch::owned_handle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.native() < 0) return {last_error(), path};
    if (const std::error_code error = common::write_all(file.native(), text)) return {error, path};
    return {};
}

platform_error temporary_directory(fs::path& directory) {
    for (const char* name : {"TEST_TMPDIR", "TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::error_code error;
        directory = fs::absolute(value, error);
        if (error) return {error, value};
        return {};
    }
    directory = "/tmp";
    return {};
}

namespace {

platform_error errno_error() {
    return last_error();
}

// Reads the open entry `file` whole into `content`, as read_regular_file describes.
platform_error read_open_file(const launch::owned_handle& file, std::size_t limit,
                              std::string& content) {
    struct stat info {};
    if (::fstat(file.native(), &info) != 0) return errno_error();
    if (S_ISDIR(info.st_mode)) return std::error_code(EISDIR, std::generic_category());
    if (!S_ISREG(info.st_mode)) return std::error_code(refusal::not_regular_file);
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return std::error_code(refusal::too_large);
    content.clear();
    // On the heap: test threads may have small stacks.
    std::vector<char> chunk(std::size_t{64} * 1024);
    while (true) {
        // One byte more than the limit allows shows a file that grew past it.
        const std::size_t room = limit - content.size();
        const std::size_t want = room < chunk.size() ? room + 1 : chunk.size();
        const ssize_t n = ::read(file.native(), chunk.data(), want);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        if (static_cast<std::size_t>(n) > room) return std::error_code(refusal::too_large);
        content.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

// Without O_NONBLOCK, opening a FIFO would wait for a writer.
constexpr int input_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

platform_error read_regular_file(const fs::path& path, std::size_t limit, std::string& content) {
    launch::owned_handle file(::open(path.c_str(), input_flags));
    if (file.native() < 0) return errno_error();
    return read_open_file(file, limit, content);
}

platform_error read_file_below(const fs::path& top, std::string_view relative, std::size_t limit,
                               std::string& content) {
    launch::owned_handle at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.native() < 0) return errno_error();
    // The parts that name an entry, each with where it ends in `relative`.
    std::vector<std::pair<std::string, std::size_t>> parts;
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, slash - start);
        if (!part.empty() && part != ".") parts.emplace_back(part, slash);
        start = slash + 1;
    }
    if (parts.empty()) return std::error_code(EISDIR, std::generic_category());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& [name, end] = parts[i];
        const bool last = i + 1 == parts.size();
        const int flags =
            last ? input_flags | O_NOFOLLOW : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        launch::owned_handle next(::openat(at.native(), name.c_str(), flags));
        if (next.native() < 0) {
            platform_error error = errno_error();
            // O_NOFOLLOW fails on a link with ELOOP, and O_DIRECTORY with
            // ENOTDIR on some systems; what stands there tells which it was.
            struct stat info {};
            if (::fstatat(at.native(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                const std::string_view link = relative.substr(0, end);
                return {refusal::symbolic_link, fs::path(std::string(link))};
            }
            return error;
        }
        at = std::move(next);
    }
    return read_open_file(at, limit, content);
}

platform_error create_new_file(const fs::path& path) {
    // Made with open rather than mkstemp, so that a new file gets its mode
    // through the umask, without changing the process-wide umask to read it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {last_error(), path};
    ::close(fd);
    return {};
}

platform_error fill_temporary_file(const fs::path& temporary, std::string_view content,
                                   const fs::path& target) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {last_error(), temporary, "open"};
    const auto fail = [&](std::string_view operation, std::error_code error) {
        ::close(fd);
        return platform_error(error, temporary, operation);
    };
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        return fail("set the mode of", last_error());
    }
    if (const std::error_code error = common::write_all(fd, content)) return fail("write", error);
    if (::fsync(fd) != 0) return fail("flush", last_error());
    if (::close(fd) != 0) return {last_error(), temporary, "close"};
    return {};
}

platform_error replace_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    return {last_error(), from};
}

void tell_suite_stderr(std::string_view line) {
    std::string text(line);
    text += '\n';
    // Nothing to do about a standard error that cannot be written.
    (void)common::write_all(STDERR_FILENO, text);
}

bool standard_stream_is_terminal(int descriptor) {
    return ::isatty(descriptor) == 1;
}

}  // namespace golden
