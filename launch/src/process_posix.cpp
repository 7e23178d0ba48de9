// The process handle on POSIX systems: posix_spawn with a new process group, a
// clean signal state and only the three standard streams; pipes read and written
// with poll; ends observed with waitid without reaping until the handle is
// released. The process table is read from /proc where there is one (Linux);
// elsewhere the questions it answers have no answer, and orphans are not adopted.
#include "collect_io.hpp"
#include "launch/pipe_signal.hpp"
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

extern char** environ;  // the process's environment, the base of every child's

namespace launch {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void throw_errno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

struct pipe_ends {
    owned_descriptor read;
    owned_descriptor write;
};

// Both ends close-on-exec, so that a child started by another thread at the same
// moment never inherits them, and above the standard descriptors, so that the
// child's dup2 onto 0, 1 and 2 never clobbers one of them.
owned_descriptor above_standard(owned_descriptor end) {
    if (end.native() > STDERR_FILENO) return end;
    const int moved = ::fcntl(end.native(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) throw_errno(errno, "fcntl");
    return owned_descriptor(moved);
}

pipe_ends make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno(errno, "pipe2");
    pipe_ends ends{owned_descriptor(fds[0]), owned_descriptor(fds[1])};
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

    void directory(const std::string& path) {
        if (const int e = posix_spawn_file_actions_addchdir_np(&actions_, path.c_str())) {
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
// A read takes the room the buffer has while that is at least this much, so that
// a small output does not grow its block for a read that finds the stream's end.
constexpr std::size_t least_room = 4096;

using detail::read_outcome;

// Reads what is available on one pipe into `data`, straight into its room,
// keeping at most `max_bytes`. A read error ends the stream too, and what it held
// counts as empty.
read_outcome read_some(int fd, byte_buffer& data, std::size_t max_bytes) {
    while (true) {
        const std::size_t wanted = data.room() >= least_room ? data.room() : read_chunk;
        const ssize_t n = ::read(fd, data.reserve_more(wanted), wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) data.clear();
            return read_outcome::ended;
        }
        const auto count = static_cast<std::size_t>(n);
        if (count > max_bytes - data.size()) {
            data.commit(max_bytes - data.size());
            return read_outcome::too_large;
        }
        data.commit(count);
        return read_outcome::more;
    }
}

// ---- The process table, from /proc ------------------------------------------------

struct table_entry {
    pid_t id = 0;
    pid_t parent = 0;
    pid_t group = 0;
    bool ended = false;  // a zombie: ended, not yet collected
};

// The whole of a small /proc file, read with one descriptor; none when it
// cannot be opened (the process has gone).
std::optional<std::string> read_proc_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::optional<table_entry> read_entry(const std::string& id_text) {
    const std::optional<std::string> line = read_proc_file("/proc/" + id_text + "/stat");
    if (!line) return std::nullopt;
    // "ID (NAME) STATE PARENT GROUP ...": the name may hold anything, even ")".
    const std::size_t close = line->rfind(')');
    if (close == std::string::npos || close + 2 >= line->size()) return std::nullopt;
    table_entry entry;
    char state = 0;
    long parent = 0;
    long group = 0;
    if (std::sscanf(line->c_str() + close + 2, "%c %ld %ld", &state, &parent, &group) != 3) {
        return std::nullopt;
    }
    entry.id = static_cast<pid_t>(std::atol(id_text.c_str()));
    entry.parent = static_cast<pid_t>(parent);
    entry.group = static_cast<pid_t>(group);
    entry.ended = state == 'Z' || state == 'X';
    return entry;
}

// The ids of /proc's process directories; none when there is no /proc.
std::optional<std::vector<std::string>> process_ids() {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return std::nullopt;
    std::vector<std::string> ids;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos) {
            ids.emplace_back(name);
        }
    }
    if (ids.empty()) return std::nullopt;  // a /proc that is not the process table
    return ids;
}

std::optional<std::vector<table_entry>> process_table() {
    const auto ids = process_ids();
    if (!ids) return std::nullopt;
    std::vector<table_entry> table;
    for (const std::string& id : *ids) {
        if (auto entry = read_entry(id)) table.push_back(*entry);
    }
    return table;
}

// The ids listed in a /proc children file ("ID ID ... "), appended to `into`;
// false when the file cannot be read (a kernel without it, a process gone).
bool read_children(const std::string& path, std::vector<pid_t>& into) {
    const std::optional<std::string> text = read_proc_file(path);
    if (!text) return false;
    long value = -1;
    for (const char c : *text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (value >= 0) {
            into.push_back(static_cast<pid_t>(value));
            value = -1;
        }
    }
    if (value >= 0) into.push_back(static_cast<pid_t>(value));
    return true;
}

// The children of the process whose /proc directory is `dir` ("/proc/self",
// "/proc/ID"): the kernel lists them per thread. None when it does not list
// them; empty for a process that has ended meanwhile.
std::optional<std::vector<pid_t>> children_of(const std::string& dir) {
    const std::unique_ptr<DIR, int (*)(DIR*)> tasks(::opendir((dir + "/task").c_str()), ::closedir);
    if (!tasks) return std::nullopt;
    std::vector<pid_t> children;
    bool listed = false;
    while (const dirent* entry = ::readdir(tasks.get())) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        if (read_children(dir + "/task/" + entry->d_name + "/children", children)) listed = true;
    }
    if (!listed) return std::nullopt;
    return children;
}

// Whether this process adopts what its descendants leave behind: then every
// process they started is still among its descendants.
bool adopting() {
#if defined(__linux__)
    int on = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &on, 0, 0, 0) == 0 && on != 0;
#else
    return false;
#endif
}

// The children that this process adopted, with those its main thread started:
// the kernel hands an orphan to the first live thread of its subreaper, the main
// thread, so one list holds them all, however many threads the process has.
// None when the kernel lists no children.
std::optional<std::vector<pid_t>> adopted_children() {
    std::vector<pid_t> children;
    const std::string main_thread = std::to_string(::getpid());
    if (!read_children("/proc/self/task/" + main_thread + "/children", children)) {
        return std::nullopt;
    }
    return children;
}

// What descends from `leader`, a child of this process, as table entries: its
// children while it lives, and the children this process adopted, with what
// they started. Every member of the leader's group is among them: the leader's
// children are adopted at its end, and the group's other members descend from
// them. Found through the children the kernel lists, so that the cost follows
// what this process started, not the machine; none when the kernel lists no
// children. A leader whose end has been seen has no children left: the kernel
// hands them on before the end can be seen.
std::optional<std::vector<table_entry>> descendants(pid_t leader, bool leader_ended) {
    auto children = adopted_children();
    if (!children) return std::nullopt;
    std::vector<table_entry> found;
    std::vector<pid_t> next = std::move(*children);
    if (!leader_ended) {
        if (auto own = children_of("/proc/" + std::to_string(leader))) {
            next.insert(next.end(), own->begin(), own->end());
        }
    }
    // Bounded against a fork storm; a process that ends meanwhile is passed over.
    while (!next.empty() && found.size() < 100000) {
        const pid_t id = next.back();
        next.pop_back();
        const auto entry = read_entry(std::to_string(id));
        if (!entry) continue;
        found.push_back(*entry);
        if (entry->ended) continue;  // a zombie has no children
        if (auto more = children_of("/proc/" + std::to_string(id))) {
            next.insert(next.end(), more->begin(), more->end());
        }
    }
    return found;
}

// Whether the environment the process started with holds `entry`; none while
// that cannot be told yet: a process between its fork and the end of an exec
// shows an empty environment.
std::optional<bool> environment_holds(pid_t id, std::string_view entry) {
    const std::optional<std::string> text =
        read_proc_file("/proc/" + std::to_string(id) + "/environ");
    if (!text) return false;
    if (text->empty()) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        if (rest.substr(0, end) == entry) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// waitid's id type of a pidfd (P_PIDFD, which older C libraries do not name);
// only used with a descriptor that pidfd_open gave.
constexpr auto by_pidfd = static_cast<idtype_t>(3);

// A child of this process held by a pidfd where the system has them, so that
// signalling and collecting it can never reach another process that took its id
// after another thread collected it; by its id elsewhere.
class held_child {
  public:
    explicit held_child(pid_t id) : id_(id) {
#if defined(SYS_pidfd_open)
        fd_ = static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
#endif
    }
    held_child(held_child&& other) noexcept : id_(other.id_), fd_(std::exchange(other.fd_, -1)) {}
    held_child& operator=(held_child&&) = delete;
    held_child(const held_child&) = delete;
    held_child& operator=(const held_child&) = delete;
    ~held_child() {
        if (fd_ >= 0) ::close(fd_);
    }

    pid_t id() const {
        return id_;
    }
    bool held() const {
        return fd_ >= 0;
    }

    // Whether the child has ended (not yet collected); none when it is no child
    // of this process (any more).
    std::optional<bool> ended() const {
        siginfo_t info{};
        const int options = WEXITED | WNOHANG | WNOWAIT;
        while (true) {
            const int result = fd_ >= 0 ? ::waitid(by_pidfd, static_cast<id_t>(fd_), &info, options)
                                        : ::waitid(P_PID, static_cast<id_t>(id_), &info, options);
            if (result == 0) return info.si_pid != 0;
            if (errno != EINTR) return std::nullopt;
        }
    }

    void kill() const {
#if defined(SYS_pidfd_send_signal)
        if (fd_ >= 0) {
            ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
            return;
        }
#endif
        ::kill(id_, SIGKILL);
    }

    // Collects its end (ECHILD: another thread collected it first).
    void collect() const {
        siginfo_t info{};
        while (true) {
            const int result = fd_ >= 0 ? ::waitid(by_pidfd, static_cast<id_t>(fd_), &info, WEXITED)
                                        : ::waitid(P_PID, static_cast<id_t>(id_), &info, WEXITED);
            if (result == 0 || errno != EINTR) return;
        }
    }

  private:
    pid_t id_;
    int fd_ = -1;
};

}  // namespace

void owned_descriptor::close() noexcept {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

process process::start(const options& what) {
    // Everything the child needs is prepared before the spawn.
    std::string path = resolve_program(what.program);
    if (!what.directory.empty() && path.front() != '/') {
        // The child changes its directory before it starts the program.
        path = std::filesystem::absolute(path).native();
    }
    std::vector<std::string> argv_texts{what.program};
    argv_texts.insert(argv_texts.end(), what.args.begin(), what.args.end());
    std::vector<std::string> env_texts = child_environment(what);
    const std::vector<char*> argv = c_strings(argv_texts);
    const std::vector<char*> envp = c_strings(env_texts);

    process child;
    spawn_setup setup;
    std::vector<owned_descriptor> child_ends;  // closed in the parent once the child has them
    const auto wire = [&](const stream_setting& setting, int target, owned_descriptor& parent_end) {
        switch (setting.what) {
            case stream_setting::kind::inherit:
                return;
            case stream_setting::kind::same_as_output:
                // The file actions run in order: the child's 1 is in place by now.
                if (target == STDERR_FILENO) setup.stream(STDOUT_FILENO, target);
                return;
            case stream_setting::kind::handle:
                setup.stream(setting.handle, target);
                return;
            case stream_setting::kind::null: {
                owned_descriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
                if (!null.is_open()) throw_errno(errno, "open /dev/null");
                null = above_standard(std::move(null));
                setup.stream(null.native(), target);
                child_ends.push_back(std::move(null));
                return;
            }
            case stream_setting::kind::pipe: {
                pipe_ends ends = make_pipe();
                const bool child_reads = target == STDIN_FILENO;
                owned_descriptor& child_end = child_reads ? ends.read : ends.write;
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
    if (!what.directory.empty()) setup.directory(what.directory);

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

namespace detail {

// The pidfd that wakes the wait at the program's end (none where the system
// has none, or it could not be had), and SIGPIPE held while the input is
// written.
struct collect_io::platform {
    owned_descriptor end_handle;
    pipe_signal_held held;
};

collect_io::collect_io(process::id_type id, bool watch_end, owned_descriptor& in,
                       owned_descriptor& out, owned_descriptor& err, std::string_view input,
                       byte_buffer& out_data, byte_buffer& err_data, std::size_t max_bytes)
    : id_(id),
      in_(in),
      outputs_{&out, &err},
      input_(input),
      data_{&out_data, &err_data},
      max_bytes_(max_bytes) {
    if (in_.is_open()) {
        // Written only as far as the pipe takes it, so that neither a program that
        // does not read nor one that has ended holds the suite.
        const int flags = ::fcntl(in_.native(), F_GETFL);
        if (flags < 0 || ::fcntl(in_.native(), F_SETFL, flags | O_NONBLOCK) != 0) {
            throw_errno(errno, "fcntl");
        }
    }
    platform_ = std::make_unique<platform>();
#if defined(SYS_pidfd_open)
    if (watch_end) {
        platform_->end_handle =
            owned_descriptor(static_cast<int>(::syscall(SYS_pidfd_open, id_, 0)));
    }
#endif
    end_wakes_ = platform_->end_handle.is_open();
}

collect_io::~collect_io() {
    stop();
}

std::optional<exit_status> collect_io::end_now() const {
    return peek_end(id_, false);
}

collect_io::readiness collect_io::wait(std::optional<clock::time_point> until, bool watch_end) {
    std::array<pollfd, 4> fds{pollfd{outputs_[0]->native(), POLLIN, 0},
                              pollfd{outputs_[1]->native(), POLLIN, 0},
                              pollfd{in_.native(), POLLOUT, 0},
                              pollfd{watch_end ? platform_->end_handle.native() : -1, POLLIN, 0}};
    int timeout = -1;
    if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - clock::now());
        timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
    }
    readiness ready;
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) return ready;
        throw_errno(errno, "poll");
    }
    for (int i = 0; i < 2; ++i) ready.output[i] = fds[i].fd >= 0 && fds[i].revents != 0;
    ready.input = fds[2].fd >= 0 && fds[2].revents != 0;
    ready.end = fds[3].fd >= 0 && fds[3].revents != 0;
    return ready;
}

read_outcome collect_io::read(int index) {
    return read_some(outputs_[index]->native(), *data_[index], max_bytes_);
}

void collect_io::write() {
    const ssize_t n = ::write(in_.native(), input_.data(), input_.size());
    if (n >= 0) {
        input_.remove_prefix(static_cast<std::size_t>(n));
        if (input_.empty()) close_input();
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        close_input();  // the reader is gone: the rest is not taken
    }
}

void collect_io::close_output(int index) {
    outputs_[index]->close();
}

void collect_io::close_input() {
    in_.close();
}

std::vector<int> collect_io::holders() const {
    return descriptor_holders({outputs_[0]->native(), outputs_[1]->native()});
}

void collect_io::stop() noexcept {
    // Every read and write here is done when its call returns.
}

}  // namespace detail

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

std::optional<bool> process::others_in_group() const {
    if (!owned()) return false;
    // Adopting, every member of the group is among this process's descendants;
    // otherwise a member whose parent ended is anywhere in the table.
    auto table = adopting() ? descendants(id_, ended_.has_value()) : std::nullopt;
    if (!table) table = process_table();
    if (!table) return std::nullopt;
    return std::any_of(table->begin(), table->end(), [&](const table_entry& entry) {
        return entry.group == id_ && entry.id != id_ && !entry.ended;
    });
}

bool process::adopt_orphans() {
#if defined(__linux__)
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
#else
    return false;
#endif
}

namespace {

// Whether the live child carries `entry` in its environment. One caught between
// its fork and an exec is looked at again until it shows one (an orphan's child
// forked a moment before its parent was stopped, say), or until it has ended,
// which stops it all the same.
bool carries(const held_child& child, std::string_view entry) {
    const auto until = clock::now() + std::chrono::seconds(1);
    for (std::optional<bool> holds = environment_holds(child.id(), entry);;
         holds = environment_holds(child.id(), entry)) {
        if (holds) return *holds;
        const std::optional<bool> ended = child.ended();
        if (!ended) return false;
        if (*ended) return true;
        if (clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

std::size_t process::stop_orphans(const own_child& own, std::string_view environment_entry) {
    const pid_t self = ::getpid();
    // Without pidfds, ids are signalled and collected one scan at a time, so
    // that no scan signals an id another scan has collected.
    static std::mutex by_id;
    std::unique_lock<std::mutex> one_scan(by_id, std::defer_lock);
    std::size_t stopped = 0;
    // An orphan's own children are adopted once it has ended: another round
    // finds them, until one finds nothing (bounded, against a fork storm).
    for (int round = 0; round < 100; ++round) {
        std::vector<pid_t> children;
        if (auto listed = adopted_children()) {
            children = std::move(*listed);
        } else if (const auto table = process_table()) {
            for (const table_entry& entry : *table) {
                if (entry.parent == self) children.push_back(entry.id);
            }
        } else {
            break;
        }
        std::vector<held_child> ending;
        for (const pid_t id : children) {
            // Held before it is asked about: the answer then speaks of the
            // process held, or of one that has gone.
            held_child child(id);
            if (!child.held() && !one_scan.owns_lock()) one_scan.lock();
            const std::optional<bool> ended = child.ended();
            if (!ended || own(id, *ended)) continue;
            if (*ended || environment_entry.empty() || carries(child, environment_entry)) {
                ending.push_back(std::move(child));
            }
        }
        if (ending.empty()) break;
        for (const held_child& child : ending) child.kill();
        for (const held_child& child : ending) child.collect();
        stopped += ending.size();
    }
    return stopped;
}

std::string program_path(const std::string& program) {
    return resolve_program(program);
}

std::vector<int> descriptor_holders(const std::vector<int>& descriptors) {
    // A file is its device and inode: those of a pipe's two ends, or of a
    // named pipe opened anywhere, are the same.
    std::vector<std::pair<dev_t, ino_t>> files;
    for (const int fd : descriptors) {
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0) files.emplace_back(info.st_dev, info.st_ino);
    }
    std::vector<int> holders;
    const auto ids = process_ids();
    if (files.empty() || !ids) return holders;
    const std::string self = std::to_string(::getpid());
    for (const std::string& id : *ids) {
        if (id == self) continue;
        std::error_code error;
        for (fs::directory_iterator it("/proc/" + id + "/fd", error), end; !error && it != end;
             it.increment(error)) {
            struct stat info {};
            if (::stat(it->path().c_str(), &info) == 0 &&
                std::find(files.begin(), files.end(), std::pair(info.st_dev, info.st_ino)) !=
                    files.end()) {
                holders.push_back(std::atoi(id.c_str()));
                break;
            }
        }
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

std::string signal_name(int signal) {
    static constexpr std::pair<int, const char*> names[] = {
        {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"},     {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"},
        {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGTTIN, "SIGTTIN"},
        {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
        {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"},
    };
    for (const auto& [number, name] : names) {
        if (number == signal) return name;
    }
    return "signal " + std::to_string(signal);
}

}  // namespace launch
