#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/random_names.hpp"
#include "output/file.hpp"

namespace runner::output {
namespace {

// Symbolic links at most followed on the way to a report file, as the system
// follows at most 40.
constexpr int most_links = 40;

// At most this many bytes of the file's name go into its temporary file's name,
// so that a file whose name is as long as names can be still gets one.
constexpr std::size_t name_part = 100;

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

// A link made by the user running or by root: what it leads to is what the user
// chose. Another user's link is never followed.
bool trusted(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What `link` names, relative to the link's own folder when it is relative.
bool read_link(const std::string& link, std::string& target) {
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    target = buffer.front() == '/' ? buffer : folder_of(link) + "/" + buffer;
    return true;
}

// A new file beside `replaced`, made only when its random name is free, never
// through a link.
report_target temporary_beside(const std::string& replaced, std::error_code& error) {
    std::string name = name_of(replaced);
    if (name.size() > name_part) name.resize(name_part);
    const std::string stem = folder_of(replaced) + "/." + name + ".";
    common::random_names names;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = stem + names.next(10);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, temporary, replaced};
        if (errno != EEXIST) break;
    }
    error = last_error();
    return {};
}

// A FIFO, a device or a socket, opened without waiting for a FIFO's reader (none
// is an error), then made blocking for the writes.
report_target direct(const std::string& path, bool through_system_link, std::error_code& error) {
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), through_system_link ? flags : flags | O_NOFOLLOW);
    if (fd < 0) {
        error = last_error();
        return {};
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        error = last_error();
        ::close(fd);
        return {};
    }
    return {fd, {}, {}};
}

}  // namespace

report_target open_report_target(const std::string& path, std::error_code& error) {
    if (path.empty() || path.back() == '/') {
        error = std::make_error_code(path.empty() ? std::errc::no_such_file_or_directory
                                                  : std::errc::is_a_directory);
        return {};
    }
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat entry {};
        if (::lstat(current.c_str(), &entry) != 0) {
            if (errno != ENOENT) {
                error = last_error();
                return {};
            }
            return temporary_beside(current, error);
        }
        if (S_ISDIR(entry.st_mode)) {
            error = std::make_error_code(std::errc::is_a_directory);
            return {};
        }
        if (S_ISREG(entry.st_mode)) return temporary_beside(current, error);
        if (!S_ISLNK(entry.st_mode)) return direct(current, false, error);
        if (!trusted(entry)) return temporary_beside(current, error);
        if (links == most_links) {
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return {};
        }
        std::string next;
        struct stat beyond {};
        if (!read_link(current, next)) {
            error = last_error();
            return {};
        }
        if (::lstat(next.c_str(), &beyond) != 0 && errno == ENOENT &&
            ::stat(current.c_str(), &beyond) == 0) {
            // A link that the system resolves itself, such as /proc/self/fd/1 to
            // a pipe: what it leads to decides.
            if (S_ISDIR(beyond.st_mode)) {
                error = std::make_error_code(std::errc::is_a_directory);
                return {};
            }
            if (S_ISREG(beyond.st_mode)) return temporary_beside(current, error);
            return direct(current, true, error);
        }
        current = next;
    }
}

bool close_file(int fd, std::error_code& error) {
    if (::close(fd) == 0) return true;
    error = last_error();
    return false;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = last_error();
    return false;
}

void remove_file(const std::string& path) {
    ::unlink(path.c_str());
}

void use_binary_standard_streams() {}

}  // namespace runner::output
