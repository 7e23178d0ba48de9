// The process handle on POSIX systems: posix_spawn with a new process group, a
// clean signal state and only the three standard streams; pipes read with poll;
// ends observed with waitid without reaping until the handle is released.
#include "launch/process.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>

extern char** environ;  // the process's environment, the base of every child's

namespace launch {
namespace {

[[noreturn]] void throw_errno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

struct pipe_ends {
    stream_end read;
    stream_end write;
};

// Both ends close-on-exec, so that a child started by another thread at the same
// moment never inherits them, and above the standard descriptors, so that the
// child's dup2 onto 0, 1 and 2 never clobbers one of them.
stream_end above_standard(stream_end end) {
    if (end.native() > STDERR_FILENO) return end;
    const int moved = ::fcntl(end.native(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) throw_errno(errno, "fcntl");
    return stream_end(moved);
}

pipe_ends make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno(errno, "pipe2");
    pipe_ends ends{stream_end(fds[0]), stream_end(fds[1])};
    ends.read = above_standard(std::move(ends.read));
    ends.write = above_standard(std::move(ends.write));
    return ends;
}

// The executable to start: a program with a slash as it stands, a bare name
// looked up on the search path.
std::string resolve_program(const std::string& program) {
    if (program.empty()) throw start_error(ENOENT, program);
    if (program.find('/') != std::string::npos) return program;
    const char* search = std::getenv("PATH");
    std::string_view dirs = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
    int last_error = ENOENT;
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            last_error = EACCES;
        }
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    throw start_error(last_error, program);
}

// "NAME=VALUE" entries: the inherited environment with the changes applied. An
// environment may hold a name more than once, and programs differ in which entry
// they take, so a changed name keeps at most one entry: the new value.
std::vector<std::string> child_environment(const options& what) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : what.env) {
        const std::string prefix = name + "=";
        std::erase_if(entries, [&](const std::string& e) {
            return e.compare(0, prefix.size(), prefix) == 0;
        });
        if (value) entries.push_back(prefix + *value);
    }
    return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The spawn attributes and file actions, destroyed with the object.
class spawn_setup {
  public:
    spawn_setup() {
        if (const int e = posix_spawn_file_actions_init(&actions_)) throw_errno(e, "posix_spawn");
        if (const int e = posix_spawnattr_init(&attributes_)) {
            posix_spawn_file_actions_destroy(&actions_);
            throw_errno(e, "posix_spawn");
        }
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
    ~spawn_setup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    void stream(int source, int target) {
        if (const int e = posix_spawn_file_actions_adddup2(&actions_, source, target)) {
            throw_errno(e, "posix_spawn");
        }
    }

    // A group of its own, no blocked signal, every signal at its default action
    // (the suite may ignore SIGPIPE or SIGCHLD, and blocks the signals it waits
    // for), and no descriptor beyond the three streams.
    void clean_start() {
        if (const int e = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)) {
            throw_errno(e, "posix_spawn");
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (const int e = posix_spawnattr_setflags(&attributes_, flags)) {
            throw_errno(e, "posix_spawn");
        }
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Every signal blocked on the calling thread while the object lives, so that no
// handler of the parent runs in the child before it has reset them.
class signals_blocked {
  public:
    signals_blocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    signals_blocked(const signals_blocked&) = delete;
    signals_blocked& operator=(const signals_blocked&) = delete;
    ~signals_blocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_;
};

exit_status status_of(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return {info.si_status, 0};
    return {std::nullopt, info.si_status};
}

// The end of `id` when it has come, without reaping it. Throws on ECHILD.
std::optional<exit_status> peek_end(pid_t id, bool block) {
    while (true) {
        siginfo_t info{};
        const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
        if (::waitid(P_PID, static_cast<id_t>(id), &info, options) == 0) {
            if (info.si_pid == 0) return std::nullopt;
            return status_of(info);
        }
        if (errno != EINTR) throw_errno(errno, "waitid");
    }
}

// Waits for `id`'s end until `deadline`, polling at a short and growing interval
// (the system offers no waiting with a time limit for a child).
std::optional<exit_status> peek_end_until(pid_t id, clock::time_point deadline) {
    auto interval = std::chrono::microseconds(200);
    while (true) {
        if (auto status = peek_end(id, false)) return status;
        const auto now = clock::now();
        if (now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<clock::duration>(interval, deadline - now));
        interval = std::min(interval * 2, std::chrono::microseconds(10000));
    }
}

void signal_group(pid_t id, int signal) {
    ::kill(-id, signal);  // ESRCH: nothing is left of the group
}

constexpr std::size_t read_chunk = 65536;

// Reads what is available on one pipe into `data` through `chunk` (read_chunk
// bytes). False at the end of the stream; a read error ends it too, and what it
// held counts as empty.
bool read_some(int fd, std::uint8_t* chunk, bytes& data) {
    while (true) {
        const ssize_t n = ::read(fd, chunk, read_chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) data.clear();
            return false;
        }
        const auto count = static_cast<std::size_t>(n);
        // Growing by four instead of the vector's two halves the copies and the
        // first touches of fresh pages, which dominate the cost of collecting a
        // large output.
        if (data.capacity() - data.size() < count) {
            data.reserve(std::max<std::size_t>(read_chunk, data.capacity() * 4));
        }
        data.insert(data.end(), chunk, chunk + count);
        return true;
    }
}

}  // namespace

void stream_end::close() noexcept {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

process process::start(const options& what) {
    // Everything the child needs is prepared before the spawn.
    const std::string path = resolve_program(what.program);
    std::vector<std::string> argv_texts{what.program};
    argv_texts.insert(argv_texts.end(), what.args.begin(), what.args.end());
    std::vector<std::string> env_texts = child_environment(what);
    const std::vector<char*> argv = c_strings(argv_texts);
    const std::vector<char*> envp = c_strings(env_texts);

    process child;
    spawn_setup setup;
    std::vector<stream_end> child_ends;  // closed in the parent once the child has them
    const auto wire = [&](const stream_setting& setting, int target, stream_end& parent_end) {
        switch (setting.what) {
            case stream_setting::kind::inherit:
                return;
            case stream_setting::kind::handle:
                setup.stream(setting.handle, target);
                return;
            case stream_setting::kind::null: {
                stream_end null(::open("/dev/null", O_RDWR | O_CLOEXEC));
                if (!null.is_open()) throw_errno(errno, "open /dev/null");
                null = above_standard(std::move(null));
                setup.stream(null.native(), target);
                child_ends.push_back(std::move(null));
                return;
            }
            case stream_setting::kind::pipe: {
                pipe_ends ends = make_pipe();
                const bool child_reads = target == STDIN_FILENO;
                stream_end& child_end = child_reads ? ends.read : ends.write;
                setup.stream(child_end.native(), target);
                child_ends.push_back(std::move(child_end));
                parent_end = std::move(child_reads ? ends.write : ends.read);
                return;
            }
        }
    };
    wire(what.in, STDIN_FILENO, child.in_);
    wire(what.out, STDOUT_FILENO, child.out_);
    wire(what.err, STDERR_FILENO, child.err_);
    setup.clean_start();

    pid_t id = 0;
    int error = 0;
    {
        const signals_blocked blocked;
        error = ::posix_spawn(&id, path.c_str(), setup.actions(), setup.attributes(), argv.data(),
                              envp.data());
    }
    if (error != 0) throw start_error(error, path);
    child.id_ = id;
    return child;
}

void process::forget() noexcept {
    in_.close();
    out_.close();
    err_.close();
    if (!owned()) return;
    signal_group(id_, SIGKILL);
    int status = 0;
    while (::waitpid(id_, &status, 0) < 0 && errno == EINTR) {
    }
    id_ = -1;
}

collected process::collect(std::optional<clock::time_point> deadline) {
    in_.close();  // a program reading its input would wait for ever otherwise
    collected result;
    std::array<pollfd, 2> fds{pollfd{out_.native(), POLLIN, 0}, pollfd{err_.native(), POLLIN, 0}};
    std::array<bytes*, 2> sinks{&result.out, &result.err};
    std::array<stream_end*, 2> ends{&out_, &err_};
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(read_chunk);
    const auto open_count = [&] {
        return std::count_if(fds.begin(), fds.end(), [](const pollfd& p) { return p.fd >= 0; });
    };
    try {
        while (open_count() > 0) {
            int timeout = -1;
            if (deadline) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now());
                if (left.count() <= 0) {
                    result.complete = false;
                    break;
                }
                timeout = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
            }
            const int ready = ::poll(fds.data(), fds.size(), timeout);
            if (ready < 0) {
                if (errno == EINTR) continue;
                throw_errno(errno, "poll");
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                if (!read_some(fds[i].fd, chunk.get(), *sinks[i])) {
                    fds[i].fd = -1;
                    ends[i]->close();
                }
            }
        }
    } catch (...) {
        out_.close();
        err_.close();
        throw;
    }
    out_.close();
    err_.close();
    return result;
}

std::optional<exit_status> process::wait(std::optional<clock::time_point> deadline) {
    if (ended_) return ended_;
    if (!owned()) throw_errno(ECHILD, "waitid");
    try {
        ended_ = deadline ? peek_end_until(id_, *deadline) : peek_end(id_, true);
    } catch (const std::system_error& error) {
        // ECHILD: the system collected the end itself (SIGCHLD ignored) or someone
        // else did; the id may already belong to another process.
        if (error.code() == std::errc::no_child_process) id_ = -1;
        throw;
    }
    return ended_;
}

void process::stop_group(std::chrono::milliseconds grace) {
    if (owned()) stop_groups({id_}, grace);
}

exit_status process::release() {
    exit_status status = *wait();
    int raw = 0;
    struct rusage used {};
    while (::wait4(id_, &raw, 0, &used) < 0 && errno == EINTR) {
    }
    id_ = -1;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    status.cpu_seconds = seconds(used.ru_utime) + seconds(used.ru_stime);
    status.max_rss_kib = used.ru_maxrss;
    return status;
}

void process::stop_groups(const std::vector<id_type>& leaders, std::chrono::milliseconds grace) {
    for (const id_type id : leaders) signal_group(id, SIGTERM);
    const auto deadline = clock::now() + grace;
    for (const id_type id : leaders) {
        try {
            peek_end_until(id, deadline);
        } catch (const std::system_error&) {
            // Not a child of ours any more: nothing to wait for.
        }
    }
    for (const id_type id : leaders) signal_group(id, SIGKILL);
}

}  // namespace launch
