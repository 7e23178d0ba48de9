// A tool that floods both output streams: 256 MiB to standard output and 256 MiB
// to standard error, in alternating 64 KiB chunks, then exits with status 0.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t chunk_size = 64 * 1024;
constexpr std::size_t stream_size = 256 * 1024 * 1024;

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main() {
    std::vector<char> chunk(chunk_size);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('a' + i % 26);
    for (std::size_t done = 0; done < stream_size; done += chunk_size) {
        if (!write_all(STDOUT_FILENO, chunk.data(), chunk.size()) ||
            !write_all(STDERR_FILENO, chunk.data(), chunk.size()))
            return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
