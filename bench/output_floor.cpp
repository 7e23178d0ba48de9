// The floor of holding a tool's output: starts the tool with both output streams
// on pipes and reads each, on a thread of its own, into a buffer reserved to its
// final size in advance, so that no byte is ever copied after the read and every
// page is touched once. Checks that both streams arrived whole. With `huge`, the
// buffers are mappings that ask for huge pages, as the engine's large buffers do.
//
// usage: output_floor TOOL BYTES_PER_STREAM [huge]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads `fd` to its end into `buffer` (room for `capacity` bytes); the count read.
std::size_t read_all(int fd, char* buffer, std::size_t capacity) {
    std::size_t used = 0;
    for (;;) {
        const std::size_t room = capacity - used;
        char spill[1];
        const ssize_t got = room > 0 ? ::read(fd, buffer + used, room) : ::read(fd, spill, 1);
        if (got == 0) return used;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("read: ") + std::strerror(errno));
        }
        if (room == 0) return used + 1;  // more than expected: reported as a wrong size
        used += static_cast<std::size_t>(got);
    }
}

// A buffer of `size` bytes, reserved and untouched: from the C++ heap, or a
// mapping that asks for huge pages.
class reserved {
  public:
    reserved(std::size_t size, bool huge) : size_(size), huge_(huge) {
        if (!huge) {
            heap_.reset(new char[size]);
            data_ = heap_.get();
            return;
        }
        void* block =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::runtime_error("mmap failed");
        ::madvise(block, size, MADV_HUGEPAGE);
        data_ = static_cast<char*>(block);
    }
    reserved(const reserved&) = delete;
    reserved& operator=(const reserved&) = delete;
    ~reserved() {
        if (huge_) ::munmap(data_, size_);
    }
    char* get() const { return data_; }

  private:
    std::size_t size_;
    bool huge_;
    std::unique_ptr<char[]> heap_;
    char* data_ = nullptr;
};

struct descriptor {
    int fd = -1;
    descriptor() = default;
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int main(int argc, char** argv) try {
    const bool huge = argc == 4 && std::strcmp(argv[3], "huge") == 0;
    if (argc != 3 && !huge) {
        std::fprintf(stderr, "usage: %s TOOL BYTES_PER_STREAM [huge]\n", argv[0]);
        return 2;
    }
    const std::size_t size = std::strtoull(argv[2], nullptr, 10);
    descriptor out_read, out_write, err_read, err_write;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    out_read.fd = fds[0];
    out_write.fd = fds[1];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    err_read.fd = fds[0];
    err_write.fd = fds[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
    pid_t pid = 0;
    char* child_argv[] = {argv[1], nullptr};
    const int spawned = ::posix_spawn(&pid, argv[1], &actions, nullptr, child_argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
    ::close(out_write.fd);
    out_write.fd = -1;
    ::close(err_write.fd);
    err_write.fd = -1;
    // Reserved, not touched: each page is faulted in once, by the read that fills it.
    const reserved out(size, huge);
    const reserved err(size, huge);
    std::size_t out_size = 0;
    std::exception_ptr out_error;
    std::thread out_reader([&] {
        try {
            out_size = read_all(out_read.fd, out.get(), size);
        } catch (...) {
            out_error = std::current_exception();
        }
    });
    std::size_t err_size = 0;
    try {
        err_size = read_all(err_read.fd, err.get(), size);
    } catch (...) {
        out_reader.join();
        throw;
    }
    out_reader.join();
    if (out_error) std::rethrow_exception(out_error);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out_size != size || err_size != size) {
        std::fprintf(stderr, "floor run: status %d, %zu bytes out, %zu bytes err\n", status,
                     out_size, err_size);
        return 1;
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "floor run: %s\n", error.what());
    return 1;
}
