/*
 * Looks up, creates and writes the entries of the state through POSIX calls, passing on errno as
 * the reason for a failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "state_files.hpp"

namespace rook {
namespace fs = std::filesystem;

entry entry_at(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A missing parent directory gives ENOENT too, so it also counts as missing.
        if (errno == ENOENT) return entry::missing;
        fail("cannot read", path, errno);
    }
    if (S_ISDIR(st.st_mode)) return entry::directory;
    if (S_ISREG(st.st_mode)) return entry::file;
    return entry::other;
}

int make_directory(const fs::path& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

void write_file(const fs::path& path, std::string_view text, write_mode mode) {
    const int flags = mode == write_mode::append ? O_APPEND : O_TRUNC;
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0666);
    if (fd < 0) fail("cannot write", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        fail("cannot write", path, error);
    }
    // Asked of the open descriptor, not the path, so the answer is about the very file that gets
    // written.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("cannot write (not a regular file)", path, EINVAL);
    }
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            fail("cannot write", path, error);
        }
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only on closing.
    if (::close(fd) != 0) fail("cannot write", path, errno);
}

void use_binary_output() {}

}  // namespace rook
