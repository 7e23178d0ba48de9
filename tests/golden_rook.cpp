// The golden suite: the fixture every scenario stands on, the nine scenarios that
// check the rook tool against its recorded results, and their registry.
#include "golden_rook.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runner/text.hpp"

#ifndef GOLDEN_ROOK_PROJECT_ROOT
#error "GOLDEN_ROOK_PROJECT_ROOT must name the project root"
#endif

extern char** environ;  // the process's environment, inherited by every tool run

namespace golden {

// ---- Tool command ------------------------------------------------------------

fs::path project_root() {
    return fs::path(GOLDEN_ROOK_PROJECT_ROOT);
}

fs::path rook_binary() {
    fs::path path = project_root() / "target" / "debug" / "rook";
    path.replace_extension("exe");
    return path;
}

std::string slash_path(const fs::path& path) {
    std::string text = runner::utf8_lossy(path.native());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string tool_path(const char* rook_binary_value) {
    if (rook_binary_value != nullptr && runner::is_utf8(rook_binary_value)) {
        return rook_binary_value;
    }
    return rook_binary().native();
}

std::string shell_word(std::string_view text) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._+-:@%,=").find(c) != std::string_view::npos;
    };
    if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

namespace {

void set_sandbox_environment(tool_command& command, const fs::path& home,
                             const std::string& slashed_tool) {
    command.env("HOME", home.native());
    command.env("ROOK", slashed_tool);
    command.env("LIVE", slashed_tool + " live");
}

}  // namespace

tool_command rook_command(const fs::path& home) {
    tool_command command(tool_path(std::getenv("ROOK_BINARY")));
    set_sandbox_environment(command, home, slash_path(command.program()));
    return command;
}

tool_command shell_pipeline(const fs::path& home, std::string_view before, std::string_view after) {
    // Shell lines always name the default tool, whatever ROOK_BINARY says.
    const std::string tool = slash_path(rook_binary());
    tool_command command("bash");
    command.arg("-c").arg(std::string(before) + shell_word(tool) + std::string(after));
    set_sandbox_environment(command, home, tool);
    return command;
}

// ---- Running a command -----------------------------------------------------------

namespace {

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    void reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct pipe_ends {
    unique_fd read;
    unique_fd write;
};

// Both ends close-on-exec, so that a child started by another scenario at the
// same moment never inherits them, and above the standard descriptors, so that
// the child's dup2 onto 0, 1 and 2 can never clobber one of them.
pipe_ends make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno("pipe2");
    pipe_ends ends{unique_fd(fds[0]), unique_fd(fds[1])};
    for (unique_fd* end : {&ends.read, &ends.write}) {
        if (end->get() <= STDERR_FILENO) {
            const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (moved < 0) throw_errno("fcntl");
            *end = unique_fd(moved);
        }
    }
    return ends;
}

// The executable to hand to execve: a program with a slash as it stands, a bare
// name looked up on the suite's search path.
std::string resolve_program(const std::string& program) {
    if (program.empty()) throw std::system_error(ENOENT, std::generic_category(), "empty program");
    if (program.find('/') != std::string::npos) return program;
    const char* search = std::getenv("PATH");
    std::string_view dirs = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
    int last_error = ENOENT;
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::string candidate =
            (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            last_error = EACCES;
        }
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    throw std::system_error(last_error, std::generic_category(), program);
}

// "NAME=VALUE" entries: the inherited environment with the changes applied.
// An environment may hold a name more than once, and programs differ in which
// entry they take, so a changed name keeps exactly one entry: the new value.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : changes) {
        const std::string prefix = name + "=";
        std::erase_if(entries, [&](const std::string& e) {
            return e.compare(0, prefix.size(), prefix) == 0;
        });
        entries.push_back(prefix + value);
    }
    return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A started child that is always reaped: one that was not waited for is killed
// and reaped when the handle goes.
class child_process {
  public:
    explicit child_process(pid_t pid) : pid_(pid) {}
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // Waits without a time limit; the exit code, or none for a signal.
    std::optional<int> wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) throw_errno("waitpid");
        }
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
    }

  private:
    pid_t pid_;
};

// Drains one pipe to its end on a thread of its own. A read error ends the
// stream, and what it held counts as empty.
class pipe_reader {
  public:
    pipe_reader() = default;
    pipe_reader(const pipe_reader&) = delete;
    pipe_reader& operator=(const pipe_reader&) = delete;
    ~pipe_reader() {
        if (thread_.joinable()) thread_.join();
    }

    void start(unique_fd fd) {
        thread_ = std::thread([this, fd = std::move(fd)] {
            std::array<std::uint8_t, 65536> chunk;
            while (true) {
                const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
                if (n == 0) return;
                if (n < 0) {
                    if (errno == EINTR) continue;
                    data_.clear();
                    return;
                }
                const auto count = static_cast<std::size_t>(n);
                // Growing by four instead of the vector's two halves the copies
                // and the first touches of fresh pages, which dominate the cost
                // of collecting a large output.
                if (data_.capacity() - data_.size() < count) {
                    data_.reserve(std::max<std::size_t>(chunk.size(), data_.capacity() * 4));
                }
                data_.insert(data_.end(), chunk.begin(), chunk.begin() + n);
            }
        });
    }

    runner::bytes take() {
        thread_.join();
        return std::move(data_);
    }

  private:
    std::thread thread_;
    runner::bytes data_;
};

// Runs in the forked child, where only async-signal-safe calls are allowed:
// wire the pipes to 0, 1 and 2, close every other descriptor but the one that
// reports a failed exec, and exec.
[[noreturn]] void exec_child(int in, int out, int err, int report, int max_fd, const char* path,
                             char* const* argv, char* const* envp) {
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0) {
        const int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    // The suite may ignore SIGPIPE or block signals on its threads; the tool
    // starts with the default disposition and no blocked signal, as from a shell.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // `report` stays open (it is close-on-exec, so a successful exec closes it).
    const auto close_from_to = [](unsigned first, unsigned last, int fallback_max) {
        if (first > last) return;
#ifdef SYS_close_range
        if (::syscall(SYS_close_range, first, last, 0) == 0) return;
#endif
        for (long fd = first; fd <= static_cast<long>(last) && fd < fallback_max; ++fd) {
            ::close(static_cast<int>(fd));
        }
    };
    close_from_to(STDERR_FILENO + 1, static_cast<unsigned>(report) - 1, max_fd);
    close_from_to(static_cast<unsigned>(report) + 1, UINT_MAX, max_fd);
    ::execve(path, argv, envp);
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

run_result tool_command::run() const {
    // Everything the child needs is prepared before fork: a threaded process may
    // do nothing but async-signal-safe calls in the child.
    const std::string path = resolve_program(program_);
    std::vector<std::string> argv_texts{program_};
    argv_texts.insert(argv_texts.end(), args_.begin(), args_.end());
    std::vector<std::string> env_texts = child_environment(env_);
    const std::vector<char*> argv = c_strings(argv_texts);
    const std::vector<char*> envp = c_strings(env_texts);
    const long open_max = ::sysconf(_SC_OPEN_MAX);
    const int max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;

    pipe_ends in = make_pipe();
    pipe_ends out = make_pipe();
    pipe_ends err = make_pipe();
    pipe_ends report = make_pipe();

    // Declared before the child, so that on an early exit the child is killed
    // and reaped first and the readers then see the end of their pipes.
    pipe_reader out_reader;
    pipe_reader err_reader;

    const pid_t pid = ::fork();
    if (pid < 0) throw_errno("fork");
    if (pid == 0) {
        exec_child(in.read.get(), out.write.get(), err.write.get(), report.write.get(), max_fd,
                   path.c_str(), argv.data(), envp.data());
    }
    child_process child(pid);
    in.read.reset();
    out.write.reset();
    err.write.reset();
    report.write.reset();

    int exec_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report.read.get(), &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        child.wait();
        throw std::system_error(exec_error, std::generic_category(), program_);
    }

    out_reader.start(std::move(out.read));
    err_reader.start(std::move(err.read));
    in.write.reset();  // the tool reads end of file at once
    run_result result;
    result.status = child.wait();
    result.out = out_reader.take();
    result.err = err_reader.take();
    return result;
}

// ---- Sandbox home ------------------------------------------------------------

sandbox& sandbox::operator=(sandbox&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void sandbox::remove() noexcept {
    if (path_.empty()) return;
    // A sandbox that cannot be removed never fails the scenario, so errors are
    // dropped. remove_all deletes symbolic links themselves, never their targets.
    std::error_code error;
    fs::remove_all(path_, error);
    if (error) {
        // The tool may have left a directory without write permission, which
        // stops the removal of its entries for anyone but root: open such
        // directories up, each before the walk enters it (the walk does not
        // follow links), and try once more.
        std::error_code walk;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, walk);
        for (fs::recursive_directory_iterator it(path_, walk), end; !walk && it != end;
             it.increment(walk)) {
            std::error_code entry;
            if (it->symlink_status(entry).type() == fs::file_type::directory) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, entry);
            }
        }
        fs::remove_all(path_, error);
    }
    path_.clear();
}

std::string settings_text(std::string_view tool_path) {
    std::string escaped;
    for (const char c : tool_path) {
        switch (c) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\b':
                escaped += "\\b";
                break;
            case '\f':
                escaped += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    escaped += "\\u00";
                    escaped += hex[(c >> 4) & 0xf];
                    escaped += hex[c & 0xf];
                } else {
                    escaped += c;
                }
        }
    }
    return R"({"env":{"ROOK":")" + escaped + R"(","LIVE":")" + escaped + R"( live"},"hooks":{}})";
}

sandbox sandbox::create_in(const fs::path& parent) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    constexpr int attempts = 100;
    fs::path path;
    for (int attempt = 0;; ++attempt) {
        std::string name = ".tmp";
        for (int i = 0; i < 6; ++i) name += alphabet[pick(random)];
        path = parent / name;
        if (::mkdir(path.c_str(), 0700) == 0) break;
        const int error = errno;
        if (error != EEXIST || attempt + 1 == attempts) {
            throw fs::filesystem_error("cannot create the sandbox home", path,
                                       std::error_code(error, std::generic_category()));
        }
    }
    sandbox home(path);  // from here on, a failure removes what was laid out
    const fs::path hollowtree = path / ".claude" / "hollowtree";
    for (const char* dir : {"rookery", "status", "pulses", "logs_latest"}) {
        fs::create_directories(hollowtree / dir);
    }
    const fs::path settings = path / ".claude" / "settings.json";
    const std::string text = settings_text(slash_path(rook_binary()));
    unique_fd file(::open(settings.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        throw fs::filesystem_error("cannot write", settings,
                                   std::error_code(errno, std::generic_category()));
    }
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            throw fs::filesystem_error(
                "cannot write", settings,
                std::error_code(n < 0 ? errno : EIO, std::generic_category()));
        }
        done += static_cast<std::size_t>(n);
    }
    return home;
}

namespace {

[[noreturn]] void fixture_step_failed(std::string_view description, source_position where) {
    step_failed(generic_step_text, description, where);
}

}  // namespace

namespace {

// The system's temporary directory, made absolute. Unlike
// std::filesystem::temp_directory_path it does not check the directory first,
// so that a missing one fails at the creation, naming the path that was tried.
fs::path temporary_directory() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return fs::absolute(value);
    }
    return "/tmp";
}

}  // namespace

sandbox sandbox_home(source_position where) {
    try {
        return sandbox::create_in(temporary_directory());
    } catch (const fs::filesystem_error& error) {
        fixture_step_failed(
            describe(error.code(), error.path1().empty() ? nullptr : &error.path1()), where);
    } catch (const std::system_error& error) {
        fixture_step_failed(describe(error), where);
    }
}

// ---- Golden expectations -------------------------------------------------------

fs::path golden_dir() {
    return project_root() / "tests" / "golden" / "rook";
}

namespace {

// Decodes the code point that starts at `at`, with its length. A byte that does
// not start a complete sequence counts as one U+FFFD, which is no white space:
// the parser then reports the text as not a number instead of reading past it.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    constexpr std::pair<char32_t, std::size_t> ill_formed{0xFFFD, 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    if (lead < 0xC0 || lead >= 0xF8) return ill_formed;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > text.size() - at) return ill_formed;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return ill_formed;
        value = (value << 6) | (byte(at + k) & 0x3F);
    }
    return {value, length};
}

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Trims white space from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto [c, length] = code_point_at(text, start);
        if (!is_white_space(c)) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        if (!is_white_space(code_point_at(text, lead).first)) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

// The platform's one-line text of a failed read.
struct read_error {
    std::string text;
};

// Reads a whole file as bytes, or gives the error's one-line text.
std::string read_file(const fs::path& path) {
    unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const auto failed = [] {
        return read_error{std::string(std::strerror(errno)) + " (os error " +
                          std::to_string(errno) + ")"};
    };
    if (file.get() < 0) throw failed();
    std::string content;
    std::array<char, 65536> chunk;
    while (true) {
        const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
        if (n == 0) return content;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw failed();
        }
        content.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

[[noreturn]] void read_failed(const fs::path& path, const std::string& error,
                              source_position where) {
    runner::fail("Failed to read " + runner::utf8_lossy(path.native()) + ": " + error, where);
}

}  // namespace

std::int32_t parse_exit_code(std::string_view text) {
    const std::string_view number = trim_white_space(text);
    if (number.empty()) throw exit_code_error("cannot parse an integer from empty text");
    const bool negative = number.front() == '-';
    const std::string_view digits =
        number.front() == '+' || number.front() == '-' ? number.substr(1) : number;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw exit_code_error("invalid digit found in text");
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (negative ? -(c - '0') : c - '0');
        if (value > INT32_MAX)
            throw exit_code_error("number too large for a signed 32-bit integer");
        if (value < INT32_MIN)
            throw exit_code_error("number too small for a signed 32-bit integer");
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t golden_exit_code(std::string_view name, source_position where) {
    const fs::path path = golden_dir() / (std::string(name) + ".exitcode");
    std::string text;
    try {
        text = read_file(path);
    } catch (const read_error& error) {
        read_failed(path, error.text, where);
    }
    if (!runner::is_utf8(text)) read_failed(path, "stream did not contain valid UTF-8", where);
    try {
        return parse_exit_code(text);
    } catch (const exit_code_error& error) {
        fixture_step_failed(std::string(error.what()) + " in " + runner::utf8_lossy(path.native()),
                            where);
    }
}

runner::bytes golden_stdout(std::string_view name, source_position where) {
    const fs::path path = golden_dir() / (std::string(name) + ".stdout");
    try {
        const std::string content = read_file(path);
        return runner::bytes(content.begin(), content.end());
    } catch (const read_error& error) {
        read_failed(path, error.text, where);
    }
}

// ---- Check forms and step failures -----------------------------------------------

namespace {

// Short names of the error kinds that the fixture's operations meet.
std::string_view error_kind(int code) {
    switch (code) {
        case ENOENT:
            return "not found";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EEXIST:
            return "already exists";
        case ENOTDIR:
            return "not a directory";
        case EISDIR:
            return "is a directory";
        case EROFS:
            return "read-only file system";
        case ENOSPC:
        case EDQUOT:
            return "storage full";
        case ENOEXEC:
            return "executable format error";
        case ENAMETOOLONG:
            return "invalid file name";
        case ELOOP:
            return "file system loop";
        case ETXTBSY:
            return "executable file busy";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENOMEM:
            return "out of memory";
        case EAGAIN:
            return "resource busy";
        default:
            return "other error";
    }
}

}  // namespace

std::string describe(const std::error_code& error, const fs::path* path) {
    std::string text = error.message();
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        text += " (os error " + std::to_string(error.value()) + ", " +
                std::string(error_kind(error.value())) + ")";
    }
    if (path != nullptr) text += " at " + runner::utf8_lossy(path->native());
    return text;
}

std::string describe(const std::system_error& error) {
    return describe(error.code());
}

void step_failed(std::string_view text, std::string_view description, source_position where) {
    runner::fail(std::string(text) + ": " + std::string(description), where);
}

run_result run_step(const tool_command& command, std::string_view text, source_position where) {
    try {
        return command.run();
    } catch (const std::system_error& error) {
        step_failed(text, describe(error), where);
    }
}

void assert_contains(const std::string& decoded_stderr, std::string_view marker,
                     std::string_view message_head, source_position where) {
    if (decoded_stderr.find(marker) == std::string::npos) {
        runner::fail(std::string(message_head) + decoded_stderr, where);
    }
}

std::string decoded(const runner::bytes& stream) {
    return runner::utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
}

// ---- Scenarios -------------------------------------------------------------------
//
// Each scenario makes its own sandbox home, runs the tool, and checks in a fixed
// order; the first failed check ends it. The registry below records where each
// scenario's name stands: the line after its *_line constant, column 6.

namespace {

constexpr unsigned golden_list_empty_line = __LINE__ + 1;
void golden_list_empty() {
    const sandbox home = sandbox_home();
    const run_result result =
        run_step(rook_command(home.path()).arg("list"), "failed to run rook.sh list");
    runner::assert_eq(result.exit_code(), golden_exit_code("list_empty"),
                      "exit code mismatch for list_empty");
    runner::assert_eq(result.out, golden_stdout("list_empty"));
    assert_contains(decoded(result.err), "No rooks.",
                    "list_empty stderr should contain 'No rooks.', got: ");
}

constexpr unsigned golden_unknown_cmd_line = __LINE__ + 1;
void golden_unknown_cmd() {
    const sandbox home = sandbox_home();
    const run_result result =
        run_step(rook_command(home.path()).arg("foobar"), "failed to run rook.sh foobar");
    runner::assert_eq(result.exit_code(), golden_exit_code("unknown_cmd"),
                      "exit code mismatch for unknown_cmd");
    const std::string err = decoded(result.err);
    assert_contains(err, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    assert_contains(err, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

constexpr unsigned golden_stop_nonexistent_line = __LINE__ + 1;
void golden_stop_nonexistent() {
    const sandbox home = sandbox_home();
    const run_result result = run_step(rook_command(home.path()).arg("stop").arg("nosuchid"),
                                       "failed to run rook.sh stop nosuchid");
    runner::assert_eq(result.exit_code(), golden_exit_code("stop_nonexistent"),
                      "exit code mismatch for stop_nonexistent");
    assert_contains(decoded(result.err), "STOPPED:nosuchid",
                    "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

constexpr unsigned golden_cleanup_session_empty_line = __LINE__ + 1;
void golden_cleanup_session_empty() {
    const sandbox home = sandbox_home();
    const run_result result = run_step(rook_command(home.path()).arg("cleanup-session"),
                                       "failed to run rook.sh cleanup-session");
    runner::assert_eq(result.exit_code(), golden_exit_code("cleanup_session_empty"),
                      "exit code mismatch for cleanup_session_empty");
}

constexpr unsigned golden_session_resume_empty_line = __LINE__ + 1;
void golden_session_resume_empty() {
    const sandbox home = sandbox_home();
    const run_result result = run_step(rook_command(home.path()).arg("session-resume"),
                                       "failed to run rook.sh session-resume");
    runner::assert_eq(result.exit_code(), golden_exit_code("session_resume_empty"),
                      "exit code mismatch for session_resume_empty");
}

constexpr unsigned golden_setup_line = __LINE__ + 1;
void golden_setup() {
    const sandbox home = sandbox_home();
    const run_result result = run_step(rook_command(home.path()).arg("setup").arg("testid"),
                                       "failed to run rook.sh setup testid");
    runner::assert_eq(result.exit_code(), golden_exit_code("setup"),
                      "exit code mismatch for setup");
    assert_contains(decoded(result.err), "READY:testid",
                    "setup stderr should contain 'READY:testid', got: ");
    std::error_code unreadable;  // an entry whose metadata cannot be read does not exist
    runner::assert_that(
        fs::exists(home.path() / ".claude/hollowtree/rookery/testid/ready", unreadable),
        R"(home.path().join(".claude/hollowtree/rookery/testid/ready").exists())");
}

constexpr unsigned golden_deliver_line = __LINE__ + 1;
void golden_deliver() {
    const sandbox home = sandbox_home();
    // The set-up run only prepares the receiver; its result is not judged.
    run_step(rook_command(home.path()).arg("setup").arg("recvr"), "setup recvr failed");
    const run_result result =
        run_step(shell_pipeline(home.path(), "echo 'hello world' | ", " deliver recvr senderid"),
                 "deliver failed");
    runner::assert_eq(result.exit_code(), golden_exit_code("deliver"),
                      "exit code mismatch for deliver");
    assert_contains(decoded(result.err), "SENT:recvr",
                    "deliver stderr should contain 'SENT:recvr', got: ");
    try {
        rook_command(home.path()).arg("stop").arg("recvr").run();
    } catch (const std::system_error&) {
        // Stopping the receiver is tidying up; it never changes the scenario's result.
    }
}

constexpr unsigned golden_deliver_no_target_line = __LINE__ + 1;
void golden_deliver_no_target() {
    const sandbox home = sandbox_home();
    const run_result result =
        run_step(shell_pipeline(home.path(), "echo 'msg' | ", " deliver nosuchid fromid"),
                 "deliver_no_target failed");
    runner::assert_eq(result.exit_code(), golden_exit_code("deliver_no_target"),
                      "exit code mismatch for deliver_no_target");
    assert_contains(decoded(result.err), "NO_PERCH:nosuchid",
                    "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

constexpr unsigned golden_stop_all_line = __LINE__ + 1;
void golden_stop_all() {
    const sandbox home = sandbox_home();
    const run_result result = run_step(rook_command(home.path()).arg("stop").arg("--all"),
                                       "failed to run rook.sh stop --all");
    runner::assert_eq(result.exit_code(), golden_exit_code("stop_all"),
                      "exit code mismatch for stop_all");
}

}  // namespace
}  // namespace golden

// ---- Registry --------------------------------------------------------------------

namespace {

runner::test_entry scenario(std::string name, unsigned line, void (*function)()) {
    runner::test_description desc;
    // Every scenario is defined as "void <name>() {", so its name starts in column 6.
    constexpr unsigned name_column = 6;
    desc.end_col = name_column + static_cast<unsigned>(name.size());
    desc.name = std::move(name);
    desc.source_path = "tests/golden_rook.cpp";
    desc.start_line = line;
    desc.start_col = name_column;
    desc.end_line = line;
    desc.kind = runner::test_kind::integration;
    return {std::move(desc), runner::wrap(function)};
}

}  // namespace

runner::test_registry golden_registry() {
    using namespace golden;
    return {
        scenario("golden_cleanup_session_empty", golden_cleanup_session_empty_line,
                 golden_cleanup_session_empty),
        scenario("golden_deliver", golden_deliver_line, golden_deliver),
        scenario("golden_deliver_no_target", golden_deliver_no_target_line,
                 golden_deliver_no_target),
        scenario("golden_list_empty", golden_list_empty_line, golden_list_empty),
        scenario("golden_session_resume_empty", golden_session_resume_empty_line,
                 golden_session_resume_empty),
        scenario("golden_setup", golden_setup_line, golden_setup),
        scenario("golden_stop_all", golden_stop_all_line, golden_stop_all),
        scenario("golden_stop_nonexistent", golden_stop_nonexistent_line, golden_stop_nonexistent),
        scenario("golden_unknown_cmd", golden_unknown_cmd_line, golden_unknown_cmd),
    };
}
